/*
 * Runs IFF and RIFF chunk reading against small files built in memory. Each test wraps its bytes
 * in a buffer, a stream and a source, opens a chunk at an offset with a chosen variety, and then
 * moves on through Next, FindChunk or OpenSubchunk. The variety decides the header size and how
 * the length field is read. Bad input has to show up as a particular exception, mostly compared by
 * its text, and the last test pins the reference counts that tie chunks to their source.
 */
#include "data/stream/IffChunk.h"

#include "core/Exceptions.h"
#include "data/stream/IffFileStreamSource.h"
#include "data/stream/MemoryStream.h"

#include <gtest/gtest.h>
#include <type_traits>

using namespace Corvanth;

namespace
{

// The buffer needs its own copy of the bytes: callers pass temporaries such as WaveFile() and read
// from the source after they are gone.
RefPtr<IffFileStreamSource> SourceOver(const std::string& bytes)
{
    return MakeRef<IffFileStreamSource>(
        MakeRef<MemoryStream>(MakeRef<MemoryBuffer>(bytes.data(), static_cast<std::uint32_t>(bytes.size()))));
}

std::string LittleEndian32(std::uint32_t value)
{
    std::string bytes(4, '\0');
    // Shifting fixes the byte order whatever the host uses: 16 becomes 10 00 00 00, as each cast
    // keeps the low eight bits of the shifted value.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// A minimal wave file: RIFF, form type WAVE, a "fmt " chunk of 16 bytes and a data chunk of 3.
std::string WaveFile()
{
    const std::string fmt = "fmt " + LittleEndian32(16) + std::string(16, '\x11');
    // The length field says 3 and leaves out the zero byte behind "abc", which only pads the chunk
    // to an even size.
    const std::string data = "data" + LittleEndian32(3) + "abc" + std::string(1, '\0');
    // 4 bytes of form type, 24 of "fmt " and 12 of data make 40, the length stored in the RIFF
    // header.
    const std::string body = "WAVE" + fmt + data;
    return "RIFF" + LittleEndian32(static_cast<std::uint32_t>(body.size())) + body;
}

// Returns the text of an expected E. If nothing is thrown, the placeholder text makes the
// comparison fail, and an exception of another type leaves the helper and fails the test.
template <typename E, typename F>
std::string ErrorText(F&& action)
{
    try
    {
        action();
    }
    catch (const E& error)
    {
        return error.what();
    }
    return "(no exception)";
}

} // namespace

TEST(IffChunkTest, WaveFileWalksFromRiffToData)
{
    auto source = SourceOver(WaveFile());
    // The search includes the chunk it starts from, so the RIFF chunk at offset 0 finds itself.
    RefPtr<IffChunk> riff = source->OpenChunk(0, IffChunk::ParseVariety("riff"))->FindChunk("RIFF");
    ASSERT_TRUE(riff);
    char form[4];
    riff->Read(form, 0, 4);
    EXPECT_EQ(std::string(form, 4), "WAVE");
    // Offsets count from the chunk's data, so 4 steps over the form type "WAVE" to the first
    // nested header.
    RefPtr<IffChunk> first = riff->OpenSubchunk(4);
    EXPECT_EQ(first->GetName(), "fmt ");
    EXPECT_EQ(first->GetLength(), 16u);
    RefPtr<IffChunk> data = first->FindChunk("data");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetLength(), 3u);
    EXPECT_EQ(data->GetTotalSize(), 12u); // 8 + 3 + 1 pad
    char bytes[3];
    data->Read(bytes, 0, 3);
    EXPECT_EQ(std::string(bytes, 3), "abc");
    // The data chunk ends exactly where its parent does, so there is no next one. That is a null
    // result, not an error, as is a name that isn't found.
    EXPECT_FALSE(data->Next());
    EXPECT_FALSE(first->FindChunk("LIST"));
    EXPECT_EQ(ErrorText<std::invalid_argument>([&] { first->FindChunk("dat"); }),
              "chunkName: Must be four characters.");
}

TEST(IffChunkTest, VarietiesReadTheirLengthFields)
{
    struct Case
    {
        const char* variety;
        std::string bytes;
        std::uint32_t length;
        std::uint64_t total;
    };
    // Without a variety the length is four bytes, high byte first; "riff" stores the low byte
    // first; "subchunk" has two bytes, high byte first, and so a header of 6. Totals include the
    // pad after an odd length: 8 + 5 + 1 = 14, but 6 + 4 = 10 with none.
    const Case cases[] = {
        {nullptr, std::string("FORM\0\0\0\x05", 8) + "12345" + '\0', 5, 14},
        {"riff", std::string("LIST\x03\0\0\0", 8) + "123" + '\0', 3, 12},
        {"subchunk", std::string("SUBC\0\x05", 6) + "12345" + '\0', 5, 12},
        {"subchunk", std::string("SUBC\0\x04", 6) + "1234", 4, 10},
    };
    for (const Case& c : cases)
    {
        const IffVariety variety = c.variety ? IffChunk::ParseVariety(c.variety) : IffVariety();
        // The bytes are doubled so that Next has a second chunk to land on, which must start right
        // at the first one's total size.
        RefPtr<IffChunk> chunk = SourceOver(c.bytes + c.bytes)->OpenChunk(0, variety);
        EXPECT_EQ(chunk->GetLength(), c.length);
        EXPECT_EQ(chunk->GetTotalSize(), c.total);
        RefPtr<IffChunk> next = chunk->Next();
        ASSERT_TRUE(next);
        EXPECT_EQ(next->GetStart(), c.total);
        EXPECT_EQ(next->GetName(), chunk->GetName());
    }
    // Variety names are case-sensitive: "riff" is accepted and "RIFF" is not.
    EXPECT_EQ(ErrorText<std::invalid_argument>([] { IffChunk::ParseVariety("RIFF"); }),
              "variety: Unrecognized variety.");
}

TEST(IffChunkTest, ShortOrTruncatedFilesAreRefused)
{
    const std::string seven("ABCD\0\x01X", 7); // 8 bytes of header needed, 6 + 1 + pad for the short one
    EXPECT_EQ(ErrorText<FileException>([&] { SourceOver(seven)->OpenChunk(0, IffVariety()); }),
              "Current chunk doesn't have enough space for a header.");
    EXPECT_EQ(ErrorText<FileException>(
                  [&] { SourceOver(seven)->OpenChunk(0, IffChunk::ParseVariety("subchunk")); }),
              "Current chunk is incomplete.");
    // With length 0 the 6-byte header is the whole chunk, so the seventh byte is left over and
    // does no harm.
    EXPECT_EQ(SourceOver(std::string("ABCD\0\0X", 7))
                  ->OpenChunk(0, IffChunk::ParseVariety("subchunk"))
                  ->GetLength(),
              0u);
    EXPECT_EQ(ErrorText<FileException>(
                  []
                  {
                      // The literal is split because "\x09" followed directly by "12" would be
                      // read as one longer hex escape.
                      SourceOver(std::string("ABCD\0\0\0\x09"
                                             "12",
                                             10))
                          ->OpenChunk(0, IffVariety());
                  }),
              "Current chunk is incomplete.");
    // A length near 4 GiB must not wrap around the bounds check.
    EXPECT_EQ(ErrorText<FileException>(
                  [] { SourceOver(std::string("ABCD\xFF\xFF\xFF\xFF", 8))->OpenChunk(0, IffVariety()); }),
              "Current chunk is incomplete.");
    // The start lies far beyond the 8 bytes. The room left must not be taken as an unsigned 8 -
    // 100, which would wrap to a huge number and let the header through.
    EXPECT_EQ(ErrorText<FileException>([] { SourceOver("ABCDEFGH")->OpenChunk(100, IffVariety()); }),
              "Current chunk doesn't have enough space for a header.");
    EXPECT_THROW(MakeRef<IffChunk>(nullptr, 0), NullPointerException);
    EXPECT_THROW(MakeRef<IffFileStreamSource>(nullptr), NullPointerException);
}

TEST(IffChunkTest, ReadsAreRangeChecked)
{
    RefPtr<IffChunk> chunk = SourceOver(std::string("ABCD\0\0\0\x04"
                                                    "wxyz",
                                                    12))
                                 ->OpenChunk(0, IffVariety());
    char byte = 0;
    // Start 4 equals the chunk's length and passes as a start, so the length is blamed; start 5 is
    // already out of range itself.
    EXPECT_EQ(ErrorText<std::invalid_argument>([&] { chunk->Read(&byte, 4, 1); }), "length: Out of range.");
    EXPECT_EQ(ErrorText<std::invalid_argument>([&] { chunk->Read(&byte, 5, 1); }), "start: Out of range.");
    EXPECT_THROW(chunk->Read(nullptr, 0, 1), NullPointerException);
    chunk->Read(&byte, 3, 1);
    EXPECT_EQ(byte, 'z');
}

TEST(IffChunkTest, StreamFailuresAreRuntimeErrors)
{
    // A stream that claims more bytes than it delivers.
    class LyingStream : public MemoryStream
    {
    public:
        LyingStream() : MemoryStream(MakeRef<MemoryBuffer>("ABCD\0\0\0\x08", 8)) {}
        std::int64_t GetLength() override { return 16; }
    };
    auto source = MakeRef<IffFileStreamSource>(MakeRef<LyingStream>());
    char bytes[4];
    // Bytes 10 to 13 fit the claimed length of 16, so the range check can't catch this; the
    // failure has to be noticed on the stream, which holds only 8.
    EXPECT_EQ(ErrorText<RuntimeException>([&] { source->Read(bytes, 10, 4); }),
              "IffFileStreamSource stream read failed.");
}

// OpenChunk and FindChunk hand out references to the source or chunk itself, which would delete
// an object on the stack or inside another one: sources are built only through MakeRef.
TEST(IffChunkTest, SourcesAreBuiltOnlyThroughMakeRef)
{
    // An abstract class isn't default constructible either, so without these overrides the check
    // on this class could pass for the wrong reason.
    class Unkeyed : public IffSource
    {
    public:
        void Read(void*, std::uint64_t, std::uint32_t) override {}
        std::uint64_t GetLength() override { return 0; }
    };
    // The extra parentheses keep the commas between template arguments from splitting the macro's
    // argument.
    EXPECT_FALSE((std::is_constructible_v<IffChunk, RefPtr<IffSource>, std::uint64_t>));
    EXPECT_FALSE((std::is_constructible_v<IffChunk, RefPtr<IffSource>, std::uint64_t, IffVariety>));
    EXPECT_FALSE((std::is_constructible_v<IffFileStreamSource, RefPtr<Stream>>));
    EXPECT_FALSE(std::is_default_constructible_v<Unkeyed>);

    RefPtr<IffFileStreamSource> source = SourceOver(WaveFile());
    RefPtr<IffChunk> riff = source->OpenChunk(0, IffChunk::ParseVariety("riff"));
    // One reference is held by the local variable and one by the chunk, which keeps its source
    // alive.
    EXPECT_EQ(source->GetRefCount(), 2);
    {
        RefPtr<IffChunk> found = riff->FindChunk("RIFF");
        EXPECT_EQ(found.Get(), riff.Get());
        // The found chunk is the same object with one more counted reference, which must be given
        // back when the block ends.
        EXPECT_EQ(riff->GetRefCount(), 2);
    }
    EXPECT_EQ(riff->GetRefCount(), 1);
}
