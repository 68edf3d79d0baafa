#pragma once
// SHA-512 digests of buffers, streams, files and texts, which prove downloaded documents and
// installed files intact. A running state belongs to the thread that feeds it.

#include "data/stream/Stream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace Corvanth
{

using Sha512Digest = std::array<std::uint8_t, 64>;

// A running SHA-512 computation.
class Sha512
{
public:
    static constexpr std::size_t kBlockSize = 65536;

    Sha512();
    Sha512(const Sha512&) = delete;
    Sha512& operator=(const Sha512&) = delete;
    ~Sha512();

    void Update(const void* data, std::size_t length);
    // Writes the digest; the state then starts over.
    void Finish(Sha512Digest& digest);

private:
    evp_md_ctx_st* m_context;
};

void Sha512Buffer(const void* data, std::size_t length, Sha512Digest& digest);
// Hashes the whole stream from its start in 64 KiB blocks and clears its error flag afterwards.
// False (and an all-zero digest) when the stream had already failed or a read failed.
bool Sha512Stream(Stream& stream, Sha512Digest& digest);
// The patcher's name for Sha512Stream.
bool Sha512OfStream(Stream& stream, Sha512Digest& digest);
// Sha512Stream that throws std::runtime_error "SHA512: Bad stream." instead of returning false.
void Sha512StreamOrThrow(Stream& stream, Sha512Digest& digest);
// A file that cannot be opened is not an error here: opened = false, zero digest, true.
bool Sha512File(const std::string& path, bool& opened, Sha512Digest& digest);
// Finishes the state into 128 lowercase hex digits and a terminating NUL.
void Sha512Hex(std::array<char, 129>& text, Sha512& state);
std::string Sha512TextHex(std::string_view text);

// 128 lowercase hex digits, high nibble first.
std::string DigestHexEncode(const Sha512Digest& digest);
std::string HexEncodeDigest(const Sha512Digest& digest);

// The stream's length by seeking to its end and back; throws std::runtime_error
// "Bad stream (before GetStreamLength)." or "Bad stream (after GetStreamLength).".
std::int64_t GetStreamLength(Stream& stream);

} // namespace Corvanth
