#pragma once
// The element that stores geometry and takes part in input: the base of every interactive GUI
// class. It keeps the client rectangle, location, parent, style flags, tab index, string tags,
// typed tag values, a tool-tip source and the twenty-two events, and reacts to Escape (cancel),
// Tab (focus cycling) and a press of the first mouse button (focus). Collectable; main thread.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "core/TagSet.h"
#include "core/TagValueMap.h"
#include "gui/Element.h"
#include "gui/ToolTipSource.h"
#include "platform/input/InputEventArgs.h"
#include "platform/math/PointF.h"
#include "platform/math/PointI.h"
#include "platform/math/RectF.h"

#include <cstdint>
#include <string_view>

namespace Corvanth
{

class ContainerControl;
class DragEventArgs;
class Painter;

class Control : public Element, public TagSet
{
public:
    Control();

    // Tags: the control's own set; every change raises FlagChange.
    bool HasTag(std::string_view tag) const override;
    void AddTag(std::string_view tag) override;
    void RemoveTag(std::string_view tag) override;
    void OnTagsChanged(std::string_view tag) override;

    std::string_view GetTypeName() const override;
    std::int32_t GetId() const override { return m_id; }
    ContainerControl* GetParent() const override { return m_parent; }
    Element* GetParentElement() const override;
    std::uint32_t GetTabIndex() const override { return m_tabIndex; }
    void SetTabIndex(std::uint32_t index) override;
    PointF GetLocation() const override { return m_location; }
    RectF GetClientRectangle() const override { return m_clientRectangle; }
    // Raises Resize unless the four values are the stored ones.
    void SetClientRectangle(const RectF& rectangle) override;
    void PaintIfVisible(Painter* painter) override;
    // Every bit of mask set; the empty mask answers true.
    bool HasFlag(std::uint32_t mask) const override { return (m_flags & mask) == mask; }
    void SetFlag(std::uint32_t mask, bool on) override;
    std::uint32_t GetFlags() const { return m_flags; }
    // point is relative to the control's box; state and mode are for derived controls.
    Element* HitTest(const PointI& point, std::uint32_t state, std::int32_t mode) override;
    // Binds "FlagChange", "Enter", "Leave", "MouseEnter", "MouseLeave", "GotFocus" and
    // "LostFocus"; false for any other name.
    bool AddEventHandler(std::string_view name, EventHandlerHolder* handler) override;
    // "ColorMatrix" for a Blittable control, "Location" for any; a new property each call.
    AnimatableProperty* GetAnimatableProperty(std::string_view name) override;
    using Element::SetLocation;
    void SetLocation(const PointF& point) override;
    void SetParentInternal(Element* parent) override;
    void OnUpdate() override;

    void OnEnter(EventArgs& args) override;
    void OnGotFocus(EventArgs& args) override;
    void OnPreviewKeyDown(KeyPressEventArgs& args) override;
    void OnKeyDown(KeyPressEventArgs& args) override;
    void OnTextInput(TextInputEventArgs& args) override;
    void OnKeyUp(KeyEventArgs& args) override;
    void OnLeave(EventArgs& args) override;
    void OnLostFocus(EventArgs& args) override;
    void OnCancel(HandledEventArgs& args) override;
    void OnClick(MouseButtonEventArgs& args) override;
    void OnMultiClick(MouseClickEventArgs& args) override;
    void OnMouseDown(MouseButtonEventArgs& args) override;
    void OnMouseEnter(EventArgs& args) override;
    void OnMouseHover(HandledEventArgs& args) override;
    void OnMouseLeave(EventArgs& args) override;
    void OnMouseMove(MouseMotionEventArgs& args) override;
    void OnMouseUp(MouseButtonEventArgs& args) override;
    void OnMouseWheel(MouseWheelEventArgs& args) override;
    void OnDragDrop(DragEventArgs& args) override;
    void OnFlagChange(EventArgs& args) override;

    // Anchors a tool tip that is already in an attached tree to this control.
    virtual void ShowToolTip(ToolTipPopup* toolTip);
    // What the tool-tip source supplies, or null without a source. "Can't invoke this event
    // handler!" when the source's handler died.
    virtual ToolTipPopup* GetToolTip();
    virtual void PaintBackground(Painter* painter);
    virtual void PaintChildren(Painter* painter);
    virtual void OnLocationChanged(EventArgs& args);
    virtual void OnTabIndexChanged(EventArgs& args);
    virtual void OnResize(EventArgs& args);

    // A showing tool tip of this control follows a change of what it shows. Unless forced,
    // nothing happens while no tool tip of this control is showing.
    static void RefreshToolTip(Control* control, bool force);
    ToolTipSource* GetToolTipSource() const { return m_toolTipSource; }
    void SetToolTipSource(ToolTipSource* source) { m_toolTipSource = source; }

    // "key: Tag not found." without a value.
    TagValue* GetTagValue(const TagKey& key) const;
    void SetTagValue(const TagKey& key, TagValue* value);
    // Whether the map editor's art tag has a value.
    bool HasTagValue() const;
    TagValueMap& GetTagValues() { return m_tagValues; }

    Event<Control, EventArgs>& Enter() { return m_enter; }
    Event<Control, EventArgs>& GotFocus() { return m_gotFocus; }
    Event<Control, KeyPressEventArgs>& PreviewKeyDown() { return m_previewKeyDown; }
    Event<Control, KeyPressEventArgs>& KeyDown() { return m_keyDown; }
    Event<Control, TextInputEventArgs>& TextInput() { return m_textInput; }
    Event<Control, KeyEventArgs>& KeyUp() { return m_keyUp; }
    Event<Control, EventArgs>& Leave() { return m_leave; }
    Event<Control, EventArgs>& LostFocus() { return m_lostFocus; }
    Event<Control, HandledEventArgs>& Cancel() { return m_cancel; }
    Event<Control, MouseButtonEventArgs>& Click() { return m_click; }
    Event<Control, MouseClickEventArgs>& MultiClick() { return m_multiClick; }
    Event<Control, MouseButtonEventArgs>& MouseDown() { return m_mouseDown; }
    Event<Control, EventArgs>& MouseEnter() { return m_mouseEnter; }
    Event<Control, HandledEventArgs>& MouseHover() { return m_mouseHover; }
    Event<Control, EventArgs>& MouseLeave() { return m_mouseLeave; }
    Event<Control, MouseMotionEventArgs>& MouseMove() { return m_mouseMove; }
    Event<Control, MouseButtonEventArgs>& MouseUp() { return m_mouseUp; }
    Event<Control, MouseWheelEventArgs>& MouseWheel() { return m_mouseWheel; }
    Event<Control, EventArgs>& Resize() { return m_resize; }
    Event<Control, DragEventArgs>& DragDrop() { return m_dragDrop; }
    Event<Control, EventArgs>& FlagChange() { return m_flagChange; }
    Event<Control, EventArgs>& Updated() { return m_updated; }

    std::size_t GetSize() const override { return sizeof(Control); }
    void Trace() override;

protected:
    ~Control() override;

private:
    Event<Control, EventArgs> m_enter;
    Event<Control, EventArgs> m_gotFocus;
    Event<Control, KeyPressEventArgs> m_previewKeyDown;
    Event<Control, KeyPressEventArgs> m_keyDown;
    Event<Control, TextInputEventArgs> m_textInput;
    Event<Control, KeyEventArgs> m_keyUp;
    Event<Control, EventArgs> m_leave;
    Event<Control, EventArgs> m_lostFocus;
    Event<Control, HandledEventArgs> m_cancel;
    Event<Control, MouseButtonEventArgs> m_click;
    Event<Control, MouseClickEventArgs> m_multiClick;
    Event<Control, MouseButtonEventArgs> m_mouseDown;
    Event<Control, EventArgs> m_mouseEnter;
    Event<Control, HandledEventArgs> m_mouseHover;
    Event<Control, EventArgs> m_mouseLeave;
    Event<Control, MouseMotionEventArgs> m_mouseMove;
    Event<Control, MouseButtonEventArgs> m_mouseUp;
    Event<Control, MouseWheelEventArgs> m_mouseWheel;
    Event<Control, EventArgs> m_resize;
    Event<Control, DragEventArgs> m_dragDrop;
    Event<Control, EventArgs> m_flagChange;
    Event<Control, EventArgs> m_updated;
    RectF m_clientRectangle;
    std::int32_t m_id;
    PointF m_location;
    ContainerControl* m_parent = nullptr;
    std::uint32_t m_flags = 0;
    std::uint32_t m_tabIndex = 0;
    ToolTipSource* m_toolTipSource = nullptr;
    TagValueMap m_tagValues;
};

// The key of the map editor's art tag on the items of its tag menu.
extern const TagKey ArtTagKey;

} // namespace Corvanth
