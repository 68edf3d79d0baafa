#pragma once
// The base of every object in the GUI tree. It carries the layout state of the measure and
// arrange passes with their caches, and works the tree, focus and coordinates through virtual
// operations whose storage Control and ContainerControl supply; here they answer "none" or
// refuse. Collectable; main thread only.

#include "core/EventArgs.h"
#include "core/GCObject.h"
#include "gui/ElementXmlContext.h"
#include "gui/SizeF.h"
#include "gui/Thickness.h"
#include "platform/input/InputEventArgs.h"
#include "platform/math/PointF.h"
#include "platform/math/PointI.h"
#include "platform/math/RectF.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class AnimatableProperty;
class ContainerControl;
class Control;
class DragEventArgs;
class GuiManager;
class IconHolder;
class Painter;
class XmlEventHandler;
template <typename TSender, typename TArgs>
class HandlerHolder;
// The general handler bound to an element's events by name.
using EventHandlerHolder = HandlerHolder<GCObject, EventArgs>;

enum class HAlign : std::int32_t
{
    Left = 0,
    HCenter = 1,
    Right = 2,
};

enum class VAlign : std::int32_t
{
    Top = 0,
    VCenter = 1,
    Bottom = 2,
};

enum class Visibility : std::int32_t
{
    // Takes its space but is not drawn.
    Hidden = 0,
    // Takes no space.
    Collapsed = 1,
    Visible = 2,
};

class Element : public virtual GCObject
{
public:
    // Style bits, stored by Control and tested with HasFlag (every bit of a mask).
    enum StyleFlag : std::uint32_t
    {
        MultiClicks = 0x1,
        TabCycle = 0x2,
        TabStop = 0x4,
        AcceptsFocus = 0x8,
        AcceptsZChange = 0x10,
        RaiseOnSelect = 0x20,
        NoFocusOnClick = 0x40,
        Transparent = 0x80,
        PickChildrenOnly = 0x100,
        WantsTextInput = 0x200,
        PixelPerfect = 0x400,
        Modal = 0x800,
        WaitCursorOk = 0x1000,
        Hidden = 0x2000,
        Unpickable = 0x8000,
        ClipChildren = 0x10000,
        Unclipped = 0x80000,
    };

    // An action's attributes by name, as a layout script gives them.
    using AttributeMap = std::map<std::string, std::string, std::less<>>;

    // The children in tab order and the place of the active child in it (0 without one).
    struct TabOrder
    {
        std::vector<Element*> children;
        std::size_t position = 0;
    };

    // ---- Virtual operations, in their fixed order. ----

    // Tags: none here; Control keeps them.
    virtual bool HasTag(std::string_view tag) const;
    // NotSupportedException "Not supported.".
    virtual void AddTag(std::string_view tag);
    virtual void RemoveTag(std::string_view tag);
    // Build inner parts, then apply the style file; called once after creation from a layout.
    virtual void CreateParts();
    virtual void ApplyStyle();
    // ArgumentOutOfRangeException "index: Out of range." here.
    virtual Element* GetChild(std::size_t index);
    virtual const Element* GetChild(std::size_t index) const;
    // The first child, in index order, whose type name is exactly typeName; null typeName throws
    // NullPointerException.
    virtual Element* FindChildByType(const char16_t* typeName);
    virtual const Element* FindChildByType(const char16_t* typeName) const;
    virtual std::size_t GetChildCount() const;
    // The parent's; without a parent NotSupportedException "Can't call GetManager without a
    // parent.".
    virtual GuiManager* GetManager();
    virtual const GuiManager* GetManager() const;
    // The parent's; false without a parent. True once the chain of parents reaches the desktop.
    virtual bool IsAttached() const;
    // "Element"; every class answers its own name, as a rule its layout element name.
    std::string_view GetTypeName() const override;
    virtual IconHolder* GetWindowGroup();
    // -1 here.
    virtual std::int32_t GetId() const;
    // Both answer the parent, null here. Code tests for a parent through GetParentElement.
    virtual ContainerControl* GetParent() const;
    virtual Element* GetParentElement() const;
    virtual Element* GetActiveChild();
    virtual const Element* GetActiveChild() const;
    // Accepts the current active child; anything else is NotSupportedException "Not supported.".
    virtual void SetActiveChild(Element* child);
    // Empty selects the default cursor.
    virtual std::string_view GetCursorName() const;
    virtual std::uint32_t GetTabIndex() const;
    // Accepts the current index; anything else is NotSupportedException "Not supported.".
    virtual void SetTabIndex(std::uint32_t index);
    // The client origin in the parent's client coordinates (screen coordinates for a root).
    virtual PointF GetLocation() const;
    virtual RectF GetClientRectangle() const;
    // NotSupportedException "Can't set ClientRectangle on an Element.".
    virtual void SetClientRectangle(const RectF& rectangle);
    // Paint when IsVisible; a null painter throws NullPointerException.
    virtual void PaintIfVisible(Painter* painter);
    // Checks both for null here; containers reorder.
    virtual void MoveChild(Element* child, Element* behind, bool always);
    // Null throws NullPointerException; false here.
    virtual bool SelectChild(Element* child);
    // False here.
    virtual bool HasFlag(std::uint32_t mask) const;
    // Setting throws NotSupportedException "Can't set Style on an Element."; clearing does nothing.
    virtual void SetFlag(std::uint32_t mask, bool on);
    // FocusFirst(true).
    virtual bool FocusFirstTabStop();
    // Selects the first child of the tab order that accepts; false without TabCycle or children.
    virtual bool FocusFirst(bool tabStopsOnly);
    // Selects the next (or previous) child of the tab order after the active one that accepts;
    // the active child itself is never tried.
    virtual bool CycleFocus(bool forward, bool tabStopsOnly);
    // The element under a point of the element's box; null here. State and mode are the
    // manager's pass-through values.
    virtual Element* HitTest(const PointI& point, std::uint32_t state, std::int32_t mode);
    // Binds a general handler to the event of that name; false here (no events).
    virtual bool AddEventHandler(std::string_view eventName, EventHandlerHolder* handler);
    // Null here.
    virtual AnimatableProperty* GetAnimatableProperty(std::string_view name);
    // A named action of a layout script; names the element does not know throw
    // CommandNotSupportedException.
    virtual bool RunAction(std::string_view name, const AttributeMap& attributes);
    virtual void PageOut();
    // Layout containers read their per-child attributes here.
    virtual void ReadChildAttributes(Element* child, ElementXmlContext& context);
    // NotSupportedException "Can't set Location on an Element.". Classes that replace it bring
    // the integer form back with a using-declaration.
    virtual void SetLocation(const PointF& location);
    // The storage side of the tree operations below; NotSupportedException "Not supported." here.
    virtual void InsertChild(Element* child);
    virtual void RemoveChildInternal(std::size_t index);
    virtual void SetParentInternal(Element* parent);
    // Once per frame, before painting.
    virtual void OnUpdate();
    // Draws nothing here; a null painter throws NullPointerException.
    virtual void Paint(Painter* painter);
    // Input and state handlers; nothing here, Control raises its events from them.
    virtual void OnEnter(EventArgs& args);
    virtual void OnGotFocus(EventArgs& args);
    virtual void OnPreviewKeyDown(KeyPressEventArgs& args);
    virtual void OnKeyDown(KeyPressEventArgs& args);
    virtual void OnTextInput(TextInputEventArgs& args);
    virtual void OnKeyUp(KeyEventArgs& args);
    virtual void OnLeave(EventArgs& args);
    virtual void OnLostFocus(EventArgs& args);
    virtual void OnCancel(HandledEventArgs& args);
    virtual void OnClick(MouseButtonEventArgs& args);
    virtual void OnMultiClick(MouseClickEventArgs& args);
    virtual void OnMouseDown(MouseButtonEventArgs& args);
    virtual void OnMouseEnter(EventArgs& args);
    virtual void OnMouseHover(HandledEventArgs& args);
    virtual void OnMouseLeave(EventArgs& args);
    virtual void OnMouseMove(MouseMotionEventArgs& args);
    virtual void OnMouseUp(MouseButtonEventArgs& args);
    virtual void OnMouseWheel(MouseWheelEventArgs& args);
    virtual void OnDragDrop(DragEventArgs& args);
    virtual void OnFlagChange(EventArgs& args);
    // Called on a child after AddChild or RemoveChildAt linked or unlinked it.
    virtual void OnParentChanged(EventArgs& args);
    // The element that takes the clicks aimed at this one; itself here.
    virtual Element* GetClickTarget();
    // Painting, hit testing and the canvas layout walk the children in z-order; the child order
    // here.
    virtual Element* GetZOrderChild(std::size_t index);
    virtual std::size_t GetZOrderCount() const;
    virtual bool IsHeightAuto() const;
    virtual float GetHeight() const;
    virtual void OnPaddingChanged();
    // The class's part of the measure: the size wanted for the space inside the margin. Here the
    // canvas measure of the children, widened to the content on the automatic axes.
    virtual SizeF MeasureOverride(const SizeF& available);
    // The class's part of the arrange: places the children and answers the size used. Here the
    // canvas arrange; the final size unchanged.
    virtual SizeF ArrangeOverride(const SizeF& finalSize);
    // True makes the canvas measure walk GetChild instead of the z-order.
    virtual bool MeasuresLogicalChildren() const;
    // The size of the element's own content (text, picture); (0, 0) here.
    virtual SizeF MeasureContent(const SizeF& available);
    // Location (x1, y1) and client rectangle (0, width, 0, height), negative sizes as 0.
    virtual void SetBounds(const RectF& rectangle);
    virtual std::u16string GetDebugText() const;

    std::size_t GetSize() const override { return sizeof(Element); }
    // Built for an object whose constructor threw: leaves a parent that outlives the failure,
    // so that the tree does not keep this element (whose handlers and tags may name the freed
    // object) reachable.
    void OnConstructionFailed() override;

    // ---- Tree operations; they work on any element through the operations above, and put back
    // the parent links they changed when a step fails. ----

    // Makes child the last child of container, moving it from its previous parent.
    // NullPointerException; ArgumentException "child: An object cannot be a child of itself.",
    // "child: Ancestors can't be children.", "child: Already a child.".
    static void AddChild(Element* container, Element* child);
    static void RemoveChildAt(Element* container, std::size_t index);
    static void RemoveChild(Element* container, Element* child);
    // Removes the children from the last to the first.
    static void RemoveAllChildren(Element* container);
    // ArgumentException "child: Not a child." when child is not among container's children.
    static std::size_t IndexOf(const Element* child, const Element* container);
    // InvalidOperationException "No active control." without an active child.
    static std::size_t GetActiveIndex(const Element* container);
    // Focuses container within its own parent first, then selects child in container.
    static bool FocusChild(Element* container, Element* child);

    // ---- Layout files ----

    // Sets the registry entry of a layout element name, overwriting an existing one.
    static void Register(std::string name, Element* (*create)(ElementXmlContext&),
                         void (*readAttributes)(ElementXmlContext&));
    // An unregistered name is no error.
    static void Unregister(std::string_view name);
    // A provider that answers with the element, for creating XML children inside it.
    static ContainerProvider* MakeParentContext(Element* element);
    // Creates one element from one XML element through the registry, inside the provider's
    // container (also stored in container), and reads its attributes; the context holds the result.
    static ElementXmlContext& CreateFromXml(Element*& container, ContainerProvider* provider,
                                            ElementXmlContext& context, const XmlElement* xml,
                                            ElementKeyMap* keys, std::vector<Element*>* siblings,
                                            PostLoadList* postLoad);

    // One "Event" child met while reading a layout, bound once the whole tree exists.
    struct PendingEvent
    {
        Element* element = nullptr;
        std::string name;
        const XmlElement* xml = nullptr;
    };
    using PendingEventList = std::vector<PendingEvent>;

    // Loads the layout file at a virtual-file-system path into container (through the container's
    // manager) and answers its key map. A failed load takes out again every element it added to
    // container before the exception propagates, so no half-built window stays behind.
    static ElementKeyMap FromFile(const std::string& path, Element* container);
    // The same for a parsed document element, which must be "Gui".
    static ElementKeyMap FromXml(Element* container, const XmlElement& document);
    // Creates the element children of parent inside the provider's container, recursively, and
    // answers the keys of that subtree; "Event" children are gathered into events.
    static ElementKeyMap ReadXmlTree(ContainerProvider* provider, const XmlElement* parent,
                                     PendingEventList& events, PostLoadList& postLoad);
    // Maps the element's "Key"; "Duplicate keys in XML." when the key is taken.
    static void RegisterKey(const XmlElement* xml, ElementKeyMap& keys, Element* element);
    // Maps "This" to the event's element, reads its script and binds it.
    static void BindPendingEvent(ElementKeyMap& keys, const PendingEvent& event, GuiManager* manager);
    // "Event <name> not supported on the control." when the element has no such event.
    static void BindXmlEvent(Element* element, XmlEventHandler* handler, std::string_view name);

    // Attaches a layout's localised "ToolTip" text to a control; the controls library installs
    // it, and without one the attribute is ignored.
    using ToolTipAttachFunction = void (*)(Control* control, const std::u16string& text);
    static void SetToolTipAttacher(ToolTipAttachFunction attach);

    // True when candidate is the parent or a further ancestor; null throws NullPointerException.
    bool HasAncestor(const Element* candidate) const;
    // True only when candidate is the direct parent.
    bool IsChildOf(const Element* candidate) const;
    // FocusChild(parent, this); false without a parent.
    bool Focus();
    bool IsFocused() const;
    bool HasFocusWithin() const;
    bool IsUnderMouse() const;
    TabOrder GetTabOrder(bool tabStopsOnly);

    // ---- Coordinates. ----
    PointF ClientToScreen(const PointF& point) const;
    PointF ScreenToClient(const PointF& point) const;
    // Converted in floats, truncated toward zero.
    PointI ScreenToClient(const PointI& point) const;
    // The top-left corner moved to the screen, width and height kept.
    RectF ClientRectToScreen(const RectF& rectangle) const;
    // Keeps the client rectangle's top-left corner; negative sizes become 0.
    void SetClientSize(float width, float height);
    void SetClientSize(std::int32_t width, std::int32_t height);
    void SetLocation(const PointI& location);

    // ---- Derived queries. ----
    // Visible, not Hidden, and a client rectangle of positive width and height.
    bool IsVisible() const;
    // Visible and not Hidden, whatever the client rectangle.
    bool IsShown() const;
    bool IsCollapsed() const { return m_visibility == Visibility::Collapsed; }
    float GetClientWidth() const;
    float GetClientHeight() const;
    std::int32_t GetClientLeft() const;
    std::int32_t GetClientTop() const;
    std::int32_t GetClientRight() const;
    std::int32_t GetClientBottom() const;
    std::int32_t GetRight() const;
    // 1 for a root.
    std::int32_t GetDepth() const;

    // ---- Layout. ----

    // Brings DesiredSize up to date for the space available; skipped while the measure is valid
    // and available equals the last available size.
    void Measure(const SizeF& available);
    // Places the element in a rectangle of its parent's client coordinates (margin included),
    // snapped to device pixels by the manager; skipped while the arrangement is valid and the
    // rectangle inside the margin is unchanged. NotSupportedException "Unsupported alignment.".
    void Arrange(const RectF& rectangle);
    // Arrange in (x, x + max(0, width), y, y + max(0, height)).
    void ArrangeAt(float x, float y, float width, float height);
    void ArrangeAt(const PointF& location, const SizeF& size);

    // Clear the mark and walk up while the parents' marks are still set.
    void InvalidateMeasure();
    void InvalidateArrange();
    // Both marks up the chain, and the manager's focus and hover chains when attached.
    void InvalidateLayout();

    bool IsMeasureValid() const { return m_measureValid; }
    bool IsArrangeValid() const { return m_arrangeValid; }
    const SizeF& GetLastAvailableSize() const { return m_lastAvailableSize; }
    const RectF& GetLastArrangeRectangle() const { return m_lastArrangeRectangle; }
    const SizeF& GetDesiredSize() const { return m_desiredSize; }

    // Setters do nothing for the stored value and otherwise invalidate what they can affect.
    // A fixed Width or Height counts the margin and wins over the limits.
    float GetWidth() const { return m_width; }
    bool IsWidthAuto() const { return m_widthAuto; }
    void SetWidth(float width);
    void SetWidthAuto();
    void SetHeight(float height);
    void SetHeightAuto();
    void SetSizeAuto();
    void SetSize(const SizeF& size);

    const SizeF& GetMinSize() const { return m_minSize; }
    const SizeF& GetMaxSize() const { return m_maxSize; }
    float GetMinWidth() const { return m_minSize.width; }
    float GetMinHeight() const { return m_minSize.height; }
    float GetMaxWidth() const { return m_maxSize.width; }
    float GetMaxHeight() const { return m_maxSize.height; }
    void SetMinWidth(float width);
    void SetMinHeight(float height);
    void SetMaxWidth(float width);
    void SetMaxHeight(float height);
    void SetMinSize(const SizeF& size);
    void SetMaxSize(const SizeF& size);

    const Thickness& GetMargin() const { return m_margin; }
    const Thickness& GetPadding() const { return m_padding; }
    void SetMargin(const Thickness& margin);
    void SetPadding(const Thickness& padding);

    HAlign GetHAlign() const { return m_hAlign; }
    VAlign GetVAlign() const { return m_vAlign; }
    bool GetHStretch() const { return m_hStretch; }
    bool GetVStretch() const { return m_vStretch; }
    void SetHAlign(HAlign align);
    void SetVAlign(VAlign align);
    void SetHStretch(bool stretch);
    void SetVStretch(bool stretch);
    void SetStretch(bool stretch);

    // The fixed position inside the parent's padding area.
    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    bool IsPositionSet() const { return m_positionSet; }
    void SetPosition(const PointF& position);
    void ClearPosition();

    Visibility GetVisibility() const { return m_visibility; }
    void SetVisibility(Visibility visibility);

protected:
    Element();
    ~Element() override;

    // The canvas layout: each child at its fixed position inside the padding, aligned in the
    // space left. Measure answers the children's extent, padding included.
    SizeF MeasureChildren(const SizeF& available);
    void ArrangeChildren(const SizeF& finalSize, const PointF& origin);

private:
    void OnPositionChanged();

    bool m_measureValid = false;
    SizeF m_lastAvailableSize;
    bool m_arrangeValid = false;
    RectF m_lastArrangeRectangle;
    SizeF m_minSize;
    SizeF m_maxSize;
    Thickness m_margin;
    Thickness m_padding;
    HAlign m_hAlign = HAlign::Left;
    VAlign m_vAlign = VAlign::Top;
    bool m_hStretch = false;
    bool m_vStretch = false;
    float m_x = 0.0f;
    float m_y = 0.0f;
    bool m_positionSet = false;
    bool m_widthAuto = true;
    bool m_heightAuto = true;
    float m_width = 0.0f;
    float m_height = 0.0f;
    Visibility m_visibility = Visibility::Visible;
    SizeF m_desiredSize;
};

} // namespace Corvanth
