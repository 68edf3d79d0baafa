// Scroll bars in a real window with the sample skin: the value model with its clamping and
// stepping, the order of the notifications, the change setters and the layout attributes, the
// layout of the parts, the held buttons and track repeating on the GUI timers, the thumb drag,
// the end button, and a window closed while its bar repeats.

#include "ControlsDisplayTest.h"
#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "gui/Element.h"
#include "gui/controls/Button.h"
#include "gui/controls/Container.h"
#include "gui/controls/HScrollBar.h"
#include "gui/controls/Picture.h"
#include "gui/controls/RegisterGuiElements.h"
#include "gui/controls/ScrollBarArea.h"
#include "gui/controls/ScrollHost.h"
#include "gui/controls/VScrollBar.h"
#include "platform/text/FontFace.h"
#include "platform/text/FontManager.h"
#include "platform/text/FontSize.h"
#include "platform/text/FreeTypeLibrary.h"
#include "support/ExpectThrowText.h"

#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Lines = std::vector<std::string>;

// Writes the name of each of a bar's four notifications as it is raised.
class BarProbe : public virtual GCObject
{
public:
    // The probe keeps a reference to the list, not a copy, so the list must outlive it. The
    // fixture passes its own member, which several probes may share.
    explicit BarProbe(Lines& lines) : m_lines(lines) {}

    // The four handlers append to one list, so the order of its entries is the order in which the
    // bar raised its notifications. A test compares the whole list and so checks order, count and
    // absence at once.
    void Watch(ScrollBar* bar)
    {
        bar->RangeChanged().Subscribe<&BarProbe::Range>(this);
        bar->LargeScroll().Subscribe<&BarProbe::Large>(this);
        bar->SmallScroll().Subscribe<&BarProbe::Small>(this);
        bar->ValueChanged().Subscribe<&BarProbe::Value>(this);
    }

private:
    void Range() { m_lines.push_back("range"); }
    void Large() { m_lines.push_back("large"); }
    void Small() { m_lines.push_back("small"); }
    void Value() { m_lines.push_back("value"); }

    Lines& m_lines;
};

// Combines a bar at a fixed place with a list of what it raised and a clock that the test moves by
// hand. Input goes through the inherited press, move and release helpers in window coordinates, so
// the pointer positions in the tests rely on the bar's geometry given below.
class ScrollBarDisplayTest : public Testing::ControlsDisplayTest
{
protected:
    // A vertical bar at (20, 20), 200 long: decrease button 20..36, track 36..204 (168 long),
    // increase button 204..220, thumb 16 long.
    VScrollBar* AddBar(ContainerControl* parent)
    {
        // The geometry holds in window coordinates only if the parent's own origin is the
        // window's. A test that adds a bar to another container counts on that container lying at
        // the top left.
        auto* bar = GC::New<VScrollBar>(parent);
        bar->SetPosition(PointF{20, 20});
        bar->SetHeight(200);
        // Each call makes a new probe, but all of them write to the same list. The setup of a bar
        // may already add entries, which is why tests clear the list just before the action they
        // measure.
        probe = GC::New<BarProbe>(lines);
        probe->Watch(bar);
        return bar;
    }

    // The tests hold their buttons across frames and hand every input to the manager
    // themselves, so the X server's own pointer and window events never reach the queue: a window
    // of another test mapped over this one on the shared display moves the pointer (an enter
    // event) or takes the focus, and either ends a held press. A filter, unlike a flush before
    // polling, also drops what arrives while the poll pumps the queue again.
    void SetUp() override
    {
        // The filter goes in after the base has set up its window. SDL holds one filter for the
        // whole process, so TearDown takes it out again, or later tests would lose their mouse and
        // window events too.
        ControlsDisplayTest::SetUp();
        SDL_SetEventFilter(&DropServerInput, nullptr);
    }
    void TearDown() override
    {
        SDL_SetEventFilter(nullptr, nullptr);
        ControlsDisplayTest::TearDown();
    }
    static int DropServerInput(void*, SDL_Event* event)
    {
        // The range covers motion, button down, button up and wheel, which SDL numbers
        // consecutively. Returning 0 drops the event and 1 lets it into the queue, so keyboard and
        // quit events still pass.
        const bool mouse = event->type >= SDL_MOUSEMOTION && event->type <= SDL_MOUSEWHEEL;
        return mouse || event->type == SDL_WINDOWEVENT ? 0 : 1;
    }

    // The frame clock moves on and the due timers run, as in a frame.
    void Frame(std::uint32_t milliseconds)
    {
        // The order matters: the clock advances first, so a step that falls due in this frame runs
        // before the layout places the thumb for the new value. The paging test depends on this,
        // because the thumb's place decides when paging ends.
        Step(milliseconds);
        manager->PollEvents();
        manager->UpdateLayout();
    }

    Lines lines;
    BarProbe* probe = nullptr;
};

TEST_F(ScrollBarDisplayTest, ValueIsClampedToTheRangeAndSnappedToTheStepping)
{
    // Each case sets stepping, range and value, so nothing left over from the case before it
    // affects the result.
    VScrollBar* bar = AddBar(desktop);
    struct Case
    {
        float minimum;
        float maximum;
        std::int32_t stepping;
        float raw;
        float value;
        float relative;
    };
    // Stepping counts from the minimum, not from zero: in 5..100 with stepping 10, 37 is 32 above
    // the minimum, which holds three whole steps, so the value is 5 + 30 = 35 and the relative
    // value 30 / 95. In the reversed range 50..10 the maximum wins, giving 10. An empty or
    // reversed range has the relative value 0, so nothing is divided by its length.
    const Case cases[] = {
        {0, 100, 0, 150, 100, 1.0f},       {0, 100, 0, -5, 0, 0.0f}, {0, 100, 10, 37, 30, 0.3f},
        {5, 100, 10, 37, 35, 30.0f / 95},  {0, 0, 0, 12, 0, 0.0f},   {50, 10, 0, 20, 10, 0.0f},
        {0, 100, 0, 42.5f, 42.5f, 0.425f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.raw);
        bar->SetStepping(c.stepping);
        bar->SetRange(c.minimum, c.maximum);
        bar->SetValue(c.raw);
        // The raw value stays exactly as it was set, even outside the range; clamping and stepping
        // show only in the value read back. A later change of range can therefore bring out a
        // different value without another set.
        EXPECT_EQ(bar->GetRawValue(), c.raw);
        EXPECT_FLOAT_EQ(bar->GetValue(), c.value);
        EXPECT_FLOAT_EQ(bar->GetRelativeValue(), c.relative);
    }
    bar->SetStepping(0);
    bar->SetRange(0, 100);
    bar->SetValue(42.5f);
    // A half rounds up here: 42.5 gives 43, where rounding to even would give 42.
    EXPECT_EQ(bar->GetValueRounded(), 43);
    // A relative value beyond 1 ends at the maximum, and 0.25 of 0..100 gives 25.
    bar->SetRelativeValue(1.5f);
    EXPECT_EQ(bar->GetValue(), 100.0f);
    bar->SetRelativeValue(0.25f);
    EXPECT_EQ(bar->GetValue(), 25.0f);

    // An empty range hides the thumb.
    bar->SetRange(0, 0);
    // The thumb's flag is checked after a layout pass in both directions, empty and filled again,
    // so hiding must also be undone.
    manager->UpdateLayout();
    EXPECT_TRUE(bar->GetThumb()->HasFlag(Element::Hidden));
    bar->SetRange(0, 10);
    manager->UpdateLayout();
    EXPECT_FALSE(bar->GetThumb()->HasFlag(Element::Hidden));
}

TEST_F(ScrollBarDisplayTest, ChangesRaiseSmallOrLargeScrollThenValueChangedAndNothingWhenEqual)
{
    VScrollBar* bar = AddBar(desktop);
    struct Case
    {
        float value;
        Lines raised;
    };
    // The cases build on each other, starting from 0 with a small change of 1. A move by 1 is
    // small, while 1 to 4 is already large although the large change is 5: what counts is whether
    // the move exceeds the small change. 200 is clamped to 100, and 150 after it is clamped to 100
    // as well, so the value has not moved and nothing is raised.
    const Case cases[] = {
        {1, {"small", "value"}},   {1, {}},   {4, {"large", "value"}}, {3, {"small", "value"}},
        {200, {"large", "value"}}, {150, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        lines.clear();
        bar->SetValue(c.value);
        EXPECT_EQ(lines, c.raised);
    }

    // The same range raises nothing; a new one that moves the clamped value raises all three.
    lines.clear();
    bar->SetRange(0, 100);
    EXPECT_EQ(lines, Lines{});
    // The raw value is still 150 from the last case, so the visible value drops from 100 to 50.
    // The range is announced before the scroll and the value, so a listener to the value already
    // finds the new range.
    bar->SetRange(0, 50);
    EXPECT_EQ(lines, (Lines{"range", "large", "value"}));
    EXPECT_EQ(bar->GetValue(), 50.0f);
    lines.clear();
    bar->SetSmallChange(3);
    // The first argument chooses the direction, the second the large change. The step starts from
    // the clamped 50, not from the raw 150: 150 - 3 would clamp to 50 again and the bar would seem
    // stuck. A move of exactly the small change, 3 here, still counts as small.
    bar->Step(false, false);
    EXPECT_EQ(lines, (Lines{"small", "value"}));
    EXPECT_EQ(bar->GetValue(), 47.0f);
    bar->SetLargeChange(10);
    // The same step with the large change: 47 - 10 = 37.
    bar->Step(false, true);
    EXPECT_EQ(bar->GetValue(), 37.0f);
}

TEST_F(ScrollBarDisplayTest, ChangeSettersRefuseWhatTheyCannotUse)
{
    VScrollBar* bar = AddBar(desktop);
    ExpectThrowText<ArgumentOutOfRangeException>([&] { bar->SetSmallChange(0); }, "value: Must be positive.");
    ExpectThrowText<ArgumentOutOfRangeException>([&] { bar->SetLargeChange(0); },
                                                 "value: Must be at least two.");
    ExpectThrowText<ArgumentOutOfRangeException>([&] { bar->SetStepping(-1); },
                                                 "value: Must be non-negative (zero disables stepping).");
    // The refused calls have left the defaults of 1 and 5 untouched, so a setter checks its
    // argument before it stores it.
    EXPECT_EQ(bar->GetSmallChange(), 1);
    EXPECT_EQ(bar->GetLargeChange(), 5);
    bar->SetLargeChange(1);
    EXPECT_EQ(bar->GetLargeChange(), 1);
    bar->SetStepping(0);
    EXPECT_EQ(bar->GetStepping(), 0);
}

TEST_F(ScrollBarDisplayTest, PartsLieAlongTheBarWithTheTrackPiecesReachingIntoTheButtons)
{
    VScrollBar* bar = AddBar(desktop);
    // Half of the default range 0..100, so the thumb's place can be worked out from a relative
    // value of 0.5.
    bar->SetValue(50);
    manager->UpdateLayout();
    EXPECT_EQ(bar->GetDesiredSize(), (SizeF{16, 200}));
    // Locations are relative to the bar: its own offset of 20 does not appear in them.
    const auto top = [](Element* part) { return part->GetLocation().y; };
    const auto height = [](Element* part) { return part->GetClientHeight(); };
    EXPECT_EQ(top(bar->GetDecreaseButton()), 0.0f);
    EXPECT_EQ(height(bar->GetDecreaseButton()), 16.0f);
    // The track takes what the two buttons leave: 200 - 2 x 16 = 168.
    EXPECT_EQ(top(bar->GetTrack()), 16.0f);
    EXPECT_EQ(height(bar->GetTrack()), 168.0f);
    EXPECT_EQ(bar->GetTrack()->GetClientWidth(), 16.0f);
    EXPECT_EQ(top(bar->GetIncreaseButton()), 184.0f);
    // Halfway: 16 + 0.5 x (168 - 16).
    EXPECT_EQ(top(bar->GetThumb()), 92.0f);
    // The start piece begins 5 before the track (16 - 5 = 11) and the end piece finishes 6 past it
    // (184 + 6 = 190). The middle piece starts where the 16 long start piece ends, at 27, and runs
    // on beneath the end piece to the same 190.
    EXPECT_EQ(top(bar->GetTrackStart()), 11.0f);
    EXPECT_EQ(top(bar->GetTrackEnd()) + height(bar->GetTrackEnd()), 190.0f);
    EXPECT_EQ(top(bar->GetTrackMiddle()), 27.0f);
    EXPECT_EQ(top(bar->GetTrackMiddle()) + height(bar->GetTrackMiddle()), 190.0f);

    // The end button takes its length at the far end, the increase button moves before it.
    bar->SetScrollsToEnd(true);
    manager->UpdateLayout();
    EXPECT_EQ(top(bar->GetEndButton()), 184.0f);
    EXPECT_EQ(top(bar->GetIncreaseButton()), 168.0f);
    EXPECT_EQ(height(bar->GetTrack()), 152.0f);
    EXPECT_EQ(top(bar->GetThumb()), 84.0f);
    EXPECT_TRUE(bar->GetEndButton()->HasFlag(Element::AcceptsFocus | Element::TabStop));
    bar->SetScrollsToEnd(false);
    // Collapsing and the loss of focus take effect at once, without a layout pass, so the keyboard
    // focus cannot go to a button that is no longer there.
    EXPECT_TRUE(bar->GetEndButton()->IsCollapsed());
    EXPECT_FALSE(bar->GetEndButton()->HasFlag(Element::AcceptsFocus));

    auto* across = GC::New<HScrollBar>(desktop);
    across->SetPosition(PointF{60, 20});
    across->SetWidth(120);
    manager->UpdateLayout();
    EXPECT_EQ(across->GetDesiredSize(), (SizeF{120, 16}));
    EXPECT_EQ(across->GetTrack()->GetClientWidth(), 88.0f);
    // Slider mode changes the thickness from 16 to 28 and the thumb's picture; the length of 120
    // stays.
    across->SetSliderMode(true);
    manager->UpdateLayout();
    EXPECT_EQ(across->GetThickness(), 28.0f);
    EXPECT_EQ(across->GetDesiredSize(), (SizeF{120, 28}));
    EXPECT_EQ(across->GetThumb()->GetImage(), manager->GetImage("Gui/Art/Skin/Scroll Slider@4x.png"));
}

TEST_F(ScrollBarDisplayTest, HeldStepButtonRepeatsAfterHalfASecondThenEveryTenthUntilTheRelease)
{
    VScrollBar* bar = AddBar(desktop);
    manager->UpdateLayout();
    // The point lies in the increase button, 204..220. The first step comes with the press itself,
    // before the clock has moved at all.
    Press(28, 210);
    EXPECT_EQ(bar->GetValue(), 1.0f);
    EXPECT_EQ(bar->GetRepeatAmount(), 1.0f);
    // Frames of 499 and then 1 millisecond pin the first repeat to exactly half a second; 99 and 1
    // do the same for the tenth of a second between later repeats.
    Frame(499);
    EXPECT_EQ(bar->GetValue(), 1.0f);
    Frame(1);
    EXPECT_EQ(bar->GetValue(), 2.0f);
    Frame(99);
    EXPECT_EQ(bar->GetValue(), 2.0f);
    Frame(1);
    EXPECT_EQ(bar->GetValue(), 3.0f);
    Frame(100);
    EXPECT_EQ(bar->GetValue(), 4.0f);
    Release(28, 210);
    // An amount of zero means that no repeat is running. The long frame after it would show at
    // least one more step if the release had not ended the repeat.
    EXPECT_EQ(bar->GetRepeatAmount(), 0.0f);
    Frame(1000);
    EXPECT_EQ(bar->GetValue(), 4.0f);

    // The decrease button steps back the same way.
    Press(28, 25);
    EXPECT_EQ(bar->GetValue(), 3.0f);
    Frame(500);
    EXPECT_EQ(bar->GetValue(), 2.0f);
    Release(28, 25);
    Frame(1000);
    EXPECT_EQ(bar->GetValue(), 2.0f);
    // Read only after a frame longer than the first delay, when a timer left over from the press
    // has run out and must not have started another.
    EXPECT_EQ(manager->GetTimerCount(), 0u);
}

TEST_F(ScrollBarDisplayTest, PressAgainSoonAfterAReleaseRepeatsOnlyOnItsOwnTimer)
{
    VScrollBar* bar = AddBar(desktop);
    manager->UpdateLayout();
    // Counted from this press, the release comes at 100 ms and the second press at 200 ms. The
    // first press's timer is due at 500 ms, the second's at 700 ms and its repeat at 800 ms, which
    // are the moments checked below.
    Press(28, 210);
    Frame(100);
    Release(28, 210);
    Frame(100);
    Press(28, 210);
    EXPECT_EQ(bar->GetValue(), 2.0f);
    // The first press's step comes due now; only the second press's, 0.5 s after it, may run.
    Frame(300);
    EXPECT_EQ(bar->GetValue(), 2.0f);
    Frame(199);
    EXPECT_EQ(bar->GetValue(), 2.0f);
    Frame(1);
    EXPECT_EQ(bar->GetValue(), 3.0f);
    Frame(100);
    EXPECT_EQ(bar->GetValue(), 4.0f);
    Release(28, 210);
}

TEST_F(ScrollBarDisplayTest, SecondaryButtonOnAStepButtonDoesNothingAndStaysUnhandled)
{
    VScrollBar* bar = AddBar(desktop);
    manager->UpdateLayout();
    for (Button* button : {bar->GetIncreaseButton(), bar->GetDecreaseButton()})
    {
        // The last argument is the mouse button: 0 is the primary one, 2 a secondary one. The
        // handler is called directly instead of through the manager, so the test can read the
        // handled flag; the position does not matter here.
        MouseButtonEventArgs press(28, 210, 2);
        button->OnMouseDown(press);
        EXPECT_FALSE(press.IsHandled());
        MouseButtonEventArgs release(28, 210, 2);
        button->OnMouseUp(release);
        EXPECT_FALSE(release.IsHandled());
    }
    EXPECT_EQ(bar->GetValue(), 0.0f);
    EXPECT_EQ(manager->GetTimerCount(), 0u);
    EXPECT_TRUE(lines.empty());
}

TEST_F(ScrollBarDisplayTest, ReleaseOnAnyRepeatingPartStopsTheRepeatWhicheverStartedIt)
{
    VScrollBar* bar = AddBar(desktop);
    manager->UpdateLayout();
    Press(28, 210);
    MouseButtonEventArgs overTrack(28, 150, 0);
    // The release is handed straight to the track although the increase button started the repeat,
    // as if the pointer had slid over to it.
    bar->GetTrack()->OnMouseUp(overTrack);
    EXPECT_TRUE(overTrack.IsHandled());
    EXPECT_EQ(bar->GetRepeatAmount(), 0.0f);
    Frame(1000);
    EXPECT_EQ(bar->GetValue(), 1.0f);
    // Ends the press that the manager still holds, since the release above bypassed it. The next
    // press then starts afresh.
    Release(28, 210);

    // The point lies beyond the thumb, so the track pages forward by the large change: 1 + 5 = 6,
    // which must then stay.
    Press(28, 150);
    EXPECT_TRUE(bar->IsPaging());
    MouseButtonEventArgs overButton(28, 25, 0);
    bar->GetDecreaseButton()->OnMouseUp(overButton);
    EXPECT_FALSE(bar->IsPaging());
    Frame(1000);
    EXPECT_EQ(bar->GetValue(), 6.0f);
    Release(28, 150);
}

TEST_F(ScrollBarDisplayTest, HeldTrackPagesUntilTheThumbReachesThePointer)
{
    VScrollBar* bar = AddBar(desktop);
    manager->UpdateLayout();
    Press(28, 170);
    EXPECT_TRUE(bar->IsPaging());
    EXPECT_EQ(bar->GetValue(), 5.0f);
    // Forty frames make 4 seconds, twice what is needed: from 5 to 85 are sixteen pages, the first
    // after 500 ms and fifteen more at 100 ms each, 2000 ms in all. The remaining frames would
    // reveal a page too many.
    for (int frame = 0; frame < 40; ++frame)
        Frame(100);
    // The thumb's centre lies at 20 + 16 + v x 1.52 + 8: past 170 first at v = 85 (173.2).
    EXPECT_EQ(bar->GetValue(), 85.0f);
    // Paging has ended by itself while the button is still down, and it leaves no timer waiting.
    EXPECT_FALSE(bar->IsPaging());
    EXPECT_EQ(bar->GetRepeatAmount(), 0.0f);
    EXPECT_EQ(manager->GetTimerCount(), 0u);
    Release(28, 170);

    // Above the thumb the track pages back.
    Press(28, 60);
    EXPECT_EQ(bar->GetValue(), 80.0f);
    Release(28, 60);
}

TEST_F(ScrollBarDisplayTest, ThumbDragMapsThePointerAlongTheTrackToTheValue)
{
    VScrollBar* bar = AddBar(desktop);
    manager->UpdateLayout();
    // The thumb lies at 36..52; grabbed 4 below its top.
    Press(28, 40);
    EXPECT_TRUE(bar->IsThumbDragging());
    // The offset between pointer and thumb is kept for the whole drag, so the thumb does not jump
    // to put its edge under the pointer.
    EXPECT_EQ(bar->GetGrabOffset().y, 4.0f);
    struct Case
    {
        float y;
        float value;
    };
    // Value = (y - 36 - 4) / (168 - 16) x 100, limited to the range.
    const Case cases[] = {{116, 50}, {192, 100}, {400, 100}, {78, 25}, {0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.y);
        MoveTo(28, c.y);
        EXPECT_FLOAT_EQ(bar->GetValue(), c.value);
    }
    // A secondary release leaves the drag running; the primary one ends it.
    MouseButtonEventArgs secondary(28, 0, 2);
    bar->GetThumb()->OnMouseUp(secondary);
    EXPECT_TRUE(bar->IsThumbDragging());
    Release(28, 0);
    EXPECT_FALSE(bar->IsThumbDragging());
    // After the primary release a move to the place that gave 50 during the drag leaves the value
    // at 0.
    MoveTo(28, 116);
    EXPECT_EQ(bar->GetValue(), 0.0f);

    // Across, the same along x: the thumb lies at 36..52 of a bar at x 20.
    auto* across = GC::New<HScrollBar>(desktop);
    across->SetPosition(PointF{20, 220});
    across->SetWidth(200);
    manager->UpdateLayout();
    Press(40, 228);
    ASSERT_TRUE(across->IsThumbDragging());
    MoveTo(116, 228);
    EXPECT_FLOAT_EQ(across->GetValue(), 50.0f);
    Release(116, 228);
    // The thumb must be placed for the value 50 first, at 112..128. At its old place, 36..52, the
    // press at 60 would lie after it and page forward.
    manager->UpdateLayout();
    // A press on the track before the thumb pages back.
    Press(60, 228);
    EXPECT_FLOAT_EQ(across->GetValue(), 45.0f);
    Release(60, 228);
}

TEST_F(ScrollBarDisplayTest, EndButtonScrollsToTheMaximumAndThereRaisesNothing)
{
    VScrollBar* bar = AddBar(desktop);
    bar->SetScrollsToEnd(true);
    bar->SetValue(30);
    manager->UpdateLayout();
    // Setting the value to 30 has raised notifications of its own, which are dropped here.
    lines.clear();
    // The end button lies at the far end, 204..220, where the increase button is without it. The
    // jump from 30 to 100 exceeds the small change and so counts as large.
    Press(28, 212);
    Release(28, 212);
    EXPECT_EQ(bar->GetValue(), 100.0f);
    EXPECT_EQ(lines, (Lines{"large", "value"}));
    lines.clear();
    Press(28, 212);
    Release(28, 212);
    EXPECT_EQ(bar->GetValue(), 100.0f);
    EXPECT_TRUE(lines.empty());
}

TEST_F(ScrollBarDisplayTest, ClosingAWindowWhileItsBarRepeatsIsHarmless)
{
    struct Case
    {
        const char* name;
        bool collect;
    };
    // The window is removed in both cases with the press still held. The detached one stays in
    // memory and gets its release; the collected one gets none, so its pending timer has to cope
    // with the bar being gone.
    for (const Case& c : {Case{"detached", false}, Case{"collected", true}})
    {
        SCOPED_TRACE(c.name);
        auto* window = GC::New<Container>(desktop);
        VScrollBar* bar = AddBar(window);
        manager->UpdateLayout();
        Press(28, 210);
        // Shows that the press really hit the button and started a repeat; without this the checks
        // below would pass for no reason.
        ASSERT_EQ(manager->GetTimerCount(), 1u);
        Element::RemoveChild(desktop, window);
        if (c.collect)
            Testing::CollectWithRoots(manager);
        else
            Release(28, 210);
        // The first frame passes the half second at which the pending step falls due, the second
        // shows that it did not start another.
        Frame(600);
        Frame(600);
        EXPECT_EQ(manager->GetTimerCount(), 0u);
        // After the collection the bar may no longer exist, so its members are read only in the
        // detached case. There the value is still the 1 of the press itself.
        if (!c.collect)
        {
            EXPECT_EQ(bar->GetValue(), 1.0f);
            EXPECT_EQ(bar->GetRepeatAmount(), 0.0f);
        }
    }
}

TEST_F(ScrollBarDisplayTest, ScrollHostHeightInLinesFollowsTheFontsLineMetrics)
{
    FontFace* face = manager->GetFontFace("Sans");
    ASSERT_NE(face, nullptr);
    // 26.6 fixed point: ascender 10, descender -2, line advance 14 pixels.
    FontSize* font = FontSize::Create(face, manager->GetFontManager()->GetLibrary(), face->GetFaceId(), 12,
                                      face->GetCharMapIndex(), FontSizeMetrics{10 * 64, -2 * 64, 14 * 64});
    auto* host = GC::New<ScrollHost>(desktop);
    host->SetHeight(25);
    host->SetFont(font);
    EXPECT_FALSE(host->IsHeightAuto());
    EXPECT_EQ(host->GetHeight(), 25.0f);
    // Lines are an advance apart, and the first and last add ascender and descender: 2 x 14 + 10 +
    // 2 = 40 for three lines, 10 + 2 = 12 for a single one.
    host->SetHeightInLines(3);
    EXPECT_FALSE(host->IsHeightAuto());
    EXPECT_EQ(host->GetHeight(), 40.0f);
    manager->UpdateLayout();
    EXPECT_EQ(host->GetDesiredSize().height, 40.0f);
    host->SetHeightInLines(1);
    manager->UpdateLayout();
    EXPECT_EQ(host->GetDesiredSize().height, 12.0f);
    // Another font's lines: ascender 20, descender -4.
    host->SetFont(FontSize::Create(face, manager->GetFontManager()->GetLibrary(), face->GetFaceId(), 24,
                                   face->GetCharMapIndex(), FontSizeMetrics{20 * 64, -4 * 64, 28 * 64}));
    // The line count stays set when the font changes, so the height follows the new font: one line
    // is 20 + 4 = 24.
    manager->UpdateLayout();
    EXPECT_EQ(host->GetDesiredSize().height, 24.0f);
    // A count of zero turns the lines off and brings back the height of 25 set at the start, which
    // was kept meanwhile.
    host->SetHeightInLines(0);
    EXPECT_EQ(host->GetHeight(), 25.0f);
}

// The bars' layout attributes, each case in a layout of its own.
class ScrollBarLayoutTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    ScrollBarLayoutTest() : ControlsLayoutDisplayTest("<Gui />") {}

    // Wraps the given elements in a root and overwrites the same file on each call, then loads it
    // into the desktop. An exception from the load passes through to the caller, which the tests
    // for malformed layouts rely on.
    ElementKeyMap Load(const std::string& bar)
    {
        data.WriteFile("Gui/Forms/Test/Bar.xml", "<Gui>" + bar + "</Gui>");
        return Element::FromFile("Gui/Forms/Test/Bar.xml", desktop);
    }
};

TEST_F(ScrollBarLayoutTest, AttributesSetTheRangeValueChangesAndEndButton)
{
    const ElementKeyMap keys =
        Load(R"(<VScrollBar Key="V" Minimum="5" Maximum="5" Value="9" /><VScrollBar Key="W" Minimum="-10"
                Maximum="10" Value="3" SmallChange="2" LargeChange="1" ScrollsToEnd="True" />
                <HScrollBar Key="H" Slider="True" /><HScrollBar Key="P" Slider="Yes" />)");
    auto* v = Find<VScrollBar>(keys, "V");
    auto* w = Find<VScrollBar>(keys, "W");
    auto* h = Find<HScrollBar>(keys, "H");
    auto* p = Find<HScrollBar>(keys, "P");
    // Stops the test if an element was not found or has another type, as the lines below use the
    // pointers unchecked.
    ASSERT_TRUE(v && w && h && p);
    EXPECT_EQ(v->GetMinimum(), 5.0f);
    // Equal limits are accepted as an empty range, and the value 9 is clamped to 5.
    EXPECT_EQ(v->GetValue(), 5.0f);
    EXPECT_EQ(w->GetMinimum(), -10.0f);
    EXPECT_EQ(w->GetValue(), 3.0f);
    EXPECT_EQ(w->GetSmallChange(), 2);
    EXPECT_EQ(w->GetLargeChange(), 1);
    EXPECT_TRUE(w->GetScrollsToEnd());
    EXPECT_EQ(w->GetEndButton()->GetVisibility(), Visibility::Visible);
    EXPECT_TRUE(h->GetSliderMode());
    // Only the word True switches the slider on in these cases; Yes is no error but leaves it off.
    EXPECT_FALSE(p->GetSliderMode());
    EXPECT_EQ(v->GetParentElement(), desktop);
}

TEST_F(ScrollBarLayoutTest, MalformedAttributesFailTheLoad)
{
    struct Case
    {
        const char* bar;
        const char* message;
    };
    const Case cases[] = {
        {R"(<VScrollBar Minimum="5" />)", "Must specify both or neither Minimum and/or Maximum."},
        {R"(<HScrollBar Maximum="5" />)", "Must specify both or neither Minimum and/or Maximum."},
        {R"(<VScrollBar Minimum="6" Maximum="5" />)", "Minimum must not be greater than Maximum."},
        {R"(<VScrollBar LargeChange="0" />)", "value: Must be at least two."},
        {R"(<HScrollBar SmallChange="0" />)", "value: Must be positive."},
    };
    // Taken before the first load, so each failed case is compared with the untouched desktop and
    // a bar left behind by one case would show.
    const std::size_t children = desktop->GetChildCount();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bar);
        try
        {
            Load(c.bar);
            // Reached only if the load did not throw. It records the failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "loaded";
        }
        catch (const std::exception& error)
        {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        // A failed load leaves nothing behind.
        EXPECT_EQ(desktop->GetChildCount(), children);
    }
}

Element* CreateScrollHost(ElementXmlContext& context)
{
    // The new host goes into the container that the layout is filling at that moment. The cast
    // gives a null parent if that container is of another type.
    return GC::New<ScrollHost>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

TEST_F(ScrollBarLayoutTest, HostTakesTheLayoutsFontThenItsLineCountAndReadersCheckTheirType)
{
    Element::Register("TestHost", &CreateScrollHost, &ScrollHost::ReadXml);
    // Pairs a creator of pictures with the reader for scroll bars, which is a mismatch on purpose:
    // the reader must check the type of the element it is given.
    Element::Register("TestWrongBar", &Picture::Create, &ScrollBar::ReadXml);
    const ElementKeyMap keys =
        Load(R"(<TestHost Key="H" HeightInLines="2"><Font Name="Sans" Size="12" /></TestHost>
                                       <TestHost Key="P" />)");
    auto* host = Find<ScrollHost>(keys, "H");
    auto* plain = Find<ScrollHost>(keys, "P");
    ASSERT_TRUE(host && plain);
    FontSize* font = manager->GetFont(12, "Sans");
    EXPECT_EQ(host->GetFont(), font);
    EXPECT_EQ(host->GetHeightInLines(), 2);
    // Two lines are one advance plus ascender and descender. The font comes from a child element
    // and the count from an attribute, so the height is right only once both are known.
    EXPECT_EQ(host->GetHeight(),
              static_cast<float>(font->GetLineAdvance() + font->GetAscender() - font->GetDescender()));
    EXPECT_EQ(plain->GetFont(), nullptr);
    EXPECT_TRUE(plain->IsHeightAuto());

    try
    {
        // Both limits are given and in order, so the wrong type is the only thing left for the
        // reader to object to.
        Load(R"(<TestWrongBar Minimum="0" Maximum="1" />)");
        ADD_FAILURE() << "loaded";
    }
    catch (const std::exception& error)
    {
        EXPECT_EQ(std::string(error.what()), "Element is of the wrong type.");
    }
    // The registry belongs to the Element class and not to this test, so the names are taken out
    // again before other tests load their layouts.
    Element::Unregister("TestHost");
    Element::Unregister("TestWrongBar");
}

} // namespace
} // namespace Corvanth
