// The render-to-texture container in a real window on framebuffer objects: its layout attributes,
// the texture's size at a DPI scale, the children painted through the texture, the hit test that
// follows the drawn texels, and the state a throwing child leaves behind.

#include "ControlsDisplayTest.h"
#include "core/Exceptions.h"
#include "gui/ControlTestSupport.h"
#include "gui/Element.h"
#include "gui/controls/Picture.h"
#include "gui/controls/RenderToTextureContainer.h"
#include "platform/color/ColorMatrix.h"
#include "platform/image/Image.h"
#include "platform/gl/RenderTexture.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Testing::Rgba;

// Both element names appear, and the two spellings of the ZBuffer value differ on purpose: "true"
// against "True". The picture is 40 by 40, so it covers (20..60, 10..50) of the first container,
// and the empty container lies beside it.
const char* const kLayout = R"(<?xml version="1.0" encoding="utf-8" ?>
<Gui>
  <RTT Key="Short" X="10" Y="10" Width="100" Height="60" ZBuffer="true">
    <Picture Key="Inside" X="20" Y="10" ImageSource="Gui/Art/Test/White.png" Transparent="False" />
    <Container Key="Empty" X="70" Y="5" Width="25" Height="25" />
  </RTT>
  <RenderToTextureContainer Key="Long" X="150" Y="10" Width="50" Height="50" ZBuffer="True" />
</Gui>
)";

// A child whose paint fails.
class FailingChild final : public ContainerControl
{
public:
    // Has a size of its own, because no layout gives it one.
    explicit FailingChild(ContainerControl* parent) : ContainerControl(parent) { SetClientSize(10, 10); }
    void Paint(Painter*) override { throw std::runtime_error("paint failed"); }
    std::size_t GetSize() const override { return sizeof(FailingChild); }
};

// Each test builds its own elements from the layout or by hand; the fixture only prepares the
// window, the layout file and the picture.
class RenderToTextureDisplayTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    RenderToTextureDisplayTest() : ControlsLayoutDisplayTest(kLayout) {}

    // The base comes first because the GL context must exist before it can be asked. Skipping here
    // keeps the test body from running on a context without render-to-texture support.
    void SetUp() override
    {
        ControlsLayoutDisplayTest::SetUp();
        WriteImage("Gui/Art/Test/White.png", 40, 40, Rgba(255, 255, 255));
        if (!GLContext::Require().SupportsRenderToTexture())
            GTEST_SKIP() << "no framebuffer objects";
    }
};

TEST_F(RenderToTextureDisplayTest, BothNamesMakeTheContainerAndOnlyExactTrueAsksForDepth)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    auto* shortForm = Find<RenderToTextureContainer>(keys, "Short");
    auto* longForm = Find<RenderToTextureContainer>(keys, "Long");
    ASSERT_TRUE(shortForm && longForm);
    EXPECT_EQ(shortForm->GetTypeName(), "RenderToTextureContainer");
    EXPECT_EQ(longForm->GetTypeName(), "RenderToTextureContainer");
    EXPECT_EQ(keys.at("Inside")->GetParentElement(), shortForm);
    ASSERT_TRUE(shortForm->GetRenderTarget() && longForm->GetRenderTarget());
    // A render buffer of 0 means that no depth storage was made: lower-case "true" is accepted as
    // a value but does not ask for depth, while "True" does.
    EXPECT_EQ(shortForm->GetRenderTarget()->GetRenderBuffer(), 0u);
    EXPECT_NE(longForm->GetRenderTarget()->GetRenderBuffer(), 0u);
    EXPECT_EQ(shortForm->GetRenderTarget()->GetImage()->GetWidth(), 100u);
    EXPECT_EQ(shortForm->GetRenderTarget()->GetImage()->GetHeight(), 60u);
    EXPECT_TRUE(shortForm->HasFlag(Element::PickChildrenOnly | Element::ClipChildren));

    struct Case
    {
        const char* element;
        const char* message;
    };
    // The first row lacks both Height and ZBuffer and gets the size message, so the size is
    // checked before ZBuffer.
    const Case cases[] = {
        {"<RTT Width=\"10\" />", "RenderToTextureContainers must have Width and Height attributes."},
        {"<RTT Height=\"10\" ZBuffer=\"True\" />",
         "RenderToTextureContainers must have Width and Height attributes."},
        {"<RTT Width=\"10\" Height=\"10\" />",
         "RenderToTextureContainers must have a specified boolean ZBuffer attribute."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.element);
        // Each pass overwrites the same file, so the element under test is the only one in the
        // layout.
        data.WriteFile("Gui/Forms/Bad/Layout.xml", std::string("<Gui>") + c.element + "</Gui>");
        ExpectThrowText<BadImageFormatException>(
            [&] { Element::FromFile("Gui/Forms/Bad/Layout.xml", desktop); }, c.message);
    }
}

TEST_F(RenderToTextureDisplayTest, ChildrenShowThroughTheTextureAndOnlyDrawnTexelsHit)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    auto* container = Find<RenderToTextureContainer>(keys, "Short");
    Element* inside = keys.at("Inside");
    // Must come before the hit tests, which depend on what has been drawn into the texture.
    PaintFrame();
    // The picture starts at 10 + 20 = 30 across and 10 + 10 = 20 down and is 40 wide and high, so
    // it covers pixels 30 to 69 and 20 to 59. The two white points lie inside and on its last
    // corner, the three background points just outside.
    EXPECT_EQ(At(35, 25), Rgba(255, 255, 255));
    EXPECT_EQ(At(69, 59), Rgba(255, 255, 255));
    EXPECT_EQ(At(29, 25), ControlsDisplayTest::kBackground);
    EXPECT_EQ(At(70, 25), ControlsDisplayTest::kBackground);
    EXPECT_EQ(At(35, 60), ControlsDisplayTest::kBackground);

    // Over the picture the child; over a transparent texel neither the container nor a child,
    // also where a child that draws nothing lies.
    EXPECT_EQ(container->HitTest(PointI{25, 15}, 0, 0), inside);
    // Points are relative to the container: (5, 5) and (95, 55) lie outside every child, and (80,
    // 15) lies within the empty container at (70..95, 5..30).
    EXPECT_EQ(container->HitTest(PointI{5, 5}, 0, 0), nullptr);
    EXPECT_EQ(container->HitTest(PointI{95, 55}, 0, 0), nullptr);
    EXPECT_EQ(container->HitTest(PointI{80, 15}, 0, 0), nullptr);

    // The texture is drawn through the container's blitter.
    container->SetBlitter(manager->GetBlitter(ColorMatrix::Scale(1.0f, 0.0f, 0.0f, false)));
    PaintFrame();
    EXPECT_EQ(At(35, 25), Rgba(255, 0, 0));
    // Null does not leave the container without a blitter: the getter then returns the manager's
    // standard operation.
    container->SetBlitter(nullptr);
    EXPECT_EQ(container->GetBlitter(), manager->GetStandardOperation());
    DumpFrame(*window);
}

TEST_F(RenderToTextureDisplayTest, AtScaleOneAndAHalfTheTextureAndTheHitTestUseDevicePixels)
{
    // Whatever the second manager writes to stderr while being built is captured and dropped,
    // which keeps it out of the test output.
    testing::internal::CaptureStderr();
    // A second manager on the same window and sound manager, differing in its scale of 1.5.
    auto* scaled =
        GC::New<GuiManager>(fileSystem, window, 1.5f, nullptr, nullptr, manager->GetSoundManager(), false);
    testing::internal::GetCapturedStderr();
    Desktop* scaledDesktop = scaled->GetDesktop();
    auto* container = GC::New<RenderToTextureContainer>(scaledDesktop, 100, 60, false);
    Image* texture = container->GetRenderTarget()->GetImage();
    // The texture is sized in device pixels: 100 * 1.5 = 150 and 60 * 1.5 = 90.
    EXPECT_EQ(texture->GetWidth(), 150u);
    EXPECT_EQ(texture->GetHeight(), 90u);

    // Rectangles are given as left, right, top, bottom, so the fill covers x 20 to 60 and y 10 to
    // 50 in logical units.
    auto* fill = GC::New<Testing::FilledContainer>(container, RectF{20, 60, 10, 50}, RectF{0, 40, 0, 40},
                                                   Color::FromArgb(255, 255, 255, 255),
                                                   scaled->GetStandardOperation());
    // Painted as placed: a layout pass would size the fill to its empty content.
    GLContext::Require().Clear(0);
    // The paint is driven by hand, so the projection has to be pushed before it and popped after
    // it.
    scaled->PushOrthoProjection(false);
    scaledDesktop->PaintIfVisible(scaled->GetPainter());
    scaled->PopProjection();
    // Logical (25, 15) is texel (37, 22), inside the fill's (30..90, 15..75); unscaled it would be
    // texel (25, 15), left of it.
    EXPECT_EQ(container->HitTest(PointI{25, 15}, 0, 0), fill);
    // Just inside the far corner: (59, 49) scales to (88.5, 73.5), below the fill's ends at 90 and
    // 75.
    EXPECT_EQ(container->HitTest(PointI{59, 49}, 0, 0), fill);
    // 15 * 1.5 = 22.5 lies left of the fill's start at 30; below, 55 * 1.5 = 82.5 lies under its
    // end at 75 but still within the 90 texels of the texture.
    EXPECT_EQ(container->HitTest(PointI{15, 15}, 0, 0), nullptr);
    EXPECT_EQ(container->HitTest(PointI{25, 55}, 0, 0), nullptr);
}

TEST_F(RenderToTextureDisplayTest, AThrowingChildLeavesEveryStackAsItWas)
{
    auto* container = GC::New<RenderToTextureContainer>(desktop, 40, 40, false);
    GC::New<FailingChild>(container);
    GLContext& context = GLContext::Require();
    // Pushed before the state is recorded, so the values compared later are those in force when
    // the children are painted.
    manager->PushOrthoProjection(false);
    Painter* painter = manager->GetPainter();
    // Painting into the texture changes the painter's stacks, the viewport, the projection and the
    // bound target. Each is noted here, because one left changed would spoil whatever is painted
    // next.
    const std::size_t depth = painter->GetDepth();
    const std::size_t childClips = painter->GetChildClipDepth();
    const GLViewport viewport = context.GetViewport();
    const Matrix4 projection = context.GetMatrix(GLContext::kProjection);
    RenderTarget* bound = context.GetBoundTarget();

    // Called directly, so the exception arrives here with only the container's own clean-up behind
    // it, and its text shows that it was passed on unchanged.
    ExpectThrowText<std::runtime_error>([&] { container->PaintChildren(painter); }, "paint failed");
    EXPECT_EQ(painter->GetDepth(), depth);
    EXPECT_EQ(painter->GetChildClipDepth(), childClips);
    EXPECT_EQ(context.GetViewport(), viewport);
    EXPECT_TRUE(Matrix4Equals(context.GetMatrix(GLContext::kProjection), projection));
    // The target bound before must be bound again; otherwise later drawing would still go into the
    // container's texture.
    EXPECT_EQ(context.GetBoundTarget(), bound);
    // Matches the push above and comes last, after the projection has been compared.
    manager->PopProjection();
}

} // namespace
} // namespace Corvanth
