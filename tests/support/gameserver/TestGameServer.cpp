/*
 * Plays the server side of the login and game protocol over NetHost, for tests. Start must come
 * first; Pump then has to be called again and again, as it serves the network, the game scripts
 * and the world's clock. OnPacket records what arrives in m_received and HandlePacket routes it. A
 * connection answers challenges, logs in to an account and then to a character, after which
 * StartGame hands it to the script and to the world, if one is set. Sessions are kept by slot,
 * while accounts, NPC scripts and spawns are shared by all slots. SetResponse can replace many of
 * the answers.
 */
#include "gameserver/TestGameServer.h"

#include "core/system/MonotonicClock.h"
#include "net/wire/GameChannels.h"
#include "net/wire/NetHost.h"
#include "net/wire/NetSecurity.h"
#include "net/wire/ProtocolConstants.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace Corvanth::Testing
{

namespace
{

constexpr int kAnswerChannel = kChannelNegotiationAnswer;
constexpr int kCompleteChannel = kChannelNegotiationComplete;
constexpr int kChallengeChannel = kChannelNegotiationChallenge;
constexpr int kAccountChannel = kChannelAccountRequest;
constexpr int kAccountReplyChannel = kChannelAccountReply;
constexpr int kCharacterChannel = kChannelCharacterLogin;
constexpr int kCreationChannel = kChannelCharacterCreation;
constexpr int kMailChannel = kChannelFeatureRequest;
constexpr int kNpcScriptSaveChannel = kChannelNpcScriptSave;
constexpr int kNpcScriptLoadChannel = kChannelNpcScriptLoad;
constexpr int kNpcScriptLoadReplyChannel = kChannelNpcScriptLoadReply;
constexpr int kNpcScriptSaveReplyChannel = kChannelNpcScriptSaveReply;
constexpr int kNpcNameWidth = 16;
constexpr int kSpawnRequestChannel = kChannelSpawnRequest;
constexpr int kSpawnSaveChannel = kChannelSpawnSave;
constexpr int kSpawnRecordChannel = kChannelSpawnRecord;
constexpr std::uint32_t kMediumLimit = 8'000'000;

std::vector<std::uint8_t> BytesOf(const opacket& packet)
{
    return std::vector<std::uint8_t>(packet.GetData(), packet.GetData() + packet.GetLength());
}

// A fixed-width text field: the bytes up to the pad bytes at its end.
std::string FieldText(const std::uint8_t* payload, int length, int offset, int width, char pad)
{
    // A payload that ends before the field gives an empty text, and one that ends inside it a
    // shorter text, so a short packet is not read past its end.
    if (offset >= length)
        return {};
    const int count = std::min(width, length - offset);
    std::string text(reinterpret_cast<const char*>(payload + offset), static_cast<std::size_t>(count));
    // Only pads at the end go: "Ann Lee" padded with spaces to 12 bytes comes back as "Ann Lee",
    // with its inner space.
    while (!text.empty() && text.back() == pad)
        text.pop_back();
    return text;
}

// Changes ASCII letters only and does not depend on the locale; other bytes, accented letters
// among them, stay as they are.
std::string Lowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return text;
}

// Reverses the character-password scramble; the few punctuation marks that a scrambled letter
// can equal are read as that letter, which a test server can live with.
std::string UnscramblePassword(const std::string& scrambled)
{
    std::string password = scrambled;
    for (std::size_t i = 0; i < password.size(); ++i)
    {
        const auto unit = static_cast<unsigned char>(password[i]);
        // XOR undoes itself, so the same position and constant that scrambled the letter bring it
        // back.
        const auto letter =
            static_cast<unsigned char>(unit ^ static_cast<unsigned char>(i) ^ kCharacterPasswordScramble);
        // Digits and marks were sent unscrambled. They are kept when the XOR does not turn them
        // into a lower-case letter.
        if (letter >= 'a' && letter <= 'z')
            password[i] = static_cast<char>(letter);
    }
    return password;
}

// Caps a sum at 8,000,000: 8,000,005 becomes 8,000,000, and smaller values pass unchanged.
std::uint32_t ClampMedium(std::uint32_t value)
{
    return std::min(value, kMediumLimit);
}

// A port of the address that was free a moment ago (bound to port 0 and released); 0 when none.
int FreePort(const std::string& addressText)
{
    // The port stays 0 from the zero initialisation, which makes bind choose a free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (inet_pton(AF_INET, addressText.c_str(), &address.sin_addr) != 1)
        return 0;
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    if (probe < 0)
        return 0;
    socklen_t length = sizeof(address);
    // getsockname writes the chosen port back into the same address, in network byte order, hence
    // the ntohs below.
    const bool bound = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                       ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(probe);
    return bound ? ntohs(address.sin_port) : 0;
}

} // namespace

// A missing accounts file means starting with no accounts; a malformed one makes ParseAccounts
// throw out of the constructor.
TestGameServer::TestGameServer(Options options) : m_options(std::move(options))
{
    if (!m_options.accountsFile.empty() && std::filesystem::exists(m_options.accountsFile))
    {
        std::ifstream file(m_options.accountsFile, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        m_accounts = ParseAccounts(text.str());
    }
}

TestGameServer::~TestGameServer()
{
    if (m_host != nullptr)
    {
        // The callbacks carry a pointer to this object, so they are taken away before Destroy,
        // which then cannot call back into a server that is going away.
        NetHost::SetCallbacks(m_host, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        NetHost::Destroy(m_host);
    }
}

// Returns 0 when listening, -100 when the host could not be created, and otherwise the code of the
// last failed Listen.
int TestGameServer::Start()
{
    NetInit();
    m_host = NetHost::CreateServer(kConnectionSlots, 1);
    if (m_host == nullptr)
        return -100;
    // Set before Listen, so that the first connection already finds its handlers.
    NetHost::SetCallbacks(m_host, this, &TestGameServer::OnConnect, &TestGameServer::OnPacket,
                          &TestGameServer::OnDisconnect, nullptr, nullptr);
    if (m_options.port != 0)
        return Listen();
    // The transport does not say which port it bound, so a free one is picked first; another
    // process may take it in between, hence the few tries.
    int result = -1;
    // Each try picks a new port and the first success ends the loop; m_options.port then holds the
    // port in use.
    for (int attempt = 0; attempt < 20 && result != 0; ++attempt)
    {
        m_options.port = FreePort(m_options.address);
        result = Listen();
    }
    // Goes back to 0, so that the last port tried does not look like one that is being listened
    // on.
    if (result != 0)
        m_options.port = 0;
    return result;
}

// Without a private key the transport gets a null key. A result other than 0 from either call goes
// back to Start, which may try another port.
int TestGameServer::Listen()
{
    const char* key = m_options.privateKeyText.empty() ? nullptr : m_options.privateKeyText.c_str();
    const int result = NetHost::SetListener(m_host, 0, m_options.address.c_str(), m_options.port,
                                            kConnectionSlots, kConnectionSlots, key);
    if (result != 0)
        return result;
    return NetHost::Start(m_host, 0);
}

// Script waits and world ticks both take their time from here, so a test that supplies its own
// clock controls them together.
std::uint32_t TestGameServer::NowMilliseconds() const
{
    return (m_options.clock != nullptr ? *m_options.clock : MonotonicClock::System()).NowMilliseconds();
}

int TestGameServer::Pump(int timeoutMilliseconds)
{
    const int result = NetHost::Pump(m_host, timeoutMilliseconds, 0);
    // Scripts are run even when no packet came in, because a Wait step ends by time alone.
    for (int slot = 0; slot < kConnectionSlots; ++slot)
        if (m_sessions[slot].open && m_sessions[slot].inGame)
            RunGameScript(slot);
    if (m_world)
        m_world->Tick(NowMilliseconds());
    return result;
}

// Sessions outside the game do not count, so this is also true before anyone has entered. A test
// that needs a finished script must first see the player in the game.
bool TestGameServer::IsGameScriptDone() const
{
    for (const Session& session : m_sessions)
        if (session.open && session.inGame && session.scriptStep < m_gameScript.GetSteps().size())
            return false;
    return true;
}

void TestGameServer::SendToGame(int channel, const std::vector<std::uint8_t>& payload)
{
    for (int slot = 0; slot < kConnectionSlots; ++slot)
        if (m_sessions[slot].open && m_sessions[slot].inGame)
            Send(slot, channel, payload);
}

void TestGameServer::StartGame(int slot, const std::string& character)
{
    Session& session = m_sessions[slot];
    session.inGame = true;
    session.scriptStep = 0;
    // Expect steps see only packets that arrive from now on. The login packet that led here is
    // already in m_received and cannot match.
    session.expectFrom = m_received.size();
    session.waiting = false;
    session.character = character;
    // The world comes before the script, so its entry packets go out ahead of the script's first
    // Send.
    if (m_world)
        m_world->Enter(slot, character);
    RunGameScript(slot);
}

// Works through the steps until one cannot finish yet, then returns with scriptStep unchanged, so
// the next call takes up the same step. It is called on entry, after each game packet and on each
// Pump.
void TestGameServer::RunGameScript(int slot)
{
    Session& session = m_sessions[slot];
    const std::vector<GameScriptStep>& steps = m_gameScript.GetSteps();
    while (session.scriptStep < steps.size())
    {
        const GameScriptStep& step = steps[session.scriptStep];
        switch (step.kind)
        {
        case GameScriptStep::Kind::Send:
            Send(slot, step.channel, step.payload);
            break;
        case GameScriptStep::Kind::Wait:
            // The start time is taken once, when the step is first reached. A Wait of 500 reached
            // at 1000 still holds at 1499 and ends at 1500.
            if (!session.waiting)
            {
                session.waiting = true;
                session.waitFrom = NowMilliseconds();
            }
            if (ElapsedMilliseconds(session.waitFrom, NowMilliseconds()) <
                static_cast<std::uint32_t>(step.milliseconds))
                return;
            session.waiting = false;
            break;
        case GameScriptStep::Kind::Expect:
        {
            // The search starts behind the last match, so one packet cannot satisfy two steps.
            std::size_t index = session.expectFrom;
            for (; index < m_received.size(); ++index)
            {
                const TestReceivedPacket& packet = m_received[index];
                if (packet.slot == slot && packet.channel == step.channel &&
                    (!step.matchPayload || packet.payload == step.payload))
                    break;
            }
            // Nothing suitable yet: expectFrom stays where it is, and the next call searches the
            // same packets and any newer ones.
            if (index == m_received.size())
                return;
            // Packets passed over are given up for good: with expectFrom 4 and a match at 6, the
            // next search starts at 7, and 4 and 5 are not looked at again.
            session.expectFrom = index + 1;
            break;
        }
        }
        ++session.scriptStep;
    }
}

void TestGameServer::HandleGamePacket(int slot, int channel, const std::uint8_t* payload, int length)
{
    // The one-byte request 68 is answered with 65 and the 16-bit mask, low byte first: a mask of
    // 0x0102 is sent as 2, 1.
    constexpr int kFeatureChannel = kChannelFeatureRequest;
    if (channel == kFeatureChannel && length == 1 && payload[0] == 68)
    {
        const std::uint16_t mask = m_options.chatNotificationMask;
        Send(slot, kChannelFeatureReply,
             {65, static_cast<std::uint8_t>(mask & 0xFF), static_cast<std::uint8_t>(mask >> 8)});
    }
}

// Only closes the connections; the sessions are cleared in OnDisconnect.
void TestGameServer::DropAll()
{
    for (int slot = 0; slot < kConnectionSlots; ++slot)
        if (m_sessions[slot].open)
            NetHost::CloseConnection(m_host, slot);
}

std::string TestGameServer::GetPublicKeyText() const
{
    if (m_options.privateKeyText.empty())
        return {};
    // The private key text holds the 32-byte seed in hex. The public key is the second half of the
    // 64-byte signing key derived from it.
    std::uint8_t seed[32];
    std::uint8_t signingKey[64];
    NetHexDecode(m_options.privateKeyText.c_str(), sizeof(seed), seed);
    NetDeriveSigningKey(seed, signingKey);
    char text[64];
    NetHexEncode(signingKey + 32, 32, text);
    // The 64 hex digits fill the buffer and leave no room for a terminator, so the string is built
    // by length.
    return std::string(text, sizeof(text));
}

void TestGameServer::AddAccount(TestAccount account)
{
    m_accounts.push_back(std::move(account));
}

// Ignores the case of ASCII letters and takes the first match. The pointer leads into m_accounts
// and may dangle once an account is added, which is why sessions keep the account's name instead.
const TestAccount* TestGameServer::FindAccount(const std::string& name) const
{
    for (const TestAccount& account : m_accounts)
        if (Lowered(account.name) == Lowered(name))
            return &account;
    return nullptr;
}

TestAccount* TestGameServer::FindAccountMutable(const std::string& name)
{
    // The cast is valid because this method is not const, so m_accounts is not const here either.
    return const_cast<TestAccount*>(FindAccount(name));
}

// The response stays in force for all connections until another one is set for the same request.
void TestGameServer::SetResponse(TestRequest request, TestResponse response)
{
    m_responses[request] = std::move(response);
}

void TestGameServer::SetChallengeCodes(std::uint32_t code1, std::uint32_t code2)
{
    m_code1 = code1;
    m_code2 = code2;
}

std::vector<std::vector<std::uint8_t>> TestGameServer::GetReceivedOn(int channel) const
{
    std::vector<std::vector<std::uint8_t>> payloads;
    for (const TestReceivedPacket& packet : m_received)
        if (packet.channel == channel)
            payloads.push_back(packet.payload);
    return payloads;
}

void TestGameServer::OnConnect(void* owner, int slot, std::uint32_t, const char*, int failed)
{
    auto* server = static_cast<TestGameServer*>(owner);
    // A failed connection gets no session and is not counted.
    if (server == nullptr || failed != 0 || slot < 0 || slot >= kConnectionSlots)
        return;
    ++server->m_connectionCount;
    Session& session = server->m_sessions[slot];
    // Slots are reused, so nothing of the previous connection may remain.
    session = Session{};
    session.open = true;
    session.challengesLeft = server->m_options.challengeCount;
    server->SendChallenge(slot);
}

void TestGameServer::OnDisconnect(void* owner, int slot)
{
    auto* server = static_cast<TestGameServer*>(owner);
    if (server == nullptr || slot < 0 || slot >= kConnectionSlots)
        return;
    // The world is told only of slots that entered the game, and before the session that holds
    // this knowledge is cleared.
    if (server->m_sessions[slot].inGame && server->m_world)
        server->m_world->Leave(slot);
    server->m_sessions[slot] = Session{};
}

void TestGameServer::OnPacket(void* owner, int slot, int channel, const std::uint8_t* payload, int length)
{
    auto* server = static_cast<TestGameServer*>(owner);
    if (server == nullptr || slot < 0 || slot >= kConnectionSlots || length < 0)
        return;
    // Recorded before it is handled, because the handling may run the game script, whose Expect
    // steps must be able to find this packet. Packets that are later ignored are recorded as well.
    server->m_received.push_back({slot, channel, std::vector<std::uint8_t>(payload, payload + length)});
    server->HandlePacket(slot, channel, payload, length);
}

// Runs on connection and again after each accepted answer. With a challengeCount of 2 it sends two
// challenges, and the third call completes the negotiation; with 0 the first call does so.
void TestGameServer::SendChallenge(int slot)
{
    Session& session = m_sessions[slot];
    if (!ApplyOverride(slot, TestRequest::Challenge))
        return;
    if (session.challengesLeft <= 0)
    {
        session.negotiated = true;
        Send(slot, kCompleteChannel, {});
        return;
    }
    --session.challengesLeft;
    // A fresh pair per challenge, so that an answer to an old challenge does not pass.
    session.code1 = m_code1 + static_cast<std::uint32_t>(session.challengesLeft);
    // With two challenges the first carries m_code1 + 1 and m_code2 - 1, the second m_code1 and
    // m_code2 themselves.
    session.code2 = m_code2 - static_cast<std::uint32_t>(session.challengesLeft);
    opacket challenge(kChallengeChannel);
    challenge.WriteMedium(session.code1);
    challenge.WriteMedium(session.code2);
    challenge.Scramble();
    Send(slot, kChallengeChannel, BytesOf(challenge));
}

void TestGameServer::HandlePacket(int slot, int channel, const std::uint8_t* payload, int length)
{
    if (channel == kAnswerChannel)
    {
        HandleAnswer(slot, payload, length);
        return;
    }
    // Nothing but the answer counts before the negotiation is complete.
    if (!m_sessions[slot].negotiated)
        return;
    // The order matters: the server's own answer first, then the world's, then the script, so that
    // a Send waiting behind an Expect for this packet follows the world's reply.
    if (m_sessions[slot].inGame)
    {
        HandleGamePacket(slot, channel, payload, length);
        if (m_world)
            m_world->Receive(slot, channel, std::vector<std::uint8_t>(payload, payload + length));
        RunGameScript(slot);
        // In the game channel 100 carries feature requests, not the lost-password request; the
        // login channels keep working so that a test may log in again.
        if (channel == kMailChannel)
            return;
    }
    switch (channel)
    {
    case kAccountChannel:
        HandleAccountChannel(slot, payload, length);
        break;
    case kCharacterChannel:
        HandleCharacterLogin(slot, payload, length);
        break;
    case kCreationChannel:
        HandleCharacterCreation(slot, payload, length);
        break;
    case kMailChannel:
        HandleLostPassword(slot, payload, length);
        break;
    case kNpcScriptSaveChannel:
        HandleNpcScriptSave(slot, payload, length);
        break;
    case kNpcScriptLoadChannel:
        HandleNpcScriptLoad(slot, payload, length);
        break;
    case kSpawnRequestChannel:
        HandleSpawnRequest(slot, payload, length);
        break;
    case kSpawnSaveChannel:
        HandleSpawnSave(payload, length);
        break;
    default:
        break;
    }
}

void TestGameServer::HandleAnswer(int slot, const std::uint8_t* payload, int length)
{
    Session& session = m_sessions[slot];
    ipacket answer(kAnswerChannel, payload, static_cast<std::uint32_t>(length));
    // If the first byte is wrong the second is not read and the numbers below are misaligned,
    // which does no harm since the answer is refused anyway.
    const bool kind = answer.ReadByte() == 'W' && answer.ReadByte() == 'i';
    const std::uint32_t first = answer.ReadMedium();
    const std::uint32_t second = answer.ReadMedium();
    // The sums are crossed: the first number comes from code2 and the second from code1, each
    // capped by ClampMedium. An answer sent after the negotiation is complete is refused too and
    // closes the connection.
    if (!kind || session.negotiated || first != ClampMedium(session.code2 + kChallengeAddendB) ||
        second != ClampMedium(session.code1 + kChallengeAddendA))
    {
        ++m_rejectedAnswers;
        NetHost::CloseConnection(m_host, slot);
        return;
    }
    ++m_acceptedAnswers;
    SendChallenge(slot);
}

// The first byte chooses the request: 1 logs in, 4 lists the characters, 0 creates an account.
// Other values get no reply.
void TestGameServer::HandleAccountChannel(int slot, const std::uint8_t* payload, int length)
{
    if (length < 1)
        return;
    Session& session = m_sessions[slot];
    const std::uint8_t subCode = payload[0];
    if (subCode == 1)
    {
        if (!ApplyOverride(slot, TestRequest::AccountLogin))
            return;
        const std::string name = FieldText(payload, length, 1, 15, '\0');
        const std::string password = FieldText(payload, length, 16, 15, '\0');
        const TestAccount* account = FindAccount(name);
        // 5 means logged in, 3 an unknown account and 4 a wrong password. The password must match
        // exactly, while the name may differ in case.
        std::uint8_t result = 5;
        if (account == nullptr)
            result = 3;
        else if (account->password != password)
            result = 4;
        else
            session.account = account->name;
        Send(slot, kAccountReplyChannel, {result});
    }
    else if (subCode == 4)
    {
        if (!ApplyOverride(slot, TestRequest::CharacterList))
            return;
        // The reply is a byte 1 and then, for each character, the name's length, the name and a
        // subpacket with the list bits and the appearance. If the session's account is not found,
        // the 1 goes out alone.
        opacket reply(static_cast<std::uint8_t>(kAccountReplyChannel));
        reply.WriteByte(1);
        if (const TestAccount* account = FindAccount(session.account))
        {
            for (const TestCharacter& character : account->characters)
            {
                opacket record;
                record.WriteByte(character.listBits);
                record.WriteSubpacket(character.appearance.data(),
                                      static_cast<std::uint32_t>(character.appearance.size()));
                reply.WriteByte(static_cast<std::uint8_t>(character.name.size()));
                reply.WriteText(character.name);
                reply.WriteSubpacket(record);
            }
        }
        Send(slot, kAccountReplyChannel, BytesOf(reply));
    }
    else if (subCode == 0)
    {
        if (!ApplyOverride(slot, TestRequest::AccountCreation))
            return;
        const std::string name = FieldText(payload, length, 1, 15, '\0');
        // 0 reports a name already in use, in any letter case; 2 below reports success.
        if (FindAccount(name) != nullptr)
        {
            Send(slot, kAccountReplyChannel, {0});
            return;
        }
        // Creating an account does not log in to it: session.account is unchanged, so the client
        // has to send a login next.
        TestAccount account;
        account.name = name;
        account.password = FieldText(payload, length, 16, 15, '\0');
        account.email = FieldText(payload, length, 31, 30, '\0');
        m_accounts.push_back(account);
        SaveAccounts();
        Send(slot, kAccountReplyChannel, {2});
    }
}

void TestGameServer::HandleCharacterLogin(int slot, const std::uint8_t* payload, int length)
{
    if (!ApplyOverride(slot, TestRequest::CharacterLogin))
        return;
    const std::string name = FieldText(payload, length, 0, 12, ' ');
    const std::string password = FieldText(payload, length, 12, 12, ' ');
    // Only the characters of the account this session logged in to are searched; a name that
    // belongs to another account is answered '?' like an unknown one.
    const TestAccount* account = FindAccount(m_sessions[slot].account);
    const TestCharacter* found = nullptr;
    if (account != nullptr)
        for (const TestCharacter& character : account->characters)
            if (Lowered(character.name) == Lowered(name))
                found = &character;
    if (found == nullptr)
    {
        Send(slot, kChannelCharacterLoginReply, {'?'});
        return;
    }
    // The stored password is scrambled for the comparison, because scrambling is unambiguous and
    // the reverse is not. As ScramblePassword lowers letters, their case does not matter.
    if (ScramblePassword(found->password) != password)
    {
        Send(slot, kChannelCharacterLoginReply, {'!'});
        return;
    }
    opacket reply(static_cast<std::uint8_t>(kCharacterChannel));
    reply.WriteByte('^');
    reply.WriteShort(1);
    reply.WriteShort(2);
    reply.WriteByte(0);
    reply.WriteMedium(100);
    Send(slot, kChannelCharacterLoginReply, BytesOf(reply));
    // Comes after the reply, so that the client learns of its login before the first packets of
    // the world and the script.
    StartGame(slot, found->name);
}

void TestGameServer::HandleCharacterCreation(int slot, const std::uint8_t* payload, int length)
{
    if (!ApplyOverride(slot, TestRequest::CharacterCreation))
        return;
    const std::string name = FieldText(payload, length, 0, 12, ' ');
    TestAccount* account = FindAccountMutable(m_sessions[slot].account);
    // A character name must be free in all accounts, not just in this one.
    bool taken = false;
    for (const TestAccount& other : m_accounts)
        for (const TestCharacter& character : other.characters)
            taken = taken || Lowered(character.name) == Lowered(name);
    // A session without a known account gets the same code as a name in use.
    if (taken || account == nullptr)
    {
        Send(slot, kChannelCharacterLoginReply, {8});
        return;
    }
    // A full account also gets code 8, but on the account reply channel instead of the character
    // one.
    if (account->characters.size() >= kCharacterSlots)
    {
        Send(slot, kAccountReplyChannel, {8});
        return;
    }
    TestCharacter character;
    character.name = name;
    // Stored unscrambled, as the accounts file holds it; HandleCharacterLogin scrambles it again
    // to compare.
    character.password = UnscramblePassword(FieldText(payload, length, 12, 12, ' '));
    // A payload too short to hold byte 32 makes a male character.
    character.female = length > 32 && payload[32] == 1;
    character.appearance = {1, 2, 3};
    account->characters.push_back(character);
    SaveAccounts();
    Send(slot, kChannelCharacterLoginReply, {9});
}

void TestGameServer::HandleLostPassword(int slot, const std::uint8_t* payload, int length)
{
    if (length < 1 || payload[0] != 'H')
        return;
    if (!ApplyOverride(slot, TestRequest::LostPassword))
        return;
    const std::string name(reinterpret_cast<const char*>(payload + 1), static_cast<std::size_t>(length - 1));
    // 0 means the password counts as sent, 1 an unknown account and 2 a repeated request. Names
    // are remembered in lower case, so asking again in other letters is still a repeat.
    std::uint8_t result = 0;
    if (FindAccount(name) == nullptr)
        result = 1;
    else if (std::find(m_passwordsSent.begin(), m_passwordsSent.end(), Lowered(name)) !=
             m_passwordsSent.end())
        result = 2;
    else
        m_passwordsSent.push_back(Lowered(name));
    Send(slot, kChannelFeatureReply, {'H', result});
}

const TestNpcScript* TestGameServer::FindNpcScript(const std::string& name) const
{
    const auto found = m_npcScripts.find(name);
    return found != m_npcScripts.end() ? &found->second : nullptr;
}

// The reads follow the packet's layout, so their order must not change; the script is whatever
// remains after the fixed fields.
void TestGameServer::HandleNpcScriptSave(int slot, const std::uint8_t* payload, int length)
{
    if (!ApplyOverride(slot, TestRequest::NpcScriptSave))
        return;
    ipacket request(kNpcScriptSaveChannel, payload, static_cast<std::uint32_t>(length));
    TestNpcScript script;
    const std::string name = request.ReadString(kNpcNameWidth);
    script.nameField.assign(name.begin(), name.end());
    const std::string npcName = request.ReadString(kNpcNameWidth);
    script.npcNameField.assign(npcName.begin(), npcName.end());
    for (std::uint16_t& field : script.appearance)
        field = request.ReadShort();
    script.sex = request.ReadByte();
    script.cape = request.ReadShort();
    script.greaves = request.ReadShort();
    script.reserved = request.ReadByte();
    script.red = request.ReadByte();
    script.green = request.ReadByte();
    script.blue = request.ReadByte();
    script.hue = request.ReadMedium();
    script.saturation = request.ReadShort();
    script.value = request.ReadShort();
    // The script runs to the end of the payload.
    const std::string body = request.ReadRestAsString();
    script.script.assign(body.begin(), body.end());
    // The key is the name without its trailing spaces, cut just as HandleNpcScriptLoad cuts the
    // requested name. Its case is kept, so loading needs the same spelling.
    const std::string key = FieldText(payload, length, 0, kNpcNameWidth, ' ');
    // An empty script is refused with 4, and a script stored earlier under this name stays.
    if (body.empty())
    {
        Send(slot, kNpcScriptSaveReplyChannel, {4});
        return;
    }
    m_npcScripts[key] = std::move(script);
    opacket reply(static_cast<std::uint8_t>(kNpcScriptSaveReplyChannel));
    reply.WriteByte(0);
    opacket line;
    line.WriteText("Saved " + key + ".");
    reply.WriteSubpacket(line);
    Send(slot, kNpcScriptSaveReplyChannel, BytesOf(reply));
}

void TestGameServer::HandleNpcScriptLoad(int slot, const std::uint8_t* payload, int length)
{
    if (!ApplyOverride(slot, TestRequest::NpcScriptLoad))
        return;
    // An unknown name is answered with 2 alone; a found script starts with 0.
    const TestNpcScript* script = FindNpcScript(FieldText(payload, length, 0, kNpcNameWidth, ' '));
    if (script == nullptr)
    {
        Send(slot, kNpcScriptLoadReplyChannel, {2});
        return;
    }
    // The load answer orders the fields differently from the save and carries the colour as one
    // 24-bit value, red in its low byte, and the script's length before the script.
    opacket reply(static_cast<std::uint8_t>(kNpcScriptLoadReplyChannel));
    reply.WriteByte(0);
    reply.WriteBytes(script->nameField.data(), static_cast<std::uint32_t>(script->nameField.size()));
    reply.WriteBytes(script->npcNameField.data(), static_cast<std::uint32_t>(script->npcNameField.size()));
    for (std::uint16_t field : script->appearance)
        reply.WriteShort(field);
    reply.WriteByte(script->sex);
    reply.WriteShort(script->cape);
    reply.WriteShort(script->greaves);
    reply.WriteByte(script->reserved);
    // Red 0x11, green 0x22 and blue 0x33 give 0x332211.
    reply.WriteUInt24(static_cast<std::uint32_t>(script->red) |
                      static_cast<std::uint32_t>(script->green) << 8 |
                      static_cast<std::uint32_t>(script->blue) << 16);
    reply.WriteMedium(script->hue);
    reply.WriteShort(script->saturation);
    reply.WriteShort(script->value);
    // The length is a short, so it can describe a script of at most 65535 bytes.
    reply.WriteShort(static_cast<std::uint16_t>(script->script.size()));
    reply.WriteBytes(script->script.data(), static_cast<std::uint32_t>(script->script.size()));
    Send(slot, kNpcScriptLoadReplyChannel, BytesOf(reply));
}

// Replaces the whole record stored for the same map and number.
void TestGameServer::SetSpawn(const TestSpawn& spawn)
{
    m_spawns[{spawn.map, spawn.number}] = spawn;
}

const TestSpawn* TestGameServer::FindSpawn(int map, int number) const
{
    const auto found = m_spawns.find({map, number});
    return found != m_spawns.end() ? &found->second : nullptr;
}

void TestGameServer::HandleSpawnRequest(int slot, const std::uint8_t* payload, int length)
{
    // Map byte and number short take three bytes. A shorter request, or a number from kSpawnSlots
    // up, gets no answer.
    if (length < 3)
        return;
    ipacket request(kSpawnRequestChannel, payload, static_cast<std::uint32_t>(length));
    TestSpawn spawn;
    spawn.map = request.ReadByte();
    spawn.number = request.ReadShort();
    if (spawn.number >= kSpawnSlots)
        return;
    // A spawn that was never stored is still answered, with the default record under the requested
    // map and number.
    if (const TestSpawn* stored = FindSpawn(spawn.map, spawn.number))
        spawn = *stored;
    opacket record(static_cast<std::uint8_t>(kSpawnRecordChannel));
    record.WriteByte(spawn.map);
    record.WriteShort(spawn.number);
    record.WriteByte(spawn.monsterType);
    record.WriteByte(spawn.respawnTime);
    for (std::uint16_t value : {spawn.x1, spawn.x2, spawn.y1, spawn.y2, spawn.x, spawn.y})
        record.WriteShort(value);
    record.WriteString(spawn.script, kNpcNameWidth, ' ');
    record.WriteByte(spawn.flags);
    record.WriteByte(spawn.z);
    record.WriteBytes(spawn.description.data(), static_cast<std::uint32_t>(spawn.description.size()));
    // The record is already built here, so a held answer keeps the values of the time of the
    // request even if the spawn changes before its release.
    switch (m_spawnAnswers)
    {
    case TestSpawnAnswers::Immediate:
        Send(slot, kSpawnRecordChannel, BytesOf(record));
        break;
    case TestSpawnAnswers::Held:
        m_heldSpawnAnswers.emplace_back(slot, BytesOf(record));
        break;
    case TestSpawnAnswers::Dropped:
        break;
    }
}

// Sends the oldest held answers first and returns how many went out: with 5 held, a count of 3
// sends 3 and leaves 2, and a count of 9 sends all 5.
std::size_t TestGameServer::ReleaseSpawnAnswers(std::size_t count)
{
    const std::size_t sent = std::min(count, m_heldSpawnAnswers.size());
    for (std::size_t i = 0; i < sent; ++i)
        Send(m_heldSpawnAnswers[i].first, kSpawnRecordChannel, m_heldSpawnAnswers[i].second);
    m_heldSpawnAnswers.erase(m_heldSpawnAnswers.begin(), m_heldSpawnAnswers.begin() + static_cast<std::ptrdiff_t>(sent));
    return sent;
}

// Stores the spawn without sending a reply; a number outside the slots is dropped.
void TestGameServer::HandleSpawnSave(const std::uint8_t* payload, int length)
{
    ipacket save(kSpawnSaveChannel, payload, static_cast<std::uint32_t>(length));
    TestSpawn spawn;
    spawn.map = save.ReadByte();
    spawn.number = save.ReadShort();
    if (spawn.number >= kSpawnSlots)
        return;
    spawn.monsterType = save.ReadByte();
    // The save carries the time as a short but the record keeps a byte, so 300 is stored as 255
    // and does not wrap to 44.
    spawn.respawnTime = static_cast<std::uint8_t>(std::min<std::uint16_t>(save.ReadShort(), 255));
    for (std::uint16_t* value : {&spawn.x1, &spawn.x2, &spawn.y1, &spawn.y2, &spawn.x, &spawn.y})
        *value = save.ReadShort();
    // Offset 18 is the map (1), number (2), type (1), respawn time (2) and six shorts (12).
    spawn.script = FieldText(payload, length, 18, kNpcNameWidth, ' ');
    // The value was taken above; this read only moves past the 16 bytes, so that the flags come
    // from byte 34 and z from byte 35.
    save.ReadString(kNpcNameWidth);
    spawn.flags = save.ReadByte();
    spawn.z = save.ReadByte();
    SetSpawn(spawn);
}

// Returns true when the caller should go on with its normal answer. Handlers ask before they
// change anything, so a Silent, Drop or Fixed response also leaves accounts and scripts as they
// were.
bool TestGameServer::ApplyOverride(int slot, TestRequest request)
{
    const auto found = m_responses.find(request);
    if (found == m_responses.end())
        return true;
    const TestResponse& response = found->second;
    switch (response.mode)
    {
    case TestResponse::Mode::Normal:
        return true;
    case TestResponse::Mode::Silent:
        return false;
    case TestResponse::Mode::Drop:
        NetHost::CloseConnection(m_host, slot);
        return false;
    case TestResponse::Mode::Fixed:
        Send(slot, response.channel, response.payload);
        return false;
    }
    return true;
}

void TestGameServer::Send(int slot, int channel, const std::vector<std::uint8_t>& payload)
{
    // The data pointer of an empty vector may be null, so an empty payload is sent as a valid
    // pointer with length 0.
    static const std::uint8_t kEmpty = 0;
    NetHost::Send(m_host, slot, channel, payload.empty() ? &kEmpty : payload.data(),
                  static_cast<int>(payload.size()), 0);
}

// Letters are lowered and then combined with their position and a constant, so "aa" gives two
// different bytes; characters that are not ASCII letters stay as they are.
std::string TestGameServer::ScramblePassword(const std::string& password)
{
    std::string scrambled = password;
    for (std::size_t i = 0; i < scrambled.size(); ++i)
    {
        auto unit = static_cast<unsigned char>(scrambled[i]);
        if (unit >= 'A' && unit <= 'Z')
            unit = static_cast<unsigned char>(unit + 32);
        if (unit >= 'a' && unit <= 'z')
            unit =
                static_cast<unsigned char>(unit ^ static_cast<unsigned char>(i) ^ kCharacterPasswordScramble);
        scrambled[i] = static_cast<char>(unit);
    }
    return scrambled;
}

// Reads one entry a line, with its words separated by white space. Throws std::runtime_error,
// naming the line, at the first entry it cannot use.
std::vector<TestAccount> TestGameServer::ParseAccounts(const std::string& text)
{
    std::vector<TestAccount> accounts;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        // Counted before blank and comment lines are skipped, so that errors name the real line of
        // the file.
        ++number;
        // A '#' starts a comment wherever it stands, so names and passwords in the file cannot
        // contain one.
        const std::size_t comment = line.find('#');
        if (comment != std::string::npos)
            line.erase(comment);
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind))
            continue;
        if (kind == "account")
        {
            TestAccount account;
            if (!(words >> account.name >> account.password >> account.email))
                throw std::runtime_error("accounts line " + std::to_string(number) +
                                         ": expected NAME PASSWORD EMAIL");
            accounts.push_back(account);
        }
        else if (kind == "character")
        {
            std::string owner;
            TestCharacter character;
            std::string sex;
            if (!(words >> owner >> character.name >> character.password))
                throw std::runtime_error("accounts line " + std::to_string(number) +
                                         ": expected ACCOUNT NAME PASSWORD");
            // The sex may be left out; anything but "female" means male.
            words >> sex;
            character.female = sex == "female";
            character.appearance = {1, 2, 3};
            // Only accounts read so far are searched, so an account's line must come before those
            // of its characters.
            auto found = std::find_if(accounts.begin(), accounts.end(),
                                      [&](const TestAccount& account)
                                      { return Lowered(account.name) == Lowered(owner); });
            if (found == accounts.end())
                throw std::runtime_error("accounts line " + std::to_string(number) + ": unknown account " +
                                         owner);
            found->characters.push_back(character);
        }
        else
            throw std::runtime_error("accounts line " + std::to_string(number) + ": unknown entry " + kind);
    }
    return accounts;
}

// Writes what ParseAccounts reads, each account ahead of its characters. List bits and appearance
// are not written; reading the file back sets them to their starting values.
std::string TestGameServer::FormatAccounts(const std::vector<TestAccount>& accounts)
{
    std::string text = "# Accounts of the test game server.\n";
    for (const TestAccount& account : accounts)
    {
        text += "account " + account.name + " " + account.password + " " + account.email + "\n";
        for (const TestCharacter& character : account.characters)
            text += "character " + account.name + " " + character.name + " " + character.password +
                    (character.female ? " female" : "") + "\n";
    }
    return text;
}

// Writes a temporary file beside the real one and renames it over that only after a good write, so
// a failed write leaves the old accounts in place. Without an accounts file the accounts live in
// memory only.
void TestGameServer::SaveAccounts() const
{
    if (m_options.accountsFile.empty())
        return;
    const std::string temporary = m_options.accountsFile + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << FormatAccounts(m_accounts);
        // Flushed before the check, so that an error in writing buffered text shows here; the end
        // of the block closes the file ahead of the rename.
        file.flush();
        if (!file)
        {
            std::fprintf(stderr, "TestGameServer: cannot write %s\n", temporary.c_str());
            return;
        }
    }
    std::filesystem::rename(temporary, m_options.accountsFile);
}

} // namespace Corvanth::Testing
