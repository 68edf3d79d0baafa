#pragma once
// RSA signatures appended to documents (PKCS #1 v1.5 block type 1 around the bare SHA-512
// digest of the content): verify, strip and sign. Keys are hex texts of the modulus (and of the
// private exponent for signing); the public exponent is 65,537. Any thread, one stream each.

#include "data/stream/Stream.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

// A signed document, content and signature together, is at most this long.
constexpr std::int64_t kMaxSignedDocumentLength = 67108864;

// Pairs of hex digits in either case; any other character counts as 0.
std::vector<std::uint8_t> KeyHexDecode(std::string_view hex);

// True when the last n bytes (n = key digits / 2) are a valid signature of the bytes before them;
// then the stream is rewound and signatureLength is n. Bad key texts throw std::invalid_argument.
bool VerifyStreamSignature(Stream& stream, const std::string& publicKey, std::uint32_t& signatureLength);
// VerifyStreamSignature where a blank key is no key at all: false, never "verified".
bool VerifySignedStream(Stream& stream, const std::string& publicKey, std::uint32_t& signatureLength);
// After a successful check the signature bytes become spaces and the stream is rewound.
bool StripVerifiedSignature(Stream& stream, const std::string& publicKey);
// Appends the signature of the whole stream and checks it; throws on every failure. Two empty
// keys sign nothing.
void SignStream(Stream& stream, const std::string& publicKey, const std::string& privateKey);

// Installs the big-number back end and registers the hashes with the cipher library, for
// PatchLibrary; throws std::runtime_error "Could not register hashes.".
void RegisterSignatureMath();

} // namespace Corvanth
