// Effects leave the depth buffer alone: drawing the sample blood's effect list in a real window
// records depth test on, depth writing and the alpha test off while it draws, and the scene's
// state (all three on) afterwards, whatever state it started from.

#include "game/view/draw/EffectHostDrawable.h"
#include "game/view/draw/EffectListView.h"
#include "game/view/support/ViewFrameTestSupport.h"
#include "gui/GuiManager.h"
#include "platform/gl/GLContext.h"
#include "world/sprites/EffectHost.h"

#include <gtest/gtest.h>
#include <vector>

namespace Corvanth
{
namespace
{

// Records the context's depth state at each effect it places.
class RecordingEffectList : public EffectListView
{
public:
    explicit RecordingEffectList(EffectHost* host) : m_host(host) {}

    float GetAngle() const override { return 0.0f; }
    std::uint16_t GetViewValue() const override { return 0; }
    EffectHost* GetEffectHost() const override { return m_host; }
    KeyframeTrack* GetHostTrack() const override { return nullptr; }
    Attachment GetAttachment(EffectTrack& track) override
    {
        DepthState state;
        GLContext::Require().GetDepthState(state.test, state.write, state.alpha);
        states.push_back(state);
        return EffectListView::GetAttachment(track);
    }
    std::string_view GetTypeName() const override { return "RecordingEffectList"; }
    std::size_t GetSize() const override { return sizeof(RecordingEffectList); }

    struct DepthState
    {
        bool test = false;
        bool write = false;
        bool alpha = false;
    };
    std::vector<DepthState> states;

private:
    EffectHost* m_host;
};

using EffectDepthStateTest = Testing::ViewFrameTest;

TEST_F(EffectDepthStateTest, AnEffectListEndsWithTheScenesDepthWritingAndAlphaTest)
{
    ASSERT_TRUE(hasArt) << "the build makes data/Data/Art.frc";
    sprites->SetArtArchiveManager(manager->GetArchiveManager());
    GLContext& context = GLContext::Require();
    auto* host = GC::New<AnimatedSpriteWithEffects>();
    host->Initialize(sprites);
    auto* list = GC::New<RecordingEffectList>(host);
    // The sample world's blood.
    ASSERT_NE(host->AddEffect(30014), nullptr);
    list->UpdateEffects();
    ASSERT_FALSE(list->IsEmpty());
    for (const bool start : {false, true})
    {
        SCOPED_TRACE(start);
        context.SetDepthState(start, start, start);
        list->states.clear();
        DrawEffectList(*list, *manager->GetPainter(), PointF{10.0f, 10.0f}, 0, start, PointF{1.0f, 1.0f});
        ASSERT_EQ(list->states.size(), 1u);
        EXPECT_TRUE(list->states[0].test);
        EXPECT_FALSE(list->states[0].write);
        EXPECT_FALSE(list->states[0].alpha);
        bool test = false;
        bool write = false;
        bool alpha = false;
        context.GetDepthState(test, write, alpha);
        EXPECT_TRUE(test);
        EXPECT_TRUE(write);
        EXPECT_TRUE(alpha);
    }
    context.SetDepthState(false, false, false);
}

} // namespace
} // namespace Corvanth
