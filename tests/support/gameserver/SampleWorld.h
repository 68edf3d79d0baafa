#pragma once
// The sample world of the test game server: after the character login it places the player on
// map 1, tells the sector versions of its copy of the map (one sector changed: a signpost beside
// the spawn) and serves the sectors, walks two monsters around small squares, keeps a friendly
// NPC standing, lays a sword on the ground, dresses the player in a breastplate, gives it the
// spells and skills of the sample character sheet and answers the player's requests, GM uploads
// of map sectors among them. Driven by the server's clock. Test code; the thread that pumps the server owns it.

#include "gameserver/TestGameServer.h"
#include "world/map/MapGrid.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Corvanth::Testing
{

class SampleWorld final : public TestGameWorld
{
public:
    static constexpr std::uint8_t kMap = 1;
    static constexpr int kSpawnX = 300;
    static constexpr int kSpawnY = 250;
    // The signpost stands in the spawn's sector, the only one at version 2.
    static constexpr int kSignpostX = 301;
    static constexpr int kSignpostY = 247;
    static constexpr std::uint16_t kSignpostTile = 77;
    static constexpr std::uint16_t kNpcId = 12;
    static constexpr int kNpcX = 297;
    static constexpr int kNpcY = 253;
    static constexpr std::uint16_t kSwordId = 1;
    static constexpr std::uint16_t kSwordObject = 1;
    static constexpr int kSwordX = kSpawnX + 2;
    static constexpr int kSwordY = kSpawnY;
    // The player wears a breastplate.
    static constexpr std::uint16_t kArmorObject = 7;
    // The monsters walk the edges of these squares, one tile a step.
    struct Square
    {
        std::uint16_t id;
        int left;
        int top;
    };
    static constexpr int kSquareSide = 4;
    static constexpr Square kMonsterSquares[2] = {{10, kSpawnX + 6, kSpawnY - 6}, {11, kSpawnX - 10, kSpawnY - 6}};
    static constexpr std::uint32_t kStepMilliseconds = 1000;
    static constexpr std::uint32_t kNpcMilliseconds = 4000;
    static constexpr const char* kGreeting = "Welcome to Velmor, traveller.";
    // Notices, spell outcomes and cell changes: once SetSendsNotice, a notice (channel 88) some
    // seconds after the world is sent, when the game view steers the player (off by default, so
    // that it lands in no other test's status lines); the outcome line of each spell cast
    // (channel 15 answered on channel 42, "You successfully cast <name>." for a spell of the
    // sample sheet whose code is its number as a short, "You fail to cast that spell." for any
    // other); every door asked about (channel 59) is closed (channel 91) unless SetCellChangesSilent.
    static constexpr const char* kNotice = "A trader waits south-west of the spawn.";
    static constexpr std::uint32_t kNoticeDelayMilliseconds = 3000;
    void SetCellChangesSilent(bool silent) { m_cellChangesSilent = silent; }
    void SetSendsNotice(bool sends) { m_sendsNotice = sends; }
    // The trader greets every newcomer this long after its world arrived, over its head.
    static constexpr std::uint32_t kGreetingDelayMilliseconds = 3000;

    // Reads "Maps/nm1.map" of the data folder; throws std::runtime_error when it cannot.
    SampleWorld(TestGameServer& server, const std::string& dataFolder);

    void Enter(int slot, const std::string& character) override;
    void Receive(int slot, int channel, const std::vector<std::uint8_t>& payload) override;
    void Tick(std::uint32_t now) override;
    void Leave(int slot) override;

    // ---- The environment: music, ambient sounds, weather and light ----
    // Every visitor hears the map's music and its two ambient sounds from the start.
    static constexpr std::uint16_t kMapMusic = 7;
    static constexpr std::uint16_t kAmbientSounds[2] = {41, 42};
    // With the cycle on (the --sample-world program), the weather and the light change every
    // kEnvironmentMilliseconds, the first time that long after the cycle was turned on (at the
    // start for the program); off, the sky stays clear and bright (tests send their own packets).
    static constexpr std::uint32_t kEnvironmentMilliseconds = 25000;
    void SetEnvironmentCycle(bool cycle) { m_environmentCycle = cycle; }

    // One GM upload as received: the map byte and sector short of channel 95, the bytes of the
    // channel-93 packets joined, and the code answered on channel 97.
    struct GmUpload
    {
        std::uint8_t map = 0;
        std::uint16_t sector = 0;
        std::vector<std::uint8_t> bytes;
        std::uint8_t answer = 0;
    };
    // The answer codes of the uploads by their order of arrival, counted from the first (1
    // refuses with "No permission."); the uploads beyond the list are answered 0.
    void SetGmUploadAnswers(std::vector<std::uint8_t> codes) { m_uploadAnswers = std::move(codes); }
    // Silent: uploads are recorded but never answered, so that a test answers them itself.
    void SetGmUploadsSilent(bool silent) { m_uploadsSilent = silent; }
    const std::vector<GmUpload>& GetGmUploads() const { return m_uploads; }

    static std::int32_t GetChangedSector();
    // The version of the sector as served.
    std::uint16_t GetSectorVersion(std::int32_t sector) const;
    int GetSectorsServed() const { return m_sectorsServed; }
    bool IsSwordOnGround() const { return m_swordOnGround; }

private:
    struct Walker
    {
        Square square;
        int step = 0;
    };
    struct Visitor
    {
        bool inGame = false;
        std::uint8_t playerId = 0;
        std::string name;
        // The upload between its channel-95 and channel-94 packets.
        bool uploading = false;
        GmUpload upload;
        // When the world was sent, for the notice that follows it.
        std::uint32_t enteredAt = 0;
        bool noticeSent = false;
        // The trader's welcome: when the first tick saw the visitor in the world, and whether it
        // was greeted.
        bool arrivalSeen = false;
        std::uint32_t arrivedAt = 0;
        bool greeted = false;
    };

    void SendWorld(int slot);
    // Notices, spell outcomes and cell changes; true when the packet was one of theirs.
    bool ReceiveNoticesAndOutcomes(int slot, int channel, const std::vector<std::uint8_t>& payload);
    void SendDueNotices(std::uint32_t now);
    void SendToAll(int channel, const std::vector<std::uint8_t>& payload);
    void AnswerChat(int slot, const std::vector<std::uint8_t>& payload);
    void AnswerSector(int slot, const std::vector<std::uint8_t>& payload);
    void AnswerPickUp(int slot, const std::vector<std::uint8_t>& payload);
    void ReceiveUpload(int slot, int channel, const std::vector<std::uint8_t>& payload);
    void GreetNewcomers(std::uint32_t now);
    void SendGreeting(int slot);
    std::vector<std::uint8_t> WalkerRecord(const Walker& walker, bool full) const;
    std::vector<std::uint8_t> NpcRecord() const;
    void SendEnvironment(int slot);
    void TickEnvironment(std::uint32_t now);

    TestGameServer& m_server;
    MapGrid m_map;
    std::vector<std::vector<std::uint8_t>> m_patches;
    std::array<Walker, 2> m_walkers;
    std::array<Visitor, TestGameServer::kConnectionSlots> m_visitors;
    bool m_swordOnGround = true;
    bool m_started = false;
    std::uint32_t m_lastStep = 0;
    std::uint32_t m_lastNpc = 0;
    int m_sectorsServed = 0;
    std::vector<GmUpload> m_uploads;
    std::vector<std::uint8_t> m_uploadAnswers;
    bool m_uploadsSilent = false;
    bool m_cellChangesSilent = false;
    bool m_sendsNotice = false;
    bool m_environmentCycle = false;
    std::uint32_t m_lastEnvironment = 0;
    std::size_t m_environmentStage = 0;
};

} // namespace Corvanth::Testing
