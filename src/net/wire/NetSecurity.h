#pragma once
// The encrypted session of one transport connection: the handshake message, the two direction
// keys derived from it, frame tags and the key streams; plus the key texts and the key-pair
// generator. Owned by its connection, on the thread that pumps the connection's host.

#include <cstddef>
#include <cstdint>

// OpenSSL's state records, created when a session's keys are derived.
struct evp_cipher_ctx_st;
struct evp_md_ctx_st;

namespace Corvanth
{

// One direction's ChaCha20 key stream, continuous across frames.
struct NetCipherState
{
    evp_cipher_ctx_st* stream = nullptr;
};

// One direction's running SHA-256 state, and the copy that gives the digest so far.
struct NetTagState
{
    evp_md_ctx_st* running = nullptr;
    evp_md_ctx_st* copy = nullptr;
};

class NetSecurity
{
public:
    static constexpr std::size_t kHandshakeSize = 64;
    static constexpr std::size_t kSignedHandshakeSize = 128;
    static constexpr std::size_t kTagSize = 2;

    NetSecurity();
    ~NetSecurity();
    NetSecurity(const NetSecurity&) = delete;
    NetSecurity& operator=(const NetSecurity&) = delete;

    // 64 bytes: the Ed25519 seed followed by its public key.
    void SetSigningKey(const std::uint8_t* signingKey);
    void SetPinnedKey(const std::uint8_t* publicKey);
    bool IsSigning() const { return m_signing; }
    bool IsVerifying() const { return m_verify; }
    bool HasKeys() const { return m_signing || m_verify; }

    // Draws the own randoms and writes the handshake message; returns its size.
    std::size_t BuildHandshake(std::uint8_t* message);
    std::size_t GetPeerHandshakeSize() const { return m_verify ? kSignedHandshakeSize : kHandshakeSize; }
    // Checks the peer's message and derives both directions; false closes the connection.
    // The secrets of the handshake are wiped either way.
    bool AcceptHandshake(const std::uint8_t* message, bool outgoing);

    // Appends the tag behind length frame bytes and encrypts frame and tag in place.
    void SealFrame(std::uint8_t* frame, std::size_t length);
    // The same for a frame given as its head and its payload, written sealed to `sealed`
    // (room for both and the tag): the bytes are those SealFrame gives for the joined frame.
    void SealFrameParts(const std::uint8_t* head, std::size_t headSize, const std::uint8_t* payload,
                        std::size_t length, std::uint8_t* sealed);
    void DecryptReceived(std::uint8_t* bytes, std::size_t count);
    bool CheckFrameTag(const std::uint8_t* frame, std::size_t length, const std::uint8_t* tag);

    void Wipe();

private:
    void WipeHandshakeSecrets();

    bool m_verify = false;
    bool m_signing = false;
    std::uint8_t m_pinnedKey[32];
    std::uint8_t m_signingKey[64];
    std::uint8_t m_ownRandom[32];
    std::uint8_t m_ephemeralPrivate[32];
    std::uint8_t m_sharedSecret[32];
    NetTagState m_receiveTag;
    NetTagState m_sendTag;
    NetCipherState m_receiveCipher;
    NetCipherState m_sendCipher;
};

// Lowercase hex, two digits per byte, no terminator.
void NetHexEncode(const std::uint8_t* bytes, std::size_t count, char* text);
// Pairs of digits of either case; any other character counts as 0.
void NetHexDecode(const char* text, std::size_t byteCount, std::uint8_t* bytes);
bool NetIsHexText(const char* text, std::size_t length);
// The 64-byte signing key (seed followed by public key) of a 32-byte seed.
void NetDeriveSigningKey(const std::uint8_t* seed, std::uint8_t* signingKey);
void NetRandomBytes(std::uint8_t* bytes, std::size_t count);
// Overwrites key material with zeros in a way the compiler cannot drop.
void NetWipe(void* bytes, std::size_t count);
// Starts the secure random generator and the primitives; 0 on success.
int NetInitSecurity();
// Writes 64 hex characters of a fresh seed and 64 of its public key (neither terminated);
// -1 and nothing written when the random source cannot be started.
int NetGenerateKeyPair(char* privateKeyText, char* publicKeyText);

} // namespace Corvanth
