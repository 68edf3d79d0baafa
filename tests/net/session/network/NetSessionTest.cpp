/*
 * Tests the encrypted connection from several distances: between two real hosts, through a relay
 * that sees and alters the bytes, and from a raw socket that speaks the protocol by hand. The
 * connecting side sends 64 bytes, the listening side answers with 128, and tagged, encrypted
 * frames follow. Both ends keep a running hash and key stream per direction, so frames must be
 * opened in the order they were sealed. The hosts advance while PumpUntil drives them, and a
 * HostRecorder collects what they report.
 */
#include "net/support/LoopbackSupport.h"
#include "net/wire/NetConnection.h"
#include "net/wire/NetHost.h"
#include "net/wire/NetSecurity.h"
#include "net/wire/ProtocolConstants.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <openssl/evp.h>
#include <string>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Hosts are released through NetHost::Destroy, not with delete.
struct HostDeleter
{
    void operator()(NetHost* host) const { NetHost::Destroy(host); }
};
using HostPtr = std::unique_ptr<NetHost, HostDeleter>;

struct KeyPair
{
    std::string privateText;
    std::string publicText;
};

KeyPair NewKeyPair()
{
    char privateKey[64];
    char publicKey[64];
    EXPECT_EQ(NetGenerateKeyPair(privateKey, publicKey), 0);
    // The length is given explicitly because the 64 characters fill the buffers and leave no room
    // for a terminator.
    return {std::string(privateKey, 64), std::string(publicKey, 64)};
}

Bytes Text(const char* text)
{
    // Stops at the first zero byte and leaves out the terminator, so it suits plain text payloads.
    return Bytes(text, text + std::strlen(text));
}

// A keyed server host and a client host that pins a key, on loopback (optionally through a relay).
struct EncryptedPair
{
    HostPtr server{NetHost::CreateServer(1, 1)};
    HostPtr client{NetHost::CreateClient(1)};
    HostRecorder serverEvents;
    HostRecorder clientEvents;
    int port = 0;

    explicit EncryptedPair(const std::string& listenerKey)
    {
        // Recorders go in before the hosts start, so no early event is missed. The checks are
        // EXPECT because a fatal assertion returns from its function, which a constructor does not
        // allow.
        serverEvents.Install(server.get());
        clientEvents.Install(client.get());
        port = StartServerOnFreePort(server.get(), 1, 1, listenerKey.c_str());
        EXPECT_NE(port, 0);
        EXPECT_EQ(NetHost::Start(client.get(), 0), 0);
    }
    // Takes the port as an argument so that a test can connect through a relay instead of directly
    // to the server.
    bool Connect(int targetPort, const std::string& pinnedKey)
    {
        return NetHost::Connect(client.get(), 0, "127.0.0.1", targetPort, pinnedKey.c_str()) == 0;
    }
};

TEST(NetSessionTest, FramesQueuedBeforeHandshakeArriveInOrderBothWays)
{
    const KeyPair keys = NewKeyPair();
    EncryptedPair pair(keys.privateText);
    // Set before Connect, so the server queues its two frames as soon as it accepts the
    // connection, when no keys exist yet.
    pair.serverEvents.onConnect = [&](int slot)
    {
        NetHost::Send(pair.server.get(), slot, 11, "first", 5, 0);
        NetHost::Send(pair.server.get(), slot, 12, "second", 6, 0);
    };
    ASSERT_TRUE(pair.Connect(pair.port, keys.publicText));
    const Bytes big(32767, 0xA5);
    // No host has been pumped since Connect, so these three frames have to wait for the handshake.
    // The large one in the middle would show if a small frame overtook it.
    NetHost::Send(pair.client.get(), 0, 1, "one", 3, 0);
    NetHost::Send(pair.client.get(), 0, 2, big.data(), 32767, 0);
    NetHost::Send(pair.client.get(), 0, 3, "three", 5, 1);
    ASSERT_TRUE(PumpUntil(
        {pair.client.get(), pair.server.get()},
        [&] { return pair.serverEvents.packets.size() == 3 && pair.clientEvents.packets.size() == 2; }));
    EXPECT_EQ(pair.serverEvents.packets[0].payload, Text("one"));
    EXPECT_EQ(pair.serverEvents.packets[1].payload, big);
    EXPECT_EQ(pair.serverEvents.packets[2].channel, 3);
    EXPECT_EQ(pair.clientEvents.packets[0].channel, 11);
    EXPECT_EQ(pair.clientEvents.packets[0].payload, Text("first"));
    EXPECT_EQ(pair.clientEvents.packets[1].payload, Text("second"));
    EXPECT_TRUE(NetHost::GetConnection(pair.client.get(), 0)->IsEncrypted());

    // The key streams run on across frames after the handshake as well.
    for (int round = 0; round < 20; ++round)
        NetHost::Send(pair.server.get(), 0, 20 + round, big.data(), 100 + round * 997, 0);
    ASSERT_TRUE(PumpUntil({pair.client.get(), pair.server.get()},
                          [&] { return pair.clientEvents.packets.size() == 22; }));
    // Two earlier packets and twenty new ones make 22, so index 21 is round 19 with 100 + 19 * 997
    // = 19043 bytes.
    EXPECT_EQ(pair.clientEvents.packets[21].payload.size(), 100u + 19 * 997);
}

// The server signs with one key while the client expects another. The server's frame is queued
// early, so a client that delivered data before checking the signature would be caught.
TEST(NetSessionTest, WrongPinnedKeyClosesAndDeliversNothing)
{
    const KeyPair listener = NewKeyPair();
    const KeyPair other = NewKeyPair();
    EncryptedPair pair(listener.privateText);
    pair.serverEvents.onConnect = [&](int slot)
    { NetHost::Send(pair.server.get(), slot, 5, "secret", 6, 0); };
    ASSERT_TRUE(pair.Connect(pair.port, other.publicText));
    ASSERT_TRUE(PumpUntil({pair.client.get(), pair.server.get()},
                          [&]
                          {
                              NetConnection* c = NetHost::GetConnection(pair.client.get(), 0);
                              return c != nullptr && c->IsClosed();
                          }));
    EXPECT_TRUE(pair.clientEvents.packets.empty());
    EXPECT_FALSE(NetHost::GetConnection(pair.client.get(), 0)->IsReady());
    NetHost::OnSecondTick(pair.client.get());
    // After the tick the loss of slot 0 must be listed exactly once.
    EXPECT_EQ(pair.clientEvents.disconnects, std::vector<int>{0});
}

TEST(NetSessionTest, WireCarriesHandshakeThenEncryptedTaggedFramesAndRejectsAFlippedBit)
{
    struct Case
    {
        const char* name;
        bool flip;
    };
    for (const Case c : {Case{"intact", false}, Case{"one bit flipped", true}})
    {
        SCOPED_TRACE(c.name);
        const KeyPair keys = NewKeyPair();
        EncryptedPair pair(keys.privateText);
        Relay relay(pair.port);
        if (c.flip)
            relay.toListener = [](std::size_t offset, std::uint8_t& byte)
            {
                // Offset 64 is the first byte after the handshake. Four bytes on, past length,
                // channel, 'a' and 'b', lies the 'c'. With a stream cipher the flip carries over
                // to the plain text, so 0x63 would become 0x73 and "absde" would arrive if no tag
                // were checked. The length byte stays intact, so the frame is still read as a
                // whole.
                if (offset == 64 + 4)
                    byte ^= 0x10;
            };
        ASSERT_TRUE(pair.Connect(relay.Port(), keys.publicText));
        NetHost::Send(pair.client.get(), 0, 9, "abcde", 5, 0);
        // Accepts either outcome, so the flipped case ends when the server closes instead of
        // waiting for a packet that must not come.
        auto serverDone = [&]
        {
            NetConnection* s = NetHost::GetConnection(pair.server.get(), 0);
            return !pair.serverEvents.packets.empty() || (s != nullptr && s->IsClosed());
        };
        // The relay moves bytes only when stepped, so it has to run along with the two hosts.
        ASSERT_TRUE(PumpUntil({pair.client.get(), pair.server.get()}, serverDone, [&] { relay.Step(); }));
        // Handshake (random and key, unsigned from the connecting side), then 1 + 1 + 5 + 2 = 9 bytes.
        ASSERT_EQ(relay.sentToListener.size(), 64u + 9u);
        // 32 bytes of random, 32 of key and 64 of signature; the server sends no frames in this
        // test.
        EXPECT_EQ(relay.sentToConnector.size(), 128u);
        // Frames from the connecting side count the payload alone: five bytes give 0x80 | 5 =
        // 0x85. Frames from the server count the channel byte as well.
        const Bytes plain = {0x85, 9, 'a', 'b', 'c', 'd', 'e'};
        // Compares the seven bytes before the tag, which must not cross the wire readable.
        EXPECT_NE(Bytes(relay.sentToListener.begin() + 64, relay.sentToListener.begin() + 71), plain);
        if (c.flip)
        {
            EXPECT_TRUE(pair.serverEvents.packets.empty());
            EXPECT_TRUE(NetHost::GetConnection(pair.server.get(), 0)->IsClosed());
        }
        else
        {
            ASSERT_EQ(pair.serverEvents.packets.size(), 1u);
            EXPECT_EQ(pair.serverEvents.packets[0].payload, Text("abcde"));
        }
    }
}

TEST(NetSessionTest, LowOrderExchangeKeyFromPeerClosesTheConnection)
{
    const KeyPair keys = NewKeyPair();
    HostPtr server(NetHost::CreateServer(1, 1));
    HostRecorder events;
    events.Install(server.get());
    const int port = StartServerOnFreePort(server.get(), 1, 1, keys.privateText.c_str());
    ASSERT_NE(port, 0);
    RawSocket peer = RawSocket::ConnectTo(port);
    // A zero public key would give a shared secret of zeros that anyone can compute.
    Bytes message(64, 0);
    // Touches the random half only; the key half, bytes 32 to 63, stays zero.
    message[0] = 1;
    peer.Write(message);
    ASSERT_TRUE(PumpUntil({server.get()},
                          [&]
                          {
                              NetConnection* c = NetHost::GetConnection(server.get(), 0);
                              return c != nullptr && c->IsClosed();
                          }));
    EXPECT_FALSE(NetHost::GetConnection(server.get(), 0)->IsReady());
}

// The connecting side of the session written again with OpenSSL, straight from the protocol
// rules: if both agree byte for byte, the derivation, tags and key streams follow those rules
// and not only our own reading of them.
class IndependentConnector
{
public:
    // The exchange key is new on each run while the random bytes are fixed: byte 0 is 3 and byte
    // 31 is 220.
    IndependentConnector()
    {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &m_ephemeral);
        EVP_PKEY_CTX_free(context);
        for (int i = 0; i < 32; ++i)
            m_random[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    // The tag and cipher contexts are still null if Accept never succeeded, which OpenSSL's free
    // functions tolerate.
    ~IndependentConnector()
    {
        EVP_PKEY_free(m_ephemeral);
        for (EVP_MD_CTX* tag : {m_sendTag, m_receiveTag})
            EVP_MD_CTX_free(tag);
        for (EVP_CIPHER_CTX* cipher : {m_sendCipher, m_receiveCipher})
            EVP_CIPHER_CTX_free(cipher);
    }

    // Gives 64 bytes, the random followed by the raw public key. This side does not sign.
    Bytes Handshake() const
    {
        Bytes message(m_random, m_random + 32);
        std::uint8_t publicKey[32];
        std::size_t length = 32;
        EVP_PKEY_get_raw_public_key(m_ephemeral, publicKey, &length);
        message.insert(message.end(), publicKey, publicKey + 32);
        return message;
    }

    // Expects the full 128 bytes: random, exchange key, then a signature over those first 64. It
    // returns false before creating any tag or cipher context, so Seal and Open may be used only
    // after it returned true.
    bool Accept(const Bytes& message, const Bytes& listenerPublic)
    {
        EVP_PKEY* verifier = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, listenerPublic.data(),
                                                         listenerPublic.size());
        EVP_MD_CTX* verify = EVP_MD_CTX_new();
        // Ed25519 hashes internally, so no digest is named and the message is verified in a single
        // call.
        EVP_DigestVerifyInit(verify, nullptr, nullptr, nullptr, verifier);
        const bool signed_ = EVP_DigestVerify(verify, message.data() + 64, 64, message.data(), 64) == 1;
        EVP_MD_CTX_free(verify);
        EVP_PKEY_free(verifier);
        if (!signed_)
            return false;
        EVP_PKEY* peer = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, message.data() + 32, 32);
        EVP_PKEY_CTX* derive = EVP_PKEY_CTX_new(m_ephemeral, nullptr);
        EVP_PKEY_derive_init(derive);
        EVP_PKEY_derive_set_peer(derive, peer);
        std::uint8_t secret[32];
        std::size_t length = 32;
        EVP_PKEY_derive(derive, secret, &length);
        EVP_PKEY_CTX_free(derive);
        EVP_PKEY_free(peer);
        const std::uint8_t* listenerRandom = message.data();
        // The receiving side's random goes first, so the two directions get different keys from
        // the same secret. Swapping the randoms would break both.
        Derive(secret, listenerRandom, m_random, kDirectionToListener, false, m_sendTag, m_sendCipher);
        Derive(secret, m_random, listenerRandom, kDirectionToConnector, true, m_receiveTag, m_receiveCipher);
        return true;
    }

    // Takes length, channel and payload in plain form and returns them encrypted with a two-byte
    // tag, so 5 bytes become 7. The tag is taken from the plain text and then encrypted with it.
    // Each call moves the hash and the key stream on, so frames must be sent in the order they
    // were sealed.
    Bytes Seal(Bytes frame)
    {
        EVP_DigestUpdate(m_sendTag, frame.data(), frame.size());
        const Bytes digest = SoFar(m_sendTag);
        frame.push_back(digest[0]);
        frame.push_back(digest[1]);
        Crypt(m_sendCipher, frame);
        return frame;
    }

    // Decrypts one whole server frame of a known size and checks its tag.
    bool Open(Bytes& wire)
    {
        Crypt(m_receiveCipher, wire);
        EVP_DigestUpdate(m_receiveTag, wire.data(), wire.size() - 2);
        const Bytes digest = SoFar(m_receiveTag);
        return digest[0] == wire[wire.size() - 2] && digest[1] == wire[wire.size() - 1];
    }

private:
    static Bytes SoFar(EVP_MD_CTX* tag)
    {
        // Finalizing ends a hash context, so a copy is finished and the original can go on taking
        // data.
        EVP_MD_CTX* copy = EVP_MD_CTX_new();
        EVP_MD_CTX_copy_ex(copy, tag);
        Bytes digest(32);
        unsigned int length = 32;
        EVP_DigestFinal_ex(copy, digest.data(), &length);
        EVP_MD_CTX_free(copy);
        return digest;
    }
    // Draws all three results from one running hash. Secret and both randoms give the key, one
    // direction byte more gives the nonce, and a second direction byte leaves the hash in the
    // state from which the tags continue. The order of these updates is part of the protocol.
    static void Derive(const std::uint8_t* secret, const std::uint8_t* first, const std::uint8_t* second,
                       std::uint8_t direction, bool setBit, EVP_MD_CTX*& tag, EVP_CIPHER_CTX*& cipher)
    {
        tag = EVP_MD_CTX_new();
        EVP_DigestInit_ex(tag, EVP_sha256(), nullptr);
        EVP_DigestUpdate(tag, secret, 32);
        EVP_DigestUpdate(tag, first, 32);
        EVP_DigestUpdate(tag, second, 32);
        const Bytes key = SoFar(tag);
        EVP_DigestUpdate(tag, &direction, 1);
        const Bytes nonceDigest = SoFar(tag);
        // Without this byte the two sides would start their tags from different states and the
        // first frame would already fail.
        EVP_DigestUpdate(tag, &direction, 1);
        // OpenSSL's ChaCha20 takes the 32-bit block counter (little-endian) before the nonce.
        std::uint8_t iv[16] = {0, 0, 0, 0};
        std::memcpy(iv + 4, nonceDigest.data(), 12);
        // Byte 7 of the iv is byte 3 of the nonce. Its top bit is set towards the connector and
        // cleared towards the listener, so the nonces of the two directions always differ: 0x2C
        // stays 0x2C one way and becomes 0xAC the other.
        iv[4 + 3] = setBit ? (iv[7] | 0x80) : (iv[7] & 0x7F);
        cipher = EVP_CIPHER_CTX_new();
        // Initialized once per direction; the context remembers its place in the key stream from
        // frame to frame.
        EVP_EncryptInit_ex(cipher, EVP_chacha20(), nullptr, key.data(), iv);
    }
    // A stream cipher XORs the data, so the same call encrypts and decrypts, in place and without
    // changing the size.
    static void Crypt(EVP_CIPHER_CTX* cipher, Bytes& bytes)
    {
        int length = 0;
        EVP_EncryptUpdate(cipher, bytes.data(), &length, bytes.data(), static_cast<int>(bytes.size()));
    }

    EVP_PKEY* m_ephemeral = nullptr;
    // Sent in Handshake and used again in Accept, so it must not change in between.
    std::uint8_t m_random[32];
    EVP_MD_CTX* m_sendTag = nullptr;
    EVP_MD_CTX* m_receiveTag = nullptr;
    EVP_CIPHER_CTX* m_sendCipher = nullptr;
    EVP_CIPHER_CTX* m_receiveCipher = nullptr;
};

TEST(NetSessionTest, SessionMatchesAnIndependentImplementationByteForByte)
{
    const KeyPair keys = NewKeyPair();
    Bytes listenerPublic(32);
    // Turns 64 hex digits into the 32 raw bytes that OpenSSL expects.
    NetHexDecode(keys.publicText.data(), 32, listenerPublic.data());
    HostPtr server(NetHost::CreateServer(1, 1));
    HostRecorder events;
    const Bytes reply(300, 0x42);
    events.onConnect = [&](int slot)
    {
        // Queued before the handshake completes; 300 bytes cross several key-stream blocks.
        NetHost::Send(server.get(), slot, 77, reply.data(), 300, 0);
        NetHost::Send(server.get(), slot, 78, "z", 1, 0);
    };
    events.Install(server.get());
    const int port = StartServerOnFreePort(server.get(), 1, 1, keys.privateText.c_str());
    ASSERT_NE(port, 0);

    IndependentConnector connector;
    RawSocket peer = RawSocket::ConnectTo(port);
    peer.Write(connector.Handshake());
    Bytes received;
    ASSERT_TRUE(PumpUntil({server.get()},
                          [&]
                          {
                              peer.ReadFor(received, 1);
                              // Frames may arrive together with the handshake, so more than 128
                              // bytes can be here already. The rest stays in received for later.
                              return received.size() >= 128;
                          }));
    ASSERT_TRUE(connector.Accept(Bytes(received.begin(), received.begin() + 128), listenerPublic));
    // 0x83 announces three payload bytes, and 0x80 on channel 255 an empty payload. Both frames go
    // out in one write, so the server has to separate them itself.
    Bytes frames = connector.Seal({0x83, 5, 'x', 'y', 'z'});
    const Bytes second = connector.Seal({0x80, 255});
    frames.insert(frames.end(), second.begin(), second.end());
    peer.Write(frames);
    // Server frames: length counts the channel byte: 2 + 1 + 300 + 2, then 1 + 1 + 1 + 2.
    ASSERT_TRUE(PumpUntil({server.get()},
                          [&]
                          {
                              peer.ReadFor(received, 1);
                              return events.packets.size() == 2 && received.size() >= 128 + 305 + 5;
                          }));
    EXPECT_EQ(events.packets[0].channel, 5);
    EXPECT_EQ(events.packets[0].payload, Text("xyz"));
    EXPECT_EQ(events.packets[1].channel, 255);
    // The wait above accepts more bytes than needed; this makes sure that none were sent in
    // excess.
    ASSERT_EQ(received.size(), 128u + 305 + 5);
    Bytes firstFrame(received.begin() + 128, received.begin() + 128 + 305);
    // The first frame must be opened before the second, because the second continues its hash and
    // key stream.
    ASSERT_TRUE(connector.Open(firstFrame));
    // The length is 1 + 300 = 301 = 0x012D, high byte first. A clear top bit in the first byte
    // marks the two-byte form.
    EXPECT_EQ(firstFrame[0], 0x01);
    EXPECT_EQ(firstFrame[1], 0x2D);
    EXPECT_EQ(firstFrame[2], 77);
    EXPECT_EQ(Bytes(firstFrame.begin() + 3, firstFrame.end() - 2), reply);
    Bytes secondFrame(received.begin() + 128 + 305, received.end());
    ASSERT_TRUE(connector.Open(secondFrame));
    // Open has already checked the tag, so the frame's own last two bytes are put into the
    // expected value. The comparison still fixes the size at five.
    EXPECT_EQ(secondFrame, (Bytes{0x82, 78, 'z', secondFrame[3], secondFrame[4]}));
}

TEST(NetSessionTest, FramesSentOnceTheSessionIsReadyMatchTheIndependentImplementation)
{
    const KeyPair keys = NewKeyPair();
    Bytes listenerPublic(32);
    NetHexDecode(keys.publicText.data(), 32, listenerPublic.data());
    HostPtr server(NetHost::CreateServer(1, 1));
    HostRecorder events;
    events.Install(server.get());
    const int port = StartServerOnFreePort(server.get(), 1, 1, keys.privateText.c_str());
    ASSERT_NE(port, 0);
    IndependentConnector connector;
    RawSocket peer = RawSocket::ConnectTo(port);
    peer.Write(connector.Handshake());
    Bytes received;
    ASSERT_TRUE(PumpUntil({server.get()},
                          [&]
                          {
                              peer.ReadFor(received, 1);
                              const NetConnection* c = NetHost::GetConnection(server.get(), 0);
                              // Having the 128 bytes is not enough: the server must be ready too,
                              // or the frames below would be queued instead of sealed as they are
                              // sent.
                              return received.size() >= 128 && c != nullptr && c->IsReady();
                          }));
    ASSERT_TRUE(connector.Accept(Bytes(received.begin(), received.begin() + 128), listenerPublic));
    // Drops the handshake, so offsets in received now count from the first frame.
    received.erase(received.begin(), received.begin() + 128);

    // Nothing waits any more: each frame goes out as it is sent, sealed from the payload itself
    // unless it is scrambled first. Sizes around key-stream blocks and both length forms.
    struct Case
    {
        int size;
        bool scrambled;
    };
    // 126 is the largest payload for the one-byte length, as the channel makes it 127; 127 needs
    // two bytes. 32766 gives 32767, or 7F FF, the highest value that leaves the top bit clear.
    const Case cases[] = {{1, false},  {63, false},   {64, false},    {126, false}, {127, false},
                          {300, true}, {4099, false}, {32766, false}, {65, true}};
    std::size_t expectedBytes = 0;
    for (const Case& c : cases)
    {
        Bytes payload(static_cast<std::size_t>(c.size));
        // Adding the size gives each case its own content, so mixed-up frames would show.
        for (int i = 0; i < c.size; ++i)
            payload[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 31 + c.size);
        ASSERT_EQ(NetHost::Send(server.get(), 0, 9, payload.data(), c.size, c.scrambled ? 1 : 0), 0);
        // Length, channel, payload and tag: a payload of 126 takes 1 + 1 + 126 + 2 = 130 bytes,
        // one of 127 takes 132.
        expectedBytes += (c.size + 1 <= 127 ? 1 : 2) + 1 + static_cast<std::size_t>(c.size) + 2;
    }
    ASSERT_TRUE(PumpUntil({server.get()},
                          [&]
                          {
                              peer.ReadFor(received, 1);
                              return received.size() >= expectedBytes;
                          }));
    ASSERT_EQ(received.size(), expectedBytes);
    std::size_t at = 0;
    for (const Case& c : cases)
    {
        const std::size_t header = c.size + 1 <= 127 ? 1 : 2;
        // The frame is cut by the known size of its case, since the length on the wire is
        // encrypted until Open has run.
        Bytes frame(received.begin() + static_cast<std::ptrdiff_t>(at),
                    received.begin() + static_cast<std::ptrdiff_t>(at + header + 1 + c.size + 2));
        at += frame.size();
        // Stops at the first bad tag, as the frames after it build on the same hash.
        ASSERT_TRUE(connector.Open(frame)) << c.size;
        const int wireLength = c.size + 1;
        if (header == 1)
            EXPECT_EQ(frame[0], 0x80 | wireLength) << c.size;
        else
            EXPECT_EQ(frame[0] * 256 + frame[1], wireLength) << c.size;
        EXPECT_EQ(frame[header], 9) << c.size;
        for (int i = 0; i < c.size; ++i)
        {
            const auto sent = static_cast<std::uint8_t>(i * 31 + c.size);
            // Scrambling XORs each byte with its position counted from one, modulo 256: byte 0
            // with 1, byte 254 with 255. Byte 255 is XORed with 0 and stays as it was, which the
            // payload of 300 covers.
            const auto expected = c.scrambled ? static_cast<std::uint8_t>(sent ^ ((i + 1) & 0xFF)) : sent;
            ASSERT_EQ(frame[header + 1 + static_cast<std::size_t>(i)], expected) << c.size << " byte " << i;
        }
    }
}

} // namespace
} // namespace Corvanth
