#pragma once
// The object a GUI element tree hangs from: the screen in GUI units, the GUI scale, the video
// window and the painter the tree draws through. Collectable; main thread only.

#include "core/GCObject.h"
#include "core/RefCounted.h"
#include "platform/DpiScale.h"
#include "platform/RectF.h"
#include "platform/RectI.h"

#include <map>
#include <string>

namespace Corvanth
{

class DragObject;
class Element;
class GLWindowBuffer;
class Painter;
class VideoWindow;

class GuiManager : public virtual GCObject
{
public:
    // The screen is the window's drawable rectangle divided by the scale. A null window throws
    // NullPointerException.
    GuiManager(VideoWindow* videoWindow, float scale);
    // Without a window, for trees laid out and painted off screen: the screen is windowRectangle
    // (device pixels) divided by the scale.
    GuiManager(const RectI& windowRectangle, float scale);

    Painter* GetPainter() const { return m_painter; }
    // Null without a window.
    VideoWindow* GetVideoWindow() const { return m_videoWindow; }
    const DpiScale& GetDpiScale() const { return m_dpiScale; }
    // Logical units; the integer form is the float form truncated.
    const RectI& GetScreenRectangle() const { return m_screenRectangle; }
    const RectF& GetScreenRectangleF() const { return m_screenRectangleF; }
    // Device pixels.
    const RectI& GetWindowRectangle() const { return m_windowRectangle; }
    // The window's render target, or null without a window.
    RefPtr<GLWindowBuffer> GetRenderTarget() const;

    // Moves the top-left corner onto whole device pixels and keeps the size; an empty rectangle
    // gives all zeros.
    RectF SnapRectangleToPixels(const RectF& rectangle) const;

    // Ask the next chain update to recompute the focus chain or the chain under the mouse.
    void InvalidateFocus() { m_focusDirty = true; }
    void InvalidateHover() { m_hoverDirty = true; }
    bool IsFocusDirty() const { return m_focusDirty; }
    bool IsHoverDirty() const { return m_hoverDirty; }
    // The innermost element of the focus chain and of the chain under the mouse; null until the
    // chains are computed.
    Element* GetFocusedElement() const { return m_focusedElement; }
    Element* GetHoveredElement() const { return m_hoveredElement; }

    // Stand-ins until drag and drop and the named objects arrive: nothing is dragged, nothing
    // is registered.
    DragObject* GetDragObject() const { return nullptr; }
    const std::map<std::string, GCObject*>& GetNamedObjects() const { return m_namedObjects; }

    std::string_view GetTypeName() const override { return "GuiManager"; }
    std::size_t GetSize() const override { return sizeof(GuiManager); }
    void Trace() override;

protected:
    ~GuiManager() override = default;

private:
    void Init(const RectI& windowRectangle, float scale);

    RectI m_screenRectangle;
    RectF m_screenRectangleF;
    RectI m_windowRectangle;
    DpiScale m_dpiScale;
    Painter* m_painter = nullptr;
    VideoWindow* m_videoWindow = nullptr;
    bool m_focusDirty = false;
    bool m_hoverDirty = false;
    Element* m_focusedElement = nullptr;
    Element* m_hoveredElement = nullptr;
    std::map<std::string, GCObject*> m_namedObjects;
};

} // namespace Corvanth
