#pragma once
// Standard MIDI files rendered by a FluidSynth synthesizer with the General MIDI SoundFont
// "Music/SoundFonts/FluidR3_GM.sf2" (relative to the working directory), streamed in 32 buffers of
// 16384 bytes. The stream keeps queuing the synthesizer's output, silence after a song that does
// not loop. Main thread.

#include "StreamedSound.h"

#include <memory>
#include <vector>

namespace Corvanth
{

class Stream;

class MidiStream : public DecodedStream
{
public:
    static constexpr const char* kSoundFontPath = "Music/SoundFonts/FluidR3_GM.sf2";

    // Throws NotSupportedException "Failed to create synthesizer settings.", "Failed to get audio
    // frequency.", "Failed to load synthesizer." or "Failed to load SoundFont.".
    MidiStream();

    // Throws FileException "Couldn't open MIDI file." or "Couldn't create MIDI player.".
    void Open(Stream* stream) override;
    void ReadData(EventArgs& args) override;
    // The rate the synthesizer runs at: the device's, at most 96000 Hz.
    std::uint32_t GetSampleRate() const;

    std::string_view GetTypeName() const override { return "midi stream"; }
    std::size_t GetSize() const override { return sizeof(MidiStream); }

    // The FluidSynth objects, inside the one file that includes FluidSynth.
    struct Synthesizer;

protected:
    ~MidiStream() override;

private:
    std::unique_ptr<Synthesizer> m_synthesizer;
    std::vector<std::int16_t> m_pcm;
};

} // namespace Corvanth
