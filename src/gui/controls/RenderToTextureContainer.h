#pragma once
// A container whose children are painted every frame into an off-screen texture of their own,
// which it then shows through its blitter like an image. A point reaches the children only where
// the texture holds a drawn pixel. Without framebuffer objects it shows nothing. Collectable;
// main thread.

#include "gui/Blittable.h"
#include "gui/ContainerControl.h"

#include <cstddef>
#include <cstdint>

namespace Corvanth
{

class RenderOperation;
class RenderTexture;

class RenderToTextureContainer : public ContainerControl, public Blittable
{
public:
    // Becomes the last child of parent (null throws NullPointerException). The texture's pixel
    // size is the logical size at the manager's DPI scale, fixed from here on. Needs the OpenGL
    // context ("OpenGL context not created.").
    RenderToTextureContainer(ContainerControl* parent, std::int32_t width, std::int32_t height,
                             bool depthBuffer);

    std::string_view GetTypeName() const override { return "RenderToTextureContainer"; }
    // Draws no background or frame of its own.
    void Paint(Painter* painter) override;
    // Paints the children into the texture, from transparent black, then draws the texture.
    void PaintChildren(Painter* painter) override;
    // Itself over a drawn texel, null over a transparent one.
    Element* HitTestSelf(const PointI& point, std::uint32_t state, std::int32_t mode) override;
    // Null selects the manager's standard operation.
    void SetBlitter(RenderOperation* blitter) override;
    RenderOperation* GetBlitter() const { return m_blitter; }
    // Null without framebuffer objects.
    RenderTexture* GetRenderTarget() const { return m_renderTarget; }

    // Layout reading: "Width", "Height" and a "ZBuffer" attribute ("True" for a depth buffer).
    static Element* Create(ElementXmlContext& context);
    // The children are read into it.
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(RenderToTextureContainer); }
    void Trace() override;

protected:
    ~RenderToTextureContainer() override = default;

private:
    RenderOperation* m_blitter;
    RenderTexture* m_renderTarget = nullptr;
};

} // namespace Corvanth
