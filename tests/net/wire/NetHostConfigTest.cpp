/*
 * Pins the numeric return codes of the host's set-up calls, the exact text of the log callback and
 * the text form of key pairs. The refused calls carry one wrong value at a time, so a code can be
 * tied to its cause.
 */
#include "net/wire/NetHost.h"
#include "net/wire/NetSecurity.h"

#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

// Hosts come from factory functions and must go back through Destroy, so the smart pointer needs
// this in place of plain delete.
struct HostDeleter
{
    void operator()(NetHost* host) const { NetHost::Destroy(host); }
};

TEST(NetHostConfigTest, ListenerAndConnectRefuseBadArguments)
{
    std::unique_ptr<NetHost, HostDeleter> server(NetHost::CreateServer(4, 1));
    const std::string key63(63, 'a');
    const std::string key64(64, 'a');
    std::string notHex(64, 'a');
    notHex[10] = 'g';
    struct Case
    {
        int slot;
        int limit;
        const char* key;
        int expected;
    };
    // Slot 0 exists but slots 1 and -1 do not (-1). A limit of 5 is refused (-2) where 4 passes,
    // and a key must have 64 characters (-3 for 63), each a hex digit (-3 for the 'g' at index
    // 10).
    const Case listenerCases[] = {
        {1, 4, nullptr, -1},        {-1, 4, nullptr, -1},     {0, 5, nullptr, -2}, {0, 4, key63.c_str(), -3},
        {0, 4, notHex.c_str(), -3}, {0, 4, key64.c_str(), 0}, {0, 4, "", 0},
    };
    for (const Case& c : listenerCases)
        EXPECT_EQ(NetHost::SetListener(server.get(), c.slot, "127.0.0.1", 40000, c.limit, 4, c.key),
                  c.expected)
            << c.slot << " " << c.limit;

    std::unique_ptr<NetHost, HostDeleter> client(NetHost::CreateClient(1));
    EXPECT_EQ(NetHost::Connect(client.get(), 1, "127.0.0.1", 40000, nullptr), -1);
    // Connect answers a bad key with -2, where SetListener answers -3, so the codes cannot be
    // shared between the two calls.
    EXPECT_EQ(NetHost::Connect(client.get(), 0, "127.0.0.1", 40000, key63.c_str()), -2);
    EXPECT_EQ(NetHost::Connect(client.get(), 0, "127.0.0.1", 40000, notHex.c_str()), -2);
    EXPECT_EQ(NetHost::Start(client.get(), -1), -4);
    EXPECT_EQ(NetHost::Pump(client.get(), -2, 0), -1);
}

TEST(NetHostConfigTest, LogCallbackLabelsErrorsAsErrors)
{
    struct Case
    {
        int severity;
        const char* expected;
    };
    // Severity 3 is where the label changes to error. The warning text has a space between its two
    // colons and the error text has none, and the comparison is exact.
    const Case cases[] = {
        {0, "network warning: :debug text\n"},
        {1, "network warning: :debug text\n"},
        {2, "network warning: :debug text\n"},
        {3, "network error::debug text\n"},
    };
    for (const Case& c : cases)
    {
        testing::internal::CaptureStderr();
        NetLogCallback(c.severity, "debug text");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
    }
}

TEST(NetHostConfigTest, KeyPairTextsAreLowercaseHexAndMatch)
{
    char privateKey[64];
    char publicKey[64];
    // An assertion rather than an expectation, because the buffers are uninitialised and must not
    // be read if generation fails.
    ASSERT_EQ(NetGenerateKeyPair(privateKey, publicKey), 0);
    for (const char* text : {privateKey, publicKey})
        for (int i = 0; i < 64; ++i)
            EXPECT_TRUE((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f')) << text[i];
    std::uint8_t seed[32];
    std::uint8_t signingKey[64];
    // The private text is the hex form of a 32-byte seed. The signing key derived from it has 64
    // bytes, with the public key in the last 32, hence the offset below.
    NetHexDecode(privateKey, 32, seed);
    NetDeriveSigningKey(seed, signingKey);
    char derivedPublic[64];
    NetHexEncode(signingKey + 32, 32, derivedPublic);
    // The buffers hold exactly 64 characters and no terminating NUL, so the length must be given.
    EXPECT_EQ(std::string(derivedPublic, 64), std::string(publicKey, 64));
    // Both letter cases decode; the known RFC 8032 test seed gives its published public key.
    const char* rfcSeed = "9D61B19DEFFD5A60BA844AF492EC2CC44449C5697B326919703BAC031CAE7F60";
    NetHexDecode(rfcSeed, 32, seed);
    NetDeriveSigningKey(seed, signingKey);
    NetHexEncode(signingKey + 32, 32, derivedPublic);
    EXPECT_EQ(std::string(derivedPublic, 64),
              "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
}

} // namespace
} // namespace Corvanth
