#pragma once
// One OpenAL buffer of PCM data, shared by the sounds that play it and the sound manager's cache.
// Format codes: 0 mono 8-bit (unsigned), 1 mono 16-bit, 2 stereo 8-bit, 3 stereo 16-bit (signed,
// little endian, interleaved). Main thread.

#include "core/GCObject.h"
#include "core/RefCounted.h"

#include <cstdint>
#include <vector>

namespace Corvanth
{

class Stream;

class SoundBuffer : public virtual GCObject
{
public:
    // Holds the sound system; without a context throws InvalidOperationException "No sound card.
    // Buffers cannot be created.".
    SoundBuffer();

    // Throws the invalid-argument error for null data, a format above 3, a length of 0 or a
    // frequency of 0.
    void SetData(const void* data, std::uint32_t length, int formatCode, std::uint32_t frequency);
    std::uint32_t GetName() const { return m_name; }
    // What OpenAL holds: frequency, bits, channels and byte size.
    struct Info
    {
        std::int32_t frequency = 0;
        std::int32_t bits = 0;
        std::int32_t channels = 0;
        std::int32_t size = 0;
    };
    Info GetInfo() const;

    // Decode a whole RIFF WAVE or native FLAC file into the buffer (FileException on bad data).
    static void LoadWave(Stream* stream, SoundBuffer* buffer);
    static void LoadFlac(Stream* stream, SoundBuffer* buffer);

    std::string_view GetTypeName() const override { return "sound buffer"; }
    std::size_t GetSize() const override { return sizeof(SoundBuffer); }

protected:
    ~SoundBuffer() override;

private:
    std::uint32_t m_name = 0;
};

// PCM decoded from a file, as SoundBuffer::SetData takes it.
struct PcmData
{
    std::vector<std::uint8_t> bytes;
    int formatCode = -1;
    std::uint32_t frequency = 0;
};

// The decoding steps of LoadWave and LoadFlac, without a buffer; the same FileException texts.
PcmData ReadWave(Stream& stream);
PcmData DecodeFlac(Stream& stream);

// Bytes per frame of a format code 0 to 3.
std::uint32_t BytesPerFrame(int formatCode);

} // namespace Corvanth
