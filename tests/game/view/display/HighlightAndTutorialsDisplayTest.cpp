// The hover panel and the tutorial overlay with the sample interface settings and real fonts:
// the panel's lines, its reuse while it fades, nothing drawn for a view without room; the
// tutorial texts, their timer and the input that hides them, their wrap width, the darkened
// box; and a negative "Transition.Delay" in either settings file.

#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/view/draw/GameControl2DHighlightMixin.h"
#include "game/view/draw/HighlightLabel.h"
#include "game/view/draw/SpriteDrawable.h"
#include "game/view/draw/TransitionList.h"
#include "game/view/draw/TutorialOverlay.h"
#include "game/view/frame/GameControl2DIsometric.h"
#include "game/view/support/FrameTestSupport.h"
#include "game/view/support/ViewFrameTestSupport.h"
#include "gui/Control.h"
#include "platform/input/InputEventArgs.h"
#include "platform/text/TextBounds.h"
#include "world/sprites/Sprite.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::Channel;
using Color4 = std::array<float, 4>;

// Checks the hover panel and the tutorial overlay, partly by their state and partly by pixels read
// back from a real window. RowsDrawable supplies title rows, TestPanel hands them and an extra
// text to the panel code, and the fixture places that panel on a plain control next to an
// isometric view. Refresh picks the current label and moves the fades on by the seconds it is
// given, so the tests step time by hand. Pixel checks follow the order Refresh, draw, read the
// frame, then look at it.
struct Row
{
    std::u16string text;
    Color4 color;
};

// The least a concrete Sprite needs. It carries no properties, because the texts and colours under
// test come from RowsDrawable; the drawable just needs a sprite to refer to.
class TestSprite final : public Sprite
{
public:
    std::string_view GetTypeName() const override { return "TestSprite"; }
    std::size_t GetSize() const override { return sizeof(TestSprite); }
};

// A drawable whose title rows the test sets.
class RowsDrawable final : public SpriteDrawable
{
public:
    RowsDrawable(Sprite* sprite, GameControl2D* view, std::vector<Row> rows)
        : SpriteDrawable(sprite, view), rows(std::move(rows))
    {
    }
    // Zero is a valid count: the panel then shows the extra text alone, or nothing if that is
    // empty too.
    std::size_t GetRowCount() const override { return rows.size(); }
    // at() throws for a row past the end, so a panel that asks for more than GetRowCount() rows
    // fails the test instead of reading beyond the vector.
    std::u16string GetRowText(std::size_t row) const override { return rows.at(row).text; }
    Color4 GetRowColor(std::size_t row) const override { return rows.at(row).color; }
    std::vector<Row> rows;
};

// A panel in a control of the test's size at the screen's top left.
class TestPanel final : public GameControl2DHighlightMixin
{
public:
    // Both pointers are borrowed: the panel deletes neither, so they must outlive it.
    TestPanel(Element* owner, Control* control) : m_owner(owner), m_control(control) {}

    // Null stands for a pointer over nothing. A test changes this field and then calls Refresh,
    // which is when the panel notices the new source.
    SpriteDrawable* source = nullptr;
    std::u16string extra;

    void TraceAll()
    {
        Trace();
        GC::AddRoot(source);
    }

protected:
    Element* GetOwnerElement() const override { return m_owner; }
    Control* GetOwnerControl() const override { return m_control; }
    Painter* GetPainter() const override { return m_owner->GetManager()->GetPainter(); }
    SpriteDrawable* GetHighlightSource() const override { return source; }
    // The text is written even when the result is false. An empty extra reports that there is no
    // text, and the panel then leaves out the separator line as well.
    bool GetHighlightText(std::u16string& text) const override
    {
        text = extra;
        return !extra.empty();
    }

private:
    Element* m_owner;
    Control* m_control;
};

class HighlightAndTutorialsTest : public Testing::ViewFrameTest
{
protected:
    void SetUp() override
    {
        ViewFrameTest::SetUp();
        // The view is needed by the tutorial tests and as the owner of each RowsDrawable; the
        // panel under test is separate from it.
        view = GC::New<GameControl2DIsometric>(
            desktop, sprites, manager->GetObjectStorage()->Get("Gui/Renderers/Isometric.xml"));
        FillWindow(view);
        view->SetView(space, Vector3f{103, 103, 0});
        manager->UpdateLayout();
        sprite = GC::New<TestSprite>();
        control = GC::New<Control>();
        // The order is left, right, top, bottom, so this is 400 wide and 300 high. The panel takes
        // its room from this rectangle, which lets a test shrink it without touching the window.
        control->SetClientRectangle(RectF{0.0f, 400.0f, 0.0f, 300.0f});
        panel = std::make_unique<TestPanel>(desktop, control);
    }
    void TearDown() override
    {
        // The panel holds plain pointers to the desktop and the control, so it goes first, while
        // the base fixture's objects still exist.
        panel.reset();
        ViewFrameTest::TearDown();
    }

    RowsDrawable* NewDrawable(std::vector<Row> rows)
    {
        return GC::New<RowsDrawable>(sprite, view, std::move(rows));
    }
    HighlightLabel* Label(std::size_t index) const
    {
        // The cast gives null if the item is of another type, so a comparison with an expected
        // label fails cleanly.
        return dynamic_cast<HighlightLabel*>(panel->GetTransitions()->GetItem(index));
    }
    // The panel alone over the clear colour.
    void DrawPanel()
    {
        // This has to be the colour in kClearColor, since CountNotClear counts each pixel that
        // differs from it as drawn.
        GLContext::Require().Clear(Color::FromArgb(255, 0, 0, 64).ToPacked());
        // The panel is drawn outside the normal window paint, so the projection is set up and
        // taken down by hand around it.
        manager->PushOrthoProjection(false);
        panel->Draw();
        manager->PopProjection();
        frame = ReadFrame(*window);
    }
    std::size_t CountNotClear() const
    {
        std::size_t count = 0;
        for (std::uint32_t pixel : frame)
            count += pixel != kClearColor;
        return count;
    }
    TutorialOverlay& Tutorials() { return view->GetTutorials(); }
    TutorialEntry* Tutorial(std::size_t index) const
    {
        return dynamic_cast<TutorialEntry*>(view->GetTutorials().GetList()->GetItem(index));
    }

    GameControl2D* view = nullptr;
    Sprite* sprite = nullptr;
    Control* control = nullptr;
    std::unique_ptr<TestPanel> panel;
};

TEST_F(HighlightAndTutorialsTest, APanelIsTheExtraTextInWhiteABlankLineThenTheRowsInTheirColours)
{
    const Color4 red{1.0f, 0.0f, 0.0f, 1.0f};
    const Color4 green{0.0f, 1.0f, 0.0f, 0.5f};
    panel->source = NewDrawable({{u"Goblin", red}, {u"50/100\r", green}});
    panel->extra = u"Look";
    // One Refresh both creates the label and starts its fade. 0.1 s is enough to read the lines,
    // though the panel is not yet opaque.
    panel->Refresh(0.1f);
    HighlightLabel* label = panel->GetCurrentLabel();
    ASSERT_NE(label, nullptr);
    const std::vector<HighlightLine>& lines = label->GetLines();
    ASSERT_EQ(lines.size(), 4u);
    // The separator is a line of its own with empty text and opaque black. The last row keeps its
    // carriage return here, as the line stores the source text and just the text area has it
    // removed.
    const std::pair<std::u16string, Color4> expected[] = {{u"Look", {1.0f, 1.0f, 1.0f, 1.0f}},
                                                          {u"", {0.0f, 0.0f, 0.0f, 1.0f}},
                                                          {u"Goblin", red},
                                                          {u"50/100\r", green}};
    for (std::size_t index = 0; index < lines.size(); ++index)
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(lines[index].text, expected[index].first);
        EXPECT_EQ(lines[index].color, expected[index].second);
        EXPECT_NE(lines[index].colorBlitter, nullptr);
    }
    EXPECT_EQ(lines[3].textArea->GetText(), u"50/100") << "carriage returns removed";
    EXPECT_FALSE(lines[2].textArea->GetMultiline());
    EXPECT_FALSE(lines[2].textArea->GetTight());

    // Without the extra text there is no separator; without rows only the extra text.
    panel->extra.clear();
    // Two rows and nothing before them: the blank line belongs to the extra text, not to the rows.
    panel->Refresh(0.1f);
    EXPECT_EQ(panel->GetCurrentLabel()->GetLines().size(), 2u);
    panel->extra = u"Look";
    panel->source = NewDrawable({});
    panel->Refresh(0.1f);
    EXPECT_EQ(panel->GetCurrentLabel()->GetLines().size(), 1u);

    // Drawn at full opacity: the red row is in the frame, from the top-left of the control.
    panel->source = NewDrawable({{u"Goblin", red}});
    panel->extra.clear();
    // A full second is well past the 0.25 s fade, so the red reaches the frame unblended.
    panel->Refresh(1.0f);
    DrawPanel();
    std::size_t redPixels = 0;
    for (std::int32_t y = 0; y < 40; ++y)
        for (std::int32_t x = 0; x < 120; ++x)
        {
            const std::uint32_t pixel = At(x, y);
            // The limits accept nearly pure red, which leaves out the blended edges of the
            // letters. The background fails on red and on blue, being 0, 0, 64.
            redPixels += Channel(pixel, 0) > 240 && Channel(pixel, 1) < 15 && Channel(pixel, 2) < 15;
        }
    EXPECT_GT(redPixels, 10u);
}

TEST_F(HighlightAndTutorialsTest, BackToAPanelBeforeItFadedReusesItMovedLastFadingInFromItsFade)
{
    // The sample delay is 0.25 s.
    RowsDrawable* a = NewDrawable({{u"A", {1.0f, 1.0f, 1.0f, 1.0f}}});
    RowsDrawable* b = NewDrawable({{u"B", {1.0f, 1.0f, 1.0f, 1.0f}}});
    panel->source = a;
    // Exactly one delay, so A stands at 1.0 before the switch.
    panel->Refresh(0.25f);
    HighlightLabel* labelA = panel->GetCurrentLabel();
    panel->source = b;
    // Half a delay moves both labels by 0.5: A falls from 1.0 to 0.5 while B, added after it,
    // rises from 0 to 0.5.
    panel->Refresh(0.125f);
    ASSERT_EQ(panel->GetTransitions()->GetCount(), 2u);
    EXPECT_FLOAT_EQ(panel->GetTransitions()->GetProgress(0), 0.5f);
    panel->source = a;
    // 0.0625 s is a quarter of the delay. A goes on from 0.5 to 0.75 instead of starting at 0, and
    // B falls from 0.5 to 0.25; A now has index 1 because the current label is kept last.
    panel->Refresh(0.0625f);
    ASSERT_EQ(panel->GetTransitions()->GetCount(), 2u);
    EXPECT_EQ(Label(1), labelA) << "reused and moved last";
    EXPECT_FLOAT_EQ(panel->GetTransitions()->GetProgress(1), 0.75f);
    EXPECT_FLOAT_EQ(panel->GetTransitions()->GetProgress(0), 0.25f);

    // Hovering nothing: no label, everything fades out and leaves.
    panel->source = nullptr;
    // Half a delay takes 0.5 from each: B, at 0.25, runs out and is removed, while A is left at
    // 0.25 until the next Refresh.
    panel->Refresh(0.125f);
    EXPECT_EQ(panel->GetCurrentLabel(), nullptr);
    EXPECT_EQ(panel->GetTransitions()->GetCount(), 1u);
    panel->Refresh(0.25f);
    EXPECT_EQ(panel->GetTransitions()->GetCount(), 0u);
}

TEST_F(HighlightAndTutorialsTest, NoRoomForThePanelDrawsNothingWhileTheFadesGoOn)
{
    panel->source = NewDrawable({{u"Goblin", {1.0f, 1.0f, 1.0f, 1.0f}}});
    panel->Refresh(0.25f);
    DrawPanel();
    ASSERT_GT(CountNotClear(), 0u) << "drawn with room";
    struct Case
    {
        const char* what;
        RectF client;
    };
    // With left, right, top, bottom as the order, the second case has its right edge 50 pixels
    // left of its left edge. In the third the panel starts 8 pixels down and the control ends
    // there, so no height remains.
    const Case cases[] = {
        {"width 0", RectF{0.0f, 0.0f, 0.0f, 300.0f}},
        {"inverted width", RectF{50.0f, 0.0f, 0.0f, 300.0f}},
        {"the offset (8) at the bottom", RectF{0.0f, 400.0f, 0.0f, 8.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // There is no Refresh between this and the draw, so the panel has to read the control's
        // rectangle while drawing.
        control->SetClientRectangle(c.client);
        DrawPanel();
        EXPECT_EQ(CountNotClear(), 0u);
    }
    panel->source = nullptr;
    // The control still has no room from the last case, yet half a delay takes the label from 1.0
    // to 0.5: fading must not depend on the panel being drawn.
    panel->Refresh(0.125f);
    EXPECT_FLOAT_EQ(panel->GetTransitions()->GetProgress(0), 0.5f);
}

TEST_F(HighlightAndTutorialsTest, TheSameTutorialTwiceIsOneEntryMadeCurrentForSixtySecondsAgain)
{
    view->ShowTutorial(u"Walk with the arrow keys.");
    TutorialEntry* first = Tutorial(0);
    view->Refresh(10.0f);
    EXPECT_FLOAT_EQ(Tutorials().GetTimer(), 50.0f);
    view->ShowTutorial(u"Open doors with Return.");
    // Entries are matched by their text, so this finds the first one again. No time passes between
    // the two calls, and the second entry stays in the list although it has not begun to show.
    view->ShowTutorial(u"Walk with the arrow keys.");
    ASSERT_EQ(Tutorials().GetList()->GetCount(), 2u);
    EXPECT_EQ(Tutorial(1), first) << "moved last";
    EXPECT_EQ(Tutorials().GetList()->GetCurrent(), first);
    EXPECT_FLOAT_EQ(Tutorials().GetTimer(), 60.0f);

    // The timer runs out: hidden.
    view->Refresh(60.0f);
    EXPECT_EQ(Tutorials().GetList()->GetCurrent(), nullptr);
    EXPECT_EQ(Tutorials().GetTimer(), 0.0f);

    // An empty text hides at once.
    view->ShowTutorial(u"Walk with the arrow keys.");
    view->ShowTutorial(u"");
    EXPECT_EQ(Tutorials().GetList()->GetCurrent(), nullptr);
    EXPECT_EQ(Tutorials().GetTimer(), 0.0f);
}

TEST_F(HighlightAndTutorialsTest, AKeyOneSecondAfterKeepsTheTutorialThreeSecondsAfterHidesIt)
{
    view->ShowTutorial(u"Walk with the arrow keys.");
    view->Refresh(1.0f);
    KeyPressEventArgs early(std::int32_t{'a'}, 0, 0);
    view->OnKeyDown(early);
    EXPECT_NE(Tutorials().GetList()->GetCurrent(), nullptr);
    // Three seconds in total since the text was shown. The early key neither hid the tutorial nor
    // stopped its clock.
    view->Refresh(2.0f);
    KeyPressEventArgs late(std::int32_t{'a'}, 0, 0);
    view->OnKeyDown(late);
    EXPECT_EQ(Tutorials().GetList()->GetCurrent(), nullptr);
    EXPECT_EQ(Tutorials().GetTimer(), 0.0f);
}

TEST_F(HighlightAndTutorialsTest, TutorialsWrapAtHalfTheViewLessTheMarginsAndAtLeastAtOneHundred)
{
    // The sample padding is 12.
    struct Case
    {
        float width;
        float wrap;
    };
    // Half the width less 12: 1024 gives 500 and 224 gives exactly the minimum of 100. 150 would
    // give 63 and 0 would give -12, so both are raised to 100.
    const Case cases[] = {{1024.0f, 500.0f}, {224.0f, 100.0f}, {150.0f, 100.0f}, {0.0f, 100.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        view->SetWidth(c.width);
        manager->UpdateLayout();
        // Each width needs its own text, because a repeated one would bring back the entry made
        // for an earlier width. 1024 yields a 4 and 102 dots, 224 a 4 and 22 dots. The carriage
        // return at the end is there for the check that it is removed.
        const std::u16string text = u"Text for " + std::u16string(1, char16_t(u'0' + int(c.width) % 10)) +
                                    std::u16string(std::size_t(c.width) / 10, u'.') + u"\r";
        view->ShowTutorial(text);
        Painter::TextArea* area =
            dynamic_cast<TutorialEntry*>(Tutorials().GetList()->GetCurrent())->GetTextArea();
        EXPECT_FLOAT_EQ(area->GetFormatter()->Width(0), c.wrap);
        EXPECT_EQ(area->GetText().find(u'\r'), std::u16string::npos);
    }
}

TEST_F(HighlightAndTutorialsTest, ACrossFadeDrawsBothTutorialsTheOldOneFirst)
{
    view->ShowTutorial(u"First");
    // The tutorials fade over 0.5 s, so the first is fully in here; the next 0.25 s bring it down
    // to 0.5 and the second up to 0.5.
    view->Refresh(0.5f);
    view->ShowTutorial(u"Second");
    view->Refresh(0.25f);
    const TransitionList& list = *Tutorials().GetList();
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(Tutorial(0)->GetText(), u"First");
    EXPECT_FLOAT_EQ(list.GetProgress(0), 0.5f);
    EXPECT_FLOAT_EQ(list.GetProgress(1), 0.5f);
    // Two boxes at opacity (3 - 1) / 4 = 0.5: each multiplies by (int)(255 * 0.85) = 216.
    PaintFrame();
    // Flat grey replaces the scene just painted, so the tutorials alone change the pixel and the
    // expected value can be worked out from 200.
    GLContext::Require().Clear(Color::FromArgb(255, 200, 200, 200).ToPacked());
    manager->PushOrthoProjection(false);
    // Client coordinates are the view's projected pixels; the view's paint moves them so.
    const RectF client = view->GetClientRectangle();
    manager->GetPainter()->PushOffset(PointF{-client.left, -client.top});
    view->DrawTutorials();
    manager->GetPainter()->Pop();
    manager->PopProjection();
    frame = ReadFrame(*window);
    // Just inside the wider box's padding, above the texts; "First" and "Second" share the
    // centre line, so the inner pixel lies in both boxes.
    const std::int32_t centreY = kHeight / 2 + Tutorials().GetOffset();
    const std::uint32_t both = At(kWidth / 2, centreY - 14);
    // Integer steps from left to right: 200 * 216 / 255 is 169, and 169 * 216 / 255 is 143. A
    // single box would leave 169, far outside the tolerance of 3.
    const std::int32_t twice = 200 * 216 / 255 * 216 / 255;
    EXPECT_NEAR(Channel(both, 0), twice, 3);
}

TEST_F(HighlightAndTutorialsTest, ANegativeTransitionDelayIsReportedOnceAndSwitchesAtOnce)
{
    // The view and the panel already exist, so the delay must be read on use, not on construction,
    // for these values to count.
    manager->GetSettingsFile(TutorialOverlay::kSettingsPath)->SetFloat("Transition.Delay", -1.0f);
    manager->GetSettingsFile(GameControl2DHighlightMixin::kSettingsPath)->SetFloat("Transition.Delay", -1.0f);
    // Capturing starts before the first use of either delay, since the message is written once and
    // would otherwise be missed.
    testing::internal::CaptureStderr();
    view->ShowTutorial(u"First");
    view->ShowTutorial(u"Second");
    panel->source = NewDrawable({{u"A", {1.0f, 1.0f, 1.0f, 1.0f}}});
    panel->Refresh(0.0f);
    panel->source = NewDrawable({{u"B", {1.0f, 1.0f, 1.0f, 1.0f}}});
    panel->Refresh(0.0f);
    // No time passes, yet the list must finish the switch: with a delay of 0 the old entry leaves
    // and the new one is at exactly 1.0.
    view->Refresh(0.0f);
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string tutorialLine =
        "Gui/Interfaces/Tutorials.xml: Transition.Delay -1: delay: Must be non-negative. 0 is used.\n";
    const std::string panelLine =
        "Gui/Interfaces/Highlight.xml: Transition.Delay -1: delay: Must be non-negative. 0 is used.\n";
    // Counts how often a whole line occurs. Two tutorials and two panels have used the delays, so
    // a report on each use would give more than 1.
    const auto count = [&](const std::string& line)
    {
        std::size_t n = 0;
        for (std::size_t at = errors.find(line); at != std::string::npos; at = errors.find(line, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(tutorialLine), 1u) << errors;
    EXPECT_EQ(count(panelLine), 1u) << errors;
    ASSERT_EQ(Tutorials().GetList()->GetCount(), 1u) << "switched at once";
    EXPECT_EQ(Tutorials().GetList()->GetProgress(0), 1.0f);
    ASSERT_EQ(panel->GetTransitions()->GetCount(), 1u);
    EXPECT_EQ(panel->GetTransitions()->GetProgress(0), 1.0f);
}

} // namespace
} // namespace Corvanth
