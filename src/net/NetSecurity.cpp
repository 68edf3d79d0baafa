/*
 * Turns a handshake into two one-way ciphers with running SHA-256 tags, and supplies the key, hex
 * and random helpers around it. BuildHandshake draws the random and the ephemeral key that
 * AcceptHandshake then combines with the peer's, so it has to run first. After that, SealFrame
 * advances the sending state, while DecryptReceived and CheckFrameTag advance the receiving one.
 * Both ends must therefore process the same bytes in the same order, with none skipped or
 * repeated. AcceptHandshake wipes the handshake secrets whether it succeeds or fails.
 */
#include "net/NetSecurity.h"

#include "core/system/HexText.h"

#include "net/ProtocolConstants.h"

#include <algorithm>
#include <cstring>
#include <event2/util.h>
#include <sodium.h>

namespace Corvanth
{

namespace
{
// NetTagState is raw storage that State reads as libsodium's SHA-256 state, so it must be large
// enough and aligned for it.
static_assert(sizeof(NetTagState::storage) >= sizeof(crypto_hash_sha256_state));
static_assert(alignof(NetTagState) >= alignof(crypto_hash_sha256_state));

crypto_hash_sha256_state* State(NetTagState& tag)
{
    return reinterpret_cast<crypto_hash_sha256_state*>(tag.storage);
}

// Finalizing ends a hash state, so it is done on a copy and the running hash can go on.
void DigestSoFar(NetTagState& tag, std::uint8_t* digest)
{
    crypto_hash_sha256_state copy = *State(tag);
    crypto_hash_sha256_final(&copy, digest);
    sodium_memzero(&copy, sizeof(copy));
}

// For example, counter 0xFFFFFFFF plus 1 block gives 0x100000000: the counter becomes 0 and the
// nonce word grows by one. XorKeyStream passes no more blocks than reach the wrap, so one call
// carries at most once.
void AdvanceCounter(NetCipherState& cipher, std::uint64_t blocks)
{
    const std::uint64_t total = cipher.counter + blocks;
    cipher.counter = static_cast<std::uint32_t>(total);
    if (total >> 32)
    {
        // The block counter carries into the first nonce word (little-endian).
        std::uint32_t word = static_cast<std::uint32_t>(cipher.nonce[0]) |
                             (static_cast<std::uint32_t>(cipher.nonce[1]) << 8) |
                             (static_cast<std::uint32_t>(cipher.nonce[2]) << 16) |
                             (static_cast<std::uint32_t>(cipher.nonce[3]) << 24);
        ++word;
        for (int i = 0; i < 4; ++i)
            cipher.nonce[i] = static_cast<std::uint8_t>(word >> (8 * i));
    }
}

// The key stream runs on across calls, however the bytes are split. From position 64, 100 bytes
// use one whole block and 36 bytes of a second, which sets position to 36; the next call starts
// with the 28 left over.
void XorKeyStream(NetCipherState& cipher, std::uint8_t* bytes, std::size_t count)
{
    while (count > 0 && cipher.position < 64)
    {
        *bytes++ ^= cipher.block[cipher.position++];
        --count;
    }
    while (count >= 64)
    {
        const std::uint64_t untilWrap = (std::uint64_t{1} << 32) - cipher.counter;
        const std::uint64_t blocks = std::min<std::uint64_t>(count / 64, untilWrap);
        crypto_stream_chacha20_ietf_xor_ic(bytes, bytes, blocks * 64, cipher.nonce, cipher.counter,
                                           cipher.key);
        AdvanceCounter(cipher, blocks);
        bytes += blocks * 64;
        count -= blocks * 64;
    }
    if (count > 0)
    {
        // Encrypting zeros yields the key stream itself, which stays in block for later calls.
        std::memset(cipher.block, 0, sizeof(cipher.block));
        crypto_stream_chacha20_ietf_xor_ic(cipher.block, cipher.block, 64, cipher.nonce, cipher.counter,
                                           cipher.key);
        AdvanceCounter(cipher, 1);
        for (std::size_t i = 0; i < count; ++i)
            bytes[i] ^= cipher.block[i];
        cipher.position = static_cast<std::uint32_t>(count);
    }
}

// One direction: the tag state absorbs the secret and the two randoms (first the receiving
// end's), gives the key, then the direction byte for the nonce and once more to continue.
void DeriveDirection(const std::uint8_t* secret, const std::uint8_t* first, const std::uint8_t* second,
                     std::uint8_t direction, bool setNonceBit, NetTagState& tag, NetCipherState& cipher)
{
    std::uint8_t digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_init(State(tag));
    crypto_hash_sha256_update(State(tag), secret, 32);
    crypto_hash_sha256_update(State(tag), first, 32);
    crypto_hash_sha256_update(State(tag), second, 32);
    DigestSoFar(tag, digest);
    std::memcpy(cipher.key, digest, 32);
    crypto_hash_sha256_update(State(tag), &direction, 1);
    DigestSoFar(tag, digest);
    std::memcpy(cipher.nonce, digest, 12);
    // The two directions start with a different top bit in the nonce word that AdvanceCounter
    // carries into.
    if (setNonceBit)
        cipher.nonce[3] |= 0x80;
    else
        cipher.nonce[3] &= 0x7F;
    crypto_hash_sha256_update(State(tag), &direction, 1);
    cipher.counter = 0;
    cipher.position = 64;
    sodium_memzero(digest, sizeof(digest));
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

int NetInitSecurity()
{
    const int random = evutil_secure_rng_init();
    const int sodium = sodium_init();
    // sodium_init returns 1 when it has already run, so repeated calls still succeed.
    return (random == 0 && sodium >= 0) ? 0 : -1;
}

NetSecurity::NetSecurity()
{
    Wipe();
}

NetSecurity::~NetSecurity()
{
    Wipe();
}

// Must come before BuildHandshake, which signs only when a key was set.
void NetSecurity::SetSigningKey(const std::uint8_t* signingKey)
{
    std::memcpy(m_signingKey, signingKey, sizeof(m_signingKey));
    m_signing = true;
}

// Must come before AcceptHandshake, which checks against this key and then wipes it.
void NetSecurity::SetPinnedKey(const std::uint8_t* publicKey)
{
    std::memcpy(m_pinnedKey, publicKey, sizeof(m_pinnedKey));
    m_verify = true;
}

// Bytes 0 to 31 are the random and 32 to 63 the ephemeral public key; with a signing key, a
// signature over those 64 bytes follows. The buffer must then have room for kSignedHandshakeSize.
std::size_t NetSecurity::BuildHandshake(std::uint8_t* message)
{
    NetRandomBytes(m_ownRandom, sizeof(m_ownRandom));
    std::uint8_t drawn[32];
    NetRandomBytes(drawn, sizeof(drawn));
    // This is X25519 clamping: 0xFF in byte 0 becomes 0xF8, and 0x00 in byte 31 becomes 0x40.
    drawn[0] &= 248;
    drawn[31] &= 127;
    drawn[31] |= 64;
    std::memcpy(m_ephemeralPrivate, drawn, sizeof(drawn));
    sodium_memzero(drawn, sizeof(drawn));
    std::memcpy(message, m_ownRandom, 32);
    crypto_scalarmult_base(message + 32, m_ephemeralPrivate);
    if (!m_signing)
        return kHandshakeSize;
    crypto_sign_detached(message + 64, nullptr, message, 64, m_signingKey);
    return kSignedHandshakeSize;
}

bool NetSecurity::AcceptHandshake(const std::uint8_t* message, bool outgoing)
{
    if (m_verify && crypto_sign_verify_detached(message + 64, message, 64, m_pinnedKey) != 0)
    {
        WipeHandshakeSecrets();
        return false;
    }
    // A peer key of low order gives an all-zero secret that anyone could compute.
    if (crypto_scalarmult(m_sharedSecret, m_ephemeralPrivate, message + 32) != 0)
    {
        WipeHandshakeSecrets();
        return false;
    }
    // Randoms and directions are sorted by role, not by own and peer, so that both ends derive the
    // same pair: the connector's send state matches the listener's receive state.
    const std::uint8_t* connectorRandom = outgoing ? m_ownRandom : message;
    const std::uint8_t* listenerRandom = outgoing ? message : m_ownRandom;
    NetTagState& toListenerTag = outgoing ? m_sendTag : m_receiveTag;
    NetCipherState& toListenerCipher = outgoing ? m_sendCipher : m_receiveCipher;
    NetTagState& toConnectorTag = outgoing ? m_receiveTag : m_sendTag;
    NetCipherState& toConnectorCipher = outgoing ? m_receiveCipher : m_sendCipher;
    DeriveDirection(m_sharedSecret, listenerRandom, connectorRandom, kDirectionToListener, false,
                    toListenerTag, toListenerCipher);
    DeriveDirection(m_sharedSecret, connectorRandom, listenerRandom, kDirectionToConnector, true,
                    toConnectorTag, toConnectorCipher);
    WipeHandshakeSecrets();
    return true;
}

// The tag covers the plain frame and the frames before it; then frame and tag are encrypted
// together. The buffer needs kTagSize spare bytes after length.
void NetSecurity::SealFrame(std::uint8_t* frame, std::size_t length)
{
    crypto_hash_sha256_update(State(m_sendTag), frame, length);
    std::uint8_t digest[crypto_hash_sha256_BYTES];
    DigestSoFar(m_sendTag, digest);
    std::memcpy(frame + length, digest, kTagSize);
    XorKeyStream(m_sendCipher, frame, length + kTagSize);
}

void NetSecurity::DecryptReceived(std::uint8_t* bytes, std::size_t count)
{
    XorKeyStream(m_receiveCipher, bytes, count);
}

// Expects decrypted bytes. The hash takes in the frame even when the tag is wrong, so after a
// false result the stream can't go on and ParseFrame closes the connection.
bool NetSecurity::CheckFrameTag(const std::uint8_t* frame, std::size_t length, const std::uint8_t* tag)
{
    crypto_hash_sha256_update(State(m_receiveTag), frame, length);
    std::uint8_t digest[crypto_hash_sha256_BYTES];
    DigestSoFar(m_receiveTag, digest);
    return digest[0] == tag[0] && digest[1] == tag[1];
}

void NetSecurity::WipeHandshakeSecrets()
{
    sodium_memzero(m_ownRandom, sizeof(m_ownRandom));
    sodium_memzero(m_ephemeralPrivate, sizeof(m_ephemeralPrivate));
    sodium_memzero(m_sharedSecret, sizeof(m_sharedSecret));
    sodium_memzero(m_signingKey, sizeof(m_signingKey));
    sodium_memzero(m_pinnedKey, sizeof(m_pinnedKey));
}

void NetSecurity::Wipe()
{
    WipeHandshakeSecrets();
    sodium_memzero(&m_receiveTag, sizeof(m_receiveTag));
    sodium_memzero(&m_sendTag, sizeof(m_sendTag));
    sodium_memzero(&m_receiveCipher, sizeof(m_receiveCipher));
    sodium_memzero(&m_sendCipher, sizeof(m_sendCipher));
    // Zeroing left position at 0, which would count as 64 unread key stream bytes in block; 64
    // means none are left.
    m_receiveCipher.position = 64;
    m_sendCipher.position = 64;
}

void NetHexEncode(const std::uint8_t* bytes, std::size_t count, char* text)
{
    HexEncodeBytes(bytes, count, text);
}

void NetHexDecode(const char* text, std::size_t byteCount, std::uint8_t* bytes)
{
    HexDecodeBytes(text, byteCount, bytes);
}

// Empty text passes and so does an odd length, so the length needs a check of its own before
// decoding.
bool NetIsHexText(const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        if (HexValue(text[i]) < 0)
            return false;
    return true;
}

// The 64-byte result holds the seed and then the public key, so the separate copy of the public
// key is dropped.
void NetDeriveSigningKey(const std::uint8_t* seed, std::uint8_t* signingKey)
{
    std::uint8_t publicKey[crypto_sign_PUBLICKEYBYTES];
    NetInitSecurity();
    crypto_sign_seed_keypair(publicKey, signingKey, seed);
}

void NetRandomBytes(std::uint8_t* bytes, std::size_t count)
{
    evutil_secure_rng_get_bytes(bytes, count);
}

void NetWipe(void* bytes, std::size_t count)
{
    sodium_memzero(bytes, count);
}

// The private text is the 32-byte seed in hex, from which NetDeriveSigningKey can rebuild the
// signing key; the public text is the second half of that key.
int NetGenerateKeyPair(char* privateKeyText, char* publicKeyText)
{
    // A key drawn from a generator that did not start could be guessed: produce none.
    if (NetInitSecurity() != 0)
        return -1;
    std::uint8_t seed[32];
    std::uint8_t signingKey[64];
    NetRandomBytes(seed, sizeof(seed));
    NetDeriveSigningKey(seed, signingKey);
    NetHexEncode(seed, sizeof(seed), privateKeyText);
    NetHexEncode(signingKey + 32, 32, publicKeyText);
    sodium_memzero(seed, sizeof(seed));
    sodium_memzero(signingKey, sizeof(signingKey));
    return 0;
}

} // namespace Corvanth
