/*
 * Checks SHA-512 hashing through its text, stream, file and incremental entry points, which must
 * agree with known vectors and with the sha512sum tool. Helpers wrap strings in memory streams or
 * fill them with repeatable pseudo-random bytes. The remaining tests fix the failure rules: a
 * missing file succeeds with a zero digest, a failed stream gives false or an exception depending
 * on the function called, and reading a stream's length leaves its position alone.
 */
#include "data/download/Sha512.h"

#include "data/stream/MemoryStream.h"
#include "support/TempDir.h"
#include "support/http/ToolProcess.h"

#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <string>

namespace Corvanth
{
namespace
{

using Testing::RunToolOrFail;
using Testing::TempDir;

RefPtr<MemoryStream> StreamOf(const std::string& bytes)
{
    return MakeRef<MemoryStream>(
        MakeRef<MemoryBuffer>(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
}

// The fixed seed gives the same bytes on each run; the cast keeps the low byte of each 32-bit
// draw.
std::string RandomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

std::string HexOfStream(const std::string& bytes)
{
    Sha512Digest digest;
    RefPtr<MemoryStream> stream = StreamOf(bytes);
    // EXPECT is used because ASSERT returns without a value and would not compile in a function
    // that returns a string.
    EXPECT_TRUE(Sha512Stream(*stream, digest));
    return DigestHexEncode(digest);
}

TEST(Sha512Test, MatchesTheStandardVectors)
{
    struct Case
    {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"abc", "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {"", "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
             "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
         "pqrst"
         "nopqrstu",
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
         "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
        {std::string(1000000, 'a'), "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
                                    "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.message.substr(0, 8));
        EXPECT_EQ(Sha512TextHex(test.message), test.digest);
        EXPECT_EQ(HexOfStream(test.message), test.digest);
        Sha512 state;
        // Pieces of 7 bytes do not divide the 128-byte block (18 * 7 = 126), so a block edge falls
        // inside a piece. One million letters give 142857 full pieces and one of a single byte;
        // the empty message gets no Update at all.
        for (std::size_t offset = 0; offset < test.message.size(); offset += 7)
            state.Update(test.message.data() + offset,
                         std::min<std::size_t>(7, test.message.size() - offset));
        std::array<char, 129> text;
        Sha512Hex(text, state);
        EXPECT_STREQ(text.data(), test.digest);
    }
}

TEST(Sha512Test, StreamsAndFilesMatchSha512sum)
{
    TempDir dir;
    // Sizes around the 64 KiB block edge.
    for (std::size_t size : {std::size_t(65535), std::size_t(65536), std::size_t(65537), std::size_t(300000)})
    {
        SCOPED_TRACE(size);
        std::string bytes = RandomBytes(size, static_cast<unsigned>(size));
        auto path = dir.WriteFile("file.bin", bytes);
        std::string expected = RunToolOrFail({"sha512sum", path.string()}).substr(0, 128);

        RefPtr<MemoryStream> stream = StreamOf(bytes);
        // The digest must cover the whole content even though the stream starts at byte 100.
        stream->Seek(100, SeekOrigin::Begin);
        Sha512Digest digest;
        ASSERT_TRUE(Sha512OfStream(*stream, digest));
        EXPECT_EQ(HexEncodeDigest(digest), expected);

        bool opened = false;
        ASSERT_TRUE(Sha512File(path.string(), opened, digest));
        EXPECT_TRUE(opened);
        EXPECT_EQ(DigestHexEncode(digest), expected);
    }
}

TEST(Sha512Test, MissingFileIsNotAnError)
{
    TempDir dir;
    Sha512Digest digest;
    // Filled with non-zero bytes so that the zero digest below proves the call wrote it.
    digest.fill(0xAB);
    bool opened = true;
    EXPECT_TRUE(Sha512File((dir / "missing.bin").string(), opened, digest));
    EXPECT_FALSE(opened);
    EXPECT_EQ(digest, Sha512Digest{});
}

TEST(Sha512Test, FailedStreamGivesFalseAndZeroDigest)
{
    RefPtr<MemoryStream> stream = StreamOf("content");
    // Position 100 lies past the 7 bytes of content, which puts the stream in its error state.
    stream->Seek(100, SeekOrigin::Begin);
    ASSERT_TRUE(stream->HasError());
    Sha512Digest digest;
    digest.fill(1);
    EXPECT_FALSE(Sha512Stream(*stream, digest));
    EXPECT_EQ(digest, Sha512Digest{});

    // The error is set again so this check does not depend on the state the previous call left
    // behind.
    stream->Seek(100, SeekOrigin::Begin);
    try
    {
        Sha512StreamOrThrow(*stream, digest);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "SHA512: Bad stream.");
    }
}

TEST(Sha512Test, StreamLengthKeepsThePositionAndRefusesFailedStreams)
{
    RefPtr<MemoryStream> stream = StreamOf(std::string(1000, 'x'));
    stream->Seek(321, SeekOrigin::Begin);
    EXPECT_EQ(GetStreamLength(*stream), 1000);
    EXPECT_EQ(stream->GetPosition(), 321);

    stream->Seek(5000, SeekOrigin::Begin);
    try
    {
        GetStreamLength(*stream);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Bad stream (before GetStreamLength).");
    }
}

} // namespace
} // namespace Corvanth
