// Hover picking over the sample map with a real monster: the 1-pixel pick on its body, the
// 9 x 9 one beside it, the 23 x 23 one that holds a hovered monster, the bare tile further off,
// leaving the view; and the hovered monster's status bars, its hover panel and a tutorial drawn
// over the scene, saved as a frame.

#include "game/view/support/FrameTestSupport.h"
#include "game/view/support/ViewFrameTestSupport.h"
#include "core/TaskQueue.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/model/creatures/Creature.h"
#include "game/view/draw/HighlightLabel.h"
#include "game/view/draw/SpriteDrawable.h"
#include "game/view/draw/TransitionList.h"
#include "game/view/draw/TutorialOverlay.h"
#include "game/view/frame/GameControl2DIsometric.h"
#include "game/view/frame/GameControlInputController.h"
#include "support/Patience.h"
#include "support/map/SampleArtColors.h"
#include "world/spaces/ActionTarget.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Testing::Channel;
using Testing::SampleArtColor;
using Testing::SampleArtColors;

// Counts the view's hover-changed notifications.
class CountingController final : public GameControlInputController
{
public:
    void OnViewNotification(EventArgs&) override { ++notifications; }
    int notifications = 0;
};

class HoverDisplayTest : public Testing::ViewFrameTest
{
protected:
    void SetUp() override
    {
        ViewFrameTest::SetUp();
        ASSERT_TRUE(hasArt) << "the build makes data/Data/Art.frc";
        ASSERT_TRUE(hasMap) << "the build makes data/Maps/nm1.map";
        sprites->SetArtArchiveManager(manager->GetArchiveManager());
        monster = Model::Creature::CreateCreature(manager->GetObjectStorage()->Get("Data/Creatures/1.xml"));
        monster->SetIntProperty("Current Health", 50);
        monster->SetIntProperty("Max Health", 100);
        monster->SetIntProperty("Current Mana", 30);
        monster->SetIntProperty("Max Mana", 60);
        monster->Initialize(sprites);
        monster->MoveTo(TilePosition{103, 103, 0}, space);
        monster->UpdateArt();
        view = GC::New<GameControl2DIsometric>(desktop, sprites,
                                               manager->GetObjectStorage()->Get("Gui/Renderers/Isometric.xml"));
        FillWindow(view);
        view->SetAmbientLight(1.0f);
        view->SetView(space, Vector3f{103, 103, 0});
        controller = GC::New<CountingController>();
        view->AddController(controller);
        // The monster's art arrives through the main-thread queue and it fades in.
        ASSERT_TRUE(Testing::PollUntil(
            [&] { return monster->GetOpacity() == monster->GetTargetOpacity() && monster->HasAnimation(); },
            [&] {
                TaskQueue::GetMainThreadQueue()->RunPending();
                sprites->Refresh(0.05f);
                view->Refresh(0.05f);
                PaintFrame();
            }));
        const RectF range = view->GetViewRectangle();
        const PointF ground = view->WorldToScreen(103.0f, 103.0f, 0.0f);
        anchor = PointI{static_cast<std::int32_t>(ground.x), static_cast<std::int32_t>(ground.y)};
        origin = PointI{static_cast<std::int32_t>(range.left), static_cast<std::int32_t>(range.top)};
        // Moving the view to the map counted as a change of the hover.
        controller->notifications = 0;
    }

    // Moves the pointer to a client point inside the view.
    void PointAt(std::int32_t x, std::int32_t y)
    {
        view->GetInput().OnMouseEnter();
        view->GetInput().SetMousePosition(x, y);
    }
    SpriteDrawable* Hovered() const { return view->GetInput().GetHoverDrawable(); }

    Model::Creature* monster = nullptr;
    GameControl2D* view = nullptr;
    CountingController* controller = nullptr;
    PointI anchor;
    PointI origin;
};

TEST_F(HoverDisplayTest, ThePickFindsTheMonsterOnAndBesideItHoldsItNearByAndFallsBackToTheTile)
{
    // On the body: a little above the anchor, in the frame's bottom centre.
    PointAt(anchor.x, anchor.y - 10);
    SpriteDrawable* drawable = Hovered();
    ASSERT_NE(drawable, nullptr);
    EXPECT_EQ(drawable->GetSprite(), monster);
    EXPECT_EQ(view->GetHoverTarget(), drawable);
    EXPECT_EQ(view->GetInput().GetActionTarget()->GetSprite(), monster);
    EXPECT_EQ(controller->notifications, 1);

    // The last column of the body to the right within rows of the pointer's row.
    const std::int32_t middle = anchor.y - 10;
    const auto rightmost = [&](std::int32_t rows) {
        std::int32_t last = anchor.x;
        TilePosition cell;
        TilePosition floorCell;
        for (std::int32_t y = middle - rows; y <= middle + rows; ++y)
            for (std::int32_t x = anchor.x; x < anchor.x + 64; ++x)
            {
                SpriteDrawable* hit = nullptr;
                if (view->PickAt(PointI{x, y}, cell, floorCell, hit) && hit == drawable)
                    last = std::max(last, x);
            }
        return last;
    };
    const std::int32_t near = rightmost(4);
    const std::int32_t far = rightmost(11);
    struct Move
    {
        const char* what;
        PointI to;
        bool hovered;
        int notifications;
    };
    const Move moves[] = {
        {"still on the body: nothing changes", {anchor.x + 1, anchor.y - 10}, true, 1},
        {"far away: the bare tile", {far + 30, middle}, false, 2},
        {"four pixels beside it, coming from a tile: the 9 x 9 pick", {near + 4, middle}, true, 3},
        {"eleven pixels off the hovered monster: held by the 23 x 23 pick", {far + 11, middle}, true, 3},
        {"twelve pixels off: the bare tile", {far + 12, middle}, false, 4},
        {"eleven pixels off, not hovered before: the same tile, no event", {far + 11, middle}, false, 4},
    };
    for (const Move& move : moves)
    {
        SCOPED_TRACE(move.what);
        PointAt(move.to.x, move.to.y);
        EXPECT_EQ(Hovered() != nullptr, move.hovered);
        EXPECT_EQ(controller->notifications, move.notifications);
        EXPECT_TRUE(view->GetInput().HasHover()) << "the map is under the pointer";
        if (!move.hovered)
        {
            EXPECT_EQ(view->GetInput().GetActionTarget()->GetSprite(), nullptr);
        }
    }

    // Enabling what is enabled does nothing; leaving the view clears the hover once.
    PointAt(anchor.x, anchor.y - 10);
    ASSERT_NE(Hovered(), nullptr);
    const int before = controller->notifications;
    view->SetInputEnabled(true);
    EXPECT_EQ(controller->notifications, before);
    view->GetInput().OnMouseLeave();
    EXPECT_EQ(Hovered(), nullptr);
    EXPECT_FALSE(view->GetInput().HasHover());
    EXPECT_FALSE(view->GetInput().GetActionTarget()->IsTargeting());
    EXPECT_EQ(controller->notifications, before + 1);
    view->Refresh(0.0f);
    EXPECT_EQ(controller->notifications, before + 1) << "nothing changed since";
}

TEST_F(HoverDisplayTest, AScrollUnderAStillPointerIsPickedAgainInRefresh)
{
    PointAt(anchor.x, anchor.y - 10);
    ASSERT_NE(Hovered(), nullptr);
    view->Refresh(0.0f);
    // The view moves three tiles: the monster leaves the pointer without it moving.
    view->SetView(space, Vector3f{106, 100, 0});
    PaintFrame();
    view->Refresh(0.0f);
    EXPECT_EQ(Hovered(), nullptr);
}

TEST_F(HoverDisplayTest, PicksBetweenFramesFollowAStretchOfTheTemplateAndAStepAtOnce)
{
    const auto hitAt = [&](std::int32_t x, std::int32_t y)
    {
        TilePosition cell;
        TilePosition floorCell;
        SpriteDrawable* hit = nullptr;
        return view->PickAt(PointI{x, y}, cell, floorCell, hit) && hit != nullptr && hit->GetSprite() == monster;
    };
    const std::int32_t middle = anchor.y - 10;
    ASSERT_TRUE(hitAt(anchor.x, middle));
    // Points right of the drawable's bounds on the body's row: none is hit as it stands.
    PointAt(anchor.x, middle);
    ASSERT_NE(Hovered(), nullptr);
    const std::int32_t beyond =
        static_cast<std::int32_t>(std::trunc(Hovered()->GetScreenPosition().x)) + Hovered()->GetBounds().right + 1;
    const auto anyHitBeyond = [&]
    {
        for (std::int32_t x = beyond; x < beyond + 64; ++x)
            if (hitAt(x, middle))
                return true;
        return false;
    };
    ASSERT_FALSE(anyHitBeyond());

    // Twice as wide through its template, with no refresh or paint between the picks.
    StorageObject* monsterTemplate = manager->GetObjectStorage()->Get("Data/Creatures/1.xml");
    monsterTemplate->SetFloat("Stretch X", 2.0f);
    EXPECT_TRUE(anyHitBeyond());
    monsterTemplate->RemoveFloat("Stretch X");
    EXPECT_FALSE(anyHitBeyond());

    // A step to the next tile takes the monster away from under the pointer.
    monster->MoveTo(TilePosition{106, 103, 0}, space);
    EXPECT_FALSE(hitAt(anchor.x, middle));
    const PointF moved = view->WorldToScreen(106.0f, 103.0f, 0.0f);
    EXPECT_TRUE(hitAt(static_cast<std::int32_t>(moved.x), static_cast<std::int32_t>(moved.y) - 10));
}

TEST_F(HoverDisplayTest, TheHoveredMonstersBarsPanelAndATutorialShowOverTheScene)
{
    // The reputation colour of the panel's rows: (1, 0.5, 0.5).
    monster->SetIntProperty("Reputation", -625);
    PaintFrame();
    const std::vector<std::uint32_t> without = frame;
    view->ShowTutorial(u"Walk with the arrow keys.");
    PointAt(anchor.x, anchor.y - 10);
    SpriteDrawable* drawable = Hovered();
    ASSERT_NE(drawable, nullptr);
    // Long enough for the panel's and the tutorial's fades (0.25 s and 0.5 s).
    for (int step = 0; step < 12; ++step)
    {
        view->Refresh(0.05f);
        PaintFrame();
    }
    SaveFrame("view-4-hover");
    const std::vector<StatusBarPlacement> bars =
        drawable->GetStatusBars(PointF{static_cast<float>(anchor.x), static_cast<float>(anchor.y)});
    ASSERT_EQ(bars.size(), 2u) << "health and mana";
    EXPECT_FLOAT_EQ(bars[0].fraction, 0.5f);
    EXPECT_FLOAT_EQ(bars[1].fraction, 0.5f);

    // 70 % of the art over what was there.
    const auto isBlend = [&](std::int32_t x, std::int32_t y, const SampleArtColor& art) {
        const std::size_t at = std::size_t(y) * kWidth + std::size_t(x);
        const std::int32_t expected[] = {art.red, art.green, art.blue};
        for (int channel = 0; channel < 3; ++channel)
            if (std::abs(Channel(frame[at], channel) -
                         (expected[channel] * 7 + Channel(without[at], channel) * 3) / 10) > 2)
                return false;
        return true;
    };
    const SampleArtColor arts[] = {SampleArtColors::kBarHealth, SampleArtColors::kBarMana};
    for (std::size_t index = 0; index < bars.size(); ++index)
    {
        const RectF& r = bars[index].rectangle;
        const std::int32_t x = static_cast<std::int32_t>(r.left) + 2 - origin.x;
        const std::int32_t top = static_cast<std::int32_t>(r.top) - origin.y;
        const std::int32_t bottom = static_cast<std::int32_t>(r.bottom) - origin.y;
        const std::int32_t split = bottom - (bottom - top) / 2;
        for (std::int32_t y = top; y < bottom; ++y)
            ASSERT_TRUE(isBlend(x, y, y >= split ? arts[index] : SampleArtColors::kBarEmpty))
                << "bar " << index << " row " << y - top;
    }

    // The tutorial box multiplies the scene by 178 / 255: a pixel in its padding, beside the text.
    TutorialOverlay& tutorials = view->GetTutorials();
    ASSERT_EQ(tutorials.GetList()->GetCount(), 1u);
    ASSERT_EQ(tutorials.GetList()->GetProgress(0), 1.0f);
    const RectF text = dynamic_cast<TutorialEntry*>(tutorials.GetList()->GetCurrent())->GetTextArea()->GetBounds();
    const float margin = static_cast<float>(tutorials.GetMargin());
    const float offset = static_cast<float>(tutorials.GetOffset());
    const auto boxLeft =
        static_cast<std::int32_t>(std::round(kWidth / 2.0f - (text.right - text.left) / 2.0f - margin));
    const auto boxTop =
        static_cast<std::int32_t>(std::round(kHeight / 2.0f - (text.bottom - text.top) / 2.0f - margin + offset));
    for (const PointI& point : {PointI{boxLeft + 2, boxTop + 2}, PointI{boxLeft + 3, boxTop + 20}})
    {
        const std::size_t at = std::size_t(point.y) * kWidth + std::size_t(point.x);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(Channel(frame[at], channel), Channel(without[at], channel) * 178 / 255, 2)
                << "(" << point.x << ", " << point.y << ") channel " << channel;
    }
    const std::size_t outside = std::size_t(boxTop - 3) * kWidth + std::size_t(boxLeft - 3);
    EXPECT_EQ(frame[outside], without[outside]) << "outside the box";

    // The panel's first row, at the view's top left, is drawn in the reputation colour.
    std::size_t reputationPixels = 0;
    for (std::int32_t y = 0; y < 30; ++y)
        for (std::int32_t x = 0; x < 300; ++x)
        {
            const std::uint32_t pixel = At(x, y);
            reputationPixels += std::abs(Channel(pixel, 0) - 255) <= 3 && std::abs(Channel(pixel, 1) - 128) <= 3 &&
                                std::abs(Channel(pixel, 2) - 128) <= 3;
        }
    EXPECT_GT(reputationPixels, 10u);

    // The view's highlight text leads its panel, a blank line before the rows.
    view->SetHighlightText(u"Beside the well");
    view->Refresh(0.05f);
    HighlightLabel* label = view->GetHighlight().GetCurrentLabel();
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->GetLines().size(), drawable->GetRowCount() + 2);
    EXPECT_EQ(label->GetLines()[0].text, u"Beside the well");
    EXPECT_EQ(label->GetLines()[1].text, u"");
    EXPECT_EQ(label->GetLines()[2].text, drawable->GetRowText(0));
}

} // namespace
} // namespace Corvanth
