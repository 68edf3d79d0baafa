// Particle systems over the sample map: the view's second pass draws a fountain's live particles
// as point sprites of its particle image, each just above the sprites of its cell and sized by
// the system's scale factor, while the view counts itself as the system's viewer.

#include "data/storage/ObjectStorage.h"
#include "game/view/draw/ParticleSystemDrawable.h"
#include "game/view/draw/SecondPassSet.h"
#include "game/view/frame/GameControl2DIsometric.h"
#include "game/view/frame/GameControl2DTopDown.h"
#include "game/view/support/FrameTestSupport.h"
#include "game/view/support/ViewFrameTestSupport.h"
#include "support/map/SampleArt.h"
#include "support/map/SampleArtColors.h"
#include "world/particles/LegacyParticleSystem.h"
#include "world/particles/ParticleSystem.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

using Testing::Channel;
using Testing::SampleArtColors;
using Testing::SampleArtPlaces;

// Follows one fountain from the simulation to the pixels, once in a top-down and once in an
// isometric view. Each view is painted once so that a drawable for the system joins its second
// pass, then simulation and view are stepped together and painted again. The points and colours
// kept from that last draw are compared with the fountain's own arrays and with the saved frame.
// The fountain outlives both views, so each round ends by detaching its view, which brings the
// viewer count back to 0 for the next one.
class ParticleDisplayTest : public Testing::ViewFrameTest
{
protected:
    // The storage entry and the class are chosen by the same flag and have to match. The view
    // fills the window, so its pixels can be read with window coordinates.
    GameControl2D* MakeView(bool isometric)
    {
        StorageObject* entry = manager->GetObjectStorage()->Get(isometric ? "Gui/Renderers/Isometric.xml"
                                                                          : "Gui/Renderers/Top Down.xml");
        GameControl2D* view = nullptr;
        if (isometric)
            view = GC::New<GameControl2DIsometric>(desktop, sprites, entry);
        else
            view = GC::New<GameControl2DTopDown>(desktop, sprites, entry);
        FillWindow(view);
        return view;
    }

    static ParticleSystemDrawable* OnlyParticleDrawable(GameControl2D* view)
    {
        const auto& drawables = view->GetSecondPass()->GetDrawables();
        // Gives null when the pass holds no drawable, more than one, or one of another type, so
        // the caller's single null check covers these cases. The size test also keeps front() off
        // an empty list.
        return drawables.size() == 1 ? dynamic_cast<ParticleSystemDrawable*>(drawables.front()) : nullptr;
    }
};

TEST_F(ParticleDisplayTest, AFountainsParticlesAreDrawnAsLitDotsAboveTheGroundOfTheirCells)
{
    ASSERT_TRUE(hasArt) << "the build makes data/Data/Art.frc";
    ASSERT_TRUE(hasMap) << "the build makes data/Maps/nm1.map";
    std::int32_t burst = 0;
    auto* fountain = dynamic_cast<PhysicalParticleSystem*>(CreateLegacyParticleSystem(false, 0, burst));
    ASSERT_NE(fountain, nullptr);
    EXPECT_EQ(fountain->GetArtId(), kLegacyParticleArt);
    fountain->Initialize(sprites);
    // On open grass, away from the house.
    fountain->MoveTo(TilePosition{108, 106, 0}, space);

    for (const bool isometric : {false, true})
    {
        const std::string name = isometric ? "view-3-nm1-particles-iso" : "view-3-nm1-particles-topdown";
        SCOPED_TRACE(name);
        GameControl2D* view = MakeView(isometric);
        // Full ambient light keeps the grass at its plain colour, which the blue comparison
        // further down relies on.
        view->SetAmbientLight(1.0f);
        view->SetView(space, Vector3f{108, 106, 0});
        PaintFrame();
        ParticleSystemDrawable* drawable = OnlyParticleDrawable(view);
        ASSERT_NE(drawable, nullptr) << "the fountain joins the second pass";
        EXPECT_EQ(drawable->GetSystem(), fountain);
        EXPECT_EQ(fountain->GetViewerCount(), 1u) << "the view shows it";
        // The rectangle is a single pixel: left 10, right 11, top 10, bottom 11.
        EXPECT_FALSE(drawable->HitTest(RectI{10, 11, 10, 11})) << "particles are not picked";

        // Two seconds of fountain: the particles fade in, rise and fall.
        for (int step = 0; step < 40; ++step)
        {
            // The systems move before the view does in each step, and 40 steps of 0.05 make up the
            // two seconds.
            sprites->Refresh(0.05f);
            view->Refresh(0.05f);
        }
        ASSERT_GT(fountain->GetLiveCount(), 10u);
        // The points and colours read below belong to the latest draw, so the frame is painted
        // again after the last step.
        PaintFrame();
        SaveFrame(name);

        const std::vector<float>& points = drawable->GetLastPoints();
        const std::vector<float>& colors = drawable->GetLastColors();
        ASSERT_FALSE(points.empty());
        // A point takes three floats and a colour four, so 12 particles give 36 and 48 values, and
        // both divisions yield 12.
        ASSERT_EQ(points.size() / 3, colors.size() / 4);
        EXPECT_FLOAT_EQ(drawable->GetLastPointSize(), fountain->GetScaleFactor()) << "at GUI scale 1";
        // Every vertex is the particle's projection, up by half the image, at its cell's depth.
        const ParticleVectors& positions = fountain->GetPositions();
        const ParticleVectors& screen = fountain->GetScreenPositions();
        const RectF range = view->GetViewRectangle();
        std::size_t checked = 0;
        for (std::uint32_t i = 0; i < fountain->GetLiveCount(); ++i)
        {
            // Live particles that are fully transparent are left out of the draw, so they are left
            // out of the count as well.
            if (!(fountain->GetColors().alpha[i] > 0.0f))
                continue;
            const PointF projected = view->WorldToScreen(positions.x[i], positions.y[i], positions.z[i]);
            // WorldToScreen gives a position on the whole projected map; taking off the view
            // rectangle's corner makes it relative to the view. A projected x of 500 with a left
            // edge of 380 gives 120.
            EXPECT_FLOAT_EQ(screen.x[i], projected.x - range.left) << i;
            EXPECT_FLOAT_EQ(screen.y[i], projected.y - range.top - SampleArtPlaces::kParticleSize / 2.0f)
                << i;
            EXPECT_FLOAT_EQ(screen.z[i],
                            SecondPassSet::ParticleDepth(positions.x[i], positions.y[i], positions.z[i]));
            ++checked;
        }
        EXPECT_EQ(checked, points.size() / 3) << "every visible particle, and only those, is drawn";

        // The fountain's blue particles add to the grass under them.
        std::int32_t lit = 0;
        // Each step skips a whole vertex: x is at i, y at i + 1 and the depth at i + 2.
        for (std::size_t i = 0; i < points.size(); i += 3)
        {
            const auto x = static_cast<std::int32_t>(points[i]);
            const auto y = static_cast<std::int32_t>(points[i + 1]);
            // Particles may lie beyond the window's edge, where At has no pixel to read. They
            // still count in the total that the check after the loop halves.
            if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
                continue;
            const std::uint32_t pixel = At(x, y);
            // The margin of 40 keeps small differences in the grass from passing as a particle.
            if (Channel(pixel, 2) > SampleArtColors::kGrass.blue + 40)
                ++lit;
        }
        // The divisions are whole-numbered: 25 points give 75 / 3 / 2 = 12, so at least 13 have to
        // be lit.
        EXPECT_GT(lit, std::int32_t(points.size() / 3 / 2))
            << "most particle centres show blue over the ground";
        // Without a space the view has nothing to show, and the paint that follows is what lets
        // the drawable go.
        view->SetView(nullptr, Vector3f{});
        PaintFrame();
        EXPECT_TRUE(view->GetSecondPass()->IsEmpty()) << "the drawable left with its entry";
        EXPECT_EQ(fountain->GetViewerCount(), 0u) << "the view no longer shows it";
        Element::RemoveChild(desktop, view);
    }
}

} // namespace
} // namespace Corvanth
