// The reading step of SoundBuffer::LoadWave: RIFF WAVE files with 8- or 16-bit PCM in one or two channels.

#include "core/Exceptions.h"
#include "data/stream/IffChunk.h"
#include "data/stream/IffFileStreamSource.h"
#include "SoundBuffer.h"

#include <cstring>

namespace Corvanth
{
namespace
{

std::uint16_t ReadUInt16At(const std::uint8_t* bytes)
{
    // The low byte comes first, whatever the byte order of the machine: 0x44 0xAC gives 0xAC44 =
    // 44100.
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::uint32_t ReadUInt32At(const std::uint8_t* bytes)
{
    // Each byte is widened before its shift, because a top byte of 128 or more shifted by 24 would
    // not fit a signed int.
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

} // namespace

PcmData ReadWave(Stream& stream)
{
    const IffVariety riff = IffChunk::ParseVariety("riff");
    RefPtr<IffFileStreamSource> source = MakeRef<IffFileStreamSource>(RefPtr<Stream>(&stream));
    RefPtr<IffChunk> top = source->OpenChunk(0, riff);
    RefPtr<IffChunk> riffChunk = top->FindChunk("RIFF");
    // The first four bytes of the chunk hold its kind, so a length of 4 or less leaves no room for
    // subchunks.
    if (!riffChunk || riffChunk->GetLength() <= 4)
        throw FileException("Not a valid, chunk-containing RIFF file.");
    char kind[4];
    riffChunk->Read(kind, 0, 4);
    if (std::memcmp(kind, "WAVE", 4) != 0)
        throw FileException("Not a WAVE RIFF file.");

    // Offset 4 skips the kind just read.
    RefPtr<IffChunk> first = riffChunk->OpenSubchunk(4);
    RefPtr<IffChunk> format = first->FindChunk("fmt ");
    // Both searches start from the first subchunk, so neither depends on where the other one
    // ended.
    RefPtr<IffChunk> data = first->FindChunk("data");
    if (!format || !data)
        throw FileException("Does not contain 'fmt ' and/or 'data' chunks.");
    if (format->GetLength() < 16)
        throw FileException("'fmt ' chunk is too small.");

    // Only the 16 bytes common to all 'fmt ' chunks are read; a longer chunk's extension is
    // ignored. Bytes 8 to 13, the byte rate and block size, are left unchecked.
    std::uint8_t header[16];
    format->Read(header, 0, sizeof(header));
    const std::uint16_t formatTag = ReadUInt16At(header);
    const std::uint16_t channels = ReadUInt16At(header + 2);
    const std::uint32_t sampleRate = ReadUInt32At(header + 4);
    const std::uint16_t bitsPerSample = ReadUInt16At(header + 14);
    // Tag 1 is plain PCM. The extensible tag 0xFFFE is refused as well, even where the samples
    // inside are PCM.
    if (formatTag != 1)
        throw FileException("Can't handle compressed wave files.");
    if (sampleRate < 4000)
        throw FileException("Wave frequency must be at least 4 kHz.");

    PcmData pcm;
    pcm.frequency = sampleRate;
    // Bit 0 of the code stands for 16-bit samples and bit 1 for two channels, so 16-bit stereo is
    // 1 + 2 = 3.
    int& formatCode = pcm.formatCode;
    if (bitsPerSample == 8 && channels == 1)
        formatCode = 0;
    else if (bitsPerSample == 8 && channels == 2)
        formatCode = 2;
    else if (bitsPerSample == 16 && channels == 1)
        formatCode = 1;
    else if (bitsPerSample == 16 && channels == 2)
        formatCode = 3;
    else
        throw FileException("Unsupported wave format.");

    // The chunk's length was checked against the file when the chunk was read, so it is safe to
    // allocate. 8-bit data is unsigned here, as OpenAL takes it.
    const auto length = static_cast<std::uint32_t>(data->GetLength());
    pcm.bytes.resize(length);
    // An empty 'data' chunk is no error and yields no bytes; the read is skipped because data() of
    // an empty vector may be null.
    if (length > 0)
        data->Read(pcm.bytes.data(), 0, length);
    return pcm;
}

} // namespace Corvanth
