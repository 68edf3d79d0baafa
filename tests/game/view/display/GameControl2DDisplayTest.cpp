// The two-dimensional view in a window: the sample map drawn row by row with the sample art
// by both renderers, and the red pulse over the view while the controlled creature is dead.

#include "game/view/frame/ControlledSpritesSource.h"
#include "game/view/frame/GameControlInputController.h"
#include "game/view/support/ScriptedArtView.h"
#include "game/view/support/ViewTestSprites.h"
#include "game/view/support/ViewFrameTestSupport.h"
#include "core/Exceptions.h"
#include "data/storage/ObjectStorage.h"
#include "game/view/frame/GameControl2DIsometric.h"
#include "game/view/frame/GameControl2DTopDown.h"
#include "support/map/SampleArtColors.h"
#include "support/map/SampleMap.h"
#include "support/Patience.h"
#include "media/support/ArtTestSupport.h"
#include "platform/color/Color.h"
#include "platform/image/Image.h"
#include "world/GameContracts.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::TestCreature;

// Steers the one sprite the test gives it.
class SteeringController final : public GameControlInputController, public ControlledSpritesSource
{
public:
    std::vector<Sprite*> GetControlledSprites() const override
    {
        return sprite ? std::vector<Sprite*>{sprite} : std::vector<Sprite*>{};
    }
    void Trace() override
    {
        GameControlInputController::Trace();
        ControlledSpritesSource::Trace();
        GC::AddRoot(sprite);
    }

    Sprite* sprite = nullptr;
};

using Testing::SampleArtColor;
using Testing::SampleArtColors;

class GameControl2DDisplayTest : public Testing::ViewFrameTest
{
protected:
    // The frame pixel of a client point of the view, which fills the window from its top left.
    static PointI ToFrame(const GameControl2D* view, const PointF& client)
    {
        const RectF range = view->GetViewRectangle();
        return PointI{static_cast<std::int32_t>(client.x - range.left), static_cast<std::int32_t>(client.y - range.top)};
    }

    static std::uint32_t Rgba(const SampleArtColor& color) { return color.Rgba(); }
};

PointI operator-(const PointI& a, const PointI& b)
{
    return PointI{a.x - b.x, a.y - b.y};
}

// Where a test looks at the frame: a point near the middle of a tile's piece, picked where no
// piece drawn later covers it, and the colour it must have there.
struct FramePoint
{
    const char* what;
    PointI frame;
    std::uint32_t color;
};

TEST_F(GameControl2DDisplayTest, TheSampleMapIsDrawnRowByRowByBothRenderers)
{
    ASSERT_TRUE(hasArt) << "the build makes data/Data/Art.frc";
    ASSERT_TRUE(hasMap) << "the build makes data/Maps/nm1.map";
    struct Case
    {
        const char* frameName;
        const char* entry;
        // The middle of a tile's piece: (x, y, z) projected, moved down by this many tiles.
        float middle;
        // Up from the middle to a point that no later row covers.
        std::int32_t rise;
    };
    // Isometric pieces overlap the next row from their middle down; top-down pieces tile.
    const Case cases[] = {
        {"view-2-nm1-iso", "Gui/Renderers/Isometric.xml", 0.0f, 8},
        {"view-2-nm1-topdown", "Gui/Renderers/Top Down.xml", 0.5f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frameName);
        GameControl2D* view = nullptr;
        StorageObject* entry = manager->GetObjectStorage()->Get(c.entry);
        if (std::string(c.entry).find("Isometric") != std::string::npos)
            view = GC::New<GameControl2DIsometric>(desktop, sprites, entry);
        else
            view = GC::New<GameControl2DTopDown>(desktop, sprites, entry);
        FillWindow(view);
        // In full light and without ceilings the art shows its own colours, the upper floor too.
        view->SetAmbientLight(1.0f);
        view->DisableCeilings();
        view->SetView(space, Vector3f{103, 103, 0});
        testing::internal::CaptureStderr();
        PaintFrame();
        const std::string errors = testing::internal::GetCapturedStderr();
        // A loaded machine may add profiling reports; no tile may fail to load.
        EXPECT_EQ(errors.find("loading tile"), std::string::npos) << errors;
        SaveFrame(c.frameName);

        auto middle = [&](float x, float y, float z) {
            return ToFrame(view, view->WorldToScreen(x, y + c.middle, z)) - PointI{0, c.rise};
        };
        const FramePoint points[] = {
            // Patches of eight tiles: (x / 8 + y / 8) % 3 = 1 is code 2, 0 is code 1.
            {"code-2 grass", middle(96, 110, 0), Rgba(SampleArtColors::kGrass)},
            {"code-4 grass", middle(97, 97, 0), Rgba(SampleArtColors::kLightGrass)},
            {"the upper floor over the house", middle(103, 103, 1), Rgba(SampleArtColors::kUpperFloor)},
            // A front wall (101, 105) rises 64 pixels from its tile's bottom; its upper part lies
            // above the upper floor drawn over its lower part.
            {"a house wall", ToFrame(view, view->WorldToScreen(101, 105 + c.middle, 0)) - PointI{0, 40},
             Rgba(SampleArtColors::kWall)},
        };
        for (const FramePoint& point : points)
        {
            ASSERT_GE(point.frame.x, 0) << point.what;
            ASSERT_GE(point.frame.y, 0) << point.what;
            ASSERT_LT(point.frame.x, kWidth) << point.what;
            ASSERT_LT(point.frame.y, kHeight) << point.what;
            EXPECT_EQ(At(point.frame.x, point.frame.y), point.color)
                << point.what << " at " << point.frame.x << ", " << point.frame.y;
        }
        Element::RemoveChild(desktop, view);
    }
}

TEST_F(GameControl2DDisplayTest, AViewWithoutASizeFillsWhatItsParentOffers)
{
    ASSERT_TRUE(hasArt) << "the build makes data/Data/Art.frc";
    ASSERT_TRUE(hasMap) << "the build makes data/Maps/nm1.map";
    GameControl2D* view = GC::New<GameControl2DTopDown>(
        desktop, sprites, manager->GetObjectStorage()->Get("Gui/Renderers/Top Down.xml"));
    view->SetAmbientLight(1.0f);
    view->DisableCeilings();
    view->SetView(space, Vector3f{103, 103, 0});
    PaintFrame();
    SaveFrame("view-2-unsized");
    EXPECT_FLOAT_EQ(view->GetDesiredSize().width, float(kWidth));
    EXPECT_FLOAT_EQ(view->GetDesiredSize().height, float(kHeight));
    // The map reaches every corner of the window: nothing of the clear colour is left.
    const std::uint32_t clear = kClearColor & 0xFFFFFFu;
    for (const PointI corner : {PointI{2, 2}, PointI{kWidth - 3, 2}, PointI{2, kHeight - 3},
                                PointI{kWidth - 3, kHeight - 3}})
    {
        EXPECT_NE(At(corner.x, corner.y) & 0xFFFFFFu, clear) << corner.x << ", " << corner.y;
    }
    Element::RemoveChild(desktop, view);
}

TEST_F(GameControl2DDisplayTest, TheHousesDoorIsDrawnThroughTheAnimatedFrameRoutines)
{
    ASSERT_TRUE(hasArt) << "the build makes data/Data/Art.frc";
    ASSERT_TRUE(hasMap) << "the build makes data/Maps/nm1.map";
    auto* view = GC::New<GameControl2DTopDown>(desktop, sprites,
                                               manager->GetObjectStorage()->Get("Gui/Renderers/Top Down.xml"));
    FillWindow(view);
    // In full light and without ceilings the door shows its own colours.
    view->SetAmbientLight(1.0f);
    view->DisableCeilings();
    // A door opens its archive once it has a state.
    map->SetDoorState({Testing::SampleMapPlaces::kDoorX, Testing::SampleMapPlaces::kDoorY, 0},
                                      DoorState{0.0f, DoorMode::Closing});
    view->SetView(space, Vector3f{103, 103, 0});
    // The door's archive opens on the art worker: the frames are painted until it shows.
    const auto doorPixels = [this] {
        std::size_t count = 0;
        for (const std::uint32_t pixel : frame)
            count += pixel == Rgba(SampleArtColors::kDoorShut) || pixel == Rgba(SampleArtColors::kDoorOpen);
        return count;
    };
    EXPECT_TRUE(Testing::PollUntil([&] { return doorPixels() >= 200; },
                                   [&] {
                                       Testing::DrainMainThreadUntil([] { return true; });
                                       view->Refresh(0.02f);
                                       PaintFrame();
                                   }))
        << doorPixels() << " door pixels";
    SaveFrame("view-2-nm1-door");
    Element::RemoveChild(desktop, view);
}

TEST_F(GameControl2DDisplayTest, ADeadControlledCreatureTurnsTheViewRedWithThePhase)
{
    auto* view = GC::New<Testing::ScriptedArtView<GameControl2DIsometric>>(
        desktop, sprites, manager->GetObjectStorage()->Get("Gui/Renderers/Isometric.xml"));
    FillWindow(view);
    view->SetAmbientLight(1.0f);
    view->SetView(space, Vector3f{103, 103, 0});
    auto* controller = GC::New<SteeringController>();
    view->AddController(controller);
    auto* creature = GC::New<TestCreature>();

    // The multiply fill scales each channel of what lies below by (p, 0.1 p, 0.1 p), with
    // p = (sin(2 pi phase) + 1) 0.2 + 0.8 and each factor clamped at 1. Over a background of three
    // different channels a plain fill of that colour would differ in each of them.
    const std::uint8_t below[3] = {0x80, 0xC0, 0x40};
    struct Case
    {
        const char* name;
        Sprite* controlled;
        bool dead;
        float advance;
        std::optional<float> p;
    };
    const Case cases[] = {
        {"no controlled creature", nullptr, false, 0.0f, std::nullopt},
        {"a living creature", creature, false, 0.0f, std::nullopt},
        {"dead, phase 0", creature, true, 0.0f, 1.0f},
        {"dead, phase 0.25: red clamped", creature, true, 2.5f, 1.2f},
        {"dead, phase 0.75", creature, true, 5.0f, 0.8f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        controller->sprite = c.controlled;
        creature->dead = c.dead;
        view->Refresh(c.advance);
        manager->UpdateLayout();
        GLContext::Require().Clear(Color::FromArgb(255, below[0], below[1], below[2]).ToPacked());
        manager->PushOrthoProjection(false);
        desktop->PaintIfVisible(manager->GetPainter());
        manager->PopProjection();
        frame = ReadFrame(*window);
        const std::uint32_t pixel = At(kWidth / 2, kHeight / 2);
        const int shown[3] = {static_cast<int>(pixel & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                              static_cast<int>((pixel >> 16) & 0xFF)};
        const float p = c.p.value_or(1.0f);
        const float factors[3] = {std::min(p, 1.0f), c.p ? 0.1f * p : 1.0f, c.p ? 0.1f * p : 1.0f};
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(shown[channel], std::lround(static_cast<float>(below[channel]) * factors[channel]), 2)
                << "channel " << channel;
    }
}

} // namespace
} // namespace Corvanth

namespace Corvanth
{
namespace
{

TEST_F(GameControl2DDisplayTest, TheSixRelationTintsAreMadeWithTheView)
{
    GameControl2D* view = GC::New<GameControl2DIsometric>(
        desktop, sprites, manager->GetObjectStorage()->Get("Gui/Renderers/Isometric.xml"));
    // A picture opaque but for its outer ring: a tint paints the opaque pixels that touch the
    // ring in its own premultiplied colour and leaves the inner ones alone.
    std::vector<std::uint32_t> pixels(36, 0u);
    for (std::size_t y = 1; y <= 4; ++y)
        for (std::size_t x = 1; x <= 4; ++x)
            pixels[y * 6 + x] = 0xFFFFFFFFu;
    Image* picture = GC::New<GeneratedImage>(Testing::MakeImage("rgba32", 6, 6, pixels).Get());
    // 255 times the colours, in the order of the relations.
    const int expected[GameControl2D::kColorBlitterCount][3] = {
        {64, 64, 64}, {0, 64, 0}, {38, 38, 64}, {102, 0, 0}, {61, 0, 94}, {26, 26, 128},
    };
    GLContext::Require().Clear(Color::FromArgb(255, 0, 0, 0).ToPacked());
    manager->PushOrthoProjection(false);
    for (std::size_t index = 0; index < GameControl2D::kColorBlitterCount; ++index)
    {
        RenderOperation* tint = view->GetColorBlitter(index);
        ASSERT_NE(tint, nullptr) << index;
        manager->GetPainter()->DrawImage(picture, tint, PointI{static_cast<std::int32_t>(10 + 10 * index), 10},
                                         RectI{0, 6, 0, 6});
    }
    manager->PopProjection();
    frame = ReadFrame(*window);
    SaveFrame("view-2-relation-tints");
    for (std::size_t index = 0; index < GameControl2D::kColorBlitterCount; ++index)
    {
        const std::int32_t left = static_cast<std::int32_t>(10 + 10 * index);
        const std::uint32_t edge = At(left + 1, 11);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(static_cast<int>((edge >> (8 * channel)) & 0xFF), expected[index][channel], 2)
                << "tint " << index << " channel " << channel;
        EXPECT_EQ(At(left + 2, 12) & 0xFFFFFFu, 0u) << "tint " << index << ": inside";
        EXPECT_EQ(At(left, 10) & 0xFFFFFFu, 0u) << "tint " << index << ": the clear ring";
    }
    EXPECT_THROW(view->GetColorBlitter(GameControl2D::kColorBlitterCount), ArgumentOutOfRangeException);
}

} // namespace
} // namespace Corvanth
