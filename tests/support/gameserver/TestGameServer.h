#pragma once
// The test game server: a NetHost in server mode with its own Ed25519 key that speaks the
// server side of the login chain (challenge, answer check, account and character logins, lists,
// creation, lost password) over accounts kept in a small text file, and gives any failure reply
// on request. In the game it runs the test's game script, answers the chat-notification request,
// and keeps the NPC scripts that are saved to it and serves them back.
// Test code; the thread that calls Pump owns it.

#include "gameserver/GameScript.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Corvanth
{
class MonotonicClock;
class NetHost;
}

namespace Corvanth::Testing
{

struct TestCharacter
{
    std::string name;
    std::string password;
    bool female = false;
    // Bit 0 of the list record's first byte; the client shows the entry's flag when it is clear.
    std::uint8_t listBits = 0;
    std::vector<std::uint8_t> appearance;
};

struct TestAccount
{
    std::string name;
    std::string password;
    std::string email;
    std::vector<TestCharacter> characters;
};

// The requests whose answer a test can replace.
enum class TestRequest
{
    Challenge,
    AccountLogin,
    CharacterList,
    CharacterLogin,
    AccountCreation,
    CharacterCreation,
    LostPassword,
    // The NPC script load (channel 54) and save (channel 53).
    NpcScriptLoad,
    NpcScriptSave
};

// How the server answers one kind of request.
struct TestResponse
{
    enum class Mode
    {
        Normal,
        // Never answers.
        Silent,
        // Closes the connection instead of answering.
        Drop,
        // Sends the given bytes on the given channel instead of the normal answer.
        Fixed
    };
    Mode mode = Mode::Normal;
    int channel = 0;
    std::vector<std::uint8_t> payload;
};

// One NPC script as the server keeps it: the fields of a save, in their wire order.
struct TestNpcScript
{
    // The two 16-byte text fields as sent, pad bytes included.
    std::vector<std::uint8_t> nameField;
    std::vector<std::uint8_t> npcNameField;
    // Picture, weapon, shield, helmet, gauntlets, boots, armor.
    std::uint16_t appearance[7] = {};
    std::uint8_t sex = 0;
    std::uint16_t cape = 0;
    std::uint16_t greaves = 0;
    std::uint8_t reserved = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    // Thousandths of a degree, tenths, tenths.
    std::uint32_t hue = 0;
    std::uint16_t saturation = 0;
    std::uint16_t value = 0;
    std::vector<std::uint8_t> script;
};

// One spawn slot as the server keeps it.
struct TestSpawn
{
    std::uint8_t map = 0;
    std::uint16_t number = 0;
    std::uint8_t monsterType = 0;
    std::uint8_t respawnTime = 0;
    std::uint16_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    std::uint16_t x = 0, y = 0;
    std::string script;
    std::uint8_t flags = 0;
    std::uint8_t z = 0;
    std::string description;
};

// How the server answers spawn requests (channel 28).
enum class TestSpawnAnswers
{
    // At once.
    Immediate,
    // Kept until ReleaseSpawnAnswers.
    Held,
    // Never.
    Dropped
};

// What the server runs for the connections in the game beside the game script (the sample world).
class TestGameWorld
{
public:
    virtual ~TestGameWorld() = default;
    // After the character login reply, with the character's name.
    virtual void Enter(int slot, const std::string& character) = 0;
    // Every packet a connection in the game sends.
    virtual void Receive(int slot, int channel, const std::vector<std::uint8_t>& payload) = 0;
    // On every pump, with the server's clock.
    virtual void Tick(std::uint32_t now) = 0;
    virtual void Leave(int slot) = 0;
};

// One packet the server received.
struct TestReceivedPacket
{
    int slot = 0;
    int channel = 0;
    std::vector<std::uint8_t> payload;
};

class TestGameServer
{
public:
    static constexpr int kConnectionSlots = 16;
    static constexpr std::size_t kCharacterSlots = 4;

    struct Options
    {
        std::string address = "127.0.0.1";
        // 0 takes a free port (GetPort tells which).
        int port = 0;
        // 64 hexadecimal digits of the Ed25519 seed; empty for an unencrypted server.
        std::string privateKeyText;
        // Where accounts are loaded from and creations saved to; empty keeps them in memory.
        std::string accountsFile;
        // Challenges sent on each new connection before the negotiation completes.
        int challengeCount = 1;
        // The mask of the answer to the chat-notification request (channel 100: 68).
        std::uint16_t chatNotificationMask = 0x00FF;
        // The clock of script waits and of the world; null for the process's steady clock.
        const MonotonicClock* clock = nullptr;
    };

    explicit TestGameServer(Options options);
    ~TestGameServer();
    TestGameServer(const TestGameServer&) = delete;
    TestGameServer& operator=(const TestGameServer&) = delete;

    // 0 on success, else the transport's code.
    int Start();
    // Runs the transport once without blocking (or up to the given milliseconds).
    int Pump(int timeoutMilliseconds = 0);
    // Closes every open connection.
    void DropAll();

    // The public key text that clients pin (derived from the private key).
    std::string GetPublicKeyText() const;
    int GetPort() const { return m_options.port; }

    void AddAccount(TestAccount account);
    const TestAccount* FindAccount(const std::string& name) const;
    void SetResponse(TestRequest request, TestResponse response);
    void SetChallengeCodes(std::uint32_t code1, std::uint32_t code2);

    // Run on each connection from its character login on (replacing any earlier script).
    void SetGameScript(GameScript script) { m_gameScript = std::move(script); }
    // True once every connection that is in the game has run its script to the end.
    bool IsGameScriptDone() const;
    // Sends one packet to every connection in the game.
    void SendToGame(int channel, const std::vector<std::uint8_t>& payload);
    void SendTo(int slot, int channel, const std::vector<std::uint8_t>& payload) { Send(slot, channel, payload); }
    // Runs beside the game script from each character login on.
    void SetWorld(std::unique_ptr<TestGameWorld> world) { m_world = std::move(world); }
    TestGameWorld* GetWorld() const { return m_world.get(); }
    // Hands the world over, so that another one can wrap it.
    std::unique_ptr<TestGameWorld> TakeWorld() { return std::move(m_world); }
    std::uint32_t NowMilliseconds() const;

    // The NPC script saved under the name (without its pad bytes), or null.
    const TestNpcScript* FindNpcScript(const std::string& name) const;

    // Every map has 1024 spawn slots, empty until set here or saved on channel 29.
    static constexpr int kSpawnSlots = 1024;
    void SetSpawn(const TestSpawn& spawn);
    const TestSpawn* FindSpawn(int map, int number) const;
    void SetSpawnAnswers(TestSpawnAnswers answers) { m_spawnAnswers = answers; }
    // Sends up to count held answers, oldest first; how many went.
    std::size_t ReleaseSpawnAnswers(std::size_t count);
    std::size_t GetHeldSpawnAnswerCount() const { return m_heldSpawnAnswers.size(); }

    const std::vector<TestReceivedPacket>& GetReceived() const { return m_received; }
    // The payloads received on one channel, oldest first.
    std::vector<std::vector<std::uint8_t>> GetReceivedOn(int channel) const;
    int GetConnectionCount() const { return m_connectionCount; }
    int GetAcceptedAnswerCount() const { return m_acceptedAnswers; }
    int GetRejectedAnswerCount() const { return m_rejectedAnswers; }

    // Reads the accounts file format: lines "account NAME PASSWORD EMAIL" and
    // "character ACCOUNT NAME PASSWORD [female]"; "#" starts a comment. Throws on a bad line.
    static std::vector<TestAccount> ParseAccounts(const std::string& text);
    static std::string FormatAccounts(const std::vector<TestAccount>& accounts);
    // The character-password scramble of the client, so stored passwords can be compared.
    static std::string ScramblePassword(const std::string& password);

private:
    struct Session
    {
        bool open = false;
        int challengesLeft = 0;
        std::uint32_t code1 = 0;
        std::uint32_t code2 = 0;
        bool negotiated = false;
        std::string account;
        bool inGame = false;
        std::size_t scriptStep = 0;
        // The first received packet an expect step may match.
        std::size_t expectFrom = 0;
        std::uint32_t waitFrom = 0;
        bool waiting = false;
        std::string character;
    };

    static void OnConnect(void* owner, int slot, std::uint32_t address, const char* addressText, int failed);
    static void OnPacket(void* owner, int slot, int channel, const std::uint8_t* payload, int length);
    static void OnDisconnect(void* owner, int slot);

    void SendChallenge(int slot);
    void HandlePacket(int slot, int channel, const std::uint8_t* payload, int length);
    void HandleAnswer(int slot, const std::uint8_t* payload, int length);
    void HandleAccountChannel(int slot, const std::uint8_t* payload, int length);
    void HandleCharacterLogin(int slot, const std::uint8_t* payload, int length);
    void HandleCharacterCreation(int slot, const std::uint8_t* payload, int length);
    void HandleLostPassword(int slot, const std::uint8_t* payload, int length);
    void HandleNpcScriptSave(int slot, const std::uint8_t* payload, int length);
    void HandleNpcScriptLoad(int slot, const std::uint8_t* payload, int length);
    void HandleGamePacket(int slot, int channel, const std::uint8_t* payload, int length);
    void HandleSpawnRequest(int slot, const std::uint8_t* payload, int length);
    void HandleSpawnSave(const std::uint8_t* payload, int length);
    void StartGame(int slot, const std::string& character);
    int Listen();
    void RunGameScript(int slot);
    // True when the normal answer should follow; otherwise the override has been applied.
    bool ApplyOverride(int slot, TestRequest request);
    void Send(int slot, int channel, const std::vector<std::uint8_t>& payload);
    TestAccount* FindAccountMutable(const std::string& name);
    void SaveAccounts() const;

    Options m_options;
    NetHost* m_host = nullptr;
    std::vector<TestAccount> m_accounts;
    std::map<TestRequest, TestResponse> m_responses;
    Session m_sessions[kConnectionSlots];
    std::vector<TestReceivedPacket> m_received;
    std::vector<std::string> m_passwordsSent;
    std::map<std::string, TestNpcScript> m_npcScripts;
    std::map<std::pair<int, int>, TestSpawn> m_spawns;
    TestSpawnAnswers m_spawnAnswers = TestSpawnAnswers::Immediate;
    std::vector<std::pair<int, std::vector<std::uint8_t>>> m_heldSpawnAnswers;
    GameScript m_gameScript;
    std::unique_ptr<TestGameWorld> m_world;
    std::uint32_t m_code1 = 123'456;
    std::uint32_t m_code2 = 654'321;
    int m_connectionCount = 0;
    int m_acceptedAnswers = 0;
    int m_rejectedAnswers = 0;
};

} // namespace Corvanth::Testing
