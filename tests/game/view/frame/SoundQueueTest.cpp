// The sound road of a game view without a sound device: sprite and space sounds queued with
// their delays, which view may play (the listener), and how a press makes a view the listener
// and the active view. A played sound shows as a source of the manager's GameAudio until the
// next update drops it (there is no sound manager here, so nothing really plays).

#include "game/view/frame/GameAudio.h"
#include "game/view/support/ViewTestSupport.h"
#include "platform/input/InputEventArgs.h"
#include "world/spaces/ActionTarget.h"
#include "world/spaces/SpriteSpace.h"

#include "core/Exceptions.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

class SoundQueueTest : public Testing::ViewTest
{
protected:
    SoundQueueTest()
    {
        view = NewView<GameControl2DIsometric>(m_sprites);
        view->SetSpace(m_space, Vector3f{5, 5, 0});
        // With the tile (4, 6, 0) this offset puts the sprite's sounds at (4.5, 6, 0).
        sprite = GC::New<Testing::OffsetSprite>(Vector3f{0.5f, 0.0f, 0.0f});
        sprite->Initialize(m_sprites);
        sprite->MoveTo({4, 6, 0}, m_space);
        audio = GameAudio::Get(m_gui);
    }

    // The number of sources held now, not a running total: it falls when a refresh drops the ended
    // ones.
    std::size_t Played() const { return audio->GetSources().size(); }
    void Raise(const char* name, const char* variant, float delay)
    {
        SoundEventArgs args(name, variant, delay);
        sprite->OnSoundRequested(args);
    }

    GameControl2D* view = nullptr;
    Testing::OffsetSprite* sprite = nullptr;
    GameAudio* audio = nullptr;
};

TEST_F(SoundQueueTest, DelaysRunDownOverRefreshes)
{
    Raise("step.wav", "", 0.5f);
    EXPECT_EQ(Played(), 0u);
    ASSERT_EQ(view->GetSoundQueue().size(), 1u);
    EXPECT_EQ(view->GetSoundQueue()[0].position, (Vector3f{4.5f, 6.0f, 0.0f})) << "tile plus ground offset";
    // Two steps of 0.25 add up to exactly 0.5 in binary floating point, so the second refresh
    // meets the delay without a rounding error.
    view->Refresh(0.25f);
    EXPECT_EQ(Played(), 0u);
    view->Refresh(0.25f);
    EXPECT_EQ(Played(), 1u) << "played on the refresh where the steps reach the delay";
    EXPECT_TRUE(view->GetSoundQueue().empty());

    Raise("now.wav", "", 0.0f);
    // A sound without delay plays inside the request itself. No refresh has run since step.wav was
    // played, so its source is still counted and the total is 2.
    EXPECT_EQ(Played(), 2u) << "no delay: at once";
    Raise("roar", "battle cry", 0.0f);
    // This refresh drops both earlier sources; the request with a variant adds none and leaves
    // nothing queued.
    view->Refresh(1.0f);
    EXPECT_EQ(Played(), 0u) << "a variant is never played by the view; ended sources are dropped";
    EXPECT_TRUE(view->GetSoundQueue().empty());
}

TEST_F(SoundQueueTest, SpaceSoundsAndUntrackedSprites)
{
    // No sprite takes part here, so the source's target is a point together with its space.
    m_space->PlaySoundAt(Vector3f{1, 2, 0}, 0, "door.wav");
    ASSERT_EQ(Played(), 1u);
    ActionTarget* target = audio->GetSources()[0]->GetTarget();
    ASSERT_TRUE(target->IsTargeting());
    EXPECT_EQ(target->GetTargetPoint(), (Vector3f{1, 2, 0}));
    EXPECT_EQ(target->GetSpace(), m_space);
    m_sprites->Remove(sprite);
    // A step of zero lets the ended door.wav source go without advancing time, so the next count
    // can only come from gone.wav.
    view->Refresh(0.0f);
    Raise("gone.wav", "", 0.0f);
    EXPECT_EQ(Played(), 0u) << "a sprite that left the view is not heard";
}

TEST_F(SoundQueueTest, OnlyTheListeningViewPlays)
{
    // Both views use the same sprite manager, so one request from the sprite reaches both and
    // makes two sources.
    GameControl2D* other = NewView<GameControl2DTopDown>(m_sprites);
    other->SetSpace(m_space, Vector3f{5, 5, 0});
    Raise("both.wav", "", 0.0f);
    EXPECT_EQ(Played(), 2u) << "without a listener every view plays";

    ObservableList* views = m_sprites->GetObservableList();
    ASSERT_EQ(views->GetControllerCount(), 2u);
    // The newcomer takes index 0, yet joining does not make it current: the older view stays
    // current until the other is pressed.
    EXPECT_EQ(views->GetController(0), other) << "a view joins the list behind the others";
    EXPECT_EQ(views->GetCurrentController(), view);

    MouseButtonEventArgs press(10, 10, 1);
    other->OnMouseDown(press);
    EXPECT_TRUE(press.IsHandled());
    EXPECT_EQ(audio->GetListener(), static_cast<AudioListener*>(other));
    EXPECT_EQ(views->GetCurrentController(), other) << "a press makes the view active";
    // Clears the two sources of both.wav, so the count of 1 below belongs to one.wav alone, played
    // by the listener.
    view->Refresh(0.0f);
    Raise("one.wav", "", 0.0f);
    EXPECT_EQ(Played(), 1u);
    EXPECT_EQ(audio->GetSources()[0]->GetTarget()->GetSprite(), nullptr) << "played at a point";

    // With input disabled the press stays unhandled and changes neither the listener nor the
    // current view.
    view->SetInputEnabled(false);
    MouseButtonEventArgs ignored(10, 10, 1);
    view->OnMouseDown(ignored);
    EXPECT_FALSE(ignored.IsHandled());
    EXPECT_EQ(audio->GetListener(), static_cast<AudioListener*>(other)) << "input off: never the listener";
    EXPECT_EQ(views->GetCurrentController(), other);

    // Removing the view from its parent is enough; the test makes no separate call to take it off
    // the list.
    Element::RemoveChild(m_desktop, other);
    EXPECT_FALSE(views->HasController(other)) << "a detached view leaves the list";
}

// Counts its draws.
class CountingView final : public GameControl2DIsometric
{
public:
    using GameControl2DIsometric::GameControl2DIsometric;
    // The base Draw is not called, so a draw does nothing but count.
    void Draw() override { ++draws; }
    int draws = 0;
};

TEST_F(SoundQueueTest, PaintChecksThePainterFirst)
{
    // The sprite manager may be null here, while the test below shows that the entry may not.
    auto* counting = GC::New<CountingView>(m_desktop, nullptr, WriteEntry("Counting", Testing::SampleMetrics()));
    Testing::ExpectThrowText<NullPointerException>([&] { counting->Paint(nullptr); },
                                                   "##variable: Must not be null.");
    // No draw was counted and no painter was stored, so the exception came before Paint changed
    // either.
    EXPECT_EQ(counting->draws, 0);
    EXPECT_EQ(counting->GetPainter(), nullptr);
}

TEST_F(SoundQueueTest, ViewsNeedTheirManagerAndEntry)
{
    Testing::ExpectThrowText<NullPointerException>(
        [&] { GC::New<GameControl2DIsometric>(m_desktop, m_sprites, nullptr); }, "##variable: Must not be null.");
    // A newly made manager has no observable list, which a view needs in order to join the others,
    // so construction is refused.
    SpriteManager* bare = GC::New<SpriteManager>();
    Testing::ExpectThrowText<NullPointerException>(
        [&] { GC::New<GameControl2DIsometric>(m_desktop, bare, WriteEntry("Bare", Testing::SampleMetrics())); },
        "observableList: Must not be null.");
}

struct OpenedMenu
{
    std::u16string title;
    Element* parent = nullptr;
    Sprite* sprite = nullptr;
    GameControlBase* view = nullptr;
    int count = 0;
};
OpenedMenu s_openedMenu;

TEST_F(SoundQueueTest, TheSpriteMenuGoesThroughTheInstalledOpener)
{
    // No opener is installed yet, so this call must do nothing; the count of 0 below covers it as
    // well as the call with a null sprite.
    view->OpenSpriteMenu(sprite);
    // The lambda captures nothing and reports through s_openedMenu. The new value is built before
    // it is assigned, so count + 1 still reads the old count.
    GameControlBase::SetSpriteMenuOpener(
        [](const std::u16string& title, Element* parent, Sprite* target, GameControlBase* from)
        { s_openedMenu = OpenedMenu{title, parent, target, from, s_openedMenu.count + 1}; });
    view->OpenSpriteMenu(nullptr);
    EXPECT_EQ(s_openedMenu.count, 0) << "nothing for no sprite, nor without an opener";
    view->OpenSpriteMenu(sprite);
    // The opener is set through the class, not on one view, so it is taken out again before the
    // checks to keep it from reaching other tests.
    GameControlBase::SetSpriteMenuOpener(nullptr);
    EXPECT_EQ(s_openedMenu.count, 1);
    EXPECT_EQ(s_openedMenu.title, u"");
    EXPECT_EQ(s_openedMenu.parent, m_desktop);
    EXPECT_EQ(s_openedMenu.sprite, sprite);
    EXPECT_EQ(s_openedMenu.view, view);
}

} // namespace
} // namespace Corvanth
