// The map editor's view: the scroll bars' steps and their fit to a new map, the arrow keys held
// alone and together, the level display modes and the coordinates text under the pointer.

#include "MapEditorDisplaySupport.h"
#include "gui/controls/HScrollBar.h"
#include "gui/controls/TextBox.h"
#include "gui/controls/VScrollBar.h"

#include <SDL.h>

#include <cmath>

namespace Corvanth
{
namespace
{

using namespace Testing;

// The cast gives null when the control is missing or of another type, and the callers use the
// result unchecked. Both helpers are called inside m_harness.Call, where the form may be touched.
HScrollBar* HorizontalBar(MapEditorForm* editor)
{
    return dynamic_cast<HScrollBar*>(editor->FindControl("Map HScroll"));
}

VScrollBar* VerticalBar(MapEditorForm* editor)
{
    return dynamic_cast<VScrollBar*>(editor->FindControl("Map VScroll"));
}

TEST_F(MapEditorDisplayTest, ANewMapCentresTheBarsAndShowsTheCentreTile)
{
    Open();
    m_harness.Call(
        [&](GuiManager*)
        {
            HScrollBar* h = HorizontalBar(m_editor);
            VScrollBar* v = VerticalBar(m_editor);
            EXPECT_EQ(h->GetSmallChange(), 64);
            EXPECT_EQ(h->GetLargeChange(), 320);
            EXPECT_EQ(v->GetSmallChange(), 32);
            EXPECT_EQ(v->GetLargeChange(), 160);
            EXPECT_FLOAT_EQ(h->GetValue(), (h->GetMinimum() + h->GetMaximum()) / 2.0f);
            EXPECT_FLOAT_EQ(v->GetValue(), (v->GetMinimum() + v->GetMaximum()) / 2.0f);
            // A midpoint check alone would also pass on an empty range, so the width shows that
            // the bars were fitted to the map.
            EXPECT_GT(h->GetMaximum() - h->GetMinimum(), 1000.0f);
            EXPECT_EQ(m_editor->GetLevel(), 0);
            // The middle of the projected corners of 0..511 is the middle of the map.
            EXPECT_NEAR(m_editor->GetViewCentreX(), 255.5f, 0.6f);
            // The tolerance of 0.6 around 255.5 accepts both middle tiles, 255 and 256.
            EXPECT_NEAR(m_editor->GetViewCentreY(), 255.5f, 0.6f);
            // Levels above 7 are the top level.
            m_editor->CentreOn(20, 30, 9);
            EXPECT_EQ(m_editor->GetLevel(), 7);
            EXPECT_NEAR(m_editor->GetViewCentreX(), 20.0f, 0.05f);
            EXPECT_NEAR(m_editor->GetViewCentreY(), 30.0f, 0.05f);
            // Back to a known tile on level 0, because the text read below names the exact tile
            // and level.
            m_editor->CentreOn(256, 256, 0);
        });
    EXPECT_EQ(Coordinates(), u"X=256 Y=256 Z=0");
    // Each click moves one mode on, from 0 through 1 to 2, and mode 2 adds the second line with
    // the single level.
    ClickControl("Toolbar Z Mode");
    ClickControl("Toolbar Z Mode");
    EXPECT_EQ(Coordinates(), u"X=256 Y=256 Z=0\nShowing Z=0");
}

// The keys are pressed through the harness, but the scroll step is called directly with a fixed
// time, so the expected distance does not hang on the frame rate.
TEST_F(MapEditorDisplayTest, HeldArrowKeysScrollByTheirSmallChangesAlongTheDirection)
{
    struct Case
    {
        const char* name;
        std::vector<int> keys;
        // The expected movement is counted in small changes of each bar, with y growing downwards.
        float x;
        float y;
    };
    // About 0.7071 on each axis keeps the length of a diagonal at 1, as 0.5 + 0.5 = 1. Up and
    // right therefore moves the horizontal bar by about 45.3 and the vertical one by about -22.6.
    const float diagonal = std::sqrt(0.5f);
    // Opposite keys do not cancel out: right wins over left and down wins over up.
    const Case cases[] = {
        {"right", {SDLK_RIGHT}, 1.0f, 0.0f},
        {"left", {SDLK_LEFT}, -1.0f, 0.0f},
        {"down", {SDLK_DOWN}, 0.0f, 1.0f},
        {"right and left", {SDLK_RIGHT, SDLK_LEFT}, 1.0f, 0.0f},
        {"up and down", {SDLK_UP, SDLK_DOWN}, 0.0f, 1.0f},
        {"up and right", {SDLK_UP, SDLK_RIGHT}, diagonal, -diagonal},
        {"down and left", {SDLK_DOWN, SDLK_LEFT}, -diagonal, diagonal},
    };
    Open();
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        for (int key : test.keys)
            m_harness.PushKey(key, true);
        m_harness.Call(
            [&](GuiManager*)
            {
                // The keys are already down here, so the view is centred in the same call that
                // measures it. The middle also leaves both bars room to move either way.
                m_editor->CentreOn(256, 256, 0);
                HScrollBar* h = HorizontalBar(m_editor);
                VScrollBar* v = VerticalBar(m_editor);
                const float x = h->GetValue();
                const float y = v->GetValue();
                // A tenth of a second: one small change along each unit of the direction.
                m_editor->ScrollByArrows(0.1f);
                EXPECT_NEAR((h->GetValue() - x) / 64.0f, test.x, 0.01f);
                EXPECT_NEAR((v->GetValue() - y) / 32.0f, test.y, 0.01f);
            });
        // Every key is released before the next case, or its bit would add to that case's
        // direction.
        for (int key : test.keys)
            m_harness.PushKey(key, false);
        EXPECT_EQ(m_harness.Call([&](GuiManager*) { return m_editor->GetArrowBits(); }), 0u);
    }
}

TEST_F(MapEditorDisplayTest, ATextBoxWithTheFocusNeverGetsTheArrowKeys)
{
    Open();
    ClickControl("Ground Filter Search");
    m_harness.Type("abc");
    const std::uint32_t caret = m_harness.Call(
        [&](GuiManager*) { return dynamic_cast<TextBox*>(m_editor->FindControl("Ground Filter Search"))->GetCaret(); });
    EXPECT_EQ(caret, 3u);
    m_harness.PushKey(SDLK_LEFT, true);
    // Left would move the caret from 3 to 2 if the box took it. The focus is checked too, so an
    // unmoved caret cannot be explained by a box that lost the focus, and the arrow bit shows
    // where the key went instead.
    m_harness.Call(
        [&](GuiManager*)
        {
            auto* box = dynamic_cast<TextBox*>(m_editor->FindControl("Ground Filter Search"));
            EXPECT_TRUE(box->HasFocusWithin());
            EXPECT_EQ(box->GetCaret(), 3u);
            EXPECT_EQ(m_editor->GetArrowBits(), MapEditorForm::kArrowLeft);
        });
    m_harness.PushKey(SDLK_LEFT, false);
    EXPECT_EQ(m_harness.Call([&](GuiManager*) { return m_editor->GetArrowBits(); }), 0u);
}

TEST_F(MapEditorDisplayTest, LevelModeCyclesThroughItsThreeRanges)
{
    struct Step
    {
        std::int32_t mode;
        std::u16string suffix;
        bool levelOneShown;
    };
    // The order matters, since each step is one more click from the mode before it. The third
    // click returns to mode 0, which adds no text.
    const Step steps[] = {
        {1, u"\nShowing Z\u22640", false},
        {2, u"\nShowing Z=0", false},
        {0, u"", true},
    };
    OpenSample();
    // With the view on level 0, level 1 lies above it and is hidden by both the "up to" and the
    // "exactly" mode.
    m_harness.Call([&](GuiManager*) { m_editor->CentreOn(8, 8, 0); });
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.mode);
        ClickControl("Toolbar Z Mode");
        m_harness.Call(
            [&](GuiManager*)
            {
                EXPECT_EQ(m_editor->GetZMode(), step.mode);
                EXPECT_TRUE(m_editor->GetGameView()->IsLevelVisible(0));
                EXPECT_EQ(m_editor->GetGameView()->IsLevelVisible(1), step.levelOneShown);
            });
        EXPECT_EQ(Coordinates(), u"X=8 Y=8 Z=0" + step.suffix);
    }
    // The loop ends in mode 0, which shows even level 15, above the highest level the view can be
    // centred on.
    m_harness.Call([&](GuiManager*) { EXPECT_TRUE(m_editor->GetGameView()->IsLevelVisible(15)); });
}

TEST_F(MapEditorDisplayTest, CoordinatesShowTheDragStartWhileABoxOrLineIsDragged)
{
    struct Case
    {
        std::int32_t tool;
        // The text read while the button is down: the drag's start over the tile under the pointer
        // for the dragged shapes, and the pointer's tile alone for the pencil.
        std::u16string during;
    };
    const Case cases[] = {
        {MapEditorForm::kBoxFilled, u"X=3 Y=4 Z=0\nX=6 Y=8 Z=0"},
        {MapEditorForm::kBoxOutline, u"X=3 Y=4 Z=0\nX=6 Y=8 Z=0"},
        {MapEditorForm::kLine, u"X=3 Y=4 Z=0\nX=6 Y=8 Z=0"},
        {MapEditorForm::kPencil, u"X=6 Y=8 Z=0"},
    };
    OpenSample();
    SetGround(1005, 2);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.tool);
        m_harness.Call([&](GuiManager*) { m_editor->SetTool(test.tool); });
        std::u16string during;
        MoveTo({3, 4, 0});
        Stroke({{3, 4, 0}, {6, 8, 0}}, SDL_BUTTON_LEFT,
               [&] { during = dynamic_cast<Label*>(m_editor->FindControl("Map Coords"))->GetText(); });
        EXPECT_EQ(during, test.during);
        // A tile other than the stroke's end is used, so that the text must have been renewed
        // after the release and the start line must be gone.
        MoveTo({6, 9, 0});
        EXPECT_EQ(Coordinates(), u"X=6 Y=9 Z=0");
        // Takes the stroke back, so the next tool starts on the same ground.
        m_harness.Call([&](GuiManager*) { m_editor->GetUndoHistory()->Undo(); });
    }
}

} // namespace
} // namespace Corvanth
