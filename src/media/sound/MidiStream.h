#pragma once
// Standard MIDI files rendered by a FluidSynth synthesizer with the General MIDI SoundFont
// "Music/SoundFonts/FluidR3_GM.sf2" (relative to the working directory), streamed in 32 buffers of
// 16384 bytes. The stream keeps queuing the synthesizer's output, silence after a song that does
// not loop. The object belongs to the main thread; a worker of its own loads the SoundFont and
// renders a few buffers ahead, so that neither holds up a frame: until the SoundFont is loaded,
// or while no rendered buffer waits, an update queues nothing.

#include "StreamedSound.h"

#include <memory>

namespace Corvanth
{

class Stream;

class MidiStream : public DecodedStream
{
public:
    static constexpr const char* kSoundFontPath = "Music/SoundFonts/FluidR3_GM.sf2";
    // Buffers the worker renders ahead of the stream, 0.74 s at 44.1 kHz.
    static constexpr std::size_t kRenderedAhead = 8;

    // Throws NotSupportedException "Failed to create synthesizer settings.", "Failed to get audio
    // frequency.", "Failed to load synthesizer." or "Failed to load SoundFont." (no readable
    // SoundFont file); a SoundFont that FluidSynth then refuses is reported on standard error once
    // and leaves the stream silent.
    MidiStream();

    // Reads the song and hands it to the worker, which drops what it rendered of the previous
    // one. A null stream stops the song.
    void Open(Stream* stream) override;
    void ReadData(EventArgs& args) override;
    // The rate the synthesizer runs at: the device's, at most 96000 Hz.
    std::uint32_t GetSampleRate() const;
    // The worker has loaded the SoundFont (or failed to).
    bool IsSoundFontLoaded() const;
    // Buffers rendered and not yet queued.
    std::size_t GetRenderedCount() const;

    std::string_view GetTypeName() const override { return "midi stream"; }
    std::size_t GetSize() const override { return sizeof(MidiStream); }

    // The FluidSynth objects and the worker, inside the one file that includes FluidSynth.
    struct Synthesizer;

protected:
    ~MidiStream() override;

private:
    std::unique_ptr<Synthesizer> m_synthesizer;
};

} // namespace Corvanth
