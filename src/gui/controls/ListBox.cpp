/*
 * Keeps a list of elements, each with an optional data pointer, shows them in a scrolling area
 * beside a scroll bar and tracks one selected entry. CreateParts has to run before items are
 * added, since it makes the area they live in and the blitter and font they are given. Adding,
 * removing and selecting take a SaveSelection snapshot first and end in NotifySelectionChanged,
 * which compares the two states, raises the events and scrolls. The items' mouse events and the
 * area's keys lead to the same m_selectedIndex, which GetSelectedIndex interprets on each read.
 */
#include "gui/controls/ListBox.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "data/stream/XmlElement.h"
#include "gui/ElementXmlContext.h"
#include "gui/EventHandlerAdapter.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "gui/controls/CheckBox.h"
#include "gui/controls/Container.h"
#include "gui/controls/Grid.h"
#include "gui/controls/Label.h"
#include "gui/controls/ScrollableListArea.h"
#include "gui/controls/VScrollBar.h"
#include "platform/color/ColorMatrix.h"
#include "platform/text/FontSize.h"
#include "platform/text/TextAlignment.h"

#include <algorithm>
#include <cmath>

namespace Corvanth
{

namespace
{

constexpr const char* kStyleFile = "Gui/Controls/ListBox.xml";
constexpr std::int32_t kReturnKey = 13;
constexpr std::int32_t kKeypadEnterKey = 0x40000058;
constexpr std::int32_t kPageUpKey = 0x4000004B;
constexpr std::int32_t kPageDownKey = 0x4000004E;
constexpr std::int32_t kDownKey = 0x40000051;
constexpr std::int32_t kUpKey = 0x40000052;
// The style bit with which a scrolling control takes the mouse wheel.
constexpr std::uint32_t kWheelScrolls = 0x4000;
constexpr std::uint8_t kRightButton = 2;

} // namespace

ListBox::ListBox(ContainerControl* parent) : ScrollHost(parent) {}

// Separate from the constructor, which passes the parent on and makes no parts itself. If a step
// fails, the list leaves its parent again, so no half-built list stays in the tree, and the
// exception goes on to the caller.
void ListBox::CreateParts()
{
    try
    {
        m_area = GC::New<ScrollableListArea>(this);
        m_area->CreateParts();
        m_area->ApplyStyle();
        m_scrollBar = GC::New<VScrollBar>(this);
        m_scrollBar->CreateParts();
        m_scrollBar->ApplyStyle();
        m_scrollBar->SetValue(0.0f);
        m_scrollBar->SetRange(0.0f, 0.0f);

        m_selectedIndex = 0;
        m_selectable = true;
        m_autoScrollDown = false;
        m_singleClick = false;
        m_rightClick = false;
        m_leftReverseIndent = 0.0f;
        m_rightReverseIndent = 0.0f;
        GuiManager* manager = GetManager();
        // The identity blitter, the blit manager's default: the multiplying stock blitter would
        // draw each text as a black box with its letters cut out.
        m_itemBlitter = manager->GetStandardOperation();

        StorageObject* style = manager->GetSettingsFile(kStyleFile);
        if (style == nullptr)
            ThrowNullPointerException("style");
        // Two strengths for the same selection colour: 0.25 while the focus is within the list,
        // 0.15 otherwise. Paint chooses between them on each draw.
        m_focusedHighlightBlitter = manager->GetBlitter(ColorMatrix::UniformScale(0.25f));
        m_unfocusedHighlightBlitter = manager->GetBlitter(ColorMatrix::UniformScale(0.15f));
        m_selectionColor = manager->GetColor(style->GetString("Selection.Color.Default"));
        // Has to happen while the list is empty, because OnFontChanging throws once there are
        // items.
        SetFont(manager->GetFont(style, "Font.Default", "Font.Size.Default"));

        m_area->KeyDown().Subscribe<&ListBox::OnAreaKeyDown>(this);
        m_area->SetFlag(TabCycle, false);
        m_area->SetHStretch(true);
        SetFlag(TabCycle, false);
        SetFlag(kWheelScrolls, true);
        SetFlag(TabStop, true);
        m_scrollBar->ValueChanged().Subscribe<&ListBox::OnScrollValueChanged>(this);
    }
    catch (...)
    {
        if (Element* parent = GetParentElement())
            RemoveChild(parent, this);
        throw;
    }
}

bool ListBox::HasFlag(std::uint32_t mask) const
{
    // An unselectable list answers no to any mask that contains AcceptsFocus, whatever the stored
    // bits say, so a change of m_selectable takes effect without touching the flags. Masks without
    // that bit go to the base unchanged.
    if ((mask & AcceptsFocus) != 0 && !m_selectable)
        return false;
    return ScrollHost::HasFlag(mask);
}

bool ListBox::AddEventHandler(std::string_view name, EventHandlerHolder* handler)
{
    // Three events can be reached by name here; other names, those of the item click events among
    // them, go to the base. A null handler is refused only once the name has matched.
    ListEvent* event = name == "ItemChosen"             ? &m_itemChosen
                       : name == "SelectedIndexChanged" ? &m_selectedIndexChanged
                       : name == "SelectedItemChanged"  ? &m_selectedItemChanged
                                                        : nullptr;
    if (event == nullptr)
        return ScrollHost::AddEventHandler(name, handler);
    if (handler == nullptr)
        ThrowNullPointerException("handler");
    event->Subscribe(EventHandlerAdapter<ListBox, EventArgs>(handler));
    return true;
}

bool ListBox::RunAction(std::string_view name, const AttributeMap& attributes)
{
    if (name == "ScrollToEnd")
    {
        ScrollToEnd();
        return true;
    }
    return ScrollHost::RunAction(name, attributes);
}

void ListBox::Paint(Painter* painter)
{
    if (painter == nullptr)
        ThrowNullPointerException("painter");
    const std::int32_t selected = GetSelectedIndex();
    // Nothing is drawn without a selection, before the area exists or while the selected item is
    // scrolled out of view.
    if (selected < 0 || m_area == nullptr || !m_area->IsVisibleIndex(static_cast<std::size_t>(selected)))
        return;
    const Element* item = m_items[static_cast<std::size_t>(selected)].element;
    const RectF areaClient = m_area->GetClientRectangle();
    // Two offsets turn the item's coordinates into the list's: the area's place in the list, then
    // its scroll position, which also clips. With the area at 0 and its client rectangle starting
    // at 100, an item at 120 is highlighted at 20. Each push needs its own Pop below, or later
    // drawing would be shifted.
    painter->PushOffset(m_area->GetLocation());
    painter->PushClippedOffset(PointF{-areaClient.left, -areaClient.top}, areaClient);
    const PointF location = item->GetLocation();
    const RectF client = item->GetClientRectangle();
    const RectF rectangle{location.x + client.left, location.x + client.right, location.y + client.top,
                          location.y + client.bottom};
    painter->FillRectangle(rectangle,
                           HasFocusWithin() ? m_focusedHighlightBlitter : m_unfocusedHighlightBlitter,
                           m_selectionColor);
    painter->Pop();
    painter->Pop();
}

void ListBox::OnMouseWheel(MouseWheelEventArgs& args)
{
    ScrollHost::OnMouseWheel(args);
    // The base class goes first; if it has marked the event handled, the bar stays where it is.
    if (!HasFlag(kWheelScrolls) || args.IsHandled() || m_scrollBar == nullptr)
        return;
    // One wheel event moves the bar by one large change: from 10 with a change of 3 it goes to 13
    // for a delta of 1 or more, otherwise to 7.
    const float step = static_cast<float>(m_scrollBar->GetLargeChange());
    const float value = m_scrollBar->GetValue();
    m_scrollBar->SetValue(args.GetDelta() >= 1 ? value + step : value - step);
    args.MarkHandled();
    // The items moved under a mouse that stood still, so another element may be the hovered one
    // now.
    if (IsAttached())
        GetManager()->InvalidateHover();
}

SizeF ListBox::MeasureOverride(const SizeF& available)
{
    if (m_area == nullptr || m_scrollBar == nullptr)
        return ScrollHost::MeasureOverride(available);
    // The bar is measured first because its width comes off what the area is offered. With 200 by
    // 300 available and a bar 16 wide, the area gets 184; if it then wants 184 by 900, the list
    // asks for 200 by 300 and the rest is reached by scrolling.
    m_scrollBar->Measure(available);
    const float barWidth = m_scrollBar->GetDesiredSize().width;
    m_area->Measure(SizeF{std::max(available.width - barWidth, 0.0f), available.height});
    const SizeF& area = m_area->GetDesiredSize();
    return SizeF{area.width + barWidth, std::min(area.height, available.height)};
}

SizeF ListBox::ArrangeOverride(const SizeF& finalSize)
{
    if (m_area == nullptr || m_scrollBar == nullptr)
        return ScrollHost::ArrangeOverride(finalSize);
    const float barWidth = m_scrollBar->GetDesiredSize().width;
    const float width = std::max(finalSize.width - barWidth, 0.0f);
    const float height = std::max(finalSize.height, 0.0f);
    // The rectangles are given as left, right, top, bottom. In a width of 200 with a bar of 16,
    // the area spans 0 to 184 and the bar 184 to 200; in a width of 10, the area shrinks to 0 and
    // the bar reaches past the edge, to 16.
    m_scrollBar->Arrange(RectF{width, width + barWidth, 0.0f, height});
    m_area->Arrange(RectF{0.0f, width, 0.0f, height});
    return finalSize;
}

void ListBox::OnFontChanging()
{
    // Throws to refuse the change: text items receive the font when they are made and would not
    // follow a new one.
    RequireNoItems();
}

void ListBox::OnFontChanged()
{
    InvalidateArea();
}

void ListBox::RaiseItemRightClick(HandledEventArgs& args)
{
    m_itemRightClick.Raise(this, args);
}

void ListBox::RaiseItemClick(EventArgs& args)
{
    m_itemClick.Raise(this, args);
}

void ListBox::RaiseItemDoubleClick(EventArgs& args)
{
    m_itemDoubleClick.Raise(this, args);
}

void ListBox::RaiseItemChosen(EventArgs& args)
{
    // The check for a selection sits here, so the callers need none; the click and double click
    // events are checked by their callers instead.
    if (GetSelectedIndex() >= 0)
        m_itemChosen.Raise(this, args);
}

void ListBox::RaiseSelectedIndexChanged(EventArgs& args)
{
    m_selectedIndexChanged.Raise(this, args);
}

void ListBox::RaiseSelectedItemChanged(EventArgs& args)
{
    m_selectedItemChanged.Raise(this, args);
}

bool ListBox::IsChooseKey(std::int32_t key) const
{
    return key == kReturnKey || key == kKeypadEnterKey;
}

// Items.

void ListBox::AddItem(Element* element, void* data)
{
    if (element == nullptr)
        ThrowNullPointerException("element");
    // Taken before the item goes in, as adding can move the selection by itself. In a selectable
    // list with m_selectedIndex at 0, the first item takes GetSelectedIndex from -1 to 0 and so
    // raises both selection events.
    const SelectionSnapshot snapshot = SaveSelection();
    // Has to be read before the new item makes the content longer. Within 0.1 of the maximum
    // counts as the end, so rounding does not stop the view from following.
    const bool atEnd = m_autoScrollDown && m_scrollBar != nullptr &&
                       std::fabs(m_scrollBar->GetValue() - m_scrollBar->GetMaximum()) < 0.1f;
    Subscribe(element);
    m_items.push_back(Entry{element, data});
    if (atEnd)
        ScrollToItem(m_items.size() - 1);
    element->PageOut();
    NotifySelectionChanged(snapshot);
    InvalidateArea();
}

void ListBox::AdoptItem(Element* element, void* data)
{
    if (element == nullptr)
        ThrowNullPointerException("element");
    // An element already in the area stays where it is; one from elsewhere leaves its old parent
    // before it joins, so that it does not hang under two parents.
    if (element->GetParentElement() != m_area)
    {
        if (Element* parent = element->GetParentElement())
            RemoveChild(parent, element);
        AddChild(m_area, element);
    }
    AddItem(element, data);
}

void ListBox::PrepareItem(Control* item)
{
    // Stretched so that the item's client rectangle, from which Paint takes the highlight, covers
    // the width of the row and not just the content.
    item->SetHStretch(true);
    item->SetFlag(MultiClicks, true);
}

void ListBox::PrepareTextLabel(Label* label)
{
    PrepareItem(label);
    // Label::SetBlitter throws on null, hence the check. The blitter, font and indents are handed
    // over once, here; RequireNoItems keeps those list settings from changing while items exist.
    if (m_itemBlitter != nullptr)
        label->SetBlitter(m_itemBlitter);
    if (FontSize* font = GetFont())
        label->SetFont(font);
    label->SetFirstLineIndents(m_leftReverseIndent, m_rightReverseIndent);
}

Label* ListBox::AddTextItem(const std::u16string& text, void* data)
{
    auto* label = GC::New<Label>(m_area, text);
    PrepareTextLabel(label);
    AddItem(label, data);
    return label;
}

void ListBox::AddTextItems(const std::vector<std::u16string>& texts)
{
    for (const std::u16string& text : texts)
        AddTextItem(text, nullptr);
}

Label* ListBox::AddTextItemStyled(const std::u16string& text, void* data, Color color)
{
    // One span from the first character over the full length colours the whole text.
    return AddTextItemStyled(
        text, data, std::vector<ColorSpan>{ColorSpan{0, static_cast<std::uint32_t>(text.size()), color}});
}

Label* ListBox::AddTextItemStyled(const std::u16string& text, void* data, const std::vector<ColorSpan>& spans)
{
    auto* label = GC::New<Label>(m_area, text);
    PrepareTextLabel(label);
    label->SetColorSpans(spans);
    AddItem(label, data);
    return label;
}

Label* ListBox::AddTextItemStyled(const std::u16string& text, void* data, float r, float g, float b)
{
    return AddTextItemStyled(text, data, ColorFromFloats(r, g, b, 1.0f));
}

CheckBox* ListBox::AddCheckBoxItem(const std::u16string& text, bool checked)
{
    auto* checkBox = GC::New<CheckBox>(m_area);
    PrepareItem(checkBox);
    if (m_itemBlitter != nullptr)
        checkBox->SetBlitter(m_itemBlitter);
    // The font goes to the label inside the check box. The reverse indents that text items receive
    // are not applied to check boxes.
    if (FontSize* font = GetFont())
        checkBox->GetLabel()->SetFont(font);
    checkBox->SetChecked(checked);
    checkBox->SetText(text);
    AddItem(checkBox, nullptr);
    return checkBox;
}

Container* ListBox::CreateItemContainer()
{
    // The container sits in the area but is not yet an item: until AddItem receives it, it has no
    // entry, cannot be selected and has none of the list's handlers.
    auto* container = GC::New<Container>(m_area);
    PrepareItem(container);
    container->SetFlag(TabCycle | PickChildrenOnly, false);
    return container;
}

Grid* ListBox::CreateRow()
{
    auto* row = GC::New<Grid>(m_area);
    PrepareItem(row);
    // Layout, the base of the grid, turns PickChildrenOnly on. With it off, the row itself can
    // take the mouse, so a press between the cells reaches the list's handlers as well.
    row->SetFlag(TabCycle | PickChildrenOnly, false);
    row->SetRowDefinition(0, GridLength{GridLength::Auto});
    return row;
}

Grid* ListBox::AddRow(const std::vector<ListColumn>& columns, void* data)
{
    Grid* row = CreateRow();
    for (std::size_t index = 0; index < columns.size(); ++index)
    {
        const ListColumn& column = columns[index];
        auto* label = GC::New<Label>(row, column.text);
        // Column alignments are 0 for left and 1 for centre; any other value means right.
        label->SetTextAlignment(column.alignment == 0   ? TextAlignment::Left
                                : column.alignment == 1 ? TextAlignment::Center
                                                        : TextAlignment::Right);
        if (m_itemBlitter != nullptr)
            label->SetBlitter(m_itemBlitter);
        if (FontSize* font = GetFont())
            label->SetFont(font);
        label->SetWrap(column.wrap);
        label->SetFirstLineIndents(column.leftIndent, 0.0f);
        // The label fills its cell, so that the text aligns within the column, not within itself.
        label->SetHStretch(true);
        const auto cell = static_cast<std::int32_t>(index);
        // Each row has its own column definitions, so columns line up from row to row when callers
        // pass the same weights.
        row->SetColumnDefinition(static_cast<std::uint32_t>(index),
                                 GridLength{GridLength::Star, column.weight});
        row->SetChildColumn(label, cell);
        row->SetChildRow(label, 0);
    }
    AddItem(row, data);
    return row;
}

void ListBox::RemoveItemAt(std::size_t index)
{
    // The stored index is not shifted. With A to E listed and D selected at 3, removing B leaves
    // 3, which is now E: the item event is raised and the index event is not. If E was selected
    // instead, the index reads 3 after having been 4 and the item stays E, so only the index event
    // is raised.
    const SelectionSnapshot snapshot = SaveSelection();
    CheckIndex(index);
    Element* item = m_items[index].element;
    // Whatever holds the item now, it keeps none of the list's handlers: a handler left behind
    // would clear the list's selection on every press of an element that is no longer an item.
    Unsubscribe(item);
    // An item that has been moved to another parent stays there and only loses its entry.
    // Otherwise the child at the same index is tried first, and the search by element is left for
    // when the two orders differ.
    if (item->GetParentElement() == m_area)
    {
        if (index < m_area->GetChildCount() && m_area->GetChild(index) == item)
            RemoveChildAt(m_area, index);
        else
            RemoveChild(m_area, item);
    }
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    NotifySelectionChanged(snapshot);
    InvalidateArea();
}

void ListBox::RemoveFirstItems(std::size_t count)
{
    // A count past the end empties the list, and a count of 0 returns without any event or new
    // layout.
    count = std::min(count, m_items.size());
    if (count == 0)
        return;
    // One snapshot and one notification cover the whole batch, so handlers see the final list and
    // not the steps between. The entries are erased together for the same reason.
    const SelectionSnapshot snapshot = SaveSelection();
    for (std::size_t index = 0; index < count; ++index)
    {
        Element* item = m_items[index].element;
        Unsubscribe(item);
        if (item->GetParentElement() == m_area)
            RemoveChild(m_area, item);
    }
    m_items.erase(m_items.begin(), m_items.begin() + static_cast<std::ptrdiff_t>(count));
    NotifySelectionChanged(snapshot);
    InvalidateArea();
}

void ListBox::RemoveItem(Element* element)
{
    if (element == nullptr)
        ThrowNullPointerException("element");
    const std::size_t index = IndexOf(element);
    // IndexOf answers with the number of items when the element is not listed.
    if (index == m_items.size())
        throw InvalidOperationException("item: Item not found.");
    RemoveItemAt(index);
}

void ListBox::Clear()
{
    const SelectionSnapshot snapshot = SaveSelection();
    for (std::size_t index = m_items.size(); index-- > 0;)
    {
        Element* item = m_items[index].element;
        Unsubscribe(item);
        if (item->GetParentElement() != m_area)
            continue;
        // Items are the panel's children in list order, so the last one is found at once.
        if (index < m_area->GetChildCount() && m_area->GetChild(index) == item)
            RemoveChildAt(m_area, index);
        else
            RemoveChild(m_area, item);
    }
    m_items.clear();
    // Back to 0, so that the next item added is selected again, even if nothing was selected or
    // the index was higher before.
    m_selectedIndex = 0;
    NotifySelectionChanged(snapshot);
    InvalidateArea();
}

std::size_t ListBox::IndexOf(const Element* element) const
{
    // An element is an item at most once (its handlers could not be added twice); clicks and
    // removals by element are rare, where every chat line adds and drops an item.
    for (std::size_t index = 0; index < m_items.size(); ++index)
        if (m_items[index].element == element)
            return index;
    return m_items.size();
}

void ListBox::CheckIndex(std::size_t index) const
{
    if (index >= m_items.size())
        throw ArgumentOutOfRangeException("index: List index out of range.");
}

Element* ListBox::GetItem(std::size_t index)
{
    CheckIndex(index);
    return m_items[index].element;
}

const Element* ListBox::GetItemConst(std::size_t index) const
{
    CheckIndex(index);
    return m_items[index].element;
}

void* ListBox::GetItemData(std::size_t index) const
{
    CheckIndex(index);
    return m_items[index].data;
}

std::u16string ListBox::GetItemText(std::size_t index) const
{
    CheckIndex(index);
    // Items without text, such as plain containers, give an empty string instead of an error.
    if (const auto* provider = dynamic_cast<const TextProvider*>(m_items[index].element))
        return provider->GetText();
    return {};
}

void ListBox::SetItemText(std::size_t index, const std::u16string& text, const std::vector<ColorSpan>* spans)
{
    CheckIndex(index);
    Element* item = m_items[index].element;
    if (auto* receiver = dynamic_cast<TextReceiver*>(item))
        receiver->SetText(text);
    // Without spans the label's old ones are cleared, as their ranges belonged to the previous
    // text.
    if (auto* label = dynamic_cast<Label*>(item))
        label->SetColorSpans(spans != nullptr ? *spans : std::vector<ColorSpan>{});
    if (m_area != nullptr)
        m_area->InvalidateLayout();
}

// Selection.

std::int32_t ListBox::GetSelectedIndex() const
{
    // The no-selection value is tested before the clamp, which would otherwise turn it into the
    // last item. The clamp applies to the result alone: a stored 7 in a list of three reads as 2,
    // and reads as 7 again once there are eight items.
    if (!m_selectable || m_items.empty() || m_selectedIndex == kNoSelection)
        return -1;
    return static_cast<std::int32_t>(std::min<std::size_t>(m_selectedIndex, m_items.size() - 1));
}

Element* ListBox::GetSelectedItem() const
{
    const std::int32_t selected = GetSelectedIndex();
    return selected < 0 ? nullptr : m_items[static_cast<std::size_t>(selected)].element;
}

std::u16string ListBox::GetSelectedText() const
{
    const std::int32_t selected = GetSelectedIndex();
    return selected < 0 ? std::u16string() : GetItemText(static_cast<std::size_t>(selected));
}

void ListBox::SetSelectedIndex(std::int32_t index)
{
    const SelectionSnapshot snapshot = SaveSelection();
    // Stored without a range check, because GetSelectedIndex clamps when reading: 9 in a list of
    // four reads back as 3.
    m_selectedIndex = static_cast<std::uint32_t>(index);
    NotifySelectionChanged(snapshot);
}

ListBox::SelectionSnapshot ListBox::SaveSelection() const
{
    // Both values are kept since either can change without the other. The item pointer is only
    // compared later, so it may belong to an item that has been removed meanwhile.
    return SelectionSnapshot{GetSelectedItem(), GetSelectedIndex()};
}

void ListBox::NotifySelectionChanged(const SelectionSnapshot& snapshot)
{
    // The order is fixed: item event, index event, scrolling, then SelectChild on the item's
    // parent. An unchanged selection does none of these.
    Element* item = GetSelectedItem();
    bool itemChanged = false;
    if (item != snapshot.item)
    {
        EventArgs args;
        RaiseSelectedItemChanged(args);
        // A handler may have moved the selection again.
        item = GetSelectedItem();
        itemChanged = true;
    }
    // Compared after the item event's handlers have run. If one of them moved the selection, its
    // own call has already raised events, and this pass still compares with its older snapshot, so
    // the index event can come twice.
    const bool indexChanged = GetSelectedIndex() != snapshot.index;
    if (indexChanged)
    {
        EventArgs args;
        RaiseSelectedIndexChanged(args);
    }
    // Only a selection that moved is brought into view: a change that left it where it was (an
    // item appended while the view follows the end) must not pull the view back to it.
    if (const std::int32_t selected = GetSelectedIndex(); selected >= 0 && (itemChanged || indexChanged))
        ScrollToItem(static_cast<std::size_t>(selected));
    if (itemChanged && item != nullptr)
        if (Element* parent = item->GetParentElement())
            parent->SelectChild(item);
}

void ListBox::MoveSelection(bool forwards, std::size_t count)
{
    // Without a selection there is nothing to move from, so the arrow and page keys do not create
    // one.
    const std::int32_t selected = GetSelectedIndex();
    if (selected < 0 || count == 0)
        return;
    const auto current = static_cast<std::size_t>(selected);
    const std::size_t items = m_items.size();
    std::size_t next;
    if (forwards)
        next = count < items && current < items - count ? current + count : items - 1;
    else
        next = count < current ? current - count : 0;
    SetSelectedIndex(static_cast<std::int32_t>(next));
}

void ListBox::PageSelection(bool forwards)
{
    const FontSize* font = GetFont();
    const float line = font != nullptr ? font->GetLogicalLineAdvance() : 0.0f;
    // The whole list is the fallback page when the font is missing or has no line advance, so a
    // page key then jumps to one end.
    std::size_t lines = m_items.size();
    if (line > 0.0f)
    {
        // Whole lines that fit the client height: 310 with a line advance of 20 gives 15. The
        // comparison is made in floating point first, which keeps the conversion below within
        // range.
        const float fit = std::trunc(std::max(GetClientHeight(), 0.0f) / line);
        if (fit < static_cast<float>(lines))
            lines = static_cast<std::size_t>(fit);
    }
    // At least one line, so that the page keys still move in a list lower than a line.
    MoveSelection(forwards, std::max<std::size_t>(lines, 1));
}

// Settings that only an empty list takes.

void ListBox::RequireNoItems() const
{
    // Guards the font, the blitter and the reverse indents. Items copy these when they are added,
    // so a later change would leave old and new items looking different.
    if (!m_items.empty())
        throw InvalidOperationException("Must be set when no items are present.");
}

void ListBox::SetReverseIndents(float left, float right)
{
    RequireNoItems();
    m_leftReverseIndent = left;
    m_rightReverseIndent = right;
}

void ListBox::SetBlitter(RenderOperation* blitter)
{
    RequireNoItems();
    // Null goes back to the standard operation here, whereas Label::SetBlitter throws for it.
    m_itemBlitter = blitter != nullptr ? blitter : GetManager()->GetStandardOperation();
}

void ListBox::SetItemColor(float r, float g, float b)
{
    SetBlitter(GetManager()->GetColorEffectBlitter(r, g, b));
}

void ListBox::SetItemColor(Color color)
{
    SetBlitter(GetManager()->GetTintBlitter(color));
}

// Scrolling.

void ListBox::InvalidateArea()
{
    if (m_area == nullptr)
        return;
    m_area->InvalidateMeasure();
    m_area->InvalidateArrange();
}

void ListBox::ScrollToItem(std::size_t index)
{
    if (m_area == nullptr)
        return;
    // The index is passed on unchecked; the callers here take it from a clamped selection or from
    // the last item.
    m_area->ScrollToIndex(index);
    InvalidateArea();
}

void ListBox::ScrollToEnd()
{
    if (!m_items.empty())
        ScrollToItem(m_items.size() - 1);
}

void ListBox::SetScrollsToEnd(bool scrollsToEnd)
{
    if (m_scrollBar != nullptr && m_scrollBar->GetScrollsToEnd() != scrollsToEnd)
        m_scrollBar->SetScrollsToEnd(scrollsToEnd);
}

bool ListBox::GetScrollsToEnd() const
{
    return m_scrollBar != nullptr && m_scrollBar->GetScrollsToEnd();
}

ScrollBar* ListBox::GetScrollBar() const
{
    return m_scrollBar;
}

// Handlers.

bool ListBox::IsAcceptedButton(std::uint8_t button) const
{
    // Button 0 counts in any case, the right button only while m_rightClick is set, and other
    // buttons do not.
    return button == 0 || (button == kRightButton && m_rightClick);
}

// One set of delegates serves all items of the list, so Unsubscribe can hand over the very ones
// that Subscribe added without storing any per item.
struct ListBox::ItemHandlers
{
    explicit ItemHandlers(ListBox* list) : mouseDown(list), click(list), doubleClick(list) {}

    MethodDelegate<&ListBox::OnItemMouseDown, Control, MouseButtonEventArgs> mouseDown;
    MethodDelegate<&ListBox::OnItemClick, Control, MouseButtonEventArgs> click;
    MethodDelegate<&ListBox::OnItemDoubleClick, Control, MouseClickEventArgs> doubleClick;
};

// Defined here, where ItemHandlers is complete, because destroying a std::unique_ptr needs the
// full type.
ListBox::~ListBox() = default;

ListBox::ItemHandlers& ListBox::GetItemHandlers()
{
    if (!m_itemHandlers)
        m_itemHandlers = std::make_unique<ItemHandlers>(this);
    return *m_itemHandlers;
}

void ListBox::Subscribe(Element* element)
{
    // Elements that are not controls get no handlers: the mouse cannot select them through the
    // list, but the keys and SetSelectedIndex can.
    if (auto* control = dynamic_cast<Control*>(element))
    {
        ItemHandlers& handlers = GetItemHandlers();
        control->MouseDown().Subscribe(handlers.mouseDown);
        control->Click().Subscribe(handlers.click);
        control->MultiClick().Subscribe(handlers.doubleClick);
    }
}

void ListBox::Unsubscribe(Element* element)
{
    if (auto* control = dynamic_cast<Control*>(element))
    {
        ItemHandlers& handlers = GetItemHandlers();
        control->MouseDown().Unsubscribe(handlers.mouseDown);
        control->Click().Unsubscribe(handlers.click);
        control->MultiClick().Unsubscribe(handlers.doubleClick);
    }
}

void ListBox::OnAreaKeyDown(KeyPressEventArgs& args)
{
    if (!m_selectable)
        return;
    switch (args.GetKey())
    {
    case kPageUpKey:
        PageSelection(false);
        break;
    case kPageDownKey:
        PageSelection(true);
        break;
    case kDownKey:
        MoveSelection(true, 1);
        break;
    case kUpKey:
        MoveSelection(false, 1);
        break;
    default:
        // Enter is marked handled even when nothing is selected, in which case RaiseItemChosen
        // raises nothing. Keys that are not listed return unmarked.
        if (IsChooseKey(args.GetKey()))
        {
            args.MarkHandled();
            EventArgs chosen;
            RaiseItemChosen(chosen);
        }
        return;
    }
    // The held key's repeats keep coming to the panel and keep moving the selection.
    args.MarkHandled();
    args.SetFlag(true);
}

void ListBox::OnScrollValueChanged()
{
    // The panel's own measure sets the bar; only other changes need a new layout.
    if (m_area != nullptr && !m_area->IsMeasuring())
        InvalidateArea();
}

void ListBox::OnItemMouseDown(Control* item, MouseButtonEventArgs& args)
{
    if (!m_selectable)
        return;
    // The selection moves on a press of any button, before the button is looked at, so a right
    // click handler already finds the pressed item selected.
    const SelectionSnapshot snapshot = SaveSelection();
    const std::size_t index = IndexOf(item);
    // A sender that is no longer listed clears the selection.
    m_selectedIndex = index == m_items.size() ? kNoSelection : static_cast<std::uint32_t>(index);
    NotifySelectionChanged(snapshot);
    if (args.GetButton() == kRightButton)
    {
        HandledEventArgs rightClick;
        // Raised for the right button even when m_rightClick is off. A handler can claim the press
        // by marking its arguments; otherwise the rule for accepted buttons decides.
        RaiseItemRightClick(rightClick);
        if (rightClick.IsHandled())
        {
            args.MarkHandled();
            return;
        }
    }
    if (IsAcceptedButton(args.GetButton()))
        args.MarkHandled();
}

void ListBox::OnItemClick(MouseButtonEventArgs& args)
{
    if (!m_selectable || !IsAcceptedButton(args.GetButton()))
        return;
    if (GetSelectedIndex() >= 0)
    {
        EventArgs click;
        RaiseItemClick(click);
    }
    // In single click mode the click also chooses the item and is marked handled. In the other
    // mode it stays unhandled and choosing is left to a double click or Enter.
    if (m_singleClick)
    {
        args.MarkHandled();
        EventArgs chosen;
        RaiseItemChosen(chosen);
    }
}

void ListBox::OnItemDoubleClick(MouseClickEventArgs& args)
{
    if (!m_selectable || !IsAcceptedButton(args.GetButton()))
        return;
    if (GetSelectedIndex() >= 0)
    {
        EventArgs doubleClick;
        RaiseItemDoubleClick(doubleClick);
    }
    // Choosing follows the double click event and does not depend on m_singleClick.
    args.MarkHandled();
    EventArgs chosen;
    RaiseItemChosen(chosen);
}

// Layouts.

Element* ListBox::Create(ElementXmlContext& context)
{
    // Constructs the list alone; CreateParts is a separate step, which has to come before ReadXml,
    // as the items read there are built in the area.
    return GC::New<ListBox>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

void ListBox::ReadXml(ElementXmlContext& context)
{
    ScrollHost::ReadXml(context);
    ListBox* list = context.Get<ListBox>();
    bool flag = false;
    if (context.ReadBool("AutoScrollDown", flag))
        list->SetAutoScrollDown(flag);
    if (context.ReadBool("Selectable", flag))
        list->SetSelectable(flag);
    if (context.ReadBool("SingleClick", flag))
        list->SetSingleClick(flag);
    if (context.ReadBool("RightClick", flag))
        list->SetRightClick(flag);
    float left = 0.0f;
    float right = 0.0f;
    // Both reads are stored first, so that a left indent does not skip reading the right one; a
    // side the layout leaves out is 0. This has to precede the items below, since
    // SetReverseIndents throws once there are any.
    const bool hasLeft = context.ReadFloat("LeftReverseIndent", left);
    const bool hasRight = context.ReadFloat("RightReverseIndent", right);
    if (hasLeft || hasRight)
        list->SetReverseIndents(left, right);

    // Items are added in the order of the layout's children. Children with other names leave item
    // null and are passed over.
    for (const XmlElement& child : context.GetXmlElement()->GetChildren())
    {
        Element* item = nullptr;
        if (child.GetName() == "Item")
        {
            const std::string* text = child.FindAttribute("Text");
            if (text == nullptr)
                ThrowCorruptXml("Items must specify text.");
            item = list->AddTextItem(list->GetManager()->Localize(*text), nullptr);
        }
        else if (child.GetName() == "CheckBox")
        {
            const std::string* text = child.FindAttribute("Text");
            if (text == nullptr)
                ThrowCorruptXml("CheckBoxes must specify text.");
            // Only the exact text "True" checks the box; "true" or a missing attribute leaves it
            // unchecked.
            const std::string* checked = child.FindAttribute("Checked");
            // Localized like an "Item", so that a language key in a layout shows its text.
            item = list->AddCheckBoxItem(list->GetManager()->Localize(*text),
                                         checked != nullptr && *checked == "True");
        }
        if (item != nullptr)
            context.RegisterKeyIfAvailable(&child, item);
    }

    if (context.ReadBool("ScrollsToEnd", flag))
        list->SetScrollsToEnd(flag);
}

std::size_t ListBox::GetExternalSize() const
{
    return m_items.size() * sizeof(Entry);
}

void ListBox::Trace()
{
    ScrollHost::Trace();
    GC::TraceMember(m_itemRightClick);
    GC::TraceMember(m_itemClick);
    GC::TraceMember(m_itemDoubleClick);
    GC::TraceMember(m_itemChosen);
    GC::TraceMember(m_selectedIndexChanged);
    GC::TraceMember(m_selectedItemChanged);
    GC::AddRoot(m_focusedHighlightBlitter);
    GC::AddRoot(m_unfocusedHighlightBlitter);
    GC::AddRoot(m_itemBlitter);
    GC::AddRoot(m_area);
    // The delegates exist only once an item has been subscribed or unsubscribed.
    if (m_itemHandlers)
    {
        m_itemHandlers->mouseDown.Trace();
        m_itemHandlers->click.Trace();
        m_itemHandlers->doubleClick.Trace();
    }
    GC::AddRoot(m_scrollBar);
    // Items that were moved elsewhere are still the list's until they are removed.
    for (const Entry& entry : m_items)
        GC::AddRoot(entry.element);
}

} // namespace Corvanth
