// The session's life: construction, the per-frame timers, the own player and the position
// report, as the server receives them.

#include "game/session/stage/CrashRecord.h"
#include "game/session/support/SessionRecorders.h"
#include "game/session/support/SessionTestSupport.h"
#include "game/session/world/FarSpriteFilter.h"
#include "net/wire/GameChannels.h"
#include "support/ExpectThrowText.h"
#include "world/map/TileMap.h"
#include "world/spaces/GridSpace.h"
#include "world/sprites/Projectile.h"
#include "support/Patience.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;
using ClientGameSessionTest = ClientSessionTest;

// Runs an action from its native destructor, that is while the collector is collecting.
class DuringCollection : public virtual GCObject
{
public:
    explicit DuringCollection(std::function<void()> action) : m_action(std::move(action))
    {
        // Registration is what has the collector run the destructor, and with it the action,
        // during a collection.
        GC::RegisterNativeDestructor(this);
    }

protected:
    // Members are destroyed after this body, so the action is still intact when it is called.
    ~DuringCollection() override { m_action(); }

private:
    std::function<void()> m_action;
};

class CloseCounter : public virtual GCObject
{
public:
    void OnClosed() { ++count; }
    int count = 0;
};

TEST_F(ClientGameSessionTest, ConstructionAsksForTheNotificationMaskAndTheFirstUpdateSucceedsOnce)
{
    EXPECT_EQ(SentOn(kChannelFeatureRequest), (std::vector<Bytes>{{68}}));
    // The recorder has to watch before Start, since the success is raised by the first update and
    // not repeated.
    StageRecorder* stages = GC::New<StageRecorder>();
    stages->Watch(session, "session");
    Start();
    // The first update reports the stage's success once and the position report at once.
    EXPECT_EQ(stages->events, (std::vector<std::string>{"session Succeeded"}));
    EXPECT_EQ(SentOn(kChannelPositionReport).size(), 1u);
    EXPECT_TRUE(SentOn(kChannelKeepAlive).empty());

    // The counts are running totals. The frames up to the fifth add up to 4999 + 1 + 4000 + 1000 +
    // 10000 = 20000 ms, which brings the first keep-alive, and the last two add the next 20000.
    // The 10000 ms frame sends one report, not two, and after the 19999 ms frame one more
    // millisecond sends none, so the time beyond 5 s is not carried over.
    struct Step
    {
        std::uint32_t milliseconds;
        std::size_t reports;
        std::size_t keepAlives;
    };
    // Reports at most every 5 s, keep-alives every 20 s.
    const Step steps[] = {{4999, 1, 0},  {1, 2, 0},     {4000, 2, 0}, {1000, 3, 0},
                          {10000, 4, 1}, {19999, 5, 1}, {1, 5, 2}};
    for (const Step& step : steps)
    {
        Frame(step.milliseconds);
        SCOPED_TRACE(step.milliseconds);
        EXPECT_EQ(SentOn(kChannelPositionReport).size(), step.reports);
        EXPECT_EQ(SentOn(kChannelKeepAlive), std::vector<Bytes>(step.keepAlives, Bytes{0x2E}));
    }
    EXPECT_EQ(stages->events.size(), 1u);
}

TEST_F(ClientGameSessionTest, AConnectionLostDuringACollectionIsReportedOnceAfterIt)
{
    SessionEventRecorder* events = GC::New<SessionEventRecorder>();
    events->Watch(session);
    CloseCounter* closes = GC::New<CloseCounter>();
    client->Disconnected().Subscribe<&CloseCounter::OnClosed>(closes);
    Start();
    // The client has not polled yet, so it learns of the closing only inside the collection below.
    NetHost::CloseConnection(server, 0);
    bool collecting = false;
    GC::New<DuringCollection>(
        [&]
        {
            collecting = GC::IsCollecting();
            // Both ends are driven here: the server has to be pumped to get its closing out, and
            // the client polled to notice it.
            Testing::PollUntil([&] { return closes->count != 0; },
                               [&]
                               {
                                   NetHost::Pump(server, 0, 0);
                                   client->Poll();
                               });
        });
    // The DuringCollection object is not among the roots, so this collection destroys it and runs
    // its action. The lambda refers to locals of this test, so the collection has to happen before
    // the test ends.
    CollectWithRoots(session, service, client, events, closes);
    // Without this check the test could pass although the connection was lost outside a
    // collection.
    ASSERT_TRUE(collecting);
    ASSERT_EQ(closes->count, 1);
    // The client has already seen the loss, but the session holds its own event back until the
    // next frame. The second frame shows that it is not raised again.
    EXPECT_EQ(events->lost, 0);
    Frame(16);
    Frame(16);
    EXPECT_EQ(events->lost, 1);
}

TEST_F(ClientGameSessionTest, TimeOfDayRunsOnButNeverPassesTheLastMinute)
{
    Start();
    Frame(1000);
    EXPECT_FLOAT_EQ(session->GetTimeOfDayMinutes(), 0.4940711f);
    // One second adds about 0.494 minutes, so an hour-long frame would add about 1779, more than
    // the 1440 of a day. The clock stops at 1439.9 instead of wrapping to a new day, and the whole
    // minute is cut to 1439.
    for (int hour = 0; hour < 2; ++hour)
        Frame(3'600'000);
    EXPECT_FLOAT_EQ(session->GetTimeOfDayMinutes(), 1439.9f);
    EXPECT_EQ(session->GetTimeOfDay(), 1439);
}

// The player is created on the first call, and later calls return the same object, so there must
// be just one entry in the controlled list.
TEST_F(ClientGameSessionTest, GetPlayerMakesOnePlayerFirstInTheControlledList)
{
    Model::Player* player = session->GetPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(session->GetPlayer(), player);
    EXPECT_EQ(session->GetSprites()->GetControlledSprites(), (std::vector<Sprite*>{player}));
    EXPECT_EQ(player->GetManager(), session->GetSprites());
    EXPECT_TRUE(player->IsHumanoid());
    EXPECT_TRUE(player->IsInvisible());
    EXPECT_EQ(session->GetPlayerTemplate()->GetInteger("Inventory Width"), 5);
    EXPECT_EQ(session->GetPlayerTemplate()->GetInteger("Inventory Height"), 8);
    EXPECT_EQ(player->GetDisplayName(), u"Ann");
}

TEST_F(ClientGameSessionTest, AHandlerSubscribedTwiceIsRefused)
{
    ChannelTaker* taker = GC::New<ChannelTaker>(session, 65);
    // The first call stays outside the checked lambda, so the exception can only come from the
    // second.
    taker->StartListening();
    ExpectThrowText<std::invalid_argument>([&] { taker->StartListening(); },
                                           "eventHandler: Already registered.");
}

TEST_F(ClientGameSessionTest, PositionReportCarriesFacingLayerAndCompactCellsAndRecordsTheCell)
{
    Model::Player* player = session->GetPlayer();
    auto* space = GC::New<GridSpace>(GC::New<BlankTileMap>(TileRectangle{0, 0, 512, 512}));
    space->Initialize(session->GetSprites());
    player->PlaceAt(space, {100, 200, 0});
    player->SetFacing(1.5707964f); // south: code 3
    ClearSent();
    session->SendPositionReport();
    // The first byte is the facing code 3 shifted left by three bits, 24, with layer 0 adding
    // nothing. Column 100 fits in seven bits and takes one byte with the top bit set, 0x64 + 0x80
    // = 0xE4. Row 200 does not fit and takes two bytes, high byte first.
    EXPECT_EQ(SentOn(kChannelPositionReport), (std::vector<Bytes>{{24, 0xE4, 0x00, 0xC8}}));
    // Sending the report also stores the cell in the crash record, which is read here without the
    // session.
    const CrashRecord::Position last = CrashRecord::GetLastPosition();
    EXPECT_EQ(last.x, 100);
    EXPECT_EQ(last.y, 200);
    EXPECT_EQ(last.layer, 0);
}

TEST_F(ClientGameSessionTest, FarSpritesAreRemovedButPlayersProjectilesAndKeptSpritesStay)
{
    Model::Player* player = session->GetPlayer();
    SessionSprites* sprites = session->GetSprites();
    auto* space = GC::New<GridSpace>(GC::New<BlankTileMap>(TileRectangle{0, 0, 512, 512}));
    space->Initialize(sprites);
    player->PlaceAt(space, {100, 100, 0});
    struct Case
    {
        const char* name;
        int dx;
        int dy;
        const char* kind;
        bool stays;
    };
    // The limits differ by axis: 53 columns may lie between sprite and player but only 52 rows, in
    // either direction. The last three cases lie far outside both limits and stay because of what
    // they are.
    const Case cases[] = {
        {"53 columns and 52 rows away", 53, 52, "creature", true},
        {"53 columns to the west", -53, 0, "creature", true},
        {"54 columns away", 54, 0, "creature", false},
        {"53 rows away", 0, 53, "creature", false},
        {"53 rows to the north", 0, -53, "creature", false},
        {"a far player", 80, 80, "player", true},
        {"a far projectile", 80, 80, "projectile", true},
        {"a far sprite with the keep flag", 80, 80, "kept", true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Sprite* sprite = nullptr;
        if (std::string(test.kind) == "player")
            sprite = Model::Player::CreatePlayer(session->GetPlayerTemplate());
        else if (std::string(test.kind) == "projectile")
            sprite = GC::New<Projectile>();
        else
            sprite = Model::Creature::CreateCreature(session->GetPlayerTemplate());
        // A "kept" sprite is an ordinary creature from the last branch above; only the flag
        // separates it from the creatures that are removed.
        if (std::string(test.kind) == "kept")
            sprite->SetFlags(FarSpriteFilter::kKeepFlag);
        sprite->Initialize(sprites);
        sprite->MoveTo({100 + test.dx, 100 + test.dy, 0}, space);
        // The filter runs as part of the position report, so no frame is needed to trigger it.
        session->SendPositionReport();
        EXPECT_EQ(sprites->Contains(sprite), test.stays);
        EXPECT_TRUE(sprites->Contains(player));
        // Sprites that survived are taken out, so the next case starts with the player alone.
        if (sprites->Contains(sprite))
            sprites->Remove(sprite);
    }
}

} // namespace
} // namespace Corvanth
