/*
 * Signs and verifies documents that carry an RSA signature as their last n bytes, n being the size
 * of the modulus. The signature covers the SHA-512 digest of everything before it, padded to n
 * bytes. SignStream appends it and reads it back through VerifyStreamSignature, which the other
 * checks use as well. RegisterSignatureMath must have run first, as PatchLibrary::Initialize
 * arranges; a bad key or a missing start-up throws, while a document that does not match gives
 * false.
 */
#include "Signature.h"

#include "Sha512.h"

#include <stdexcept>

// The cipher library's declarations of the libtommath back end need this before its header.
#define LTM_DESC
#include <tomcrypt.h>

namespace Corvanth
{
namespace
{

// The exponent 65537 as big-endian bytes; it is fixed, so a public key is its modulus alone.
const unsigned char kPublicExponent[] = {0x01, 0x00, 0x01};
constexpr std::size_t kMinKeyDigits = 128;

void CheckPublicKeyText(const std::string& publicKey)
{
    if (publicKey.size() % 2 != 0)
        throw std::invalid_argument("publicKey: Hex strings must have pairs of characters.");
    if (publicKey.size() < kMinKeyDigits)
        throw std::invalid_argument("publicKey: Must be at least 512-bit.");
}

// Without the big-number back end the cipher library would call through null pointers.
void RequireMath()
{
    if (ltc_mp.name == nullptr)
        throw std::logic_error("Patch library not initialized.");
}

// Owns the cipher library's key. Without a private exponent it is a public key, enough for
// verifying.
class RsaKey
{
public:
    RsaKey(const std::vector<std::uint8_t>& modulus, const std::vector<std::uint8_t>* privateExponent)
    {
        int result = rsa_set_key(modulus.data(), modulus.size(), kPublicExponent, sizeof kPublicExponent,
                                 privateExponent ? privateExponent->data() : nullptr,
                                 privateExponent ? privateExponent->size() : 0, &m_key);
        if (result != CRYPT_OK)
            throw std::invalid_argument("publicKey: Invalid.");
    }
    RsaKey(const RsaKey&) = delete;
    RsaKey& operator=(const RsaKey&) = delete;
    ~RsaKey() { rsa_free(&m_key); }

    rsa_key* Get() { return &m_key; }

private:
    rsa_key m_key{};
};

// The signature block for a modulus of n bytes: 00 01 FF.. 00 and the bare digest.
bool PadDigest(const Sha512Digest& digest, std::size_t n, std::vector<std::uint8_t>& block)
{
    block.assign(n, 0);
    unsigned long length = static_cast<unsigned long>(n);
    if (pkcs_1_v1_5_encode(digest.data(), digest.size(), LTC_PKCS_1_EMSA, static_cast<unsigned long>(8 * n),
                           nullptr, 0, block.data(), &length) != CRYPT_OK)
        return false;
    block.resize(length);
    return true;
}

// Compares every byte whatever the first difference, so the time says nothing about where.
bool ConstantTimeEqual(const std::uint8_t* a, const std::uint8_t* b, std::size_t length)
{
    std::uint8_t difference = 0;
    for (std::size_t i = 0; i < length; ++i)
        difference |= static_cast<std::uint8_t>(a[i] ^ b[i]);
    return difference == 0;
}

// m^d mod N for the signing tools, from the private exponent alone.
bool PrivateOperation(const std::vector<std::uint8_t>& block, const std::vector<std::uint8_t>& modulus,
                      const std::vector<std::uint8_t>& privateExponent, std::vector<std::uint8_t>& out)
{
    void* message = nullptr;
    void* exponent = nullptr;
    void* mod = nullptr;
    void* result = nullptr;
    if (ltc_init_multi(&message, &exponent, &mod, &result, nullptr) != CRYPT_OK)
        return false;
    // The steps stop at the first failure. The block must be smaller than the modulus, or the
    // public operation could not give it back.
    bool ok = ltc_mp.unsigned_read(message, const_cast<unsigned char*>(block.data()),
                                   static_cast<unsigned long>(block.size())) == CRYPT_OK &&
              ltc_mp.unsigned_read(exponent, const_cast<unsigned char*>(privateExponent.data()),
                                   static_cast<unsigned long>(privateExponent.size())) == CRYPT_OK &&
              ltc_mp.unsigned_read(mod, const_cast<unsigned char*>(modulus.data()),
                                   static_cast<unsigned long>(modulus.size())) == CRYPT_OK &&
              ltc_mp.compare(message, mod) == LTC_MP_LT &&
              ltc_mp.exptmod(message, exponent, mod, result) == CRYPT_OK;
    if (ok)
    {
        unsigned long size = ltc_mp.unsigned_size(result);
        ok = size <= modulus.size();
        if (ok)
        {
            out.assign(modulus.size(), 0);
            // The number is written without leading zeros, so it is moved to the right end: a
            // result of 127 bytes for a modulus of 128 starts at offset 1 after one zero byte.
            ok = ltc_mp.unsigned_write(result, out.data() + (modulus.size() - size)) == CRYPT_OK;
        }
    }
    // Reached after success and failure alike, because the steps above record their outcome in ok
    // instead of returning.
    ltc_deinit_multi(message, exponent, mod, result, nullptr);
    return ok;
}

} // namespace

// Reports no errors: a character that is not a hex digit counts as 0 and an odd last digit is
// ignored, so "7g" gives 70 and "aF3" gives the one byte AF. Callers check the length of the text
// beforehand.
std::vector<std::uint8_t> KeyHexDecode(std::string_view hex)
{
    auto nibble = [](char c) -> std::uint8_t
    {
        if (c >= '0' && c <= '9')
            return static_cast<std::uint8_t>(c - '0');
        if (c >= 'a' && c <= 'f')
            return static_cast<std::uint8_t>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F')
            return static_cast<std::uint8_t>(c - 'A' + 10);
        return 0;
    };
    std::vector<std::uint8_t> bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
    return bytes;
}

// On success the stream stands at its start and signatureLength is n; on false the length is 0 and
// the position is unspecified. A stream whose length cannot be found throws from GetStreamLength.
bool VerifyStreamSignature(Stream& stream, const std::string& publicKey, std::uint32_t& signatureLength)
{
    signatureLength = 0;
    CheckPublicKeyText(publicKey);
    RequireMath();
    const std::size_t n = publicKey.size() / 2;
    std::vector<std::uint8_t> modulus = KeyHexDecode(publicKey);

    // The length is checked before anything is read or allocated.
    std::int64_t total = GetStreamLength(stream);
    if (total < static_cast<std::int64_t>(n) || total > kMaxSignedDocumentLength)
        return false;
    std::vector<std::uint8_t> document(static_cast<std::size_t>(total));
    stream.Seek(0, SeekOrigin::Begin);
    std::size_t filled = 0;
    // Read may deliver less than asked for, so it is repeated until the buffer is full; a stream
    // that ends early fails the check below.
    while (filled < document.size() && !stream.HasError())
    {
        std::uint32_t count =
            stream.Read(document.data() + filled, static_cast<std::uint32_t>(document.size() - filled));
        if (count == 0)
            break;
        filled += count;
    }
    if (filled != document.size() || stream.HasError())
        return false;

    RsaKey key(modulus, nullptr);
    // With 1000 bytes and n = 128 the content is the first 872 bytes and the signature starts at
    // offset 872. A document of exactly n bytes has empty content.
    const std::size_t contentLength = document.size() - n;
    Sha512Digest digest;
    Sha512Buffer(document.data(), contentLength, digest);

    std::vector<std::uint8_t> block(n);
    // Passes the room in the block and comes back as the size written, which follows the modulus
    // as a number. Leading zero bytes in the key text therefore make it differ from n, and the
    // check fails.
    unsigned long blockLength = static_cast<unsigned long>(n);
    if (rsa_exptmod(document.data() + contentLength, static_cast<unsigned long>(n), block.data(),
                    &blockLength, PK_PUBLIC, key.Get()) != CRYPT_OK ||
        blockLength != n)
        return false;
    // The whole block must be exactly the one a signer makes: type, padding length and digest.
    std::vector<std::uint8_t> expected;
    if (!PadDigest(digest, n, expected) || expected.size() != n)
        return false;
    if (!ConstantTimeEqual(block.data(), expected.data(), n))
        return false;

    stream.Seek(0, SeekOrigin::Begin);
    if (stream.HasError())
        return false;
    signatureLength = static_cast<std::uint32_t>(n);
    return true;
}

bool VerifySignedStream(Stream& stream, const std::string& publicKey, std::uint32_t& signatureLength)
{
    signatureLength = 0;
    // An empty key means false here, where VerifyStreamSignature would throw for its length.
    if (publicKey.empty())
        return false;
    return VerifyStreamSignature(stream, publicKey, signatureLength);
}

// Blanks the signature with spaces in place, so the length stays the same: of 1000 bytes with n =
// 128, offsets 872 to 999 are overwritten. The stream must be writable, and false after a failed
// write can leave it partly blanked.
bool StripVerifiedSignature(Stream& stream, const std::string& publicKey)
{
    std::uint32_t signatureLength = 0;
    if (!VerifySignedStream(stream, publicKey, signatureLength))
        return false;
    stream.Seek(-static_cast<std::int64_t>(signatureLength), SeekOrigin::End);
    const char blank = ' ';
    for (std::uint32_t i = 0; i < signatureLength; ++i)
        stream.Write(&blank, 1);
    stream.Seek(0, SeekOrigin::Begin);
    return !stream.HasError();
}

void SignStream(Stream& stream, const std::string& publicKey, const std::string& privateKey)
{
    if (privateKey.size() != publicKey.size())
        throw std::invalid_argument("privateKey: Length must match public key.");
    if (publicKey.size() % 2 != 0)
        throw std::invalid_argument("publicKey: Hex strings must have pairs of characters.");
    // Two empty keys mean no signing: the stream is just rewound and its content stays as it is.
    if (publicKey.empty())
    {
        stream.Seek(0, SeekOrigin::Begin);
        if (stream.HasError())
            throw std::runtime_error("Failed seeking while not signing.");
        return;
    }
    CheckPublicKeyText(publicKey);
    RequireMath();
    const std::size_t n = publicKey.size() / 2;
    std::vector<std::uint8_t> modulus = KeyHexDecode(publicKey);
    std::vector<std::uint8_t> privateExponent = KeyHexDecode(privateKey);
    // Built for its check: numbers the cipher library refuses throw here, before the stream is
    // touched.
    RsaKey key(modulus, &privateExponent);

    Sha512Digest digest;
    // Hashes all that the stream holds, so signing a signed document adds a second signature that
    // covers the first.
    Sha512StreamOrThrow(stream, digest);
    std::vector<std::uint8_t> block;
    if (!PadDigest(digest, n, block))
        throw std::runtime_error("Failed to pad the hash.");
    if (block.size() != n)
        throw std::runtime_error("Unexpected padded hash length.");
    std::vector<std::uint8_t> signature;
    if (!PrivateOperation(block, modulus, privateExponent, signature))
        throw std::runtime_error("Failed to exponentiate the padded hash.");
    if (signature.size() != n)
        throw std::runtime_error("Unexpected exponentiated length.");

    stream.Seek(0, SeekOrigin::End);
    std::uint32_t written = stream.Write(signature.data(), static_cast<std::uint32_t>(n));
    stream.Flush();
    stream.Seek(0, SeekOrigin::Begin);
    if (written != n || stream.HasError())
        throw std::runtime_error("Failed writing signature.");

    std::uint32_t signatureLength = 0;
    // Reads the document back and so finds a private key that does not belong to the public one,
    // or a document now over the length limit. The signature is already in the stream when this
    // throws.
    if (!VerifyStreamSignature(stream, publicKey, signatureLength))
        throw std::runtime_error("Signed hash isn't valid. Change the patch or fix this bug.");
    if (signatureLength != n)
        throw std::runtime_error("Bad signature length.");
}

// Sets the back end that RequireMath looks for. It can run again after a full release, since
// registering a known hash just returns its existing slot.
void RegisterSignatureMath()
{
    ltc_mp = ltm_desc;
    if (register_hash(&sha1_desc) < 0 || register_hash(&sha256_desc) < 0 || register_hash(&sha512_desc) < 0)
        throw std::runtime_error("Could not register hashes.");
}

} // namespace Corvanth
