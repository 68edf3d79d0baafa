#pragma once
// A vertical, scrollable list of items, each an element of its own (a label, a check box, a row
// of labels or any container), with one selected item, keyboard and mouse selection, the choosing
// of an item (double click, Enter, or one click when so set) and an event for each. Its two parts
// are the item panel, which holds the items as its children, and a vertical scroll bar. The
// selected index is stored unchecked; every reader clamps it into the list. Collectable; main
// thread.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "gui/Blittable.h"
#include "gui/controls/ScrollHost.h"
#include "platform/color/Color.h"
#include "platform/color/ColorSpans.h"
#include "platform/input/InputEventArgs.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Corvanth
{

class CheckBox;
class Container;
class ElementXmlContext;
class Grid;
class Label;
class RenderOperation;
class ScrollBar;
class ScrollableListArea;
class VScrollBar;

// One cell of a multi-column row, passed by value.
struct ListColumn
{
    // 0 left, 1 centre, any other value right.
    std::int32_t alignment = 0;
    // The cell's label breaks its text into lines.
    bool wrap = false;
    float leftIndent = 0.0f;
    std::u16string text;
    // The cell's share of the row's width.
    float weight = 1.0f;

    ListColumn() = default;
    ListColumn(std::u16string text, float weight, bool wrap)
        : wrap(wrap), text(std::move(text)), weight(weight)
    {
    }
    ListColumn(std::u16string text, float weight, std::int32_t alignment)
        : alignment(alignment), text(std::move(text)), weight(weight)
    {
    }
};

class ListBox : public ScrollHost, public Blittable
{
public:
    using ListEvent = Event<ListBox, EventArgs>;
    using RightClickEvent = Event<ListBox, HandledEventArgs>;

    // The selected index that means none.
    static constexpr std::uint32_t kNoSelection = 0xFFFFFFFFu;

    // Becomes the last child of parent; the parts come from CreateParts.
    explicit ListBox(ContainerControl* parent);

    std::string_view GetTypeName() const override { return "ListBox"; }
    // The item panel, then the scroll bar, then the style file's highlight, selection colour and
    // font. A failure takes the list box out of its parent again.
    void CreateParts() override;
    // AcceptsFocus only while selectable.
    bool HasFlag(std::uint32_t mask) const override;
    // "ItemChosen", "SelectedIndexChanged" and "SelectedItemChanged", then the control's names.
    bool AddEventHandler(std::string_view name, EventHandlerHolder* handler) override;
    // "ScrollToEnd", then the element's actions.
    bool RunAction(std::string_view name, const AttributeMap& attributes) override;
    // The selection highlight, under the items.
    void Paint(Painter* painter) override;
    void OnMouseWheel(MouseWheelEventArgs& args) override;
    SizeF MeasureOverride(const SizeF& available) override;
    SizeF ArrangeOverride(const SizeF& finalSize) override;
    // InvalidOperationException "Must be set when no items are present." while items exist.
    void OnFontChanging() override;
    void OnFontChanged() override;

    // The raisers of the six events.
    virtual void RaiseItemRightClick(HandledEventArgs& args);
    virtual void RaiseItemClick(EventArgs& args);
    virtual void RaiseItemDoubleClick(EventArgs& args);
    // Only while there is a selection.
    virtual void RaiseItemChosen(EventArgs& args);
    virtual void RaiseSelectedIndexChanged(EventArgs& args);
    virtual void RaiseSelectedItemChanged(EventArgs& args);
    // Return and keypad Enter.
    virtual bool IsChooseKey(std::int32_t key) const;

    // Items. The element must already be a child of the item panel; null throws
    // NullPointerException.
    void AddItem(Element* element, void* data = nullptr);
    // Moves the element under the item panel first when another element holds it.
    void AdoptItem(Element* element, void* data = nullptr);
    Label* AddTextItem(const std::u16string& text, void* data = nullptr);
    void AddTextItems(const std::vector<std::u16string>& texts);
    // The label's text in one colour, or in the given runs.
    Label* AddTextItemStyled(const std::u16string& text, void* data, Color color);
    Label* AddTextItemStyled(const std::u16string& text, void* data, const std::vector<ColorSpan>& spans);
    Label* AddTextItemStyled(const std::u16string& text, void* data, float r, float g, float b);
    // With the list's blitter and font, the state and the text; no user data.
    CheckBox* AddCheckBoxItem(const std::u16string& text, bool checked);
    // Made under the item panel, to be filled and then added with AddItem.
    Container* CreateItemContainer();
    Grid* CreateRow();
    Grid* AddRow(const std::vector<ListColumn>& columns, void* data = nullptr);
    // ArgumentOutOfRangeException "index: List index out of range." past the end.
    void RemoveItemAt(std::size_t index);
    // The oldest items at once (all when there are fewer), in one pass over the list.
    void RemoveFirstItems(std::size_t count);
    // Null throws NullPointerException; InvalidOperationException "item: Item not found.".
    void RemoveItem(Element* element);
    void Clear();

    std::size_t GetItemCount() const { return m_items.size(); }
    // ArgumentOutOfRangeException "index: List index out of range." past the end.
    Element* GetItem(std::size_t index);
    const Element* GetItemConst(std::size_t index) const;
    void* GetItemData(std::size_t index) const;
    // The item's own text, or empty for an item without one.
    std::u16string GetItemText(std::size_t index) const;
    // A label item also takes the runs (none when not given) and lays its text out again.
    void SetItemText(std::size_t index, const std::u16string& text,
                     const std::vector<ColorSpan>* spans = nullptr);

    // -1 when not selectable, empty or nothing selected; else the stored index clamped to the list.
    std::int32_t GetSelectedIndex() const;
    Element* GetSelectedItem() const;
    std::u16string GetSelectedText() const;
    // Stored unchecked; -1 clears the selection.
    void SetSelectedIndex(std::int32_t index);
    std::uint32_t GetStoredSelectedIndex() const { return m_selectedIndex; }
    // Moves the selection by n items (by a page of text lines), when there is one.
    void MoveSelection(bool forwards, std::size_t count);
    void PageSelection(bool forwards);

    bool GetSelectable() const { return m_selectable; }
    void SetSelectable(bool selectable) { m_selectable = selectable; }
    bool GetSingleClick() const { return m_singleClick; }
    void SetSingleClick(bool singleClick) { m_singleClick = singleClick; }
    bool GetRightClick() const { return m_rightClick; }
    void SetRightClick(bool rightClick) { m_rightClick = rightClick; }
    bool GetAutoScrollDown() const { return m_autoScrollDown; }
    void SetAutoScrollDown(bool autoScrollDown) { m_autoScrollDown = autoScrollDown; }
    float GetLeftReverseIndent() const { return m_leftReverseIndent; }
    float GetRightReverseIndent() const { return m_rightReverseIndent; }
    // InvalidOperationException "Must be set when no items are present." while items exist.
    void SetReverseIndents(float left, float right);
    // The same rule; null sets the identity blitter, with which text items start.
    void SetBlitter(RenderOperation* blitter) override;
    RenderOperation* GetItemBlitter() const { return m_itemBlitter; }
    // The channels scaled (in linear light when the window renders in sRGB), or a tint.
    void SetItemColor(float r, float g, float b);
    void SetItemColor(Color color);
    Color GetSelectionColor() const { return m_selectionColor; }

    // Brings the item into view at the next layout.
    void ScrollToItem(std::size_t index);
    // The last item; nothing for an empty list.
    void ScrollToEnd();
    void SetScrollsToEnd(bool scrollsToEnd);
    bool GetScrollsToEnd() const;

    ScrollableListArea* GetArea() const { return m_area; }
    ScrollBar* GetScrollBar() const;

    RightClickEvent& ItemRightClick() { return m_itemRightClick; }
    ListEvent& ItemClick() { return m_itemClick; }
    ListEvent& ItemDoubleClick() { return m_itemDoubleClick; }
    ListEvent& ItemChosen() { return m_itemChosen; }
    ListEvent& SelectedIndexChanged() { return m_selectedIndexChanged; }
    ListEvent& SelectedItemChanged() { return m_selectedItemChanged; }

    // Registry functions of "ListBox": the host's attributes, then "AutoScrollDown",
    // "Selectable", "SingleClick", "RightClick", "LeftReverseIndent" and "RightReverseIndent",
    // the "Item" and "CheckBox" children ("Items must specify text.", "CheckBoxes must specify
    // text.") and "ScrollsToEnd".
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(ListBox); }
    std::size_t GetExternalSize() const override;
    void Trace() override;

protected:
    ~ListBox() override;

private:
    struct Entry
    {
        Element* element = nullptr;
        void* data = nullptr;
    };
    // The effective selection before a change, to tell which events the change raises.
    struct SelectionSnapshot
    {
        Element* item = nullptr;
        std::int32_t index = -1;
    };

    SelectionSnapshot SaveSelection() const;
    // SelectedItemChanged and SelectedIndexChanged for what differs from the snapshot; a selection
    // that moved is then scrolled into view and selected in the panel.
    void NotifySelectionChanged(const SelectionSnapshot& snapshot);
    void CheckIndex(std::size_t index) const;
    void RequireNoItems() const;
    bool IsAcceptedButton(std::uint8_t button) const;
    void InvalidateArea();
    // The flags, blitter and font every item the list makes shares.
    void PrepareItem(Control* item);
    void PrepareTextLabel(Label* label);
    void Subscribe(Element* element);
    void Unsubscribe(Element* element);
    // The item's index, or the item count when it is none.
    std::size_t IndexOf(const Element* element) const;
    // The three handlers every item gets, made once: a history that takes and drops an item
    // per line would look up the list's weak reference six times a line.
    struct ItemHandlers;
    ItemHandlers& GetItemHandlers();

    // Handlers of the parts and items.
    void OnAreaKeyDown(KeyPressEventArgs& args);
    void OnScrollValueChanged();
    void OnItemMouseDown(Control* item, MouseButtonEventArgs& args);
    void OnItemClick(MouseButtonEventArgs& args);
    void OnItemDoubleClick(MouseClickEventArgs& args);

    RightClickEvent m_itemRightClick;
    ListEvent m_itemClick;
    ListEvent m_itemDoubleClick;
    ListEvent m_itemChosen;
    ListEvent m_selectedIndexChanged;
    ListEvent m_selectedItemChanged;
    RenderOperation* m_focusedHighlightBlitter = nullptr;
    RenderOperation* m_unfocusedHighlightBlitter = nullptr;
    Color m_selectionColor{};
    RenderOperation* m_itemBlitter = nullptr;
    // A deque: a history drops its first item for each one it adds.
    std::deque<Entry> m_items;
    std::unique_ptr<ItemHandlers> m_itemHandlers;
    bool m_autoScrollDown = false;
    std::uint32_t m_selectedIndex = 0;
    bool m_selectable = true;
    bool m_rightClick = false;
    bool m_singleClick = false;
    float m_leftReverseIndent = 0.0f;
    float m_rightReverseIndent = 0.0f;
    ScrollableListArea* m_area = nullptr;
    VScrollBar* m_scrollBar = nullptr;
};

} // namespace Corvanth
