// The sample world end to end: the test game server's world and the client's game session over
// the encrypted loopback, logged in through the real login chain, with one fake clock driving
// both for at most ten seconds of frames.

#include "data/vfs/NativeFileSystem.h"
#include "game/model/actions/MenuAction.h"
#include "game/model/creatures/Creature.h"
#include "game/model/creatures/InventorySpace.h"
#include "game/model/creatures/Player.h"
#include "game/session/support/SessionRecorders.h"
#include "game/session/support/SessionTestSupport.h"
#include "gameserver/GameScript.h"
#include "gameserver/SampleWorld.h"
#include "gameserver/ServerProcess.h"
#include "gameserver/TestGameServer.h"
#include "net/stages/AccountLoginStage.h"
#include "net/bridge/ChatBridge.h"
#include "net/session/GmUploadQuery.h"
#include "net/stages/CharacterLoginStage.h"
#include "net/stages/NetService.h"
#include "net/support/LoopbackSupport.h"
#include "net/wire/GameChannels.h"
#include "net/wire/opacket.h"
#include "net/wire/NetSecurity.h"
#include "world/map/Map.h"
#include "world/map/MapFile.h"
#include "world/spaces/ActionTarget.h"
#include "world/spaces/GridSpace.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <set>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// The budget allows 10,000 / 20 = 500 frames for one test.
constexpr std::uint32_t kFrameMilliseconds = 20;
constexpr std::uint32_t kBudgetMilliseconds = 10'000;
const std::filesystem::path kData = VELMOR_SOURCE_DIR "/data";

// Makes one UTF-16 unit from each char, which is right for ASCII text only; a longer UTF-8
// sequence would become several units.
std::u16string Widened(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}

// The client's data and user folders, and its login through the real chain.
class SampleWorldClientTest : public SessionWorldTest
{
protected:
    void SetUp() override
    {
        // The data folder as the build makes it, and the user folder where the client saves.
        std::filesystem::copy(kData / "Data", folder.Path() / "Data",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
        // copy_file does not create missing directories, so the target folders have to exist
        // before the two copies.
        std::filesystem::create_directories(folder.Path() / "Maps/Patching");
        std::filesystem::copy_file(kData / "Maps/nm1.map", folder.Path() / "Maps/nm1.map");
        std::filesystem::copy_file(kData / Map::kVersionStorePath, folder.Path() / Map::kVersionStorePath);
        // The user folder starts without a map or a version store, so whatever a test finds here
        // was saved by the client during that test.
        std::filesystem::create_directories(user.Path() / "Maps/Patching");
        fileSystem->Mount(MakeRef<NativeFileSystem>(user.Path().string()));
        NetInit();
    }

    // Goes through account, character and game session in that order, waiting until each stage is
    // ready before the next one starts. Port and key are parameters because the server may run in
    // this process or in a program of its own. The clock is not advanced, so a test starts its
    // frames with elapsed still at 0.
    void LogIn(int port, const std::string& publicKey)
    {
        service->SetServerList({ServerInfo{"S1", u"Sample world", "127.0.0.1", port, publicKey, true, 1}});
        AccountLoginStage* account = service->AccountLogin(u"guest", u"guest");
        ASSERT_TRUE(PumpUntil([&] { return account->IsReady(); }));
        CharacterLoginStage* character = service->CharacterLogin(u"Newcomer", u"guest");
        ASSERT_TRUE(PumpUntil([&] { return character->IsReady(); }));
        // The tests need the client's own session type, not just the stage the service returns; a
        // failed cast ends the login here.
        session = dynamic_cast<ClientGameSession*>(service->StartGameSession());
        ASSERT_NE(session, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return session->IsReady(); }));
    }

    void TearDown() override
    {
        // The service lets go of the client before the base fixture takes down what it set up.
        service->SetClient(nullptr);
        SessionWorldTest::TearDown();
    }

    // Runs the server in this process when there is one.
    virtual void PumpServer() {}

    // Login runs on the network alone: the clock stands still.
    bool PumpUntil(const std::function<bool()>& done)
    {
        // The fake clock stands still, so the number of rounds is the limit: 3,000 rounds with a
        // sleep of 1 ms each give up after three real seconds or a little more.
        for (int round = 0; round < 3000; ++round)
        {
            // The server goes first, so what it sends in this round can already be there when the
            // client polls.
            PumpServer();
            service->Poll();
            if (done())
                return true;
            // Sockets need real time to deliver, however the fake clock stands.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Frames of the game as the client runs them (the network, then the sprites) until the
    // condition holds, within what is left of the ten seconds; the monsters' tiles are noted on
    // every frame.
    bool FramesUntil(const std::function<bool()>& done)
    {
        // elapsed is not reset between calls, so all waits of one test share the ten seconds. Once
        // they are used up the method returns false without looking at the condition.
        while (elapsed < kBudgetMilliseconds)
        {
            // The clock moves before either side runs, so server and client see the same time
            // within a frame.
            clock.Advance(kFrameMilliseconds);
            elapsed += kFrameMilliseconds;
            PumpServer();
            service->Poll();
            // Refresh takes seconds: 20 ms is 0.02.
            session->GetSprites()->Refresh(kFrameMilliseconds / 1000.0f);
            for (const SampleWorld::Square& square : SampleWorld::kMonsterSquares)
                if (Sprite* monster = session->GetSprites()->FindSprite("Creature", square.id))
                {
                    std::vector<TilePosition>& tiles = monsterTiles[square.id];
                    // A tile is noted only when it differs from the last one, so a monster that
                    // stands still for many frames adds one entry, while a tile it returns to
                    // later is entered again. The walk check of the first test relies on this.
                    if (tiles.empty() || !(tiles.back() == monster->GetCurrentTile()))
                        tiles.push_back(monster->GetCurrentTile());
                }
            // The condition is checked after the frame, so at least one frame runs even when it
            // already held before the call.
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Gives null both when no sprite has the id and when the sprite is no creature, so it can
    // serve directly as a wait condition.
    Model::Creature* FindCreature(int id)
    {
        return dynamic_cast<Model::Creature*>(session->GetSprites()->FindSprite("Creature", id));
    }
    bool AtTheSpawn()
    {
        // The session may have no current map yet; the player's tile is compared only after the
        // map is known to be the sample world's.
        std::int32_t map = -1;
        return session->GetCurrentMap(map) && map == SampleWorld::kMap &&
               session->GetPlayer()->GetCurrentTile() == TilePosition{SampleWorld::kSpawnX, SampleWorld::kSpawnY, 0};
    }

    // Apart from the data folder, so that what the client saved can be told from what it was
    // given.
    TempDir user;
    // Null until LogIn has started the session; the frame and sprite helpers use it unchecked, so
    // they may run only after the login.
    ClientGameSession* session = nullptr;
    // Fake milliseconds run by FramesUntil. Direct calls of clock.Advance are not counted, so a
    // test can jump far ahead without spending its budget.
    std::uint32_t elapsed = 0;
    // By monster id, the tiles in the order they were entered, with no two neighbours equal.
    std::map<int, std::vector<TilePosition>> monsterTiles;
};

// The server and its sample world in this process, on the same fake clock.
class SampleWorldTest : public SampleWorldClientTest
{
protected:
    void SetUp() override
    {
        // The base set-up calls NetInit, which here comes before the key pair is made.
        SampleWorldClientTest::SetUp();
        TestGameServer::Options options;
        char privateKey[64];
        char publicKey[64];
        ASSERT_EQ(NetGenerateKeyPair(privateKey, publicKey), 0);
        // Exactly 64 characters are taken by length, so the text needs no terminating zero.
        options.privateKeyText.assign(privateKey, 64);
        // With the shared clock one Advance moves the server's timers and the client's together.
        options.clock = &clock;
        server = std::make_unique<TestGameServer>(options);
        // The account and the character carry the names and passwords that LogIn uses.
        server->AddAccount({"guest", "guest", "guest@example.org", {{"Newcomer", "guest", false, 0, {1, 2, 3}}}});
        server->SetWorld(std::make_unique<SampleWorld>(*server, kData.string()));
        // The server owns the world; this pointer only lets the tests set and inspect it and is
        // good until the server is reset. The cast needs no check, as the world was made on the
        // line above.
        world = static_cast<SampleWorld*>(server->GetWorld());
        // The server has to be running before the login, which connects to the port it reports.
        ASSERT_EQ(server->Start(), 0);
        LogIn(server->GetPort(), server->GetPublicKeyText());
    }

    void TearDown() override
    {
        // The client side goes first, while the server still exists; the server and its world
        // follow.
        SampleWorldClientTest::TearDown();
        server.reset();
    }

    void PumpServer() override { server->Pump(0); }

    std::unique_ptr<TestGameServer> server;
    SampleWorld* world = nullptr;
};

TEST_F(SampleWorldTest, ThePlayerMeetsTheWorldTalksWalksAndGetsTheChangedSector)
{
    // The player stands at the spawn, the creatures are there, and the one changed sector is
    // fetched and saved into the user folder.
    const std::filesystem::path savedVersions = user.Path() / Map::kVersionStorePath;
    // The last two conditions matter for the file checks below: the version store must exist and
    // no patch may be pending before the saved files are read.
    ASSERT_TRUE(FramesUntil(
        [&]
        {
            return FindCreature(SampleWorld::kMonsterSquares[0].id) && FindCreature(SampleWorld::kMonsterSquares[1].id) &&
                   FindCreature(SampleWorld::kNpcId) &&
                   std::filesystem::exists(savedVersions) && !session->IsMapPatchPending();
        }));
    Model::Player* player = session->GetPlayer();
    EXPECT_TRUE(AtTheSpawn());
    // The trader greets the newcomer by itself a moment after it arrived.
    auto* npcSays = GC::New<SpeechRecorder>();
    // Subscribed before the walk, because the greeting comes by itself at some point and is
    // checked only after the player has moved.
    FindCreature(SampleWorld::kNpcId)->SpeechShown().Subscribe<&SpeechRecorder::OnSpeech>(npcSays);
    // The own status's update code brings one full-update request and its answer.
    ASSERT_TRUE(FramesUntil([&] { return player->GetIntProperty("Internal Update Code") == 1; }));
    // Back at 0, so no further full update is outstanding once the answer has set the code to 1.
    EXPECT_EQ(player->GetIntProperty("Internal Update Code Requested"), 0);
    EXPECT_EQ(server->GetReceivedOn(kChannelFullPlayerUpdateRequest), (std::vector<ScriptBytes>{{1}}));
    EXPECT_EQ(player->GetIntProperty("Max Health"), 100);
    const std::int32_t changed = SampleWorld::GetChangedSector();
    // Exactly one request, made of the map's byte and the sector as a short: unchanged sectors are
    // not asked for.
    EXPECT_EQ(server->GetReceivedOn(kChannelMapSectorRequest),
              (std::vector<ScriptBytes>{Byte(1) + Short(static_cast<std::uint16_t>(changed))}));
    EXPECT_EQ(world->GetSectorsServed(), 1);
    std::ifstream versions(savedVersions);
    const std::string versionText{std::istreambuf_iterator<char>(versions), {}};
    // The key is the map and the sector joined by a colon, so sector 517 of map 1 would be
    // "1:517".
    EXPECT_NE(versionText.find("<Integer Key=\"1:" + std::to_string(changed) + "\" Value=\"2\" />"),
              std::string::npos);
    MapGrid saved;
    saved.Reset(0, 0, MapFile::kMapSize, MapFile::kMapSize);
    // This file system has the user folder alone, so the signpost below can only come from the map
    // the client saved and not from the data folder's copy.
    RefPtr<VirtualFileSystem> userFiles = MakeRef<VirtualFileSystem>();
    userFiles->Mount(MakeRef<NativeFileSystem>(user.Path().string()));
    MapFile::Read(saved, *userFiles, "Maps/nm1.map", 0, MapFile::kMapSize, MapFile::kMapSize, 0, 0);
    EXPECT_EQ(saved.GetLevel(SampleWorld::kSignpostX, SampleWorld::kSignpostY, 0)->wall[0],
              SampleWorld::kSignpostTile);

    // "say hi" comes back as the player's speech, a yell as its server message (the wide form
    // too), anything else as a plain line.
    auto* playerSays = GC::New<SpeechRecorder>();
    player->SpeechShown().Subscribe<&SpeechRecorder::OnSpeech>(playerSays);
    auto* events = GC::New<SessionEventRecorder>();
    // The recorder must be watching before the first line is sent, or an early answer would be
    // missed.
    events->Watch(session);
    session->SendChat(u"say hi");
    session->SendChat(u"yell \u20ACuro!");
    session->SendChat(u"look around");
    // Three lines bring one speech and two messages. Waiting for both recorders leaves open
    // whether speech or messages arrive first.
    ASSERT_TRUE(FramesUntil([&] { return !playerSays->lines.empty() && events->messages.size() == 2; }));
    // The command word is gone and the speaker's name stands in front.
    EXPECT_EQ(playerSays->lines, (std::vector<SpeechRecorder::Line>{{u"Newcomer: hi", 1}}));
    EXPECT_EQ(events->messages[0].text.GetKey(), "Velmor.Chat.Yell");
    EXPECT_EQ(events->messages[0].text.GetValues().at(u"Sender"), u"Newcomer");
    EXPECT_EQ(events->messages[0].text.GetValues().at(u"Message"), u"\u20ACuro!");
    EXPECT_EQ(events->messages[1].text.GetKey(), "");
    EXPECT_EQ(events->messages[1].text.GetValues().at(u""), u"look around");
    EXPECT_EQ(events->messages[1].colour, "White");

    // A click five tiles west walks there, and the server hears where the player is.
    const TilePosition goal{SampleWorld::kSpawnX - 5, SampleWorld::kSpawnY, 0};
    auto* tile = GC::New<ActionTarget>(goal, player->GetSpace());
    ASSERT_NE(player->FindDefaultMenuEntry(tile), nullptr);
    EXPECT_EQ(player->FindDefaultMenuEntry(tile)->GetName(), "Move");
    ASSERT_TRUE(player->InvokeDefaultMenuEntry(tile));
    // Both are required: reaching the goal tile does not by itself say that the walk has ended.
    ASSERT_TRUE(FramesUntil([&] { return player->GetCurrentTile() == goal && player->IsStanding(); }))
        << "the player is at " << player->GetCurrentTile().x << ", " << player->GetCurrentTile().y << " after "
        << elapsed << " ms";
    // The expected tail of a position report, x and then y in compact form.
    const ScriptBytes goalReport = CompactShort(static_cast<std::uint16_t>(goal.x)) +
                                   CompactShort(static_cast<std::uint16_t>(goal.y));
    ASSERT_TRUE(FramesUntil(
        [&]
        {
            // The first byte of a report is left out of the comparison, and any report received so
            // far may match, since the walk can bring several.
            for (const ScriptBytes& report : server->GetReceivedOn(kChannelPositionReport))
                if (ScriptBytes(report.begin() + 1, report.end()) == goalReport)
                    return true;
            return false;
        }));

    // The NPC is friendly; its default entry is Converse, which brings the greeting.
    Model::Creature* npc = FindCreature(SampleWorld::kNpcId);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->GetIntProperty("Locally Friendly"), 1);
    ASSERT_TRUE(FramesUntil([&] { return !npcSays->lines.empty(); }));
    // The whole list is compared, so a second greeting would fail here too.
    EXPECT_EQ(npcSays->lines, (std::vector<SpeechRecorder::Line>{{Widened(SampleWorld::kGreeting), 0}}))
        << "greeted once";
    // Converse brings the same text as the greeting, so the old line must go or the next wait
    // would end at once.
    npcSays->lines.clear();
    auto* npcTarget = GC::New<ActionTarget>(npc);
    ASSERT_NE(player->FindDefaultMenuEntry(npcTarget), nullptr);
    EXPECT_EQ(player->FindDefaultMenuEntry(npcTarget)->GetName(), "Converse");
    ASSERT_TRUE(player->InvokeDefaultMenuEntry(npcTarget));
    ASSERT_TRUE(FramesUntil([&] { return !npcSays->lines.empty(); }));
    EXPECT_EQ(npcSays->lines, (std::vector<SpeechRecorder::Line>{{Widened(SampleWorld::kGreeting), 0}}));
    EXPECT_EQ(server->GetReceivedOn(kChannelConverse),
              (std::vector<ScriptBytes>{Short(SampleWorld::kNpcId)}));

    // Both monsters kept changing tile, on the edges of their squares.
    for (const SampleWorld::Square& square : SampleWorld::kMonsterSquares)
    {
        SCOPED_TRACE("monster " + std::to_string(square.id));
        const std::vector<TilePosition>& tiles = monsterTiles[square.id];
        // One tile per step is expected, with two steps of slack for the start and the end. If a
        // step took 500 ms, 6,000 ms would call for at least 10 tiles.
        EXPECT_GE(tiles.size(), static_cast<std::size_t>(elapsed / SampleWorld::kStepMilliseconds) - 2);
        const TilePosition corner = tiles.front();
        std::set<std::pair<int, int>> visited;
        for (const TilePosition& tile : tiles)
        {
            visited.insert({tile.x, tile.y});
            // Offsets from the square's corner run from 0 to side inclusive. An edge tile has at
            // least one offset at either end, so dx 0 with dy 2 is on the left edge, while a tile
            // with both offsets strictly between the ends is inside and fails.
            const int dx = tile.x - square.left;
            const int dy = tile.y - square.top;
            constexpr int side = SampleWorld::kSquareSide;
            EXPECT_TRUE(dx >= 0 && dx <= side && dy >= 0 && dy <= side &&
                        (dx == 0 || dx == side || dy == 0 || dy == side))
                << tile.x << ", " << tile.y;
        }
        // Counts different tiles, so a monster pacing between two of them fails even though it
        // changes tile often enough. A full round has 4 * side tiles; tiles entered again on a
        // second round add nothing.
        EXPECT_GE(visited.size(), static_cast<std::size_t>(elapsed / SampleWorld::kStepMilliseconds) - 2);
        // Steps go to a direct neighbour: (5, 5) to (6, 5) has distance 1, while the diagonal to
        // (6, 6) has 2 and fails, as would a jump over a tile.
        for (std::size_t i = 1; i < tiles.size(); ++i)
            EXPECT_EQ(std::abs(tiles[i].x - tiles[i - 1].x) + std::abs(tiles[i].y - tiles[i - 1].y), 1)
                << tiles[i - 1].x << ", " << tiles[i - 1].y << " to " << tiles[i].x << ", " << tiles[i].y;
        EXPECT_EQ(corner.z, 0);
    }
}

TEST_F(SampleWorldTest, TheSwordOnTheGroundIsPickedUpIntoTheFirstInventoryCell)
{
    Model::Player* player = session->GetPlayer();
    ASSERT_TRUE(FramesUntil([&] { return session->GetSprites()->FindSprite("Object", SampleWorld::kSwordId); }));
    Sprite* sword = session->GetSprites()->FindSprite("Object", SampleWorld::kSwordId);
    EXPECT_EQ(sword->GetCurrentTile(), (TilePosition{SampleWorld::kSwordX, SampleWorld::kSwordY, 0}));
    auto* target = GC::New<ActionTarget>(sword);
    ASSERT_NE(player->FindDefaultMenuEntry(target), nullptr);
    EXPECT_EQ(player->FindDefaultMenuEntry(target)->GetName(), "Pick Up");
    ASSERT_TRUE(player->InvokeDefaultMenuEntry(target));
    // The inventory is a grid space of its own, so the item is looked up by its cell there and not
    // among the session's sprites.
    ASSERT_TRUE(FramesUntil(
        [&] { return GridSpace::FindSpriteAt(player->GetInventory(), "Object", TilePosition{0, 0, 0}) != nullptr; }));
    // A single command reaches the server: the byte 122 and the sword's id.
    EXPECT_EQ(server->GetReceivedOn(kChannelItemCommand),
              (std::vector<ScriptBytes>{Byte(122) + Short(SampleWorld::kSwordId)}));
    EXPECT_FALSE(world->IsSwordOnGround());
    // The sword is gone from the ground on both sides, in the server's world and among the
    // client's sprites.
    EXPECT_EQ(session->GetSprites()->FindSprite("Object", SampleWorld::kSwordId), nullptr);
}

// What the status lines told one pending skill use.
class OutcomeRecorder final : public SkillUseListener
{
public:
    // Kept in order of arrival, which the test compares with the order in which the spells were
    // cast.
    void OnSkillUseResult(bool succeeded) override { outcomes.push_back(succeeded); }
    std::size_t GetSize() const override { return sizeof(OutcomeRecorder); }

    std::vector<bool> outcomes;

protected:
    ~OutcomeRecorder() override = default;
};

TEST_F(SampleWorldTest, ANoticeFollowsTheLoginSpellsHearTheirOutcomeAndDoorsAreAnswered)
{
    world->SetSendsNotice(true);
    ASSERT_TRUE(FramesUntil([&] { return !hooks.notices.empty(); }));
    EXPECT_EQ(hooks.notices, (std::vector<std::u16string>{Widened(SampleWorld::kNotice)}));
    // The login does not advance the clock, so elapsed covers the whole time since the player came
    // in and shows that the notice was not early.
    EXPECT_GE(elapsed, SampleWorld::kNoticeDelayMilliseconds);

    // Frost Nova's code is its number; a code the sheet does not know fails.
    auto* recorder = GC::New<OutcomeRecorder>();
    // Added before the spells are sent so that neither outcome is missed, and removed again when
    // both have come.
    session->AddPendingSkillUse(recorder);
    for (const ScriptBytes& code : {ScriptBytes{3, 0}, ScriptBytes{99, 0}})
    {
        // The packets are written by hand, so the unknown code 99 can be sent as well as the known
        // 3.
        opacket spell(kChannelCastSpell);
        spell.WriteBytes(code.data(), static_cast<std::uint32_t>(code.size()));
        session->GetSprites()->SendPacket(spell);
    }
    ASSERT_TRUE(FramesUntil([&] { return recorder->outcomes.size() == 2; }));
    EXPECT_EQ(recorder->outcomes, (std::vector<bool>{true, false}));
    session->RemovePendingSkillUse(recorder);

    // A door state the map lacks near the spawn: asked on channel 59, answered closed on 91.
    auto* tiles = dynamic_cast<CellTileMap*>(session->LoadMap(SampleWorld::kMap)->GetTileMap());
    ASSERT_NE(tiles, nullptr);
    // Reading the state is what makes the client ask the server; the value returned here is of no
    // interest.
    tiles->GetDoorState({SampleWorld::kSpawnX + 1, SampleWorld::kSpawnY + 2, 0});
    ASSERT_TRUE(FramesUntil(
        [&]
        {
            // The read alone is not enough: the wait ends when the change at this cell is marked
            // as confirmed.
            const auto& changes = session->GetPendingCellChanges();
            return std::any_of(changes.begin(), changes.end(),
                               [](const ClientGameSession::CellChange& change) {
                                   return change.x == SampleWorld::kSpawnX + 1 &&
                                          change.y == SampleWorld::kSpawnY + 2 && change.confirmed;
                               });
        }));
    EXPECT_EQ(tiles->GetDoorState({SampleWorld::kSpawnX + 1, SampleWorld::kSpawnY + 2, 0}).mode,
              DoorMode::Closing);
    // The request holds the map, x and y as shorts, and the level, here 0.
    const ScriptBytes asked =
        Byte(SampleWorld::kMap) + Short(SampleWorld::kSpawnX + 1) + Short(SampleWorld::kSpawnY + 2) + Byte(0);
    const auto requests = server->GetReceivedOn(kChannelCellChange);
    // The client may ask about other cells too, so only the requests for this door are counted.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), asked), 1);
}

TEST_F(SampleWorldTest, TheMapHasItsMusicAndTheCycleChangesItsWeatherAndLight)
{
    const std::string music = "MusDir/m" + std::to_string(SampleWorld::kMapMusic) + ".mid";
    ASSERT_TRUE(FramesUntil([&] { return session->GetMusicPath() == music; }));
    // Neither 255 nor -1 is a value the test expects, so GetWeather must have filled both in for
    // the checks to pass.
    std::uint8_t kind = 255;
    float intensity = -1.0f;
    // Off, as in the tests' worlds: the sky stays clear however long one waits.
    clock.Advance(SampleWorld::kEnvironmentMilliseconds * 2);
    // The jump above does not count in elapsed, so frames still have to run for a change, if one
    // came, to reach the client.
    ASSERT_TRUE(FramesUntil([&] { return elapsed >= 1000; }));
    session->GetWeather(kind, intensity);
    EXPECT_EQ(kind, 0);
    EXPECT_FLOAT_EQ(session->GetBrightnessTarget(), 1.0f);

    // On: light rain at dusk after one period, heavy rain darker after the next.
    world->SetEnvironmentCycle(true);
    // Lets a few frames pass with the cycle on before the clock jumps, so the server has run since
    // the switch. From 1,000 ms this is ten frames; past 1,200 ms it is still one.
    FramesUntil([&] { return elapsed >= 1200; });
    clock.Advance(SampleWorld::kEnvironmentMilliseconds);
    ASSERT_TRUE(FramesUntil(
        [&]
        {
            session->GetWeather(kind, intensity);
            // Brightness is compared within a tolerance because 0.8 has no exact float value.
            return kind == 1 && std::abs(session->GetBrightnessTarget() - 0.8f) < 1e-5f;
        }));
    // 16,000 of 32,767 is about 0.488, roughly half of the full intensity that follows.
    EXPECT_NEAR(intensity, 16000.0f / 32767.0f, 1e-6f);
    clock.Advance(SampleWorld::kEnvironmentMilliseconds);
    ASSERT_TRUE(FramesUntil(
        [&]
        {
            session->GetWeather(kind, intensity);
            return intensity == 1.0f && std::abs(session->GetBrightnessTarget() - 0.6f) < 1e-5f;
        }));
    // Heavy rain is the same kind of weather as light rain; only the intensity and the light
    // differ.
    EXPECT_EQ(kind, 1);
    // The ambient sounds of the map are picked now and then.
    std::set<std::string> picked;
    // A set ignores repeats, so picking goes on until two different sounds have come up, however
    // often one of them is repeated.
    ASSERT_TRUE(FramesUntil(
        [&]
        {
            std::string sound;
            if (session->PickAmbientSound(sound))
                picked.insert(sound);
            return picked.size() == 2;
        }));
    EXPECT_EQ(picked, (std::set<std::string>{"SfxDir/snd41.wav", "SfxDir/snd42.wav"}));
}

// The chat bridge listens on the client's fixed port; a test elsewhere on this machine may hold it.
TEST_F(SampleWorldTest, WhatThePlayerSaysGoesToTheChatBridgeWithoutItsName)
{
    // The destructor switches the setting off on each way out of the test, the skip and a failed
    // ASSERT_ included, so it does not reach into later tests.
    struct BridgeSetting
    {
        BridgeSetting() { SetChatBridgeSetting(true); }
        ~BridgeSetting() { SetChatBridgeSetting(false); }
    } bridgeOn;
    // The service gets one poll with the setting on before the test looks whether the bridge is
    // open.
    service->Poll();
    if (!service->GetChatBridge().IsOpen())
        GTEST_SKIP() << "the chat bridge's port " << ChatBridge::kPort << " is taken";
    const RawSocket bridgeClient = RawSocket::ConnectTo(ChatBridge::kPort);
    ASSERT_TRUE(bridgeClient.IsValid());
    Model::Player* player = session->GetPlayer();
    ASSERT_TRUE(FramesUntil([&] { return player->GetIntProperty("Internal Update Code") == 1; }));
    session->SendChat(u"say hi");

    // The chat event: kind 'S', the message, the sender and its flags (0x100: the own player).
    opacket expected(ChatBridge::kChatChannel);
    expected.WriteByte('S');
    // The bridge gets the bare message with the sender in a field of its own, unlike the speech
    // "Newcomer: hi" shown in the game.
    expected.WriteUtf8String(u"hi");
    expected.WriteUtf8String(u"Newcomer");
    expected.WriteShortForm(0x100, PacketForm::Compact);
    // The first byte is 0x80 plus the length, which counts the channel byte as well: 15 bytes of
    // payload would give 0x80 | 16 = 0x90. This one-byte form holds lengths up to 127.
    const Bytes frame = Bytes{static_cast<std::uint8_t>(0x80 | (expected.GetLength() + 1)), ChatBridge::kChatChannel} +
                        Bytes(expected.GetData(), expected.GetData() + expected.GetLength());
    Bytes received;
    ASSERT_TRUE(FramesUntil(
        [&]
        {
            bridgeClient.ReadFor(received, 0);
            // The frame is searched for anywhere in the bytes, as a stream has no packet borders
            // and other frames may come before it.
            return std::search(received.begin(), received.end(), frame.begin(), frame.end()) != received.end();
        }))
        << Hex(received);
}

// How each GM upload started through the session ended: "Completed" or "Failed: <text>".
class UploadEndings final : public virtual GCObject
{
public:
    // Call it right after the upload is started and before the next frame, so that its ending
    // cannot be missed.
    void Watch(GmUploadQuery* upload)
    {
        uploads.push_back(upload);
        upload->Completed().Subscribe<&UploadEndings::OnCompleted>(this);
        upload->Failed().Subscribe<&UploadEndings::OnFailed>(this);
    }
    void OnCompleted(GmUploadQuery*, EventArgs&) { endings.push_back("Completed"); }
    void OnFailed(GmUploadQuery*, TextEventArgs& args) { endings.push_back("Failed: " + args.GetText()); }

    std::string_view GetTypeName() const override { return "UploadEndings"; }
    std::size_t GetSize() const override { return sizeof(UploadEndings); }
    // Reports the watched uploads to the collector, so they stay alive while this recorder is
    // reachable.
    void Trace() override
    {
        for (GmUploadQuery* upload : uploads)
            GC::AddRoot(upload);
    }

    std::vector<GmUploadQuery*> uploads;
    // One entry for each upload that ended, in the order of the endings; the test waits on its
    // size.
    std::vector<std::string> endings;
};

TEST_F(SampleWorldTest, GmUploadsAreRecordedWholeAndAnsweredWithTheCodesTheTestSet)
{
    struct Case
    {
        std::uint8_t map;
        std::uint16_t sector;
        std::size_t size;
        std::uint8_t answer;
        const char* ending;
    };
    // The first spans three data packets, the last has none.
    const Case cases[] = {{1, 517, 2500, 0, "Completed"},
                          {1, 0x0203, 10, 1, "Failed: No permission."},
                          {255, 1023, 0, 0, "Completed"}};
    // Two answers for three uploads: the first gets 0, the second 1, and the last is expected to
    // get 0 with the list used up.
    world->SetGmUploadAnswers({0, 1});
    auto* endings = GC::New<UploadEndings>();
    std::vector<ScriptBytes> sent;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sector);
        ScriptBytes bytes(c.size);
        // A pattern that differs from byte to byte and repeats only after 256, so shifted data
        // shows. For sector 517 it starts 5, 12, 19, as 517 leaves 5 in one byte.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 7 + c.sector);
        sent.push_back(bytes);
        endings->Watch(session->StartGmUpload(c.map, c.sector, bytes));
        // Each upload ends before the next starts, so the number of endings must catch up with the
        // number sent.
        ASSERT_TRUE(FramesUntil([&] { return endings->endings.size() == sent.size(); }));
        EXPECT_EQ(endings->endings.back(), c.ending);
    }
    const std::vector<SampleWorld::GmUpload>& uploads = world->GetGmUploads();
    // Fatal on a mismatch, because the loop below uses the same index for the uploads, the cases
    // and the sent bytes.
    ASSERT_EQ(uploads.size(), std::size(cases));
    for (std::size_t i = 0; i < uploads.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(uploads[i].map, cases[i].map);
        EXPECT_EQ(uploads[i].sector, cases[i].sector);
        EXPECT_EQ(uploads[i].bytes, sent[i]);
        EXPECT_EQ(uploads[i].answer, cases[i].answer);
    }
}

using SampleWorldProgramTest = SampleWorldClientTest;

TEST_F(SampleWorldProgramTest, TheProgramTellsItsPortAndKeyAndTakesTheGuestIntoTheWorld)
{
    using namespace std::chrono_literals;
    // Port 0 lets the system choose a free port, which is why the program has to print the one it
    // got.
    ServerProcess server({"--sample-world", "--port", "0", "--data", kData.string()});
    ASSERT_TRUE(server.WaitForLines(2, 5s)) << server.GetOutput();
    const std::string& output = server.GetOutput();
    // The line break before "key " ends the port number as well. In "port 4000\nkey ..." it is at
    // index 9, so the port is the 4 characters from index 5 and the key starts at 14.
    const std::size_t keyAt = output.find("\nkey ");
    ASSERT_EQ(output.rfind("port ", 0), 0u) << output;
    const int port = std::stoi(output.substr(5, keyAt - 5));
    // Makes sure that all 64 characters of the key have arrived before they are cut out.
    ASSERT_GE(output.size(), keyAt + 5 + 64) << output;
    const std::string key = output.substr(keyAt + 5, 64);
    EXPECT_GT(port, 0);
    EXPECT_TRUE(NetIsHexText(key.data(), key.size())) << output;

    // This fixture's PumpServer does nothing, since the server runs by itself in the other
    // process.
    LogIn(port, key);
    ASSERT_TRUE(FramesUntil([&] { return AtTheSpawn() && FindCreature(SampleWorld::kNpcId) != nullptr; }))
        << server.GetOutput();
    // The program's world (the one of ./run.sh) sends its notice on its own clock.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (hooks.notices.empty() && std::chrono::steady_clock::now() < until)
    {
        service->Poll();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(hooks.notices, (std::vector<std::u16string>{Widened(SampleWorld::kNotice)}));
}

} // namespace
} // namespace Corvanth
