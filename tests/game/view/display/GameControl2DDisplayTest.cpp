// The two-dimensional view in a window: the red pulse over the view while the controlled
// creature is dead.

#include "game/view/frame/ControlledSpritesSource.h"
#include "game/view/frame/GameControlInputController.h"
#include "game/view/support/ScriptedArtView.h"
#include "game/view/support/ViewTestSprites.h"
#include "game/view/support/ViewFrameTestSupport.h"
#include "data/storage/ObjectStorage.h"
#include "world/GameContracts.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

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

class GameControl2DDisplayTest : public Testing::ViewFrameTest
{
};

TEST_F(GameControl2DDisplayTest, ADeadControlledCreatureTurnsTheViewRedWithThePhase)
{
    auto* view = GC::New<Testing::ScriptedArtView<GameControl2DIsometric>>(
        desktop, sprites, manager->GetObjectStorage()->Get("Gui/Renderers/Isometric.xml"));
    FillWindow(view);
    view->SetView(space, Vector3f{103, 103, 0});
    auto* controller = GC::New<SteeringController>();
    view->AddController(controller);
    auto* creature = GC::New<TestCreature>();

    // Over white, the multiply fill leaves its own colour: (p, 0.1 p, 0.1 p) with
    // p = (sin(2 pi phase) + 1) 0.2 + 0.8, each channel clamped at 1.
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
        GLContext::Require().Clear(0xFFFFFFFFu);
        manager->PushOrthoProjection(false);
        desktop->PaintIfVisible(manager->GetPainter());
        manager->PopProjection();
        frame = ReadFrame(*window);
        const std::uint32_t pixel = At(kWidth / 2, kHeight / 2);
        const int red = static_cast<int>(pixel & 0xFF);
        const int green = static_cast<int>((pixel >> 8) & 0xFF);
        const int blue = static_cast<int>((pixel >> 16) & 0xFF);
        const float p = c.p.value_or(1.0f);
        const float tenth = c.p ? 0.1f * p : 1.0f;
        EXPECT_NEAR(red, std::lround(255.0f * std::min(p, 1.0f)), 2);
        EXPECT_NEAR(green, std::lround(255.0f * tenth), 2);
        EXPECT_NEAR(blue, std::lround(255.0f * tenth), 2);
    }
}

} // namespace
} // namespace Corvanth
