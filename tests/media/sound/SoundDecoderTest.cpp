// The whole-file sound readers (RIFF WAVE, FLAC) on real files: WAVE headers made byte by byte
// for the error cases, and sound made and converted by sox for the decoded samples.

#include "core/Exceptions.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/MemoryStream.h"
#include "media/support/MediaTestSupport.h"
#include "media/sound/SoundBuffer.h"
#include "support/ExpectThrowText.h"
#include "support/TempDir.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace Corvanth
{
namespace
{

using Testing::RunTool;
using Testing::TempDir;

// Appends the lowest size bytes of the value, least significant first, as RIFF stores its numbers:
// 22050 is 0x5622, so two bytes come out as 22 56. The size may be at most 4, since a larger one
// would shift a 32-bit value by 32 bits or more. The chunk builders below write their numbers
// through it.
void PutLittle(std::string& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Builds a name, a four-byte length, the data and, after odd data, one zero byte. The name must
// have four characters, because nothing here pads or cuts it.
std::string Chunk(const std::string& name, const std::string& data)
{
    std::string chunk = name;
    PutLittle(chunk, static_cast<std::uint32_t>(data.size()), 4);
    chunk += data;
    // RIFF chunks start at even offsets, but the length field leaves the filler byte out: "abc" is
    // stored with length 3 and takes 12 bytes in all.
    if (data.size() % 2)
        chunk.push_back('\0');
    return chunk;
}

// The six fields together take 16 bytes, the size of a plain PCM format chunk. Another size cuts
// or extends them afterwards, so a test can make a chunk that is too short or has a tail.
std::string FormatChunk(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                        std::size_t size = 16)
{
    std::string fmt;
    PutLittle(fmt, tag, 2);
    PutLittle(fmt, channels, 2);
    PutLittle(fmt, rate, 4);
    // Bytes per second, then bytes per sample frame, both derived from the other arguments: 48000
    // Hz, 2 channels and 16 bits give 192000 and 4.
    PutLittle(fmt, rate * channels * bits / 8, 4);
    PutLittle(fmt, channels * bits / 8, 2);
    PutLittle(fmt, bits, 2);
    // Size 14 drops the bits field just written, and 18 adds two zero bytes after it. The length
    // in the chunk header follows, because Chunk takes it from the resized string.
    fmt.resize(size);
    return Chunk("fmt ", fmt);
}

// The whole file is itself a chunk whose data open with the four-letter kind, so the outer length
// counts those four bytes as well. With no inner chunks the file is 12 bytes long.
std::string Riff(const std::string& kind, const std::string& chunks)
{
    return Chunk("RIFF", kind + chunks);
}

RefPtr<Stream> StreamOf(const std::string& bytes)
{
    return MakeRef<MemoryStream>(
        MakeRef<MemoryBuffer>(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
}

RefPtr<Stream> StreamOfFile(const std::filesystem::path& path)
{
    return StreamOf(TempDir::ReadFile(path));
}

TEST(WaveReaderTest, HeadersChooseTheFormatOrFailWithTheirText)
{
    // Four bytes make whole sample frames in each accepted format, from four of 8-bit mono to one
    // of 16-bit stereo.
    const std::string samples = "\x01\x02\x03\x04";
    struct Case
    {
        // A null error means that the file must be read; otherwise the two expected values are not
        // looked at and stay 0.
        const char* what;
        std::string file;
        int formatCode;
        std::uint32_t frequency;
        const char* error;
    };
    // The codes run 0 and 1 for mono with 8 and 16 bits, 2 and 3 for stereo. The odd-sized LIST
    // chunk makes the reader step over a filler byte, and there the format comes only after the
    // samples. The file cut to 40 bytes would have 48: 12 of RIFF header, 24 of format, 12 of
    // data, so it ends between the data chunk's name and its length.
    const Case cases[] = {
        {"8-bit mono", Riff("WAVE", FormatChunk(1, 1, 22050, 8) + Chunk("data", samples)), 0, 22050, nullptr},
        {"16-bit mono", Riff("WAVE", FormatChunk(1, 1, 44100, 16) + Chunk("data", samples)), 1, 44100,
         nullptr},
        {"8-bit stereo", Riff("WAVE", FormatChunk(1, 2, 11025, 8) + Chunk("data", samples)), 2, 11025,
         nullptr},
        {"16-bit stereo, data first",
         Riff("WAVE", Chunk("LIST", "abc") + Chunk("data", samples) + FormatChunk(1, 2, 48000, 16, 18)), 3,
         48000, nullptr},
        {"4000 Hz", Riff("WAVE", FormatChunk(1, 1, 4000, 8) + Chunk("data", samples)), 0, 4000, nullptr},
        {"3999 Hz", Riff("WAVE", FormatChunk(1, 1, 3999, 8) + Chunk("data", samples)), 0, 0,
         "Wave frequency must be at least 4 kHz."},
        {"float", Riff("WAVE", FormatChunk(3, 1, 44100, 32) + Chunk("data", samples)), 0, 0,
         "Can't handle compressed wave files."},
        {"24-bit PCM", Riff("WAVE", FormatChunk(1, 1, 44100, 24) + Chunk("data", samples)), 0, 0,
         "Unsupported wave format."},
        {"three channels", Riff("WAVE", FormatChunk(1, 3, 44100, 16) + Chunk("data", samples)), 0, 0,
         "Unsupported wave format."},
        {"no fmt", Riff("WAVE", Chunk("data", samples)), 0, 0,
         "Does not contain 'fmt ' and/or 'data' chunks."},
        {"no data", Riff("WAVE", FormatChunk(1, 1, 44100, 16)), 0, 0,
         "Does not contain 'fmt ' and/or 'data' chunks."},
        {"short fmt", Riff("WAVE", FormatChunk(1, 1, 44100, 16, 14) + Chunk("data", samples)), 0, 0,
         "'fmt ' chunk is too small."},
        {"only WAVE", Riff("WAVE", ""), 0, 0, "Not a valid, chunk-containing RIFF file."},
        {"no RIFF", Chunk("LIST", "WAVEdata"), 0, 0, "Not a valid, chunk-containing RIFF file."},
        {"AVI", Riff("AVI ", FormatChunk(1, 1, 44100, 16) + Chunk("data", samples)), 0, 0,
         "Not a WAVE RIFF file."},
        {"cut short", Riff("WAVE", FormatChunk(1, 1, 44100, 16) + Chunk("data", samples)).substr(0, 40), 0, 0,
         "Current chunk is incomplete."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RefPtr<Stream> stream = StreamOf(c.file);
        if (c.error)
        {
            Testing::ExpectThrowText<FileException>([&] { ReadWave(*stream); }, c.error);
            continue;
        }
        const PcmData pcm = ReadWave(*stream);
        EXPECT_EQ(pcm.formatCode, c.formatCode);
        EXPECT_EQ(pcm.frequency, c.frequency);
        EXPECT_EQ(std::string(pcm.bytes.begin(), pcm.bytes.end()), samples);
    }
}

class SoundFileTest : public testing::Test
{
protected:
    // Makes a file with sox from its arguments (the output path last but for the effects).
    std::filesystem::path Make(const std::string& name, const std::vector<std::string>& arguments)
    {
        // The command is a list of arguments, so paths need no quoting. OUT is replaced wherever
        // it stands, because sox takes its effects after the output file.
        std::vector<std::string> command{"sox"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        for (std::string& argument : command)
            if (argument == "OUT")
                argument = (m_folder / name).string();
        // An EXPECT, since the ASSERT macros return without a value and cannot be used in a
        // function that returns a path.
        EXPECT_EQ(RunTool(command), 0) << name;
        return m_folder / name;
    }
    // The raw samples of a file as sox decodes them, in the given encoding.
    std::string Raw(const std::filesystem::path& file, const char* encoding, const char* bits)
    {
        const std::filesystem::path raw = file.string() + ".raw";
        // No rate or channel count is given, so sox keeps those of the file and only the sample
        // encoding is chosen here.
        EXPECT_EQ(RunTool({"sox", file.string(), "-t", "raw", "-e", encoding, "-b", bits, raw.string()}), 0);
        return TempDir::ReadFile(raw);
    }

    TempDir m_folder;
};

TEST_F(SoundFileTest, WaveSamplesAreHandedOverAsTheyAre)
{
    // The two channels carry different tones, so swapped or mixed channels would change the bytes.
    const auto wave = Make("tone.wav", {"-n", "-r", "22050", "-c", "2", "-b", "16", "OUT", "synth", "0.25",
                                        "sine", "440", "sine", "660", "vol", "0.5"});
    const PcmData pcm = ReadWave(*StreamOfFile(wave));
    EXPECT_EQ(pcm.formatCode, 3);
    EXPECT_EQ(pcm.frequency, 22050u);
    EXPECT_EQ(std::string(pcm.bytes.begin(), pcm.bytes.end()), Raw(wave, "signed-integer", "16"));
}

TEST_F(SoundFileTest, FlacDecodesToOpenAlSamples)
{
    struct Case
    {
        const char* name;
        const char* channels;
        const char* bits;
        int formatCode;
        // OpenAL takes 8-bit samples unsigned, 16-bit ones signed.
        const char* encoding;
    };
    // FLAC holds 8-bit samples signed, so the decoder has to move them up by 128 to match the
    // unsigned reference: silence is 0 in the file and 128 in the output.
    const Case cases[] = {
        {"mono16.flac", "1", "16", 1, "signed-integer"},
        {"stereo16.flac", "2", "16", 3, "signed-integer"},
        {"mono8.flac", "1", "8", 0, "unsigned-integer"},
        {"stereo8.flac", "2", "8", 2, "unsigned-integer"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto flac = Make(c.name, {"-n", "-r", "32000", "-c", c.channels, "-b", c.bits, "OUT", "synth",
                                        "0.3", "sine", "300", "sine", "500", "vol", "0.6"});
        const PcmData pcm = DecodeFlac(*StreamOfFile(flac));
        EXPECT_EQ(pcm.formatCode, c.formatCode);
        EXPECT_EQ(pcm.frequency, 32000u);
        // The reference is decoded from the finished FLAC file, not synthesized again, so any
        // rounding sox did while making it is in both sides and the bytes can be compared exactly.
        const std::string expected = Raw(flac, c.encoding, c.bits);
        // Must stop the test on a mismatch, because memcmp below reads expected.size() bytes from
        // both buffers.
        ASSERT_EQ(pcm.bytes.size(), expected.size());
        EXPECT_TRUE(std::memcmp(pcm.bytes.data(), expected.data(), expected.size()) == 0);
    }
}

TEST_F(SoundFileTest, FlacWithUnsupportedSamplesAborts)
{
    const auto deep =
        Make("deep.flac", {"-n", "-r", "22050", "-c", "1", "-b", "24", "OUT", "synth", "0.1", "sine", "440"});
    // The texts are libFLAC's names for the decoder's state: aborted for 24-bit samples, and end
    // of stream for 64 bytes in which no FLAC stream is found.
    Testing::ExpectThrowText<FileException>([&] { DecodeFlac(*StreamOfFile(deep)); },
                                            "FLAC__STREAM_DECODER_ABORTED");
    Testing::ExpectThrowText<FileException>([&] { DecodeFlac(*StreamOf(std::string(64, 'x'))); },
                                            "FLAC__STREAM_DECODER_END_OF_STREAM");
}

// The bytes of a native FLAC file up to the end of its metadata blocks: no frames.
std::string MetadataOnly(const std::string& flac)
{
    // Skips the four-byte "fLaC" marker. Each round then needs a complete four-byte block header
    // and ends after the block flagged as the last.
    std::size_t end = 4;
    for (bool last = false; !last && end + 4 <= flac.size();)
    {
        // char may be signed, so bytes go through uint8_t before they are widened; otherwise 0x80
        // and above would fill the upper bits of the length.
        const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(flac[i]); };
        last = (byte(end) & 0x80) != 0;
        // The length is 24 bits, high byte first, and leaves out the header. The 34-byte
        // STREAMINFO block moves end from 4 to 42.
        end += 4 + ((std::size_t(byte(end + 1)) << 16) | (std::size_t(byte(end + 2)) << 8) | byte(end + 3));
    }
    return flac.substr(0, end);
}

// STREAMINFO's 20-bit sample rate, right after the block sizes and frame sizes.
std::string WithoutRate(std::string flac)
{
    // Offset 18 is the marker (4), the block header (4) and the block and frame sizes (10). The
    // rate fills two bytes and the upper half of the third: 32000 is 07 D0 0. The lower half
    // belongs to the channel count and sample size and must survive.
    flac[18] = 0;
    flac[19] = 0;
    flac[20] = static_cast<char>(flac[20] & 0x0F);
    return flac;
}

// Found by the FLAC fuzzer: a stream whose STREAMINFO gives no sample rate decoded to samples of
// 0 Hz, and a stream without frames in a format the reader refuses to no format at all; either
// then failed in SoundBuffer::SetData with an argument error instead of the reader's FileException.
TEST_F(SoundFileTest, FlacWithoutARateOrATakenFormatFails)
{
    const std::string tone = TempDir::ReadFile(Make(
        "tone.flac", {"-n", "-r", "32000", "-c", "1", "-b", "16", "OUT", "synth", "0.05", "sine", "440"}));
    const std::string deep = TempDir::ReadFile(Make(
        "deep.flac", {"-n", "-r", "22050", "-c", "1", "-b", "24", "OUT", "synth", "0.05", "sine", "440"}));
    ASSERT_EQ(tone.substr(0, 4), "fLaC");
    // The control case: without frames, a stream with a rate and an accepted format still decodes.
    // So the failures below come from the missing rate or the 24 bits, not from the missing
    // frames.
    EXPECT_EQ(DecodeFlac(*StreamOf(MetadataOnly(tone))).frequency, 32000u);
    const std::pair<const char*, std::string> cases[] = {
        {"frames, no rate", WithoutRate(tone)},
        {"no frames, no rate", MetadataOnly(WithoutRate(tone))},
        {"no frames, 24-bit", MetadataOnly(deep)},
    };
    for (const auto& [what, file] : cases)
    {
        SCOPED_TRACE(what);
        EXPECT_THROW(DecodeFlac(*StreamOf(file)), FileException);
    }
}

} // namespace
} // namespace Corvanth
