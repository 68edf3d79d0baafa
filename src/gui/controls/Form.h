#pragma once
// The top-level window: a child of the desktop that places itself by a start-position rule until
// the user drags it, fills the desktop while maximized, draws an optional white fill and
// background picture through its blitter, closes on Escape or through a named close button, and
// keeps a name map of objects its window registers with it. Collectable; main thread.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "gui/Blittable.h"
#include "gui/ContainerControl.h"
#include "gui/NamedObjectMap.h"
#include "gui/Placeable.h"
#include "platform/math/PointF.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class Button;
class ElementXmlContext;
class GuiManager;
class IconHolder;
class Image;
class PostLoadEventArgs;
class RenderOperation;

class Form : public ContainerControl,
             public Blittable,
             public Placeable,
             public NamedObjectMap,
             public MaximizableForm
{
public:
    // Escape asks the form to close (layout attribute "CloseOnEscape").
    static constexpr std::uint32_t CloseOnEscape = 0x200000;
    // The size the sized constructor gives.
    static constexpr float kDefaultSize = 512.0f;

    using FormEvent = Event<Form, EventArgs>;

    // Each adds the form to parent (NullPointerException "parent" without one); a failure after
    // that closes the form again before it propagates.
    explicit Form(ContainerControl* parent);
    // 512 x 512.
    static Form* FormWithParent(ContainerControl* parent);
    // Sized to the background; NullPointerException "background" without one.
    Form(ContainerControl* parent, Image* background);

    std::string_view GetTypeName() const override { return "Form"; }
    IconHolder* GetWindowGroup() override { return m_group; }
    // With PixelPerfect and a background, the background's transparent pixels let the point through.
    Element* HitTest(const PointI& point, std::uint32_t state, std::int32_t mode) override;
    // "Close" and "SetPicture" (needs "BackgroundSource"), then the control's actions.
    bool RunAction(std::string_view name, const AttributeMap& attributes) override;
    // The white fill (when SolidColor) and the background at its natural size, through the blitter.
    void Paint(Painter* painter) override;
    void OnCancel(HandledEventArgs& args) override;
    // Every press is handled here, so none passes through a form; the first button starts a drag.
    void OnMouseDown(MouseButtonEventArgs& args) override;
    void OnMouseMove(MouseMotionEventArgs& args) override;
    void OnMouseUp(MouseButtonEventArgs& args) override;
    // An object nobody took is stopped here, so it never falls through to what lies behind.
    void OnDragDrop(DragEventArgs& args) override;
    // The background's size.
    SizeF MeasureContent(const SizeF& available) override;

    virtual void SetBackground(Image* background);
    // The client rectangle becomes the background's size (empty without one).
    virtual void SizeToBackground();
    // Clicks the close button when there is one, else raises CloseRequested.
    virtual void RequestClose(EventArgs& args);
    virtual void OnClosing(EventArgs& args);
    virtual void OnClosed(EventArgs& args);

    // Closing, removal from the parent, Closed; a form without a parent is left alone.
    void Close();
    void RequestCloseIfAttached();
    // An empty path clears the background; a missing file fails as GuiManager::GetImage does.
    void SetBackgroundSource(const std::string& path);
    // The drag step refuses a location at which the form would overlap element. Null throws
    // NullPointerException "element"; a repeat throws "element: Already in the list.".
    void AddDragBarrier(Element* element);

    // The rectangle the desktop gives the form: the whole area while maximized, else its start
    // position (until it is placed) or its location, moved onto the screen.
    RectF GetPlacement(const SizeF& desiredSize, const SizeF& availableSize) override;
    bool IsMaximized() const override { return m_maximized; }
    // Maximized, the form stretches over the whole area, whatever its own width and height.
    void SetMaximized(bool maximized);
    // The group names the form's window group on the desktop while it is maximized.
    IconHolder* GetGroup() const { return m_group; }
    void SetGroup(IconHolder* group);
    // Null selects the manager's standard operation.
    void SetBlitter(RenderOperation* blitter) override;
    RenderOperation* GetBlitter() const { return m_blitter; }

    Image* GetBackground() const { return m_background; }
    bool IsMovable() const { return m_movable; }
    void SetMovable(bool movable) { m_movable = movable; }
    bool IsSolidColor() const { return m_solidColor; }
    void SetSolidColor(bool solidColor) { m_solidColor = solidColor; }
    Button* GetCloseButton() const { return m_closeButton; }
    void SetCloseButton(Button* button) { m_closeButton = button; }
    const std::string& GetCloseButtonName() const { return m_closeButtonName; }
    bool HasStartPosition() const { return m_hasStartPosition; }
    // Horizontal 0 left, 1 centre, 2 right; vertical 0 top, 1 centre, 2 bottom.
    void SetStartPosition(std::int32_t horizontal, std::int32_t vertical, float xOffset = 0.0f,
                          float yOffset = 0.0f);
    // The words of "StartPosition", comma-separated.
    void SetStartPosition(std::string_view words, float xOffset = 0.0f, float yOffset = 0.0f);
    std::int32_t GetStartHorizontal() const { return m_startHorizontal; }
    std::int32_t GetStartVertical() const { return m_startVertical; }
    bool IsDragging() const { return m_dragging; }
    bool IsDragStarted() const { return m_dragStarted; }

    FormEvent& CloseRequested() { return m_closeRequested; }
    FormEvent& Closing() { return m_closing; }
    FormEvent& Closed() { return m_closed; }

    // Registry functions of "Form"; SForm's reader runs this one first.
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(Form); }
    // A form of a failed construction closes, as a form whose own constructor failed does.
    void OnConstructionFailed() override;
    std::size_t GetExternalSize() const override;
    void Trace() override;

protected:
    ~Form() override = default;

    // The drag of the title area or the form itself, with the pointer in screen coordinates.
    void BeginDrag(const PointF& pointer);
    void DragTo(const PointF& pointer);
    void EndDrag();
    // The desktop shows maximized forms by their groups, so it must see every change at once.
    void OnPlacementChanged();

private:
    void ResolveCloseButton(GuiManager* sender, PostLoadEventArgs& args);
    bool OverlapsBarrier(const RectF& screenRectangle) const;

    FormEvent m_closeRequested;
    FormEvent m_closing;
    FormEvent m_closed;
    std::vector<Element*> m_dragBarriers;
    RenderOperation* m_blitter = nullptr;
    IconHolder* m_group = nullptr;
    Image* m_background = nullptr;
    bool m_maximized = false;
    // What a maximized form's stretch was, so that restoring puts it back.
    bool m_hStretchBeforeMaximized = false;
    bool m_vStretchBeforeMaximized = false;
    bool m_movable = true;
    bool m_dragging = false;
    bool m_dragStarted = false;
    PointF m_pressPoint;
    PointF m_locationAtPress;
    bool m_locationSetAtPress = false;
    bool m_solidColor = false;
    Button* m_closeButton = nullptr;
    std::string m_closeButtonName;
    bool m_hasStartPosition = false;
    std::int32_t m_startHorizontal = 0;
    std::int32_t m_startVertical = 0;
    float m_startXOffset = 0.0f;
    float m_startYOffset = 0.0f;
};

} // namespace Corvanth
