/*
 * Checks RSA signatures that are appended to a document as its last bytes, with the openssl tool
 * as the independent counterpart. Key pairs are generated once for the suite, as PEM files for the
 * tool and as hex texts for the code under test. Documents signed by either side must verify here,
 * and a signature made here must be recoverable by openssl. Altered, oversized or wrongly keyed
 * documents must be refused, with a false result or an exception depending on the function and the
 * kind of mistake.
 */
#include "data/download/Signature.h"

#include "data/stream/MemoryStream.h"
#include "data/download/PatchLibrary.h"
#include "data/download/Sha512.h"
#include "support/TempDir.h"
#include "support/http/ToolProcess.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>

namespace Corvanth
{
namespace
{

using Testing::RunToolOrFail;
using Testing::TempDir;

struct KeyPair
{
    std::string pemPath;
    std::string modulus;
    std::string privateExponent;
};

// A key made by the openssl tool: the modulus and private exponent as hex texts of equal length.
KeyPair MakeKey(const TempDir& dir, const std::string& name, int bits)
{
    KeyPair key;
    key.pemPath = (dir / (name + ".pem")).string();
    RunToolOrFail({"openssl", "genrsa", "-out", key.pemPath, std::to_string(bits)});
    std::string modulus = RunToolOrFail({"openssl", "rsa", "-in", key.pemPath, "-noout", "-modulus"});
    key.modulus = modulus.substr(modulus.find('=') + 1);
    // Drops the line ending the tool prints. It would otherwise count as key text and upset the
    // length used for padding below.
    key.modulus.erase(key.modulus.find_last_not_of("\r\n") + 1);
    std::string text = RunToolOrFail({"openssl", "rsa", "-in", key.pemPath, "-noout", "-text"});
    std::size_t begin = text.find("privateExponent:");
    std::size_t end = text.find("prime1:");
    std::string hex;
    // The label "privateExponent:" is 16 characters long, so the scan starts right after it. The
    // tool prints the number as colon-separated pairs over several lines, and the filter keeps
    // just the hex digits.
    for (char c : text.substr(begin + 16, end - begin - 16))
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex += c;
    // If no non-zero digit is found, the minimum turns npos into the full length, so the whole
    // text is erased.
    hex.erase(0, std::min(hex.find_first_not_of('0'), hex.size()));
    if (hex.size() % 2)
        hex.insert(0, "0");
    // Signing demands both texts in equal length, so the exponent is padded on the left: for 2048
    // bits, 510 digits get two zeros to reach 512. The subtraction cannot wrap because the private
    // exponent is smaller than the modulus.
    key.privateExponent = std::string(key.modulus.size() - hex.size(), '0') + hex;
    return key;
}

RefPtr<MemoryStream> StreamOf(const std::string& bytes)
{
    return MakeRef<MemoryStream>(
        MakeRef<MemoryBuffer>(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
}

// Reads the whole buffer whatever the stream's position, so checking the content does not move the
// stream.
std::string ContentOf(MemoryStream& stream)
{
    RefPtr<MemoryBuffer> buffer = stream.GetBuffer();
    return std::string(reinterpret_cast<const char*>(buffer->GetData()), buffer->GetLength());
}

class SignatureTest : public ::testing::Test
{
protected:
    // Generating RSA keys is slow, so the tests share two. The directory has to stay until the
    // suite ends because OpenSslSign reads the PEM file at each call.
    static void SetUpTestSuite()
    {
        PatchLibrary::Initialize();
        s_dir = std::make_unique<TempDir>();
        s_key = MakeKey(*s_dir, "key", 2048);
        s_otherKey = MakeKey(*s_dir, "other", 2048);
    }
    static void TearDownTestSuite()
    {
        s_dir.reset();
        PatchLibrary::Release();
    }

    // The signature as the maker's tool writes it: PKCS #1 padding over the raw 64-byte digest.
    static std::string OpenSslSign(const KeyPair& key, const std::string& content)
    {
        Sha512Digest digest;
        // The digest is computed here and the tool receives the 64 bytes as they are. It is given
        // no digest option, so it adds no algorithm identifier before padding.
        Sha512Buffer(content.data(), content.size(), digest);
        return RunToolOrFail(
            {"openssl", "pkeyutl", "-sign", "-inkey", key.pemPath, "-pkeyopt", "rsa_padding_mode:pkcs1"},
            std::string(reinterpret_cast<const char*>(digest.data()), digest.size()));
    }

    static bool Verifies(const std::string& document, const std::string& publicKey,
                         std::uint32_t* length = nullptr)
    {
        RefPtr<MemoryStream> stream = StreamOf(document);
        // A value no result here should have, so the check below proves that a refusal resets the
        // length to zero.
        std::uint32_t signatureLength = 77;
        bool verified = VerifyStreamSignature(*stream, publicKey, signatureLength);
        if (length)
            *length = signatureLength;
        if (!verified)
        {
            EXPECT_EQ(signatureLength, 0u);
        }
        return verified;
    }

    // Catches just the requested exception type; a different one escapes and fails the test. The
    // fallback text makes a missing exception show up as a plain string mismatch.
    template <typename Exception>
    static std::string ErrorOf(const std::function<void()>& action)
    {
        try
        {
            action();
        }
        catch (const Exception& error)
        {
            return error.what();
        }
        return "(no exception)";
    }

    static inline std::unique_ptr<TempDir> s_dir;
    static inline KeyPair s_key;
    static inline KeyPair s_otherKey;
    const std::string m_content = "<Servers><Server Name=\"Velmor\" Host=\"127.0.0.1\"/></Servers>\n";
};

TEST_F(SignatureTest, OpenSslSignatureVerifiesAndRewinds)
{
    std::string document = m_content + OpenSslSign(s_key, m_content);
    RefPtr<MemoryStream> stream = StreamOf(document);
    // Starts away from the beginning to show that verification covers the whole document and
    // leaves the stream at 0.
    stream->Seek(10, SeekOrigin::Begin);
    std::uint32_t length = 0;
    EXPECT_TRUE(VerifyStreamSignature(*stream, s_key.modulus, length));
    // A signature is as long as the modulus: 2048 / 8 = 256 bytes.
    EXPECT_EQ(length, 256u);
    EXPECT_EQ(stream->GetPosition(), 0);

    std::string lower = s_key.modulus;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    EXPECT_TRUE(Verifies(document, lower));
    EXPECT_TRUE(VerifySignedStream(*StreamOf(document), s_key.modulus, length));
}

TEST_F(SignatureTest, AlteredDocumentsDoNotVerify)
{
    const std::string signature = OpenSslSign(s_key, m_content);
    const std::string document = m_content + signature;
    struct Case
    {
        const char* name;
        std::string document;
    };
    std::string lastByteFlipped = document;
    lastByteFlipped.back() = static_cast<char>(lastByteFlipped.back() ^ 1);
    std::string contentByteFlipped = document;
    // Index 3 is the first 'r' of "<Servers>"; flipping bit 0x20 turns it into 'R'.
    contentByteFlipped[3] = static_cast<char>(contentByteFlipped[3] ^ 0x20);
    // Cutting or appending one byte shifts the last 256 bytes, so what is read as the signature no
    // longer lines up with the real one. The 255-byte case cannot hold a signature at all.
    const Case cases[] = {
        {"last byte flipped", lastByteFlipped},
        {"content byte flipped", contentByteFlipped},
        {"truncated", document.substr(0, document.size() - 1)},
        {"byte appended", document + " "},
        {"signature of other content", "other" + signature},
        {"shorter than the signature", signature.substr(0, 255)},
        {"empty", ""},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_FALSE(Verifies(test.document, s_key.modulus));
    }
    EXPECT_FALSE(Verifies(document, s_otherKey.modulus));
}

TEST_F(SignatureTest, SignatureOfEmptyContentAloneVerifies)
{
    EXPECT_TRUE(Verifies(OpenSslSign(s_key, ""), s_key.modulus));
}

TEST_F(SignatureTest, DocumentsOverSixtyFourMebibytesAreRefused)
{
    // Content of 67108609 bytes plus 256 of signature is one byte over 64 MiB, so the limit counts
    // the signature too. The signature itself is genuine, which leaves the size as the reason for
    // refusal.
    std::string big(static_cast<std::size_t>(kMaxSignedDocumentLength) + 1 - 256, 'x');
    std::string document = big + OpenSslSign(s_key, big);
    ASSERT_EQ(document.size(), 67108865u);
    EXPECT_FALSE(Verifies(document, s_key.modulus));
}

TEST_F(SignatureTest, BadKeyTextsAreRefused)
{
    const std::string document = m_content + OpenSslSign(s_key, m_content);
    EXPECT_EQ(ErrorOf<std::invalid_argument>([&] { Verifies(document, std::string(127, 'A')); }),
              "publicKey: Hex strings must have pairs of characters.");
    // 126 digits are valid pairs but give 126 * 4 = 504 bits, just under the minimum.
    EXPECT_EQ(ErrorOf<std::invalid_argument>([&] { Verifies(document, std::string(126, 'A')); }),
              "publicKey: Must be at least 512-bit.");
    EXPECT_EQ(ErrorOf<std::invalid_argument>([&] { Verifies(document, ""); }),
              "publicKey: Must be at least 512-bit.");
}

TEST_F(SignatureTest, BlankKeyNeverVerifies)
{
    const std::string document = m_content + OpenSslSign(s_key, m_content);
    std::uint32_t length = 5;
    EXPECT_FALSE(VerifySignedStream(*StreamOf(document), "", length));
    EXPECT_EQ(length, 0u);
    RefPtr<MemoryStream> stream = StreamOf(document);
    EXPECT_FALSE(StripVerifiedSignature(*stream, ""));
    EXPECT_EQ(ContentOf(*stream), document);
}

TEST_F(SignatureTest, StripBlanksTheSignatureInPlace)
{
    const std::string document = m_content + OpenSslSign(s_key, m_content);
    RefPtr<MemoryStream> stream = StreamOf(document);
    ASSERT_TRUE(StripVerifiedSignature(*stream, s_key.modulus));
    // The signature is overwritten with spaces instead of being cut off, so the document keeps its
    // length.
    EXPECT_EQ(ContentOf(*stream), m_content + std::string(256, ' '));
    EXPECT_EQ(stream->GetPosition(), 0);

    std::string tampered = document;
    tampered[0] = 'X';
    RefPtr<MemoryStream> bad = StreamOf(tampered);
    EXPECT_FALSE(StripVerifiedSignature(*bad, s_key.modulus));
    EXPECT_EQ(ContentOf(*bad), tampered);
}

TEST_F(SignatureTest, SignedStreamVerifiesHereAndWithOpenSsl)
{
    RefPtr<MemoryStream> stream = StreamOf(m_content);
    SignStream(*stream, s_key.modulus, s_key.privateExponent);
    std::string document = ContentOf(*stream);
    ASSERT_EQ(document.size(), m_content.size() + 256);
    EXPECT_EQ(stream->GetPosition(), 0);
    std::uint32_t length = 0;
    EXPECT_TRUE(Verifies(document, s_key.modulus, &length));
    EXPECT_EQ(length, 256u);

    Sha512Digest digest;
    Sha512Buffer(m_content.data(), m_content.size(), digest);
    // Recovering with the key undoes the padding and yields the signed data, which must be the
    // bare 64-byte digest.
    std::string recovered = RunToolOrFail({"openssl", "pkeyutl", "-verifyrecover", "-inkey", s_key.pemPath,
                                           "-pkeyopt", "rsa_padding_mode:pkcs1"},
                                          document.substr(m_content.size()));
    EXPECT_EQ(recovered, std::string(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

TEST_F(SignatureTest, SigningRefusesBadKeysAndSkipsEmptyOnes)
{
    RefPtr<MemoryStream> stream = StreamOf(m_content);
    EXPECT_EQ(ErrorOf<std::invalid_argument>([&] { SignStream(*stream, s_key.modulus, "00"); }),
              "privateKey: Length must match public key.");
    // Both texts are equally long, so the length comparison cannot be what fails and the odd digit
    // count is reported.
    EXPECT_EQ(ErrorOf<std::invalid_argument>(
                  [&] { SignStream(*stream, std::string(129, '1'), std::string(129, '1')); }),
              "publicKey: Hex strings must have pairs of characters.");
    EXPECT_EQ(ErrorOf<std::invalid_argument>(
                  [&] { SignStream(*stream, std::string(126, '1'), std::string(126, '1')); }),
              "publicKey: Must be at least 512-bit.");
    stream->Seek(5, SeekOrigin::Begin);
    SignStream(*stream, "", "");
    EXPECT_EQ(ContentOf(*stream), m_content);
    EXPECT_EQ(stream->GetPosition(), 0);

    // A 512-bit modulus leaves no room for the padding around a 64-byte digest.
    TempDir dir;
    // The key meets the 512-bit minimum, so the failure comes from the padding step: PKCS #1 v1.5
    // takes at least 11 bytes, leaving 64 - 11 = 53 for a 64-byte digest. The stream must come out
    // unchanged.
    KeyPair small = MakeKey(dir, "small", 512);
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] { SignStream(*stream, small.modulus, small.privateExponent); }),
              "Failed to pad the hash.");
    EXPECT_EQ(ContentOf(*stream), m_content);
}

} // namespace
} // namespace Corvanth
