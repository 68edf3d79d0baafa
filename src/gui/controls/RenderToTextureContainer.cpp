/*
 * Paints a container's children into an off-screen texture and then draws that texture over the
 * container's client rectangle. The constructor creates the texture once, PaintChildren refills it
 * on each call and shows it through m_blitter, and HitTestSelf reads the same texture through the
 * same blitter, so that picking follows what was drawn. The link between them is m_renderTarget:
 * it stays null when the context cannot render to a texture, and then nothing is painted and hit
 * testing keeps the plain control's answer.
 */
#include "gui/controls/RenderToTextureContainer.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "platform/window/DpiScale.h"
#include "platform/gl/GLContext.h"
#include "platform/image/Image.h"
#include "platform/gl/RenderTexture.h"
#include "platform/gl/RenderTexturePass.h"

#include <algorithm>
#include <cmath>

namespace Corvanth
{

namespace
{

// The painter entry of the texture pass. However the pass ends, the paint and child-clip stacks
// go back to where they were, also past what a failing child pushed and never popped.
class PaintEntry
{
public:
    // Both depths are recorded before PushClip, so the unwinding in the destructor takes off this
    // entry's own clip as well.
    PaintEntry(Painter* painter, const RectF& clip)
        : m_painter(painter), m_depth(painter->GetDepth()), m_childClipDepth(painter->GetChildClipDepth())
    {
        m_painter->PushClip(clip);
    }
    // A copy destroyed early would pop the clip while the pass still needs it.
    PaintEntry(const PaintEntry&) = delete;
    PaintEntry& operator=(const PaintEntry&) = delete;
    ~PaintEntry()
    {
        // Pops only what lies above the recorded depth: with 3 at entry and 6 after a failing
        // child, Pop runs three times.
        while (m_painter->GetChildClipDepth() > m_childClipDepth)
            m_painter->PopChildClip();
        while (m_painter->GetDepth() > m_depth)
            m_painter->Pop();
    }

private:
    Painter* m_painter;
    std::size_t m_depth;
    std::size_t m_childClipDepth;
};

} // namespace

RenderToTextureContainer::RenderToTextureContainer(ContainerControl* parent, std::int32_t width,
                                                   std::int32_t height, bool depthBuffer)
{
    if (!parent)
        ThrowNullPointerException("##parent");
    AddChild(parent, this);
    // Negative sizes become 0 here and below, where the cast to unsigned would otherwise turn -1
    // into 4294967295.
    SetClientSize(std::max(width, 0), std::max(height, 0));
    GuiManager* manager = GetManager();
    // The standard operation, as every picture starts with: the manager's multiplying default
    // blitter would turn every transparent texel black.
    m_blitter = manager->GetStandardOperation();
    SetFlag(PickChildrenOnly | ClipChildren, true);
    GLContext& context = GLContext::Instance(true);
    if (context.SupportsRenderToTexture())
    {
        // A width of 200 at scale 1.5 gives a texture 300 pixels wide.
        const float scale = manager->GetDpiScale().GetScale();
        const int pixelWidth = DpiScale::ScaleRound(static_cast<std::uint32_t>(std::max(width, 0)), scale);
        const int pixelHeight = DpiScale::ScaleRound(static_cast<std::uint32_t>(std::max(height, 0)), scale);
        m_renderTarget = RenderTarget::Create(static_cast<std::uint32_t>(pixelWidth),
                                              static_cast<std::uint32_t>(pixelHeight), depthBuffer);
    }
}

void RenderToTextureContainer::Paint(Painter*) {}

// Works in two stages: the inner block fills the texture, and the draw after it shows the result.
// The texture is tested first, so a null painter throws only when there is a texture to paint.
void RenderToTextureContainer::PaintChildren(Painter* painter)
{
    if (!m_renderTarget)
        return;
    if (!painter)
        ThrowNullPointerException("##painter");
    const RectF client = GetClientRectangle();
    const auto w = std::max(static_cast<float>(static_cast<double>(client.right) - client.left), 0.0f);
    const auto h = std::max(static_cast<float>(static_cast<double>(client.bottom) - client.top), 0.0f);
    Image* image = m_renderTarget->GetImage();
    // Read from the texture instead of worked out from the client size, because the container may
    // be resized after the texture was made. The picture is then stretched to the new client
    // rectangle.
    const auto pixelWidth = static_cast<std::int32_t>(image->GetWidth());
    const auto pixelHeight = static_cast<std::int32_t>(image->GetHeight());
    {
        // The block sets the lifetimes: the pass is destroyed first, then the painter entry, and
        // both are gone before the texture is drawn. Drawing inside the pass would use the texture
        // as source and target at once.
        PaintEntry entry(painter, client);
        RenderTexturePass pass(GLContext::Require(), m_renderTarget, w, h, pixelWidth, pixelHeight);
        // Without the clear, pixels from the last paint would stay visible, and HitTestSelf would
        // still find them.
        GLContext::Require().ClearTransparent();
        ContainerControl::PaintChildren(painter);
    }
    // The source is the whole texture in pixels and the target is in logical units: a 300 by 150
    // texture lands on a client area of 200 by 100 at scale 1.5.
    painter->DrawImageCore(image, m_blitter,
                           Quad{PointF{client.left, client.top}, PointF{client.right, client.top},
                                PointF{client.left, client.bottom}, PointF{client.right, client.bottom}},
                           RectF{0.0f, static_cast<float>(pixelWidth), 0.0f, static_cast<float>(pixelHeight)},
                           0);
}

Element* RenderToTextureContainer::HitTestSelf(const PointI& point, std::uint32_t state, std::int32_t mode)
{
    // The plain control test decides first. Only a hit on this container is refined by the texel;
    // null or another element is passed on unchanged.
    Element* hit = Control::HitTest(point, state, mode);
    if (hit != this || !m_renderTarget)
        return hit;
    // Mended: the point is in logical units and the texture in device pixels, so at a DPI scale
    // above 1 the unscaled point would test the wrong texel.
    const float scale = GetManager()->GetDpiScale().GetScale();
    // The point (5, 3) at scale 1.5 becomes (7.5, 4.5) and tests the single texel at (7, 4). Floor
    // also keeps -0.5 at -1, where a bare cast would move it to 0, inside the texture.
    const auto x = static_cast<std::int32_t>(std::floor(static_cast<float>(point.x) * scale));
    const auto y = static_cast<std::int32_t>(std::floor(static_cast<float>(point.y) * scale));
    return PixelHitTestImage(m_blitter, RectI{x, x + 1, y, y + 1}, m_renderTarget->GetImage()) ? this
                                                                                               : nullptr;
}

void RenderToTextureContainer::SetBlitter(RenderOperation* blitter)
{
    // Null is replaced here, so that PaintChildren and HitTestSelf can pass m_blitter on without a
    // check.
    m_blitter = blitter ? blitter : GetManager()->GetStandardOperation();
}

Element* RenderToTextureContainer::Create(ElementXmlContext& context)
{
    // The texture is made in the constructor, so size and depth buffer must be known before the
    // object exists.
    if (!context.HasWidth() || !context.HasHeight())
        ThrowCorruptXml("RenderToTextureContainers must have Width and Height attributes.");
    bool depthBuffer = false;
    if (!context.ReadBool("ZBuffer", depthBuffer))
        ThrowCorruptXml("RenderToTextureContainers must have a specified boolean ZBuffer attribute.");
    // A parent that is not a ContainerControl casts to null, which the constructor answers with
    // NullPointerException.
    return GC::New<RenderToTextureContainer>(dynamic_cast<ContainerControl*>(context.GetContainer()),
                                             static_cast<std::int32_t>(context.GetWidth()),
                                             static_cast<std::int32_t>(context.GetHeight()), depthBuffer);
}

void RenderToTextureContainer::ReadXml(ElementXmlContext& context)
{
    context.SetChildContainer(context.Get<RenderToTextureContainer>());
}

void RenderToTextureContainer::Trace()
{
    ContainerControl::Trace();
    // Both are held by plain pointers, so the collector learns of them only here. The texture is
    // never created a second time.
    GC::AddRoot(m_blitter);
    GC::AddRoot(m_renderTarget);
}

} // namespace Corvanth
