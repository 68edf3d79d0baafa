#pragma once
// A small icon: an image, the part of it to draw and the blitter to draw it with. IconHolder is
// the mixin that objects carrying an icon derive from; ManagerIconHolder is its stand-alone form,
// bound to a GUI manager, which windows hand to a form as its icon (the same object names the
// form's window group on the desktop). Collectable; main thread only.

#include "core/GCObject.h"
#include "platform/math/PointF.h"

#include <string>

namespace Corvanth
{

class Element;
class ElementXmlContext;
class GuiManager;
class Image;
class Painter;
class RenderOperation;

class IconHolder : public virtual GCObject
{
public:
    virtual RenderOperation* GetIconBlitter() = 0;
    virtual GuiManager* GetManager() = 0;
    // Called after every change of the icon.
    virtual void OnIconChanged() {}

    // An empty path clears the icon; any other is loaded through the manager's image cache and
    // shown whole. A failed load leaves the holder unchanged.
    void SetIcon(const std::string& path);
    // A width or height of 0 or less becomes the image's own.
    void SetIconImage(Image* image, float sourceX, float sourceY, float width, float height);
    void SetIconImage(Image* image) { SetIconImage(image, 0.0f, 0.0f, 0.0f, 0.0f); }

    bool HasIcon() const { return m_image != nullptr; }
    // Draws the icon's part of its image at its own size, centred on centre (the painter's
    // coordinates) and snapped to device pixels. Nothing without an image; a null painter throws
    // NullPointerException.
    void DrawIcon(Painter* painter, const PointF& centre);
    // The layout attributes "IconSX", "IconSY", "IconWidth", "IconHeight" (0 when absent) and
    // "Icon"; only a present "Icon" changes the holder, loaded through GetManager.
    void ReadXml(ElementXmlContext& context);

    Image* GetIconImage() const { return m_image; }
    float GetIconSourceX() const { return m_sourceX; }
    float GetIconSourceY() const { return m_sourceY; }
    float GetIconWidth() const { return m_width; }
    float GetIconHeight() const { return m_height; }

    void Trace() override;

protected:
    IconHolder() = default;
    ~IconHolder() override = default;

private:
    Image* m_image = nullptr;
    float m_sourceX = 0.0f;
    float m_sourceY = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
};

class ManagerIconHolder : public IconHolder
{
public:
    // NullPointerException without a manager.
    explicit ManagerIconHolder(GuiManager* manager);
    // The element's manager; NullPointerException without an element or for one outside a tree.
    explicit ManagerIconHolder(Element* element);

    // The manager's blitter for the identity colour matrix.
    RenderOperation* GetIconBlitter() override;
    GuiManager* GetManager() override { return m_manager; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "ManagerIconHolder"; }
    std::size_t GetSize() const override { return sizeof(ManagerIconHolder); }

protected:
    ~ManagerIconHolder() override = default;

private:
    GuiManager* m_manager;
};

} // namespace Corvanth
