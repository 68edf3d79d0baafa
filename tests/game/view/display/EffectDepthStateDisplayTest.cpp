// Effects leave the depth buffer alone: drawing an effect list in a real window records depth
// test on, depth writing and the alpha test off while it draws, and the scene's state (all three
// on) afterwards, whatever state it started from.

#include "game/view/draw/EffectHostDrawable.h"
#include "game/view/draw/EffectListView.h"
#include "game/view/support/WindowViewTestSupport.h"
#include "gui/GuiManager.h"
#include "platform/gl/GLContext.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

class EmptyEffectList : public EffectListView
{
public:
    float GetAngle() const override { return 0.0f; }
    std::uint16_t GetViewValue() const override { return 0; }
    EffectHost* GetEffectHost() const override { return nullptr; }
    KeyframeTrack* GetHostTrack() const override { return nullptr; }
    std::string_view GetTypeName() const override { return "EmptyEffectList"; }
    std::size_t GetSize() const override { return sizeof(EmptyEffectList); }
};

using EffectDepthStateTest = Testing::WindowViewTest;

TEST_F(EffectDepthStateTest, AnEffectListEndsWithTheScenesDepthWritingAndAlphaTest)
{
    GLContext& context = GLContext::Require();
    auto* list = GC::New<EmptyEffectList>();
    for (const bool start : {false, true})
    {
        SCOPED_TRACE(start);
        context.SetDepthState(start, start, start);
        DrawEffectList(*list, *manager->GetPainter(), PointF{10.0f, 10.0f}, 0, start, PointF{1.0f, 1.0f});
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
