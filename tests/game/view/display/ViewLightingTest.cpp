// The view's scene as it draws it over the sample map: lit by the light map (ambient level and a
// free-standing light), its ceilings driven and cross-faded as the viewer walks in and out of the
// house, the freeze-frame capture and the compositing targets, with and without framebuffer
// objects, and a static view that draws neither light map nor captured frame.

#include "game/view/support/FrameTestSupport.h"
#include "game/view/support/ViewFrameTestSupport.h"
#include "game/view/support/ViewTestSprites.h"

#include "core/Exceptions.h"
#include "core/TaskQueue.h"
#include "game/model/creatures/Creature.h"
#include "support/Patience.h"
#include "game/view/draw/CompositingTargets.h"
#include "game/view/draw/LightMap.h"
#include "game/view/draw/AnimatedSpriteDrawable.h"
#include "game/view/draw/SpriteDrawable.h"
#include "media/animation/KeyframeTrack.h"
#include "game/view/frame/SaysAndEmotesOverlay.h"
#include "game/view/frame/GameControl2DIsometric.h"
#include "game/view/frame/GameControl2DTopDown.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "platform/gl/RenderTexture.h"
#include "platform/image/Image.h"
#include "support/ExpectThrowText.h"
#include "support/map/SampleArtColors.h"
#include "support/map/SampleMap.h"
#include "world/particles/FreeStandingLight.h"
#include "world/map/TileMap.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

using Testing::Channel;
using Testing::SampleArtColor;
using Testing::SampleArtColors;
using Testing::SampleMapPlaces;

// The byte of an ambient level of 0.3 in the light map: (0.3^(1/2.2) + 0.001) * 255, truncated.
constexpr int kAmbientByte = 147;

// Builds the view to test and finds its way around the painted frame: from a world position to a
// pixel, from a light level to a colour, and from a sprite to the drawable that the view's rows
// hold for it. The tests drive the view by setting its state and then painting, because ceilings,
// light map and captures are brought up to date by the draw.
class ViewLightingTest : public Testing::ViewFrameTest
{
protected:
    GameControl2D* MakeView(bool isometric)
    {
        // The renderer's entry has to match the class made below, so both are chosen by the same
        // flag.
        StorageObject* entry =
            manager->GetObjectStorage()->Get(isometric ? "Gui/Renderers/Isometric.xml" : "Gui/Renderers/Top Down.xml");
        GameControl2D* view = nullptr;
        if (isometric)
            view = GC::New<GameControl2DIsometric>(desktop, sprites, entry);
        else
            view = GC::New<GameControl2DTopDown>(desktop, sprites, entry);
        // The view covers the window from here on; a test that wants a smaller one sets its width
        // or height afterwards.
        FillWindow(view);
        return view;
    }

    // The frame pixel near the middle of a tile's ground piece: the projection of (x, y + 0.5)
    // top-down; isometric pieces are lozenges whose middle lies 8 pixels above the projection of
    // their cell's corner.
    PointI TileMiddle(const GameControl2D* view, bool isometric, float x, float y, float z) const
    {
        // WorldToScreen answers in the view's own scrolled coordinates. Taking off the view
        // rectangle's left and top makes it a frame pixel, which holds for views that start at the
        // window's top left corner.
        const PointF screen = view->WorldToScreen(x, y + (isometric ? 0.0f : 0.5f), z);
        const RectF range = view->GetViewRectangle();
        return PointI{static_cast<std::int32_t>(screen.x - range.left),
                      static_cast<std::int32_t>(screen.y - range.top) - (isometric ? 8 : 0)};
    }

    // Expects a colour multiplied by a light map byte: 255 leaves it as it is, 0 makes it black,
    // and a channel of 200 under kAmbientByte becomes 200 * 147 / 255 = 115. The range absorbs the
    // truncation here and the rounding of the drawing.
    static void ExpectScaled(std::uint32_t pixel, const SampleArtColor& color, int byte, const std::string& what,
                             int range = 3)
    {
        EXPECT_NEAR(Channel(pixel, 0), color.red * byte / 255, range) << what;
        EXPECT_NEAR(Channel(pixel, 1), color.green * byte / 255, range) << what;
        EXPECT_NEAR(Channel(pixel, 2), color.blue * byte / 255, range) << what;
    }
    // The same rule as ExpectScaled, but as an answer instead of an expectation, for tests that
    // count matching pixels.
    static bool IsScaled(std::uint32_t pixel, const SampleArtColor& color, int byte, int range = 3)
    {
        return std::abs(int(Channel(pixel, 0)) - color.red * byte / 255) <= range &&
               std::abs(int(Channel(pixel, 1)) - color.green * byte / 255) <= range &&
               std::abs(int(Channel(pixel, 2)) - color.blue * byte / 255) <= range;
    }

    // The frame rectangle that the house's cells cover on both levels.
    RectI HouseArea(const GameControl2D* view) const
    {
        const RectF range = view->GetViewRectangle();
        // Left and top start at the far side and right and bottom at 0, so the corners that follow
        // pull the edges into place. The order is left, right, top, bottom.
        RectI area{kWidth, 0, kHeight, 0};
        const float left = SampleMapPlaces::kHouseLeft;
        const float top = SampleMapPlaces::kHouseTop;
        const float size = SampleMapPlaces::kHouseSize;
        for (const float z : {0.0f, 1.0f})
            for (const float x : {left, left + size})
                for (const float y : {top, top + size})
                {
                    // All eight corners of the two levels are projected, because which of them
                    // ends up outermost depends on the projection.
                    const PointF p = view->WorldToScreen(x, y, z);
                    area.left = std::min(area.left, std::int32_t(p.x - range.left));
                    area.right = std::max(area.right, std::int32_t(p.x - range.left));
                    area.top = std::min(area.top, std::int32_t(p.y - range.top));
                    area.bottom = std::max(area.bottom, std::int32_t(p.y - range.top));
                }
        // Cut to the frame, so that loops over the area can read each of its pixels without a
        // check of their own.
        area.left = std::max(0, area.left);
        area.top = std::max(0, area.top);
        area.right = std::min(kWidth, area.right);
        area.bottom = std::min(kHeight, area.bottom);
        return area;
    }

    // The drawable the rows hold for the sprite, or null.
    static AnimatedSpriteDrawable* DrawableOf(const GameControl2D* view, const Sprite* sprite)
    {
        // Searches rows, their levels and the sprites of each level in turn, and stops at the
        // first entry for the sprite. Null also comes back when that entry's drawable is not an
        // AnimatedSpriteDrawable, through the dynamic_cast.
        for (const DrawRow& row : view->GetRows().GetRows())
            for (const DrawRowLevel& level : row.GetLevels())
                for (const SpriteEntry& entry : level.GetSprites().GetEntries())
                    if (entry.drawable->GetSprite() == sprite)
                        return dynamic_cast<AnimatedSpriteDrawable*>(entry.drawable);
        return nullptr;
    }
    // Whether the sprite's drawable has the art of its current frame.
    static bool ShowsFrame(const GameControl2D* view, const Sprite* sprite)
    {
        // A drawable can be in the rows before its animation or the layers of its frame have
        // arrived, so finding it is not enough.
        const AnimatedSpriteDrawable* drawable = DrawableOf(view, sprite);
        return drawable && drawable->GetTrack()->GetAnimation() && !drawable->GetTrack()->GetLayers().empty();
    }

    void Place(Sprite* sprite, std::int32_t x, std::int32_t y)
    {
        sprite->Initialize(sprites);
        sprite->MoveTo(TilePosition{x, y, 0}, space);
    }
};

// The frames of the lit sample map, with the sRGB framebuffer hidden: the light map carries
// gamma-encoded bytes.
class LitFrameTest : public ViewLightingTest
{
protected:
    void SetUp() override
    {
        // The mask has to be in place while the base class sets up the window, as that is when the
        // choice for or against sRGB is made. It is lifted right afterwards, so that contexts made
        // later see the driver's real capabilities.
        GLContext::SetCapabilityMaskForTesting(
            GLCapabilityMask{{"GL_EXT_texture_sRGB", "GL_EXT_framebuffer_sRGB", "GL_ARB_framebuffer_sRGB"}, {}});
        ViewLightingTest::SetUp();
        GLContext::SetCapabilityMaskForTesting({});
    }
};

TEST_F(LitFrameTest, TheHouseHidesItsUpperFloorAndTheLightBrightensItsGrassUnderAmbientLight)
{
    ASSERT_TRUE(hasArt) << "the build makes data/Data/Art.frc";
    ASSERT_TRUE(hasMap) << "the build makes data/Maps/nm1.map";
    // Checked first, because the expected colours below are plain products of encoded bytes, which
    // an sRGB framebuffer would convert once more.
    ASSERT_FALSE(GLContext::IsUsingSrgb());
    sprites->SetArtArchiveManager(manager->GetArchiveManager());
    // The trader's template makes a humanoid of the sample body; the rat is the monster.
    Model::Creature* player = Model::Creature::CreateCreature(manager->GetObjectStorage()->Get("Data/Creatures/2.xml"));
    Model::Creature* monster = Model::Creature::CreateCreature(manager->GetObjectStorage()->Get("Data/Creatures/1.xml"));
    auto* light = GC::New<FreeStandingLight>();
    light->SetColor(ColorF{1.0f, 1.0f, 1.0f, 1.0f});
    light->SetRadius(3.0f);
    // With a radius of 3 the light at x = 108 reaches the monster, 2 tiles away, but not the
    // player, 6 tiles away, who is therefore seen under the ambient level alone.
    Place(player, 102, 103);
    Place(monster, 110, 103);
    Place(light, 108, 103);
    player->UpdateArt();
    monster->UpdateArt();

    for (const bool isometric : {false, true})
    {
        const std::string name = isometric ? "view-3-nm1-lit-iso" : "view-3-nm1-lit-topdown";
        SCOPED_TRACE(name);
        GameControl2D* view = MakeView(isometric);
        view->SetAmbientLight(0.3f);
        view->SetView(space, Vector3f{102, 103, 0});
        // Captured from before the first paint, so that a tile which fails to load in any of the
        // polled frames is noticed.
        testing::internal::CaptureStderr();
        // The creatures' art arrives through the main-thread queue and they fade in as they
        // appear; a drawable is made when the rows first reach its cell and loads its frame's
        // layers from its first refresh on. The frame is taken once both stand at their opacity
        // and their drawables have their frames.
        ASSERT_TRUE(Testing::PollUntil(
            [&] {
                // The opacities are compared exactly: a creature that is still on its way to its
                // target would have the wrong colours in the frame.
                return player->GetOpacity() == player->GetTargetOpacity() &&
                       monster->GetOpacity() == monster->GetTargetOpacity() && ShowsFrame(view, player) &&
                       ShowsFrame(view, monster);
            },
            [&] {
                // Art that has arrived is taken over first, then sprites and view move on by 0.05
                // seconds, and the paint comes last, so that it works with the state just reached.
                TaskQueue::GetMainThreadQueue()->RunPending();
                sprites->Refresh(0.05f);
                view->Refresh(0.05f);
                PaintFrame();
            }));
        // The condition can come true through the last paint itself, so one more is made with both
        // creatures complete.
        PaintFrame();
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors.find("loading tile"), std::string::npos) << errors;
        SaveFrame(name);
        EXPECT_EQ(view->GetLightMap()->GetAmbientLight(), 0.3f);

        // Every pixel of the house on both levels is looked at, so a single piece of the upper
        // floor left standing would be counted.
        const RectI house = HouseArea(view);
        std::int32_t upperFloorPixels = 0;
        for (std::int32_t y = house.top; y < house.bottom; ++y)
            for (std::int32_t x = house.left; x < house.right; ++x)
                if (IsScaled(At(x, y), SampleArtColors::kUpperFloor, kAmbientByte))
                    ++upperFloorPixels;
        EXPECT_EQ(upperFloorPixels, 0) << "the upper floor over the viewer is hidden";

        // The player's body, lit by the ambient level only, above its anchor.
        const PointF anchor = view->WorldToScreen(102, 103, 0);
        const RectF range = view->GetViewRectangle();
        std::int32_t bodyPixels = 0;
        // A box of 96 by 112 pixels, most of it above the anchor, because a sprite stands on its
        // anchor point and rises from there.
        for (std::int32_t y = std::int32_t(anchor.y - range.top) - 96; y < std::int32_t(anchor.y - range.top) + 16; ++y)
            for (std::int32_t x = std::int32_t(anchor.x - range.left) - 48; x < std::int32_t(anchor.x - range.left) + 48; ++x)
                if (y >= 0 && IsScaled(At(x, y), SampleArtColors::kBody, kAmbientByte))
                    ++bodyPixels;
        EXPECT_GT(bodyPixels, 100) << "the player's body";

        // The monster, at the frame's right edge top-down; the light's glow reaches it, so it is
        // told by its hue: red far above green and blue, as nothing else on the map is.
        const PointF monsterAnchor = view->WorldToScreen(110, 103, 0);
        const std::int32_t monsterX = std::int32_t(monsterAnchor.x - range.left);
        const std::int32_t monsterY = std::int32_t(monsterAnchor.y - range.top);
        std::int32_t monsterPixels = 0;
        // The box is cut to the frame on all sides, since the monster stands at the edge and part
        // of its box may lie outside.
        for (std::int32_t y = std::max(0, monsterY - 64); y < std::min(kHeight, monsterY + 16); ++y)
            for (std::int32_t x = std::max(0, monsterX - 48); x < std::min(kWidth, monsterX + 48); ++x)
            {
                const std::uint32_t pixel = At(x, y);
                // A ratio between channels holds at any brightness: (150, 30, 30) passes and so
                // does (75, 15, 15) at half the light. The floor of 60 keeps out pixels too dark
                // for the ratio to mean much.
                if (Channel(pixel, 0) > 60 && Channel(pixel, 0) > 3 * Channel(pixel, 1) &&
                    Channel(pixel, 0) > 3 * Channel(pixel, 2))
                    ++monsterPixels;
            }
        EXPECT_GT(monsterPixels, 100) << "the monster";

        const PointI floor = TileMiddle(view, isometric, 103, 101, 0);
        ExpectScaled(At(floor.x, floor.y), SampleArtColors::kHouseFloor, kAmbientByte, "a free house floor");
        // (108, 111): patch (13 + 13) % 3 = 2, dark grass; 8 tiles from the light.
        const PointI far = TileMiddle(view, isometric, 108, 111, 0);
        ExpectScaled(At(far.x, far.y), SampleArtColors::kDarkGrass, kAmbientByte, "grass far from the light");
        // (108, 103): patch (13 + 12) % 3 = 1, grass.
        const PointI lit = TileMiddle(view, isometric, 108, 103, 0);
        const std::uint32_t pixel = At(lit.x, lit.y);
        // Only a lower bound, for the light is near its full strength on its own tile. A channel
        // of 100 has to reach 90 here, where the ambient level alone would give 57.
        EXPECT_GE(Channel(pixel, 0), 0.9 * SampleArtColors::kGrass.red) << "grass under the light";
        EXPECT_GE(Channel(pixel, 1), 0.9 * SampleArtColors::kGrass.green) << "grass under the light";
        EXPECT_GE(Channel(pixel, 2), 0.9 * SampleArtColors::kGrass.blue) << "grass under the light";
        // The view leaves the desktop before the next one is made, otherwise both projections
        // would be painted into the second frame.
        Element::RemoveChild(desktop, view);
    }
}

TEST_F(LitFrameTest, HalfASecondAfterTheViewerWalksOutTheRoofIsTheMeanOfBothPictures)
{
    ASSERT_TRUE(hasArt && hasMap);
    GameControl2D* view = MakeView(true);
    // The cross-fade needs the compositing targets; without them the ceilings would switch at once
    // and there would be no half-way picture to measure.
    ASSERT_TRUE(view->IsCompositingSupported());
    // An ambient level of 1 gives the light map byte 255, so colours can be compared as they are
    // in the art.
    view->SetAmbientLight(1.0f);
    view->SetView(space, Vector3f{102, 103, 0});
    PaintFrame();
    EXPECT_EQ(view->GetCeilingFade(), 0.0f) << "a new map shows at once";
    const std::uint8_t inside = view->GetCeilingLevel();
    EXPECT_NE(inside, CeilingComputer::kNoSlot);

    // Out of the door, two tiles north of it.
    view->SetView(space, Vector3f{102, 98, 0});
    PaintFrame();
    EXPECT_EQ(view->GetCeilingLevel(), CeilingComputer::kNoSlot);
    EXPECT_EQ(view->GetCeilingFade(), 1.0f);
    // Copied, because each further paint overwrites the frame. At a fade of 1 this is the old
    // picture alone, which makes it one end of the mean below.
    const std::vector<std::uint32_t> old = frame;
    const PointI roof = TileMiddle(view, true, 103, 102, 1);
    EXPECT_FALSE(IsScaled(old[std::size_t(roof.y) * kWidth + roof.x], SampleArtColors::kUpperFloor, 255))
        << "the old picture, without the roof, covers the new one";

    // The fade falls by one per second: 1 - 0.5 = 0.5, the point at which both pictures count
    // equally.
    view->Refresh(0.5f);
    PaintFrame();
    SaveFrame("view-3-nm1-ceiling-fade");
    const std::vector<std::uint32_t> half = frame;
    // Runs past the end on purpose: 0.5 - 0.6 would be below 0, and the fade has to stop at 0.
    view->Refresh(0.6f);
    PaintFrame();
    EXPECT_EQ(view->GetCeilingFade(), 0.0f);
    ExpectScaled(At(roof.x, roof.y), SampleArtColors::kUpperFloor, 255, "the roof, once the fade is over");
    for (int channel = 0; channel < 3; ++channel)
    {
        const double mean = (Channel(old[std::size_t(roof.y) * kWidth + roof.x], channel) +
                             Channel(At(roof.x, roof.y), channel)) /
                            2.0;
        // The tolerance is about 10 of 255 levels. Channels of 40 and 200 at the two ends, for
        // instance, must give between 110 and 130 half-way.
        EXPECT_NEAR(Channel(half[std::size_t(roof.y) * kWidth + roof.x], channel), mean, 0.04 * 255)
            << "channel " << channel;
    }
}

TEST_F(ViewLightingTest, TheCeilingFadesOverASecondAndTurnsBackFromWhereItWas)
{
    ASSERT_TRUE(hasMap);
    GameControl2D* view = MakeView(false);
    view->SetAmbientLight(1.0f);
    // Starts outside the house, so the first fade is the one on entering it, the opposite way
    // round from the test of the roof's picture.
    view->SetView(space, Vector3f{102, 98, 0});
    PaintFrame();
    EXPECT_EQ(view->GetCeilingLevel(), CeilingComputer::kNoSlot);
    EXPECT_EQ(view->GetCeilingFade(), 0.0f);

    view->SetView(space, Vector3f{102, 103, 0});
    PaintFrame();
    EXPECT_NE(view->GetCeilingLevel(), CeilingComputer::kNoSlot);
    EXPECT_EQ(view->GetPreviousCeilingLevel(), CeilingComputer::kNoSlot);
    EXPECT_EQ(view->GetCeilingFade(), 1.0f) << "the roof fades out from 1";
    view->Refresh(0.3f);
    EXPECT_NEAR(view->GetCeilingFade(), 0.7f, 1e-6f) << "at one per second";

    view->SetView(space, Vector3f{102, 98, 0});
    PaintFrame();
    // On turning back, old and new picture change places, and so do their shares: 1 - 0.7 = 0.3.
    // The picture that stood at 70 % as the old one goes on at 70 % as the new one, so nothing
    // jumps.
    EXPECT_NEAR(view->GetCeilingFade(), 0.3f, 1e-6f) << "back within half a second: 1 - the rest";
    view->Refresh(2.0f);
    EXPECT_EQ(view->GetCeilingFade(), 0.0f) << "clamped at 0";

    // Another map: the recompute count changes and nothing fades.
    auto* otherMap = GC::New<Map>(manager->GetObjectStorage());
    ASSERT_TRUE(otherMap->Load(MakeRef<Path>(fileSystem, "Maps/nm1.map")));
    auto* other = GC::New<GridSpace>(otherMap);
    other->Initialize(sprites);
    view->SetView(other, Vector3f{102, 103, 0});
    PaintFrame();
    EXPECT_NE(view->GetCeilingLevel(), CeilingComputer::kNoSlot);
    EXPECT_EQ(view->GetCeilingFade(), 0.0f);
}

TEST_F(ViewLightingTest, ATileChangeOverTheCentreRebuildsTheRowsOnceAndDisablingCeilingsOnceMore)
{
    ASSERT_TRUE(hasMap);
    GameControl2D* view = MakeView(false);
    view->SetAmbientLight(1.0f);
    view->SetView(space, Vector3f{102, 103, 0});
    PaintFrame();
    // The counter runs on for the life of the view, so later checks compare differences instead of
    // totals.
    const std::uint32_t first = view->GetCeilingRebuildCount();
    EXPECT_EQ(first, 1u) << "the new map";
    EXPECT_TRUE(view->IsCellHidden(103, 102, 1));

    struct Case
    {
        const char* what;
        TileRectangle region;
        std::uint32_t rebuilds;
    };
    // Regions are left, top, right, bottom with the last two exclusive, and the centre cell is
    // (102, 103). The first covers x 101 to 103 and y 102 to 103; the second begins at x = 103;
    // the third ends at x = 101 and y = 102.
    const Case cases[] = {
        {"over the centre cell", TileRectangle{101, 102, 104, 104}, 1},
        {"beside it", TileRectangle{103, 103, 105, 105}, 0},
        {"touching it only at its exclusive end", TileRectangle{100, 100, 102, 103}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::uint32_t before = view->GetCeilingRebuildCount();
        SpaceEventArgs change(c.region);
        // No tile is really altered: the event is raised by hand, as the region it carries is all
        // that decides here.
        space->OnTileChanged(change);
        // The event itself only marks the states; the rebuild waits for the next paint.
        EXPECT_EQ(view->AreCeilingStatesDirty(), c.rebuilds != 0);
        // Painted twice to show that the first paint uses up the mark: a rebuild in each frame
        // would count 2.
        PaintFrame();
        PaintFrame();
        EXPECT_EQ(view->GetCeilingRebuildCount() - before, c.rebuilds);
    }

    const std::uint32_t before = view->GetCeilingRebuildCount();
    // Called twice on purpose: the second call must not ask for another rebuild, so the count
    // below is 1 and not 2.
    view->DisableCeilings();
    view->DisableCeilings();
    EXPECT_FALSE(view->AreCeilingsEnabled());
    // The ceiling computer loses its tile map in the call itself, so the cell counts as visible
    // before anything has been painted.
    EXPECT_EQ(view->GetCeilingComputer()->GetTileMap(), nullptr);
    EXPECT_FALSE(view->IsCellHidden(103, 102, 1)) << "nothing is hidden";
    PaintFrame();
    PaintFrame();
    EXPECT_EQ(view->GetCeilingRebuildCount() - before, 1u);
    ExpectScaled(At(TileMiddle(view, false, 103, 102, 1).x, TileMiddle(view, false, 103, 102, 1).y),
                 SampleArtColors::kUpperFloor, 255, "the upper floor shows");
    // A move out of the house would be a change of ceiling in an ordinary view; here it must not
    // give the computer its tile map back.
    view->SetView(space, Vector3f{102, 98, 0});
    PaintFrame();
    EXPECT_EQ(view->GetCeilingComputer()->GetTileMap(), nullptr) << "off for good";
}

TEST_F(ViewLightingTest, AStaticViewDrawsNoLightMapAndNeverShowsItsCapture)
{
    ASSERT_TRUE(hasArt && hasMap);
    GameControl2D* view = MakeView(false);
    view->SetStatic();
    // An ambient level of 0 would turn the scene black if a light map were drawn, so grass in its
    // full colour proves that none was.
    view->SetAmbientLight(0.0f);
    view->SetView(space, Vector3f{103, 110, 0});
    view->RequestCapture();
    PaintFrame();
    // The capture is marked as taken, but its fade is 0 from the start, and so it has no part in
    // the picture.
    EXPECT_TRUE(view->IsCaptured());
    EXPECT_EQ(view->GetCaptureFade(), 0.0f);
    EXPECT_EQ(view->GetLightMap()->GetTexture(), nullptr) << "no light map is built";
    // (103, 110): patch (12 + 13) % 3 = 1, grass, unlit by an ambient level of 0.
    const PointI grass = TileMiddle(view, false, 103, 110, 0);
    ExpectScaled(At(grass.x, grass.y), SampleArtColors::kGrass, 255, "grass in its own colour");
}

TEST_F(ViewLightingTest, TheCaptureCoversTheNextPictureAndFadesOutOverASecond)
{
    ASSERT_TRUE(hasArt && hasMap);
    GameControl2D* view = MakeView(false);
    view->SetAmbientLight(1.0f);
    view->SetView(space, Vector3f{103, 110, 0});
    PaintFrame();
    // Kept for comparison, since the following paints replace the frame.
    const std::vector<std::uint32_t> before = frame;
    const PointI probe = TileMiddle(view, false, 103, 110, 0);
    ExpectScaled(At(probe.x, probe.y), SampleArtColors::kGrass, 255, "grass");

    // The picture of the next draw is kept; the scene then goes dark under it.
    view->RequestCapture();
    PaintFrame();
    EXPECT_TRUE(view->IsCaptured());
    EXPECT_EQ(view->GetCaptureFade(), 1.0f);
    // Compared exactly, without a tolerance: at a fade of 1 the capture must reproduce the picture
    // bit for bit.
    EXPECT_EQ(At(probe.x, probe.y), before[std::size_t(probe.y) * kWidth + probe.x]);
    // From here on the live scene is black, so any colour left at the probe comes from the
    // capture.
    view->SetAmbientLight(0.0f);
    PaintFrame();
    EXPECT_EQ(At(probe.x, probe.y), before[std::size_t(probe.y) * kWidth + probe.x])
        << "while the fade is 1 only the captured picture shows";

    view->Refresh(0.5f);
    PaintFrame();
    // The captured green counts half and the black scene adds nothing, which leaves green / 2.
    EXPECT_NEAR(Channel(At(probe.x, probe.y), 1), SampleArtColors::kGrass.green / 2.0, 3)
        << "half the captured picture over the dark live one";
    // The second half second brings the fade to 1 - 0.5 - 0.5 = 0, and the capture no longer
    // covers anything.
    view->Refresh(0.5f);
    PaintFrame();
    ExpectScaled(At(probe.x, probe.y), SampleArtColors::kGrass, 0, "the live picture alone");
    view->ClearCapture();
    EXPECT_FALSE(view->IsCaptured());
}

TEST_F(ViewLightingTest, AViewInPartOfTheWindowIsCapturedWhole)
{
    ASSERT_TRUE(hasArt && hasMap);
    GameControl2D* view = MakeView(false);
    // The top left 800 x 512 of the window: the scissor of the view's depth clear lies on it in
    // the capture target too, which is drawn upside down.
    view->SetWidth(800.0f);
    view->SetHeight(512.0f);
    view->SetAmbientLight(1.0f);
    view->SetView(space, Vector3f{103, 104, 0});
    view->DisableCeilings();
    PaintFrame();
    // The live picture, taken before the capture is asked for, is what the captured one is
    // measured against.
    const std::vector<std::uint32_t> live = frame;
    view->RequestCapture();
    PaintFrame();
    SaveFrame("view-3-partial-capture");
    // At a fade of 1 the capture hides the scene beneath it. With a lower one the comparison would
    // read a mixture of both, so the test stops here if it is not 1.
    ASSERT_EQ(view->GetCaptureFade(), 1.0f);
    std::int32_t drawn = 0;
    std::int32_t differing = 0;
    for (std::int32_t y = 0; y < 512; ++y)
        for (std::int32_t x = 0; x < 800; ++x)
        {
            // Where the scene draws nothing, the capture holds its black and the window its own clear colour.
            const std::uint32_t pixel = live[std::size_t(y) * kWidth + x];
            if (pixel == kClearColor)
                continue;
            ++drawn;
            if (At(x, y) != pixel)
                ++differing;
        }
    // More than 204800 of the 409600 pixels must have been compared, so that an almost empty
    // picture cannot pass as an equal one.
    EXPECT_GT(drawn, 800 * 512 / 2);
    EXPECT_EQ(differing, 0) << "the captured picture is the live one";
}

TEST_F(ViewLightingTest, CompositingTargetsAreKeptPerSlotWhileTheirSizeStays)
{
    GameControl2D* view = MakeView(false);
    ASSERT_TRUE(view->IsCompositingSupported());
    // The flag picks one of two slots, and each slot remembers one target. The same slot and size
    // give the same object again.
    RenderTexture* first = view->GetCompositingTarget(false, 100, 50);
    EXPECT_EQ(view->GetCompositingTarget(false, 100, 50), first);
    RenderTexture* other = view->GetCompositingTarget(true, 100, 50);
    EXPECT_NE(other, first);
    // One changed dimension is enough to replace a slot's target. The other slot is left alone, as
    // the request for it three lines on shows.
    RenderTexture* taller = view->GetCompositingTarget(false, 100, 60);
    EXPECT_NE(taller, first);
    EXPECT_EQ(taller->GetImage()->GetHeight(), 60);
    EXPECT_EQ(view->GetCompositingTarget(true, 100, 50), other);
    // Both slots are tried, one with a size of 0 and one with a negative size. The size is refused
    // before the slot is touched, so its target survives the exception.
    Testing::ExpectThrowText<RuntimeException>([&] { view->GetCompositingTarget(false, 0, 50); },
                                               "Invalid dimensions.");
    Testing::ExpectThrowText<RuntimeException>([&] { view->GetCompositingTarget(true, 10, -1); },
                                               "Invalid dimensions.");
    EXPECT_EQ(view->GetCompositingTarget(true, 100, 50), other) << "a refused size keeps the target";
}

TEST_F(ViewLightingTest, TheLightMapFollowsThePainterAndAnEmptyViewDrawsNone)
{
    ASSERT_TRUE(hasMap);
    GameControl2D* view = MakeView(false);
    view->SetAmbientLight(1.0f);
    view->SetView(space, Vector3f{103, 110, 0});
    PaintFrame();
    const RectI whole = view->GetLightMap()->GetRectangle();
    // The light map is wider than the view by a 63rd, in whole pixels: 1024 + 16 = 1040, and 512 +
    // 8 = 520 for the narrower view below.
    EXPECT_EQ(whole.Width(), 1024 + 1024 / 63);

    view->SetWidth(512.0f);
    PaintFrame();
    EXPECT_EQ(view->GetLightMap()->GetRectangle().Width(), 512 + 512 / 63) << "the narrower view";

    // A view without width skips the light map quietly: nothing is written to stderr and the
    // rectangle keeps the value of the last real draw.
    view->SetWidth(0.0f);
    testing::internal::CaptureStderr();
    PaintFrame();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(view->GetLightMap()->GetRectangle().Width(), 512 + 512 / 63) << "nothing to light";
}

// What a creature's drawable does with its speech: refreshed with the view, drawn in its overlay
// pass above the sprite.
class SpeakingDrawable final : public SpriteDrawable, public SaysAndEmotesOverlay
{
public:
    // Registers with the view twice: as animated, to get its Refresh with the time step, and as an
    // overlay, to be drawn after the scene. The test then only has to refresh and paint the view.
    SpeakingDrawable(Sprite* sprite, GameControl2D* view) : SpriteDrawable(sprite, view)
    {
        view->RegisterAnimated(this);
        view->RegisterOverlay(this);
    }

    void Refresh(float timeStep) override { Update(timeStep); }
    void DrawOverlay(const PointF& position) override { SaysAndEmotesOverlay::Draw(position); }
    // Gives the fade of the first message with this text. The -1 for a text that is not in the
    // stack lies outside the range of a fade, so a message that has left can be told from one that
    // has faded to 0.
    float FadeOf(std::u16string_view text) const
    {
        for (const SpeechMessageStack::Entry& entry : GetMessages()->GetEntries())
            if (entry.message->GetText() == text)
                return entry.fade;
        return -1.0f;
    }

    // Count the calls of OnShow and OnHide, so that the test can tell one appearance from several.
    std::int32_t shows = 0;
    std::int32_t hides = 0;

    std::string_view GetTypeName() const override { return "SpeakingDrawable"; }
    std::size_t GetSize() const override { return sizeof(SpeakingDrawable); }
    // Both bases trace references of their own, so both have to be called; objects known only to
    // the one left out could be collected while still in use.
    void Trace() override
    {
        SpriteDrawable::Trace();
        SaysAndEmotesOverlay::Trace();
    }

protected:
    void GetAnchorOffset(PointI& offset) override { offset = PointI{0, -40}; }
    // Index 1 of the palette: red.
    std::int32_t GetSpeakerNumber() override { return -12; }
    GuiManager* GetManager() override { return GetView()->GetManager(); }
    Painter* GetPainter() override { return GetView()->GetPainter(); }
    void OnShow() override { ++shows; }
    void OnHide() override { ++hides; }
};

TEST_F(ViewLightingTest, SpeechCrossFadesAboveItsSpeakerOverTheDarkenedScene)
{
    ASSERT_TRUE(hasMap);
    // Half a second for a full transition makes the steps below exact: a refresh of 0.25 moves a
    // fade by 0.5 and one of 0.125 moves it by 0.25.
    manager->GetSettingsFile(SaysAndEmotesOverlay::kStylePath)->SetFloat("Transition.Delay", 0.5f);
    GameControl2D* view = MakeView(false);
    view->SetAmbientLight(0.0f);
    auto* speaker = GC::New<Testing::TestCreature>();
    Place(speaker, 103, 110);
    view->SetView(space, Vector3f{103, 110, 0});
    auto* speech = GC::New<SpeakingDrawable>(speaker, view);

    speech->Set(u"A");
    view->Refresh(0.25f);
    EXPECT_FLOAT_EQ(speech->FadeOf(u"A"), 0.5f);
    speech->Set(u"B");
    view->Refresh(0.125f);
    // A goes down from 0.5 by 0.25 while B comes up from 0 by the same amount, both in the one
    // refresh.
    EXPECT_FLOAT_EQ(speech->FadeOf(u"A"), 0.25f) << "the old text fades out";
    EXPECT_FLOAT_EQ(speech->FadeOf(u"B"), 0.25f) << "while the new one fades in";
    speech->Set(u"A");
    view->Refresh(0.125f);
    // A turns round at 0.25 and rises to 0.5 instead of starting again from 0. B falls from 0.25
    // to 0 in the same step and is taken out of the stack.
    EXPECT_FLOAT_EQ(speech->FadeOf(u"A"), 0.5f) << "the old A comes back from where it was";
    EXPECT_FLOAT_EQ(speech->FadeOf(u"B"), -1.0f) << "B faded out and left";
    view->Refresh(1.0f);
    // Texts changed three times, but the speech as a whole appeared once: there was a message in
    // the stack throughout.
    EXPECT_EQ(speech->shows, 1);

    PaintFrame();
    SaveFrame("view-3-speech-over-dark-scene");
    // Above the sprite's ground point, 40 pixels up: red text on the black, unlit scene.
    const RectF range = view->GetViewRectangle();
    const PointF anchor = view->WorldToScreen(103, 110, 0);
    std::int32_t red = 0;
    for (std::int32_t y = std::int32_t(anchor.y - range.top) - 80; y < std::int32_t(anchor.y - range.top); ++y)
        for (std::int32_t x = std::int32_t(anchor.x - range.left) - 80; x < std::int32_t(anchor.x - range.left) + 80; ++x)
            if (y >= 0 && Channel(At(x, y), 0) > 180 && Channel(At(x, y), 1) < 60)
                ++red;
    EXPECT_GT(red, 10) << "the speech is drawn after the light map";
    ExpectScaled(At(2, kHeight - 2), SampleArtColors::kGrass, 0, "the unlit scene is black");

    // The text runs out (min(30, 0.5 x length + 6) seconds) and the message fades out once.
    for (int second = 0; second < 8; ++second)
        view->Refresh(1.0f);
    // One letter lasts 0.5 * 1 + 6 = 6.5 seconds and fades for another 0.5, so eight steps of one
    // second see it out.
    EXPECT_FALSE(speech->HasMessages());
    EXPECT_EQ(speech->hides, 1);

    // A negative delay in the style is taken as 0: the texts switch at once.
    manager->GetSettingsFile(SaysAndEmotesOverlay::kStylePath)->SetFloat("Transition.Delay", -1.0f);
    testing::internal::CaptureStderr();
    speech->Set(u"C");
    // Even a step of 0.01 seconds completes the change, where a delay of 0.5 would have brought
    // the fade to 0.02.
    view->Refresh(0.01f);
    EXPECT_FLOAT_EQ(speech->FadeOf(u"C"), 1.0f);
    speech->Set(u"D");
    view->Refresh(0.01f);
    EXPECT_FLOAT_EQ(speech->FadeOf(u"D"), 1.0f);
    // The old text leaves in the same step in which the new one arrives, with no frame showing
    // both.
    EXPECT_FLOAT_EQ(speech->FadeOf(u"C"), -1.0f);
    PaintFrame();
    const std::string errors = testing::internal::GetCapturedStderr();
    // Reported once per process (the overlay's own test sees the first report); a loaded
    // machine may add profiling reports.
    const std::string fault = "delay: Must be non-negative.";
    const std::size_t first = errors.find(fault);
    EXPECT_TRUE(first == std::string::npos || errors.find(fault, first + 1) == std::string::npos)
        << "at most once: " << errors;
}

// Drivers without framebuffer objects: no targets, no fades.
class ViewWithoutFramebuffersTest : public ViewLightingTest
{
protected:
    void SetUp() override
    {
        // As for the sRGB frames, the extension is hidden only while the window is set up, and the
        // mask is cleared before the test itself runs.
        GLContext::SetCapabilityMaskForTesting(GLCapabilityMask{{"GL_EXT_framebuffer_object"}, {}});
        ViewLightingTest::SetUp();
        GLContext::SetCapabilityMaskForTesting({});
    }
};

TEST_F(ViewWithoutFramebuffersTest, ACaptureIsTakenAtOnceWithoutAFadeAndCeilingsChangeAtOnce)
{
    ASSERT_TRUE(hasArt && hasMap);
    GameControl2D* view = MakeView(false);
    EXPECT_FALSE(view->IsCompositingSupported());
    // Asking for a target is refused with an exception here, even for a valid size, so callers
    // check IsCompositingSupported first.
    Testing::ExpectThrowText<RuntimeException>([&] { view->GetCompositingTarget(false, 100, 50); },
                                               "Compositing is not supported.");
    view->SetAmbientLight(1.0f);
    view->SetView(space, Vector3f{102, 98, 0});
    PaintFrame();

    view->RequestCapture();
    // The request alone captures nothing; it is the next draw that completes it, with or without
    // framebuffer objects.
    EXPECT_FALSE(view->IsCaptured());
    // Darkened between request and draw: a black pixel afterwards shows that no earlier, brighter
    // picture lies over the live scene.
    view->SetAmbientLight(0.0f);
    PaintFrame();
    EXPECT_TRUE(view->IsCaptured()) << "after the next draw";
    EXPECT_EQ(view->GetCaptureFade(), 0.0f);
    const PointI grass = TileMiddle(view, false, 104, 98, 0);
    ExpectScaled(At(grass.x, grass.y), SampleArtColors::kGrass, 0, "the live scene");

    view->SetView(space, Vector3f{102, 103, 0});
    PaintFrame();
    EXPECT_NE(view->GetCeilingLevel(), CeilingComputer::kNoSlot);
    // The level changes as it does with compositing, but the fade stays at 0, so the new ceilings
    // show in the same frame.
    EXPECT_EQ(view->GetCeilingFade(), 0.0f);
}

} // namespace
} // namespace Corvanth
