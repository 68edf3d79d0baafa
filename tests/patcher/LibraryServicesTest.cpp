/*
 * Checks the library-backed services of the patcher: the transport's start-up condition, hashing
 * of bytes and files, and signature checks. The library's initialized state is shared by the whole
 * process, so the last test shuts down what it has initialized.
 */
#include "patcher/LibraryServices.h"

#include "data/download/PatchLibrary.h"
#include "support/TempDir.h"
#include "support/patcher/PatchRelease.h"

#include <gtest/gtest.h>

namespace Corvanth::Patcher
{
namespace
{

using Corvanth::Testing::PatchRelease;

TEST(LibraryTransportSetup, RefusesToRunBeforeTheLibraryIsInitialized)
{
    // The error under test appears only while the library is down, so a test that left it running
    // would make this one meaningless.
    ASSERT_FALSE(PatchLibrary::IsInitialized());
    try
    {
        LibraryTransport transport;
        ADD_FAILURE() << "no error";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Patcher library not initialized.");
    }
}

TEST(LibraryDigestsHashes, HashTextIsTheFirstHalfOfSha512InLowerCase)
{
    LibraryDigests digests;
    std::string hash;
    ASSERT_TRUE(digests.HashBytes("release bytes", hash));
    EXPECT_EQ(hash, PatchRelease::Hash("release bytes"));

    Corvanth::Testing::TempDir folder;
    auto file = folder.WriteFile("a.bin", std::string(70000, 'z'));
    // The file must give the same text as its bytes hashed in memory. A file that isn't there has
    // a result of its own.
    EXPECT_EQ(digests.HashFile(file, hash), FileHashResult::Hashed);
    EXPECT_EQ(hash, PatchRelease::Hash(std::string(70000, 'z')));
    EXPECT_EQ(digests.HashFile(folder / "missing.bin", hash), FileHashResult::Missing);
}

TEST(LibraryDigestsSignatures, VerifiesBlanksAndRefusesTamperingOrABlankKey)
{
    PatchLibrary::Initialize();
    LibraryDigests digests;
    const std::string& key = PatchRelease::SigningKey().modulusHex;
    const std::string xml = "<Installation><Version Hash=\"abc\"/></Installation>";
    std::string document = xml + PatchRelease::Sign(xml);

    // VerifySignature changes the string it is given, so each attempt works on its own copy and
    // the original stays intact for the last check.
    std::string blankKey = document;
    EXPECT_FALSE(digests.VerifySignature(blankKey, ""));

    std::string tampered = document;
    // Flips the lowest bit of the 'a' in "<Installation>", so the text no longer matches its
    // signature.
    tampered[5] ^= 1;
    EXPECT_FALSE(digests.VerifySignature(tampered, key));

    std::string truncated = document.substr(0, document.size() - 1);
    EXPECT_FALSE(digests.VerifySignature(truncated, key));

    ASSERT_TRUE(digests.VerifySignature(document, key));
    // On success the 256 signature characters are overwritten with blanks. The length stays the
    // same and what remains is plain XML that can be parsed.
    EXPECT_EQ(document, xml + std::string(256, ' '));
    PatchLibrary::Shutdown();
}

} // namespace
} // namespace Corvanth::Patcher
