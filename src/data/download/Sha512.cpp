/*
 * Computes SHA-512 digests with OpenSSL for memory, streams and files and turns them into hex
 * text. The helpers feed a Sha512 state block by block through Update and take the result with
 * Finish. Stream and file hashing zero the digest first and fill it in after the end of the data
 * was reached, so a failed read does not leave the digest of a part.
 */
#include "Sha512.h"

#include "core/system/HexText.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <new>
#include <openssl/evp.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace Corvanth
{

Sha512::Sha512() : m_context(EVP_MD_CTX_new())
{
    if (!m_context || EVP_DigestInit_ex(m_context, EVP_sha512(), nullptr) != 1)
    {
        // The destructor does not run after a throwing constructor, so the context is freed here;
        // freeing null does nothing.
        EVP_MD_CTX_free(m_context);
        throw std::bad_alloc();
    }
}

Sha512::~Sha512()
{
    EVP_MD_CTX_free(m_context);
}

void Sha512::Update(const void* data, std::size_t length)
{
    if (length > 0)
        EVP_DigestUpdate(m_context, data, length);
}

void Sha512::Finish(Sha512Digest& digest)
{
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context, digest.data(), &length);
    // Starts a new computation, because a finalised context takes no more data.
    EVP_DigestInit_ex(m_context, EVP_sha512(), nullptr);
}

void Sha512Buffer(const void* data, std::size_t length, Sha512Digest& digest)
{
    Sha512 state;
    state.Update(data, length);
    state.Finish(digest);
}

bool Sha512Stream(Stream& stream, Sha512Digest& digest)
{
    digest.fill(0);
    // A stream that arrives with an error keeps its flag; the later exits clear it.
    if (stream.HasError())
        return false;
    stream.Seek(0, SeekOrigin::Begin);
    if (stream.HasError())
    {
        stream.ClearError();
        return false;
    }
    Sha512 state;
    std::vector<std::uint8_t> block(Sha512::kBlockSize);
    bool reachedEnd = false;
    for (;;)
    {
        std::uint32_t count = stream.Read(block.data(), static_cast<std::uint32_t>(block.size()));
        // Checked before the count, since a failed read may return 0 just as the end of the stream
        // does.
        if (stream.HasError())
            break;
        if (count == 0)
        {
            reachedEnd = true;
            break;
        }
        state.Update(block.data(), count);
    }
    if (reachedEnd)
        state.Finish(digest);
    stream.ClearError();
    return reachedEnd;
}

bool Sha512OfStream(Stream& stream, Sha512Digest& digest)
{
    return Sha512Stream(stream, digest);
}

void Sha512StreamOrThrow(Stream& stream, Sha512Digest& digest)
{
    if (!Sha512Stream(stream, digest))
        throw std::runtime_error("SHA512: Bad stream.");
}

// Callers must look at both results: a file that does not open gives true with opened false, a
// failed read gives false with opened true, and both leave a zero digest.
bool Sha512File(const std::string& path, bool& opened, Sha512Digest& digest)
{
    digest.fill(0);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    opened = fd >= 0;
    if (!opened)
        return true;
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    Sha512 state;
    std::vector<std::uint8_t> block(Sha512::kBlockSize);
    bool reachedEnd = false;
    for (;;)
    {
        ssize_t count = read(fd, block.data(), block.size());
        // A signal interrupted the read before it delivered anything, so it is simply repeated.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            break;
        if (count == 0)
        {
            reachedEnd = true;
            break;
        }
        state.Update(block.data(), static_cast<std::size_t>(count));
    }
    close(fd);
    if (reachedEnd)
        state.Finish(digest);
    return reachedEnd;
}

void Sha512Hex(std::array<char, 129>& text, Sha512& state)
{
    Sha512Digest digest;
    state.Finish(digest);
    std::string hex = DigestHexEncode(digest);
    std::copy(hex.begin(), hex.end(), text.begin());
    text[128] = '\0';
    // The binary digest does not outlive the call.
    volatile std::uint8_t* bytes = digest.data();
    for (std::size_t i = 0; i < digest.size(); ++i)
        bytes[i] = 0;
}

std::string Sha512TextHex(std::string_view text)
{
    Sha512Digest digest;
    Sha512Buffer(text.data(), text.size(), digest);
    return DigestHexEncode(digest);
}

std::string DigestHexEncode(const Sha512Digest& digest)
{
    return HexEncode(std::span<const std::uint8_t>(digest.data(), digest.size()));
}

std::string HexEncodeDigest(const Sha512Digest& digest)
{
    return DigestHexEncode(digest);
}

std::int64_t GetStreamLength(Stream& stream)
{
    if (stream.HasError())
        throw std::runtime_error("Bad stream (before GetStreamLength).");
    std::int64_t position = stream.GetPosition();
    // Relies on Seek returning the new position; the old one is restored before errors of either
    // seek are checked.
    std::int64_t length = stream.Seek(0, SeekOrigin::End);
    stream.Seek(position, SeekOrigin::Begin);
    if (stream.HasError())
        throw std::runtime_error("Bad stream (after GetStreamLength).");
    return length;
}

} // namespace Corvanth
