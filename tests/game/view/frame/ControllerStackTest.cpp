// The controller stack of a game view and the controllers themselves: who is attached when, the
// relayed sprite changes, the refusals, the input controller's subscriptions and sprite
// following.

#include "game/view/frame/ControlledSpritesSource.h"
#include "game/view/frame/SpriteFollowController.h"
#include "game/view/support/ViewTestSupport.h"
#include "platform/input/InputEventArgs.h"

#include "core/Exceptions.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

// Logs its calls and controls the sprites the test gives it.
class LoggingController : public GameControlInputController, public ControlledSpritesSource
{
public:
    // The log is held by reference, so the vector has to outlive the controller. Controllers made
    // by one fixture share its vector, and their calls therefore appear in one common order.
    LoggingController(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}

    void Attach() override
    {
        // Logged ahead of the base call, so the entry stands before anything the base Attach sets
        // off.
        m_log.push_back(m_name + " attach");
        GameControlInputController::Attach();
    }
    void Detach() override
    {
        // Also logged before the base call, while GetView() can still answer. The suffix records
        // whether the view was set at that moment; after the detach the tests expect GetView() to
        // be null.
        m_log.push_back(m_name + " detach" + (GetView() ? " (view set)" : ""));
        GameControlInputController::Detach();
    }
    void Refresh(float) override { m_log.push_back(m_name + " refresh"); }
    void OnKeyDown(KeyPressEventArgs&) override { m_log.push_back(m_name + " key down"); }
    void OnViewNotification(EventArgs&) override { m_log.push_back(m_name + " notification"); }
    void OnMouseUp(MouseButtonEventArgs&) override { m_log.push_back(m_name + " mouse up"); }

    std::vector<Sprite*> GetControlledSprites() const override { return sprites; }
    void SetSprites(std::vector<Sprite*> now)
    {
        // The arguments are built while the member is still the old list, and the event is raised
        // only once the member holds the new one. A handler that calls GetControlledSprites()
        // during the event therefore sees the new state.
        ControlledSpritesChangedEventArgs args(sprites, now);
        sprites = std::move(now);
        ControlledSpritesChanged().Raise(this, args);
    }
    void Trace() override
    {
        // Both bases have a Trace, and this override replaces both, so it has to forward to each.
        // Dropping one call would hide from the collector whatever that base traces.
        GameControlInputController::Trace();
        ControlledSpritesSource::Trace();
    }

    std::vector<Sprite*> sprites;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

// Counts the view's ControlledSpritesChanged and keeps the last lists.
class SpritesChangedLog : public virtual GCObject
{
public:
    void OnChanged(ControlledSpritesChangedEventArgs& args)
    {
        // Counts events, not differences: an event whose old and new lists are both empty counts
        // too.
        ++count;
        last = args.GetNewSprites();
    }
    int count = 0;
    std::vector<Sprite*> last;
};

class ControllerStackTest : public Testing::ViewTest
{
protected:
    ControllerStackTest()
    {
        view = NewView<GameControl2DIsometric>(m_sprites);
        changes = GC::New<SpritesChangedLog>();
        // Subscribed before a controller is added, so the counts in the tests start at the first
        // AddController.
        view->ControlledSpritesChanged().Subscribe<&SpritesChangedLog::OnChanged>(changes);
    }

    LoggingController* NewController(const std::string& name)
    {
        return GC::New<LoggingController>(name, log);
    }
    // Sends a key press, a mouse release and a notification, in that order; the expected logs
    // depend on it.
    void Press()
    {
        KeyPressEventArgs key(97, 4, 0);
        view->OnKeyDown(key);
        MouseButtonEventArgs up(1, 1, 1);
        view->OnMouseUp(up);
        view->RaiseNotification();
    }

    std::vector<std::string> log;
    GameControl2D* view = nullptr;
    SpritesChangedLog* changes = nullptr;
};

TEST_F(ControllerStackTest, OnlyTheLastControllerIsAttachedAndRefreshed)
{
    LoggingController* a = NewController("A");
    LoggingController* b = NewController("B");
    view->AddController(a);
    view->AddController(b);
    // The second add first detaches A, with its view still set, and only then attaches B.
    EXPECT_EQ(log, (std::vector<std::string>{"A attach", "A detach (view set)", "B attach"}));
    EXPECT_EQ(a->GetView(), nullptr);
    EXPECT_EQ(b->GetView(), view);
    // One change for each add, although neither controller has a sprite.
    EXPECT_EQ(changes->count, 2);

    log.clear();
    view->Refresh(0.1f);
    Press();
    EXPECT_EQ(log, (std::vector<std::string>{"B refresh", "B key down", "B mouse up", "B notification"}))
        << "A's handlers left with its Detach";

    log.clear();
    // Removing the top controller hands the view back to the one beneath, which is attached again
    // without a new AddController.
    view->RemoveController(b);
    view->Refresh(0.1f);
    Press();
    EXPECT_EQ(log, (std::vector<std::string>{"B detach (view set)", "A attach", "A refresh", "A key down",
                                             "A mouse up", "A notification"}));
    EXPECT_EQ(b->GetView(), nullptr);
    // Detaching B and attaching A together raise one change, so 2 becomes 3.
    EXPECT_EQ(changes->count, 3);
}

TEST_F(ControllerStackTest, RemovingAWaitingControllerCallsNobody)
{
    LoggingController* a = NewController("A");
    LoggingController* b = NewController("B");
    view->AddController(a);
    view->AddController(b);
    log.clear();
    // A lies below B and is already detached, so it leaves the stack with neither a Detach call
    // nor a change event.
    view->RemoveController(a);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(changes->count, 2);
    Testing::OffsetSprite sprite;
    // The sprite is a local that is never given to a manager or a space; the checks compare only
    // its address.
    b->SetSprites({&sprite});
    EXPECT_EQ(changes->count, 3) << "B's changes are still relayed";
    EXPECT_EQ(changes->last, std::vector<Sprite*>{&sprite});
    EXPECT_EQ(view->GetControlledSprite(), &sprite);
    EXPECT_EQ(view->GetControlledCreature(), nullptr) << "not a creature";
    Testing::OffsetSprite second;
    b->SetSprites({&sprite, &second});
    // A single controlled sprite is reported only when the list holds exactly one; with two the
    // answer is null, not the first.
    EXPECT_EQ(view->GetControlledSprite(), nullptr) << "two controlled sprites";
}

TEST_F(ControllerStackTest, RefusalsLeaveTheStackAsItWas)
{
    LoggingController* a = NewController("A");
    LoggingController* stranger = NewController("C");
    view->AddController(a);
    log.clear();
    // Adding a controller twice is refused, even when it is already on top. The log was cleared
    // just before, so its emptiness afterwards covers all three refusals, and the count of 1 comes
    // from the one accepted add.
    ExpectThrowText<RuntimeException>([&] { view->AddController(a); }, "controller: Already in list.");
    ExpectThrowText<RuntimeException>([&] { view->RemoveController(stranger); }, "controller: Not in list.");
    ExpectThrowText<NullPointerException>([&] { view->AddController(nullptr); }, "##variable: Must not be null.");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(view->GetControllers(), std::vector<GameControlController*>{a});
    EXPECT_EQ(view->GetActiveController(), a);
    EXPECT_EQ(changes->count, 1);
}

class SpriteFollowTest : public ControllerStackTest
{
protected:
    SpriteFollowTest()
    {
        // The expected view positions are tile plus offset: (3, 4, 0) + (0.25, 0.5, 0) = (3.25,
        // 4.5, 0).
        target = GC::New<Testing::OffsetSprite>(Vector3f{0.25f, 0.5f, 0.0f});
        target->Initialize(m_sprites);
        target->MoveTo({3, 4, 0}, m_space);
    }
    Testing::OffsetSprite* target = nullptr;
};

TEST_F(SpriteFollowTest, FollowsMovesAndOffsetsWhileAttached)
{
    auto* follow = GC::New<SpriteViewerController>();
    // A target set before attaching is only remembered; AddController then applies its space and
    // position to the view.
    follow->SetTarget(target);
    EXPECT_EQ(view->GetSpace(), nullptr) << "not attached yet";
    view->AddController(follow);
    EXPECT_EQ(view->GetSpace(), m_space);
    EXPECT_EQ(view->GetViewPosition(), (Vector3f{3.25f, 4.5f, 0.0f}));

    target->MoveTo({6, 7, 0}, m_space);
    EXPECT_EQ(view->GetViewPosition(), (Vector3f{6.25f, 7.5f, 0.0f}));
    // A changed offset moves the view without a tile move: (6, 7) + (-0.5, 0) = (5.5, 7).
    target->SetOffset(Vector3f{-0.5f, 0.0f, 0.0f});
    EXPECT_EQ(view->GetViewPosition(), (Vector3f{5.5f, 7.0f, 0.0f}));

    follow->SetTarget(target);
    EXPECT_EQ(view->GetViewPosition(), (Vector3f{5.5f, 7.0f, 0.0f})) << "the same target does nothing";

    // Leaving the manager clears the controller's target, but the view keeps its last space and
    // position.
    m_sprites->Remove(target);
    EXPECT_EQ(follow->GetTarget(), nullptr);
    EXPECT_EQ(view->GetViewPosition(), (Vector3f{5.5f, 7.0f, 0.0f})) << "the view stays";
    EXPECT_EQ(view->GetSpace(), m_space);
}

TEST_F(SpriteFollowTest, ADetachedControllerDoesNotMoveTheView)
{
    auto* follow = GC::New<SpriteFollowController>();
    // The reverse order of the test above: already attached, the controller moves the view as soon
    // as it gets a target.
    view->AddController(follow);
    follow->SetTarget(target);
    EXPECT_EQ(view->GetViewPosition(), (Vector3f{3.25f, 4.5f, 0.0f}));
    // The new controller on top detaches the follower, so the move to (9, 9, 0) leaves the view at
    // (3.25, 4.5, 0).
    view->AddController(NewController("top"));
    target->MoveTo({9, 9, 0}, m_space);
    EXPECT_EQ(view->GetViewPosition(), (Vector3f{3.25f, 4.5f, 0.0f}));
    follow->ClearTarget();
    EXPECT_EQ(follow->GetTarget(), nullptr);
}

} // namespace
} // namespace Corvanth
