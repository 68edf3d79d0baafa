// The player input controller: key bindings, keyboard walking and turning, the press buffer,
// the controlled creature's choice and the run flag.

#include "core/Exceptions.h"
#include "game/model/actions/CreatureTargetAction.h"
#include "game/model/actions/MoveToAction.h"
#include "game/view/input/support/InputTestSupport.h"
#include "support/ExpectThrowText.h"
#include "world/sprites/Portal.h"

#include <cmath>
#include <gtest/gtest.h>

namespace Corvanth::Testing
{
namespace
{

// Drives the player input controller with key events and frames and looks at what the controlled
// creature does. A typical test makes a controllable creature, hands it to the controller with
// SetTarget, presses and releases keys, and runs frames until the creature is idle. The key state,
// the buffer of pending presses and the list of controllables outlive a single step, so tests that
// loop over cases release their keys and remove their creature before the next turn.
class PlayerInputControllerTest : public PlayerInputTest
{
};

TEST_F(PlayerInputControllerTest, OnlyBoundKeysAreHandled)
{
    Controllable({10, 10, 0});
    struct Case
    {
        std::int32_t key;
        bool handled;
    };
    // Release is expected to be handled just as the press was, so an unbound key such as 97 passes
    // through in both directions.
    const Case cases[] = {{kUp, true}, {0x40000060, true}, {97, false}, {13, true}, {27, false}};
    for (const Case& c : cases)
    {
        KeyPressEventArgs down(c.key, 0, 0);
        controller->OnKeyDown(down);
        EXPECT_EQ(down.IsHandled(), c.handled) << c.key;
        EXPECT_FALSE(down.GetFlag()) << "no automatic repeats are asked for";
        KeyEventArgs up(c.key, 0, 0);
        controller->OnKeyUp(up);
        EXPECT_EQ(up.IsHandled(), c.handled) << c.key;
    }
}

TEST_F(PlayerInputControllerTest, ARefusedListIsTheArgumentNullError)
{
    ExpectThrowText<NullPointerException>([] { GC::New<PlayerInputController>(nullptr); },
                                          "controllables: Must not be null.");
}

TEST_F(PlayerInputControllerTest, HeldDirectionsCombineInTheirTestOrder)
{
    struct Case
    {
        std::int32_t first;
        std::int32_t second;
        TilePosition destination;
    };
    // Up + Down: "D" comes later and wins; Right + Home: "UL" comes last and overwrites both.
    const Case cases[] = {{kUp, kDown, {10, 11, 0}}, {kRight, kHome, {9, 9, 0}}, {kUp, kRight, {11, 9, 0}}};
    for (const Case& c : cases)
    {
        Model::Creature* creature = Controllable({10, 10, 0});
        controller->SetTarget(creature);
        KeyDown(c.first);
        KeyDown(c.second);
        Frame();
        // One frame is enough to choose the next tile, so this looks at the decision before the
        // creature arrives. The keys are released after it; left down, they would start another
        // step and UntilIdle would not end on this tile.
        EXPECT_EQ(creature->GetNextTile(), c.destination) << c.first << " + " << c.second;
        KeyUp(c.first);
        KeyUp(c.second);
        UntilIdle(creature);
        EXPECT_EQ(creature->GetCurrentTile(), c.destination);
        controllables->RemoveSprite(creature);
    }
}

TEST_F(PlayerInputControllerTest, ATapWalksExactlyOneTile)
{
    Model::Creature* creature = Controllable({10, 10, 0});
    controller->SetTarget(creature);
    KeyDown(kUp);
    // The key is already up before this test runs a frame, so the step has to come from the
    // remembered press and not from the held state. The twenty frames further down would expose a
    // press that was not used up.
    KeyUp(kUp);
    UntilIdle(creature);
    EXPECT_EQ(creature->GetCurrentTile(), (TilePosition{10, 9, 0}));
    for (int frame = 0; frame < 20; ++frame)
        Frame();
    EXPECT_EQ(creature->GetCurrentTile(), (TilePosition{10, 9, 0})) << "no second step";
}

TEST_F(PlayerInputControllerTest, AHeldKeyWalksOnStepByStep)
{
    Model::Creature* creature = Controllable({10, 10, 0});
    controller->SetTarget(creature);
    KeyDown(kRight);
    // The cap of 400 frames ends the loop if the creature does not walk; x 13 means three steps
    // from 10, so one step per press would not be enough.
    for (int frame = 0; frame < 400 && creature->GetCurrentTile().x < 13; ++frame)
        Frame();
    EXPECT_GE(creature->GetCurrentTile().x, 13);
    KeyUp(kRight);
    // A step under way at the release is finished first, so the resting tile is read here and not
    // assumed to be 13.
    UntilIdle(creature);
    const TilePosition stopped = creature->GetCurrentTile();
    for (int frame = 0; frame < 20; ++frame)
        Frame();
    EXPECT_EQ(creature->GetCurrentTile(), stopped);
}

TEST_F(PlayerInputControllerTest, AltOrABlockedTileOnlyTurns)
{
    // The last string is row 10, and its wall follows eleven spaces, so it stands in column 11.
    Draw({"", "", "", "", "", "", "", "", "", "", "           #"});
    struct Case
    {
        const char* what;
        bool alt;
        std::int32_t key;
        float facing;
    };
    // (11, 10) is walled; facing is the angle of the step, y growing to the south.
    const Case cases[] = {{"alt", true, kUp, static_cast<float>(-M_PI / 2)}, {"wall", false, kRight, 0.0f}};
    for (const Case& c : cases)
    {
        Model::Creature* creature = Controllable({10, 10, 0});
        controller->SetTarget(creature);
        // The creature starts facing south, pi / 2, which neither case expects, so a facing that
        // was not changed fails the test. The step (0, -1) has the angle -pi / 2 and the step (1,
        // 0) the angle 0.
        creature->SetFacing(static_cast<float>(M_PI / 2));
        if (c.alt)
            KeyDown(kAlt);
        KeyDown(c.key);
        KeyUp(c.key);
        UntilIdle(creature);
        if (c.alt)
            KeyUp(kAlt);
        EXPECT_EQ(creature->GetCurrentTile(), (TilePosition{10, 10, 0})) << c.what;
        EXPECT_NEAR(creature->GetFacing(), c.facing, 1e-4) << c.what;
        controllables->RemoveSprite(creature);
    }
}

TEST_F(PlayerInputControllerTest, ReturnPrefersTheObjectToThePortalOnTheTile)
{
    Model::Creature* creature = Controllable({10, 10, 0});
    controller->SetTarget(creature);
    auto* portal = GC::New<Portal>();
    portal->Initialize(m_manager);
    portal->MoveTo({10, 10, 0}, m_grid);
    // The portal was put on the tile first and the object second, and both could answer the key.
    // The front source after the press tells which one won, and its chosen target must be this
    // object.
    Object* object = ObjectOnGrid({10, 10, 0}, 7);
    KeyDown(13);
    auto* source = dynamic_cast<GroundObjectMenuActionSource*>(controller->GetSources().front());
    ASSERT_NE(source, nullptr) << "the ground-object source took the press";
    EXPECT_EQ(source->GetChosenTarget()->GetSprite(), object);
    KeyUp(13);
}

TEST_F(PlayerInputControllerTest, AutomaticRepeatsOfAHeldKeyLeaveNothingHeld)
{
    Model::Creature* creature = Controllable({10, 10, 0});
    controller->SetTarget(creature);
    ASSERT_TRUE(view->Focus());
    // Keys sent through the GUI go to the focused element, so the focus change has to have taken
    // effect before the first one; the next line makes sure of it.
    m_gui->UpdateChains();
    ASSERT_EQ(m_gui->GetFocusedElement(), view);
    // Three key-downs with no release between them stand for a key held long enough to repeat. If
    // each counted as a press, the single release below would leave two of them and "U" would
    // still be held.
    for (int press = 0; press < 3; ++press)
    {
        KeyEventArgs down(kUp, 0, 0);
        m_gui->OnInputKeyDown(down);
    }
    EXPECT_TRUE(controller->IsHeld("U"));
    KeyEventArgs up(kUp, 0, 0);
    m_gui->OnInputKeyUp(up);
    EXPECT_FALSE(controller->IsHeld("U")) << "one release ends the one press the repeats came from";
}

TEST_F(PlayerInputControllerTest, NextControlledSpriteAndRemovalPassControlOn)
{
    Model::Creature* only = Controllable({10, 10, 0});
    controller->SetAutoSelect(true);
    Frame();
    EXPECT_EQ(controller->GetTarget(), only) << "the first refresh takes the first controllable";
    KeyDown(46);
    KeyUp(46);
    EXPECT_EQ(controller->GetTarget(), only) << "with one controllable \".\" keeps it";

    Model::Creature* second = Controllable({12, 10, 0});
    // With a second controllable in the list the same key moves on from the current target instead
    // of keeping it.
    KeyDown(46);
    KeyUp(46);
    EXPECT_EQ(controller->GetTarget(), second);
    controllables->RemoveSprite(second);
    EXPECT_EQ(controller->GetTarget(), only) << "autoSelect passes control on when the target leaves";
    controllables->RemoveSprite(only);
    EXPECT_EQ(controller->GetTarget(), nullptr);
    EXPECT_TRUE(controller->GetControlledSprites().empty());
}

TEST_F(PlayerInputControllerTest, ShiftSetsRunDesiredAndAChangeOfCreatureClearsIt)
{
    Model::Creature* first = Controllable({10, 10, 0});
    Model::Creature* second = Controllable({12, 10, 0});
    controller->SetTarget(first);
    KeyDown(kShift);
    EXPECT_EQ(first->GetIntProperty("Run Desired"), 1);
    KeyUp(kShift);
    EXPECT_EQ(first->GetIntProperty("Run Desired"), 0);

    KeyDown(kShift);
    // The change happens while shift is still down. The old creature loses the flag and the new
    // one does not inherit it, so the new one has to get a press of its own before it runs.
    controller->SetTarget(second);
    EXPECT_EQ(first->GetIntProperty("Run Desired"), 0);
    EXPECT_EQ(second->GetIntProperty("Run Desired"), 0);
    KeyUp(kShift);
    EXPECT_EQ(second->GetIntProperty("Run Desired"), 0);
}

TEST_F(PlayerInputControllerTest, AnUnacceptedPressIsRetriedForFiveSeconds)
{
    Model::Creature* creature = Controllable({10, 10, 0});
    controller->SetTarget(creature);
    // Nothing is selected, so the self-targeted press cannot be prepared yet.
    KeyDown(32);
    EXPECT_EQ(controller->GetPending(), (std::vector<std::string>{"Alternate Action (Targeting Self)"}));
    // Refresh is called directly with a chosen step so that the time is known: 49 * 0.1 is 4.9 s.
    // The 0.2 that follows takes it to 5.1, clear of the limit even with the rounding of the float
    // sum.
    for (int frame = 0; frame < 49; ++frame)
        controller->Refresh(0.1f);
    EXPECT_EQ(controller->GetPending().size(), 1u) << "4.9 s after the press";
    controller->Refresh(0.2f);
    controller->Refresh(0.1f);
    EXPECT_TRUE(controller->GetPending().empty()) << "dropped once the window ran out";
    KeyUp(32);
}

TEST_F(PlayerInputControllerTest, ControlledSpritesChangesAreRaised)
{
    Model::Creature* creature = Controllable({10, 10, 0});
    std::vector<std::vector<Sprite*>> lists;
    struct Log : public virtual GCObject
    {
        std::vector<std::vector<Sprite*>>* lists = nullptr;
        void OnChanged(ControlledSpritesChangedEventArgs& args)
        {
            // Each event adds two lists, the old sprites and then the new ones, so the two
            // SetTarget calls are expected to leave four lists: none, creature, creature, none.
            lists->push_back(args.GetOldSprites());
            lists->push_back(args.GetNewSprites());
        }
    };
    auto* log = GC::New<Log>();
    log->lists = &lists;
    controller->ControlledSpritesChanged().Subscribe<&Log::OnChanged>(log);
    controller->SetTarget(creature);
    controller->SetTarget(nullptr);
    EXPECT_EQ(lists, (std::vector<std::vector<Sprite*>>{{}, {creature}, {creature}, {}}));
    EXPECT_EQ(view->GetControlledSprite(), nullptr);
}

TEST_F(PlayerInputControllerTest, TheViewsLayersReachTheirView)
{
    const GameControl2DMixin& layer = view->GetInput();
    EXPECT_EQ(layer.GetOwnerElement(), static_cast<Element*>(view));
    EXPECT_EQ(layer.GetOwnerControl(), static_cast<Control*>(view));
}

} // namespace
} // namespace Corvanth::Testing
