// The mouse road of the player input controller over the sample map in a real view: a left click
// on a bare tile walks there, a held left button on a monster repeats the attack and its release
// starts no other, a middle click on the ground does nothing, and a right click with the
// backquote key held opens the sprite menu only.

#include "core/TaskQueue.h"
#include "data/storage/ObjectStorage.h"
#include "game/model/actions/ActionQueue.h"
#include "game/model/actions/AttackAction.h"
#include "game/model/creatures/Creature.h"
#include "game/view/frame/GameControl2DIsometric.h"
#include "game/view/input/ActionSources.h"
#include "game/view/input/PlayerInputController.h"
#include "game/view/support/ViewFrameTestSupport.h"
#include "platform/input/InputEventArgs.h"
#include "support/Patience.h"
#include "world/spaces/ActionTarget.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

// Plays mouse and keyboard input into a real view and watches what the player's action queue does.
// PointAtTile puts the pointer over a tile or creature, Button raises the view's mouse events, and
// the controller attached to the view turns them into actions. Nothing moves on until Frame is
// called, so the tests poll with it or run a fixed number of frames. Menus are not opened but
// noted in this list, which outlives a single test and is therefore cleared in SetUp.
std::vector<Sprite*> g_menus;

// Takes the place of the real menu opener, which is set as a plain function; that is why the list
// it fills is a global and not a member of the fixture.
void RecordMenu(const std::u16string&, Element*, Sprite* sprite, GameControlBase*)
{
    g_menus.push_back(sprite);
}

// Counts the idle moments of the queue after which the mouse's menu action source started the
// next action (it is told after the controller, which subscribed first).
class StartCounter : public virtual GCObject
{
public:
    void OnIdle()
    {
        // The active source tells who started the action: after an idle moment in which the
        // controller started nothing from the mouse menu, the cast gives null and the count stays.
        if (dynamic_cast<MouseMenuActionSource*>(controller->GetActiveSource()) != nullptr)
            ++count;
    }
    // Has to be set before the queue next goes idle, since OnIdle uses it unchecked.
    PlayerInputController* controller = nullptr;
    int count = 0;
};

class PlayerMouseDisplayTest : public Testing::ViewFrameTest
{
protected:
    void SetUp() override
    {
        ViewFrameTest::SetUp();
        ASSERT_TRUE(hasArt) << "the build makes data/Data/Art.frc";
        ASSERT_TRUE(hasMap) << "the build makes data/Maps/nm1.map";
        sprites->SetArtArchiveManager(manager->GetArchiveManager());
        player = NewCreature("Data/Creatures/2.xml", {100, 100, 0});
        monster = NewCreature("Data/Creatures/1.xml", {103, 100, 0});
        // The player alone goes on the list the controller is built with, so automatic selection
        // settles on the player and not on the monster. The last check of SetUp confirms it.
        sprites->GetObservableList()->AddSprite(player);
        view = GC::New<GameControl2DIsometric>(
            desktop, sprites, manager->GetObjectStorage()->Get("Gui/Renderers/Isometric.xml"));
        FillWindow(view);
        view->SetAmbientLight(1.0f);
        view->SetInputEnabled(true);
        controller = GC::New<PlayerInputController>(sprites->GetObservableList());
        controller->SetAutoSelect(true);
        view->AddController(controller);
        GameControlBase::SetSpriteMenuOpener(&RecordMenu);
        g_menus.clear();
        // The animations turn up while frames run, so the tests wait for both creatures before
        // pointing at a body or starting an action.
        ASSERT_TRUE(Testing::PollUntil([&] { return monster->HasAnimation() && player->HasAnimation(); },
                                       [&] { Frame(); }));
        ASSERT_EQ(controller->GetTarget(), player);
    }
    void TearDown() override
    {
        // The opener is static and would otherwise stay in place for tests that run after this
        // one.
        GameControlBase::SetSpriteMenuOpener(nullptr);
        ViewFrameTest::TearDown();
    }

    Model::Creature* NewCreature(const char* path, const TilePosition& tile)
    {
        Model::Creature* creature = Model::Creature::CreateCreature(manager->GetObjectStorage()->Get(path));
        creature->Initialize(sprites);
        creature->MoveTo(tile, space);
        creature->UpdateArt();
        return creature;
    }
    void Frame()
    {
        // Work queued for the main thread runs first, so its results are there for the same
        // frame's refresh and paint. Each frame advances the game by 0.05 seconds.
        TaskQueue::GetMainThreadQueue()->RunPending();
        sprites->Refresh(0.05f);
        view->Refresh(0.05f);
        PaintFrame();
    }
    // Points at the ground of a tile (or just above it, on a creature's body).
    void PointAtTile(float x, float y, float lift = 0.0f)
    {
        // Whole numbers are tile corners, so (103.5, 100.5) is the middle of tile (103, 100). The
        // lift is in pixels and is subtracted because y grows downwards; 20 moves the pointer from
        // the monster's feet onto its body.
        const PointF point = view->WorldToScreen(x, y, 0.0f);
        view->GetInput().OnMouseEnter();
        view->GetInput().SetMousePosition(static_cast<std::int32_t>(point.x),
                                          static_cast<std::int32_t>(point.y - lift));
    }
    void Button(std::uint8_t button, bool down)
    {
        // The event's own position stays at 0, 0. What the click means comes from the pointer set
        // by PointAtTile, which has to be called first. The tests use 0 for left, 1 for middle and
        // 2 for right.
        MouseButtonEventArgs args(0, 0, button);
        if (down)
            view->MouseDown().Raise(view, args);
        else
            view->MouseUp().Raise(view, args);
    }
    void Key(std::int32_t key, bool down)
    {
        // Keys go straight to the controller and not through the view's events, so no keyboard
        // focus is needed.
        if (down)
        {
            KeyPressEventArgs args(key, 0, 0);
            controller->OnKeyDown(args);
        }
        else
        {
            KeyEventArgs args(key, 0, 0);
            controller->OnKeyUp(args);
        }
    }

    Model::Creature* player = nullptr;
    Model::Creature* monster = nullptr;
    GameControl2D* view = nullptr;
    PlayerInputController* controller = nullptr;
};

TEST_F(PlayerMouseDisplayTest, ALeftClickOnTheGroundWalksThere)
{
    PointAtTile(100.5f, 103.5f);
    ASSERT_TRUE(view->GetInput().HasHover());
    // The goal is noted before the click, so the wait below compares with the tile that was
    // clicked, whatever lies under the pointer later.
    const TilePosition goal = view->GetInput().GetActionTarget()->GetTargetTile();
    ASSERT_EQ(view->GetInput().GetActionTarget()->GetSprite(), nullptr) << "a bare tile";
    Button(0, true);
    Button(0, false);
    // Being on the goal tile is not enough: the player must also have come to a stand, which shows
    // that the walk has ended.
    ASSERT_TRUE(Testing::PollUntil([&] { return player->GetCurrentTile() == goal && player->IsStanding(); },
                                   [&] { Frame(); }));
    SaveFrame("player-walked-by-mouse");
}

TEST_F(PlayerMouseDisplayTest, AHeldButtonOnAMonsterRepeatsTheAttackAndItsReleaseStartsNoOther)
{
    PointAtTile(103.5f, 100.5f, 20.0f);
    ASSERT_NE(view->GetInput().GetActionTarget()->GetSprite(), nullptr);
    ASSERT_EQ(view->GetInput().GetActionTarget()->GetSprite(), monster);
    auto* starts = GC::New<StartCounter>();
    starts->controller = controller;
    player->GetActionQueue()->Idle().Subscribe<&StartCounter::OnIdle>(starts);
    Button(0, true);
    Frame();
    EXPECT_NE(dynamic_cast<Model::AttackAction*>(player->GetActionQueue()->GetCurrent()), nullptr)
        << "the monster's default menu action";
    // Three counted starts with one press show that the held button keeps supplying attacks, as no
    // further mouse event is raised in between.
    ASSERT_TRUE(Testing::PollUntil([&] { return starts->count >= 3; }, [&] { Frame(); }))
        << "a new attack whenever the queue ran dry";
    Button(0, false);
    ASSERT_TRUE(Testing::PollUntil([&] { return player->GetActionQueue()->IsEmpty(); }, [&] { Frame(); }));
    // Taken once the queue is empty, so the idle moment at the end of the last attack is already
    // behind it. The 20 frames that follow give one second in which a stray start would show.
    const int started = starts->count;
    for (int frame = 0; frame < 20; ++frame)
        Frame();
    EXPECT_EQ(starts->count, started) << "the release starts nothing";
    EXPECT_EQ(controller->GetActiveSource(), nullptr);
    EXPECT_TRUE(g_menus.empty());
}

TEST_F(PlayerMouseDisplayTest, MovingTheHeldButtonToAnotherMonsterRetargetsAndOntoGroundChangesNothing)
{
    Model::Creature* second = NewCreature("Data/Creatures/1.xml", {100, 103, 0});
    // SetUp waited for the first two creatures only, so the new one needs its own wait before it
    // can be pointed at.
    ASSERT_TRUE(Testing::PollUntil([&] { return second->HasAnimation(); }, [&] { Frame(); }));
    PointAtTile(103.5f, 100.5f, 20.0f);
    ASSERT_EQ(view->GetInput().GetActionTarget()->GetSprite(), monster);
    Button(0, true);
    Frame();
    auto* source = dynamic_cast<MouseMenuActionSource*>(controller->GetSources().front());
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->GetChosenTarget()->GetSprite(), monster);
    // Remembered so that the wait below can tell a newly started attack from the one already under
    // way.
    Model::Action* running = player->GetActionQueue()->GetCurrent();
    ASSERT_NE(running, nullptr);

    PointAtTile(100.5f, 103.5f, 20.0f);
    ASSERT_EQ(view->GetInput().GetActionTarget()->GetSprite(), second);
    // The target changes with the pointer itself: no frame has run since the move.
    EXPECT_EQ(source->GetChosenTarget()->GetSprite(), second);
    EXPECT_TRUE(source->ShouldInterrupt());
    EXPECT_TRUE(Testing::PollUntil(
        [&]
        {
            // Between two attacks the queue may have no current action; the cast then gives null
            // and the poll simply goes on.
            auto* attack = dynamic_cast<Model::AttackAction*>(player->GetActionQueue()->GetCurrent());
            return attack != nullptr && attack != running && attack->GetTarget() == second;
        },
        [&] { Frame(); }))
        << "the running attack ends and the next one goes at the new monster";

    PointAtTile(101.5f, 101.5f);
    ASSERT_EQ(view->GetInput().GetActionTarget()->GetSprite(), nullptr);
    EXPECT_EQ(source->GetChosenTarget()->GetSprite(), second) << "the attack cannot take a bare tile";
    Button(0, false);
}

TEST_F(PlayerMouseDisplayTest, AMiddleClickOnGroundDoesNothingAndBackquoteWithRightOpensTheMenuOnly)
{
    PointAtTile(100.5f, 102.5f);
    Button(1, true);
    Button(1, false);
    Frame();
    EXPECT_TRUE(g_menus.empty());
    EXPECT_TRUE(player->GetActionQueue()->IsEmpty());

    PointAtTile(103.5f, 100.5f, 20.0f);
    // 96 is the backquote key. It stays down over both the press and the release of the right
    // button.
    Key(96, true);
    Button(2, true);
    Button(2, false);
    Key(96, false);
    // A wrongly started action gets a few frames to appear before the queue and the player's tile
    // are checked.
    for (int frame = 0; frame < 5; ++frame)
        Frame();
    // Comparing the whole list shows that the menu opened once, not on the press and again on the
    // release.
    EXPECT_EQ(g_menus, (std::vector<Sprite*>{monster}));
    EXPECT_TRUE(player->GetActionQueue()->IsEmpty()) << "no action started";
    EXPECT_EQ(player->GetCurrentTile(), (TilePosition{100, 100, 0}));
}

} // namespace
} // namespace Corvanth
