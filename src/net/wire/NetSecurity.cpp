/*
 * Secures one connection: an X25519 key exchange, optionally signed with Ed25519, yields separate
 * ChaCha20 and SHA-256 states for sending and receiving. BuildHandshake must run before
 * AcceptHandshake, which needs the ephemeral key and random it leaves behind. After that, frames
 * are sealed for sending, and received bytes are decrypted first and then checked against their
 * tag. The cipher and hash states run on from frame to frame, so both ends must process the same
 * bytes in the same order. The free functions at the end supply hex, random and key helpers for
 * the transport.
 */
#include "NetSecurity.h"

#include "core/system/HexText.h"
#include "ProtocolConstants.h"

#include <algorithm>
#include <cstring>
#include <event2/util.h>
#include <openssl/evp.h>
#include <sodium.h>

namespace Corvanth
{

namespace
{
// ChaCha20 and SHA-256 come from OpenSSL, whose implementations use the processor's vector
// and SHA instructions; X25519 and Ed25519 stay with libsodium.

void FreeTag(NetTagState& tag)
{
    // Freeing cleanses the states.
    EVP_MD_CTX_free(tag.running);
    EVP_MD_CTX_free(tag.copy);
    // Resetting to the empty state drops the freed pointers, so wiping again does not free them
    // twice.
    tag = NetTagState();
}

void FreeCipher(NetCipherState& cipher)
{
    EVP_CIPHER_CTX_free(cipher.stream);
    cipher = NetCipherState();
}

// The running hash is never restarted between frames, so a tag depends on everything absorbed
// earlier in that direction.
bool Absorb(NetTagState& tag, const std::uint8_t* bytes, std::size_t count)
{
    return EVP_DigestUpdate(tag.running, bytes, count) == 1;
}

// The digest of everything absorbed so far, taken from a copy so that the running state goes on.
bool DigestSoFar(NetTagState& tag, std::uint8_t* digest)
{
    return EVP_MD_CTX_copy_ex(tag.copy, tag.running) == 1 &&
           EVP_DigestFinal_ex(tag.copy, digest, nullptr) == 1;
}

// Advances the key stream by count bytes, so each byte of a direction must pass through exactly
// once and in order. ChaCha20 is a plain XOR with that stream, hence the same call encrypts and
// decrypts, also in place.
void XorKeyStream(NetCipherState& cipher, const std::uint8_t* bytes, std::size_t count, std::uint8_t* out)
{
    // OpenSSL keeps the position within the 64-byte block across calls and carries the block
    // counter into the first nonce word when it wraps, as the session requires.
    int written = 0;
    EVP_EncryptUpdate(cipher.stream, out, &written, bytes, static_cast<int>(count));
}

void XorKeyStream(NetCipherState& cipher, std::uint8_t* bytes, std::size_t count)
{
    XorKeyStream(cipher, bytes, count, bytes);
}

// One direction: the tag state absorbs the secret and the two randoms (first the receiving
// end's), gives the key, then the direction byte for the nonce and once more to continue.
bool DeriveDirection(const std::uint8_t* secret, const std::uint8_t* first, const std::uint8_t* second,
                     std::uint8_t direction, bool setNonceBit, NetTagState& tag, NetCipherState& cipher)
{
    tag.running = EVP_MD_CTX_new();
    tag.copy = EVP_MD_CTX_new();
    cipher.stream = EVP_CIPHER_CTX_new();
    if (tag.running == nullptr || tag.copy == nullptr || cipher.stream == nullptr ||
        EVP_DigestInit_ex(tag.running, EVP_sha256(), nullptr) != 1)
        return false;
    std::uint8_t key[32];
    std::uint8_t digest[32];
    // OpenSSL's ChaCha20 takes the 32-bit block counter (little-endian, starting at 0) before the
    // 96-bit nonce.
    std::uint8_t counterAndNonce[16] = {};
    // The key is the hash of secret and randoms; the nonce comes from the same hash continued with
    // the direction byte. Taking digests from a copy is what lets one running state serve for key,
    // nonce and later frame tags.
    bool derived = Absorb(tag, secret, 32) && Absorb(tag, first, 32) && Absorb(tag, second, 32) &&
                   DigestSoFar(tag, key) && Absorb(tag, &direction, 1) && DigestSoFar(tag, digest);
    if (derived)
    {
        // The first 4 bytes stay zero as the block counter and 12 digest bytes follow as the
        // nonce. The top bit of nonce byte 3 is then forced by direction, so the two nonces always
        // differ: 0x5A becomes 0xDA with the bit set and stays 0x5A without.
        std::memcpy(counterAndNonce + 4, digest, 12);
        if (setNonceBit)
            counterAndNonce[4 + 3] |= 0x80;
        else
            counterAndNonce[4 + 3] &= 0x7F;
        derived = Absorb(tag, &direction, 1) &&
                  EVP_EncryptInit_ex(cipher.stream, EVP_chacha20(), nullptr, key, counterAndNonce) == 1;
    }
    sodium_memzero(key, sizeof(key));
    sodium_memzero(digest, sizeof(digest));
    sodium_memzero(counterAndNonce, sizeof(counterAndNonce));
    return derived;
}

// Accepts both letter cases, so 'b' and 'B' give 11; -1 marks anything that is not a hex digit.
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
    // May be called repeatedly: sodium_init returns 1 when it has already run, which counts as
    // success here.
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

// Copies the 64-byte key, so the caller keeps ownership of its buffer. Must come before
// BuildHandshake to have the message signed.
void NetSecurity::SetSigningKey(const std::uint8_t* signingKey)
{
    std::memcpy(m_signingKey, signingKey, sizeof(m_signingKey));
    m_signing = true;
}

// From here on AcceptHandshake demands a valid signature by this key. The key is copied, so the
// caller's buffer may be temporary, as it is in NetHost::Connect.
void NetSecurity::SetPinnedKey(const std::uint8_t* publicKey)
{
    std::memcpy(m_pinnedKey, publicKey, sizeof(m_pinnedKey));
    m_verify = true;
}

// Writes 32 random bytes, the 32-byte ephemeral public key and, when signing, a 64-byte signature
// over those first 64. The result is the number of bytes to send, and the buffer must have room
// for the signed form if a signing key is set.
std::size_t NetSecurity::BuildHandshake(std::uint8_t* message)
{
    NetRandomBytes(m_ownRandom, sizeof(m_ownRandom));
    std::uint8_t drawn[32];
    NetRandomBytes(drawn, sizeof(drawn));
    // The usual X25519 clamping: clears the low three bits and bit 255 and sets bit 254. A last
    // byte of 0xFF becomes 0x7F, and 0x00 becomes 0x40.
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

// With a pinned key the message must be the full signed form, since the signature is read from
// offset 64. False means the session has no usable keys; the handshake secrets are erased on every
// path.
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
    // Both ends must hash the randoms in the same order, so they are named by role rather than by
    // own and peer. What the connector sends with is what the listener receives with, which is why
    // outgoing swaps the state pairs.
    const std::uint8_t* connectorRandom = outgoing ? m_ownRandom : message;
    const std::uint8_t* listenerRandom = outgoing ? message : m_ownRandom;
    NetTagState& toListenerTag = outgoing ? m_sendTag : m_receiveTag;
    NetCipherState& toListenerCipher = outgoing ? m_sendCipher : m_receiveCipher;
    NetTagState& toConnectorTag = outgoing ? m_receiveTag : m_sendTag;
    NetCipherState& toConnectorCipher = outgoing ? m_receiveCipher : m_sendCipher;
    const bool derived = DeriveDirection(m_sharedSecret, listenerRandom, connectorRandom,
                                         kDirectionToListener, false, toListenerTag, toListenerCipher) &&
                         DeriveDirection(m_sharedSecret, connectorRandom, listenerRandom,
                                         kDirectionToConnector, true, toConnectorTag, toConnectorCipher);
    WipeHandshakeSecrets();
    return derived;
}

// The frame buffer needs kTagSize spare bytes after length. The tag is computed over the clear
// bytes and then encrypted with them, so frames must go out in the order they were sealed.
void NetSecurity::SealFrame(std::uint8_t* frame, std::size_t length)
{
    std::uint8_t digest[32] = {};
    Absorb(m_sendTag, frame, length);
    DigestSoFar(m_sendTag, digest);
    std::memcpy(frame + length, digest, kTagSize);
    XorKeyStream(m_sendCipher, frame, length + kTagSize);
}

// Gives the same bytes as SealFrame on head and payload joined, without joining them first. The
// three cipher calls must stay in output order because they share one key stream; sealed needs
// room for both parts plus the tag.
void NetSecurity::SealFrameParts(const std::uint8_t* head, std::size_t headSize, const std::uint8_t* payload,
                                 std::size_t length, std::uint8_t* sealed)
{
    std::uint8_t digest[32] = {};
    Absorb(m_sendTag, head, headSize);
    Absorb(m_sendTag, payload, length);
    DigestSoFar(m_sendTag, digest);
    XorKeyStream(m_sendCipher, head, headSize, sealed);
    XorKeyStream(m_sendCipher, payload, length, sealed + headSize);
    XorKeyStream(m_sendCipher, digest, kTagSize, sealed + headSize + length);
}

// Tag bytes must pass through here as well, because the sender encrypted them as part of the same
// stream.
void NetSecurity::DecryptReceived(std::uint8_t* bytes, std::size_t count)
{
    XorKeyStream(m_receiveCipher, bytes, count);
}

// Takes decrypted bytes, with length not counting the tag. The frame is absorbed before the
// comparison, so call this once per frame and in order; a repeated check would hash the frame
// twice and spoil later tags.
bool NetSecurity::CheckFrameTag(const std::uint8_t* frame, std::size_t length, const std::uint8_t* tag)
{
    std::uint8_t digest[32];
    if (!Absorb(m_receiveTag, frame, length) || !DigestSoFar(m_receiveTag, digest))
        return false;
    return digest[0] == tag[0] && digest[1] == tag[1];
}

// Leaves the cipher and tag states alone, so an established session goes on after its handshake
// material is gone.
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
    FreeTag(m_receiveTag);
    FreeTag(m_sendTag);
    FreeCipher(m_receiveCipher);
    FreeCipher(m_sendCipher);
}

void NetHexEncode(const std::uint8_t* bytes, std::size_t count, char* text)
{
    HexEncodeBytes(bytes, count, text);
}

// Reads two digits per byte, so 32 bytes need 64 characters. Check the text with NetIsHexText
// first, as NetHost does for its keys.
void NetHexDecode(const char* text, std::size_t byteCount, std::uint8_t* bytes)
{
    HexDecodeBytes(text, byteCount, bytes);
}

// A length of 0 passes, so callers that need a certain size must test it themselves.
bool NetIsHexText(const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        if (HexValue(text[i]) < 0)
            return false;
    return true;
}

// The same seed always gives the same key, so a configured seed keeps its public key across
// restarts. The 64-byte result is the seed followed by the public key, which is libsodium's
// layout.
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

// Uses sodium_memzero because the compiler may drop a plain memset on a buffer that is not read
// again.
void NetWipe(void* bytes, std::size_t count)
{
    sodium_memzero(bytes, count);
}

// Returns -1 and leaves both texts untouched when the generators do not start. The private text is
// what SetListener takes, and the public text is what Connect pins.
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
    // The second half of the signing key is the public key, so it need not be computed again.
    NetHexEncode(signingKey + 32, 32, publicKeyText);
    sodium_memzero(seed, sizeof(seed));
    sodium_memzero(signingKey, sizeof(signingKey));
    return 0;
}

} // namespace Corvanth
