// List boxes in a real window with the sample GUI data and DejaVu text: items with their data and
// texts, the effective selection and its two events, the keys and mouse buttons that select and
// choose, the handlers an item carries only while it is an item, the settings that only an empty
// list takes, the wheel, the view that follows the end, the highlight drawn under the selected
// item, and the "ListBox" layout element with its items.

#include "ListBoxTestSupport.h"
#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "core/WeakReference.h"
#include "gui/ControlTestSupport.h"
#include "gui/controls/Button.h"
#include "gui/controls/CheckBox.h"
#include "gui/controls/Grid.h"
#include "gui/controls/Label.h"
#include "platform/text/FontSize.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Lines = std::vector<std::string>;

// Key codes in the form the key events carry. The tests write the remaining choosing key as a
// plain 13.
constexpr std::int32_t kPageUp = 0x4000004B;
constexpr std::int32_t kPageDown = 0x4000004E;
constexpr std::int32_t kDown = 0x40000051;
constexpr std::int32_t kUp = 0x40000052;
constexpr std::int32_t kKeypadEnter = 0x40000058;

// Adds shortcuts to the shared list box fixture, from which the list, the event log, the item
// panel and the scroll bar come. The list starts out empty.
class ListBoxDisplayTest : public Testing::ListBoxTest
{
protected:
    // Added to an empty list, the first text also becomes the selection and raises both selection
    // events, so tests that count later events empty the log first.
    void AddTexts(std::initializer_list<const char16_t*> texts)
    {
        for (const char16_t* text : texts)
            list->AddTextItem(text);
    }
    // A key pressed in the item panel, as the focus chain delivers it.
    KeyPressEventArgs PressKey(std::int32_t key)
    {
        // The arguments are returned so that a test can read what the panel left in them,
        // IsHandled and GetFlag. The call goes straight to the panel, so it works without the
        // focus.
        KeyPressEventArgs args(key, 0, 0);
        Area()->OnKeyDown(args);
        return args;
    }
    Lines TakeEvents()
    {
        // Hands over the events logged since the last call. A vector that was moved from has no
        // promised content, so it is cleared to make the next call start from nothing.
        Lines lines = std::move(events->lines);
        events->lines.clear();
        return lines;
    }
};

TEST_F(ListBoxDisplayTest, TheFirstItemAddedBecomesTheSelectionAndRaisesBothEvents)
{
    // An empty list already stores index 0 but reports -1, as there is no item at 0. The first
    // item added therefore becomes the selection without anything being set.
    EXPECT_EQ(list->GetStoredSelectedIndex(), 0u);
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    Label* first = list->AddTextItem(u"first", reinterpret_cast<void*>(7));
    // The item event comes before the index event.
    EXPECT_EQ(TakeEvents(), (Lines{"SelectedItemChanged", "SelectedIndexChanged"}));
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    EXPECT_EQ(list->GetSelectedItem(), first);
    EXPECT_EQ(list->GetSelectedText(), u"first");
    // The list hands the pointer back as it got it; 7 is no address and must never be followed.
    EXPECT_EQ(list->GetItemData(0), reinterpret_cast<void*>(7));
    EXPECT_EQ(first->GetParentElement(), Area());
    EXPECT_TRUE(first->HasFlag(Element::MultiClicks));
    EXPECT_TRUE(first->GetHStretch());
    EXPECT_EQ(first->GetFont(), list->GetFont());

    list->AddTextItem(u"second");
    // The second item changes neither the selected index nor the selected item, so both events
    // stay away.
    EXPECT_EQ(TakeEvents(), Lines{});
    EXPECT_EQ(list->GetItemCount(), 2u);
    EXPECT_EQ(list->GetItemText(1), u"second");
    list->SetItemText(1, u"renamed");
    EXPECT_EQ(list->GetItemText(1), u"renamed");
}

// The stored index may lie past the end. What the readers return is cut to the last item, and the
// events follow that effective value.
TEST_F(ListBoxDisplayTest, TheStoredIndexIsClampedByEveryReader)
{
    AddTexts({u"a", u"b", u"c"});
    TakeEvents();
    // Ten is stored as it is; with three items it reads as 2, the last index.
    list->SetSelectedIndex(10);
    EXPECT_EQ(list->GetStoredSelectedIndex(), 10u);
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    EXPECT_EQ(list->GetSelectedText(), u"c");
    EXPECT_EQ(TakeEvents(), (Lines{"SelectedItemChanged", "SelectedIndexChanged"}));
    // The key starts from the effective 2, not from the stored 10, and there is nothing below it:
    // no move and no event.
    PressKey(kDown);
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    EXPECT_EQ(TakeEvents(), Lines{});

    // Minus one becomes the special stored value kNoSelection, which is not clamped to an item.
    list->SetSelectedIndex(-1);
    EXPECT_EQ(list->GetStoredSelectedIndex(), ListBox::kNoSelection);
    EXPECT_EQ(list->GetSelectedItem(), nullptr);
    EXPECT_EQ(list->GetSelectedText(), u"");
    // The arrows need a selection to move.
    PressKey(kDown);
    EXPECT_EQ(list->GetSelectedIndex(), -1);
}

// The index stays where it is while the items move up under it, so the item can change alone or
// together with the index.
TEST_F(ListBoxDisplayTest, RemovingAnEarlierItemKeepsTheIndexAndChangesTheItem)
{
    AddTexts({u"a", u"b", u"c", u"d"});
    list->SetSelectedIndex(2);
    TakeEvents();
    Element* fourth = list->GetItem(3);
    // With a, b, c, d and index 2 on c, removing a leaves b, c, d and index 2 on d.
    list->RemoveItemAt(0);
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    EXPECT_EQ(list->GetSelectedItem(), fourth);
    // Only the item changed, from c to d, so the index event is not raised.
    EXPECT_EQ(TakeEvents(), Lines{"SelectedItemChanged"});
    EXPECT_EQ(Area()->GetChildCount(), 3u);

    // The selected last item removed: the new last one is selected.
    list->RemoveItem(fourth);
    // Now b and c are left, and index 2 is cut down to 1.
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    EXPECT_EQ(list->GetSelectedText(), u"c");
    EXPECT_EQ(TakeEvents(), (Lines{"SelectedItemChanged", "SelectedIndexChanged"}));
    // A removed item is also taken out of the panel.
    EXPECT_EQ(fourth->GetParentElement(), nullptr);

    list->Clear();
    EXPECT_EQ(list->GetItemCount(), 0u);
    EXPECT_EQ(Area()->GetChildCount(), 0u);
    // Back at 0 as in a new list, so the next item added is selected again.
    EXPECT_EQ(list->GetStoredSelectedIndex(), 0u);
    // The selection went from an item to none, and that counts as a change of both.
    EXPECT_EQ(TakeEvents(), (Lines{"SelectedItemChanged", "SelectedIndexChanged"}));
}

TEST_F(ListBoxDisplayTest, RemovingTheFirstItemsAtOnceKeepsTheRestInOrder)
{
    AddTexts({u"a", u"b", u"c", u"d", u"e"});
    Element* fourth = list->GetItem(3);
    // Takes a and b away and leaves c, d, e.
    list->RemoveFirstItems(2);
    ASSERT_EQ(list->GetItemCount(), 3u);
    // The item d moved from index 3 to 1.
    EXPECT_EQ(list->GetItem(1), fourth);
    EXPECT_EQ(Area()->GetChildCount(), 3u);
    // Looked up by pointer after the trim; c and e are left.
    list->RemoveItem(fourth);
    EXPECT_EQ(list->GetItemCount(), 2u);
    // Items added and removed after a trim of the front are found at their new places.
    Element* added = list->AddTextItem(u"f", nullptr);
    // From c, e, f to e, f, which puts the added item at 1.
    list->RemoveItem(list->GetItem(0));
    ASSERT_EQ(list->GetItemCount(), 2u);
    EXPECT_EQ(list->GetItem(1), added);
    list->RemoveItem(added);
    ASSERT_EQ(list->GetItemCount(), 1u);
    EXPECT_EQ(list->GetItemText(0), u"e");
    // More than there are: the list is emptied.
    list->RemoveFirstItems(10);
    EXPECT_EQ(list->GetItemCount(), 0u);
    EXPECT_EQ(Area()->GetChildCount(), 0u);
}

// Two items, so index 2 is the first one past the end. Each access by index has to fail with the
// same text, and an item the list does not hold with another.
TEST_F(ListBoxDisplayTest, AccessPastTheEndAndUnknownItemsFail)
{
    AddTexts({u"a", u"b"});
    const char* const outOfRange = "index: List index out of range.";
    ExpectThrowText<ArgumentOutOfRangeException>([&] { list->GetItem(2); }, outOfRange);
    ExpectThrowText<ArgumentOutOfRangeException>([&] { list->GetItemConst(2); }, outOfRange);
    ExpectThrowText<ArgumentOutOfRangeException>([&] { list->GetItemData(2); }, outOfRange);
    ExpectThrowText<ArgumentOutOfRangeException>([&] { list->GetItemText(2); }, outOfRange);
    ExpectThrowText<ArgumentOutOfRangeException>([&] { list->SetItemText(2, u"x"); }, outOfRange);
    ExpectThrowText<ArgumentOutOfRangeException>([&] { list->RemoveItemAt(2); }, outOfRange);
    // A real element, but a child of the desktop and not an item.
    auto* stranger = GC::New<Label>(desktop, u"stranger");
    ExpectThrowText<InvalidOperationException>([&] { list->RemoveItem(stranger); }, "item: Item not found.");
    EXPECT_THROW(list->RemoveItem(nullptr), NullPointerException);
    EXPECT_THROW(list->AddItem(nullptr), NullPointerException);
    // None of the failed calls may have added or removed anything.
    EXPECT_EQ(list->GetItemCount(), 2u);
}

// Covers the three ways to change a selection, by key, by press and by click, and then switches
// selecting back on.
TEST_F(ListBoxDisplayTest, ANonSelectableListHasNoSelectionAndIgnoresKeysAndClicks)
{
    list->SetSelectable(false);
    AddTexts({u"a", u"b", u"c"});
    Layout();
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    EXPECT_EQ(list->GetSelectedItem(), nullptr);
    // The list gives up AcceptsFocus but stays a tab stop.
    EXPECT_FALSE(list->HasFlag(Element::AcceptsFocus));
    EXPECT_TRUE(list->HasFlag(Element::TabStop));
    // Not handled, so a key the list has no use for stays free for others.
    for (std::int32_t key : {kDown, kUp, kPageDown, kPageUp, 13})
        EXPECT_FALSE(PressKey(key).IsHandled()) << key;
    // The handlers are called on the item directly, with button 2 for the right and 0 for the left
    // one, so a missing hit cannot be why nothing happens.
    auto* item = static_cast<Control*>(list->GetItem(1));
    MouseButtonEventArgs press(0, 0, 2);
    item->OnMouseDown(press);
    MouseButtonEventArgs click(0, 0, 0);
    item->OnClick(click);
    MouseClickEventArgs twice(0, 0, 0, 2);
    item->OnMultiClick(twice);
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    EXPECT_EQ(TakeEvents(), Lines{});

    list->SetSelectable(true);
    EXPECT_TRUE(list->HasFlag(Element::AcceptsFocus));
    // The stored index was 0 all the time and was only hidden, so the first item is selected
    // again.
    EXPECT_EQ(list->GetSelectedIndex(), 0);
}

TEST_F(ListBoxDisplayTest, KeysMoveTheSelectionAndTheChooseKeysChoose)
{
    // One key pressed with the third of five items selected, and what it leaves behind.
    struct Case
    {
        std::int32_t key;
        std::int32_t selected;
        bool handled;
        // Compared with GetFlag of the arguments: set by the keys that move, not by those that
        // choose.
        bool repeats;
        Lines events;
    };
    // From index 2, Down gives 3 and Up gives 1. The choosing keys leave the index alone and raise
    // only ItemChosen; key 65 is left untouched.
    const Case cases[] = {
        {kDown, 3, true, true, {"SelectedItemChanged", "SelectedIndexChanged"}},
        {kUp, 1, true, true, {"SelectedItemChanged", "SelectedIndexChanged"}},
        {13, 2, true, false, {"ItemChosen"}},
        {kKeypadEnter, 2, true, false, {"ItemChosen"}},
        {65, 2, false, false, {}},
    };
    AddTexts({u"a", u"b", u"c", u"d", u"e"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        // Each case starts from index 2 again, and the events of this reset are dropped before the
        // key is pressed.
        list->SetSelectedIndex(2);
        TakeEvents();
        const KeyPressEventArgs args = PressKey(c.key);
        EXPECT_EQ(list->GetSelectedIndex(), c.selected);
        EXPECT_EQ(args.IsHandled(), c.handled);
        EXPECT_EQ(args.GetFlag(), c.repeats);
        EXPECT_EQ(TakeEvents(), c.events);
    }
}

// The page is the client height in whole text lines: 95 divided by 20 is 4.75, so it moves by 4
// items.
TEST_F(ListBoxDisplayTest, PageKeysMoveByTheTextLinesOfTheClientHeight)
{
    // A DejaVu size whose lines are 20 units apart.
    FontSize* font = nullptr;
    // Takes the first size that fits, as the loop ends once a font is found. The comparison is
    // exact because the page worked out below depends on 20.
    for (std::uint32_t size = 6; size <= 40 && font == nullptr; ++size)
        if (FontSize* candidate = manager->GetFont(size, "Sans"); candidate->GetLogicalLineAdvance() == 20.0f)
            font = candidate;
    ASSERT_NE(font, nullptr);
    // Set before the items are added: the font cannot be changed once there are any.
    list->SetFont(font);
    list->SetHeight(95.0f);
    // One character is enough for the number because the indices stop at 9.
    for (int index = 0; index < 10; ++index)
        list->AddTextItem(u"item " + std::u16string(1, char16_t(u'0' + index)));
    Layout();
    ASSERT_FLOAT_EQ(list->GetClientHeight(), 95.0f);
    EXPECT_TRUE(PressKey(kPageDown).GetFlag());
    // From 0 by 4 to 4.
    EXPECT_EQ(list->GetSelectedIndex(), 4);
    PressKey(kPageDown);
    PressKey(kPageDown);
    // From 4 to 8, then to 12, which is cut to the last index, 9.
    EXPECT_EQ(list->GetSelectedIndex(), 9);
    PressKey(kPageUp);
    // From 9 back by 4 to 5.
    EXPECT_EQ(list->GetSelectedIndex(), 5);
    PressKey(kPageUp);
    PressKey(kPageUp);
    // From 5 to 1, then to -3, which stops at 0 and does not turn into no selection.
    EXPECT_EQ(list->GetSelectedIndex(), 0);

    // A page is at most the item count.
    list->Clear();
    AddTexts({u"a", u"b"});
    PressKey(kPageDown);
    // With two items the move from 0 ends on the last one.
    EXPECT_EQ(list->GetSelectedIndex(), 1);
}

// Most steps call the handlers of one item directly with fresh arguments, as IsHandled of used
// ones would carry over. The last step goes through the manager to include hit testing and focus.
TEST_F(ListBoxDisplayTest, PressesSelectAndClicksChooseByTheListsSettings)
{
    AddTexts({u"a", u"b", u"c"});
    Layout();
    auto* second = static_cast<Control*>(list->GetItem(1));
    TakeEvents();

    // A right press selects even with right clicks off, and is then not taken.
    MouseButtonEventArgs right(0, 0, 2);
    second->OnMouseDown(right);
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    EXPECT_FALSE(right.IsHandled());
    EXPECT_EQ(TakeEvents(), (Lines{"SelectedItemChanged", "SelectedIndexChanged", "ItemRightClick"}));
    MouseButtonEventArgs rightClick(0, 0, 2);
    second->OnClick(rightClick);
    // With right clicks off, the click after the press raises nothing, not even ItemClick.
    EXPECT_EQ(TakeEvents(), Lines{});

    list->SetRightClick(true);
    MouseButtonEventArgs taken(0, 0, 2);
    second->OnMouseDown(taken);
    EXPECT_TRUE(taken.IsHandled());
    second->OnClick(rightClick);
    // The item is selected already, so the selection events are missing here. ItemRightClick comes
    // from the press and ItemClick from the click.
    EXPECT_EQ(TakeEvents(), (Lines{"ItemRightClick", "ItemClick"}));
    list->SetRightClick(false);
    // Now a handler of ItemRightClick marks it as handled, and this alone makes the press count as
    // taken although right clicks are off again.
    events->markRightClickHandled = true;
    MouseButtonEventArgs claimed(0, 0, 2);
    second->OnMouseDown(claimed);
    EXPECT_TRUE(claimed.IsHandled());
    TakeEvents();

    // One click chooses only with single click; a double click always does.
    MouseButtonEventArgs click(0, 0, 0);
    second->OnClick(click);
    EXPECT_EQ(TakeEvents(), Lines{"ItemClick"});
    EXPECT_FALSE(click.IsHandled());
    // The same click now also chooses, and only then is it handled.
    list->SetSingleClick(true);
    MouseButtonEventArgs single(0, 0, 0);
    second->OnClick(single);
    EXPECT_EQ(TakeEvents(), (Lines{"ItemClick", "ItemChosen"}));
    EXPECT_TRUE(single.IsHandled());
    list->SetSingleClick(false);
    MouseClickEventArgs twice(0, 0, 0, 2);
    second->OnMultiClick(twice);
    EXPECT_EQ(TakeEvents(), (Lines{"ItemDoubleClick", "ItemChosen"}));
    EXPECT_TRUE(twice.IsHandled());
    // Button 1 is neither left nor right here; its double click raises nothing.
    MouseClickEventArgs middle(0, 0, 1, 2);
    second->OnMultiClick(middle);
    EXPECT_EQ(TakeEvents(), Lines{});

    // Through the manager: the press lands on the third item and focuses the list.
    Press(kLeft + 20.0f, kTop + Area()->GetChild(2)->GetLocation().y + 3.0f, 0);
    // The press was aimed 20 units right of the left edge and 3 below the top of the third item.
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    EXPECT_TRUE(list->HasFocusWithin());
    // The focus sits on the item panel inside the list, so the list itself has it only within.
    EXPECT_EQ(manager->GetFocusedElement(), Area());
    TakeEvents();
    // Sent to the manager this time: it reaches the list because the press gave the panel the
    // focus.
    KeyEventArgs enter(13, 0, 0);
    manager->OnInputKeyDown(enter);
    EXPECT_EQ(TakeEvents(), Lines{"ItemChosen"});
}

// Three ways for an item to leave: removed directly, removed after it was moved elsewhere, and
// cleared with the rest.
TEST_F(ListBoxDisplayTest, ARemovedItemKeepsNoneOfTheListsHandlers)
{
    AddTexts({u"a", u"b", u"c"});
    auto* first = static_cast<Control*>(list->GetItem(0));
    auto* second = static_cast<Control*>(list->GetItem(1));
    auto* third = static_cast<Control*>(list->GetItem(2));
    // True if even one of the three events the list listens to still has a handler.
    const auto hasHandlers = [](Control* item)
    {
        return item->MouseDown().HasHandlers() || item->Click().HasHandlers() ||
               item->MultiClick().HasHandlers();
    };
    EXPECT_TRUE(hasHandlers(first));
    list->RemoveItem(first);
    EXPECT_FALSE(hasHandlers(first));

    // An item moved out of the panel before it was removed loses them too, so that a press on it
    // no longer clears the list's selection.
    Element::AddChild(desktop, second);
    // The item is still found although its parent is the desktop by now, so the list goes by its
    // own record and not by the children of the panel.
    list->RemoveItem(second);
    EXPECT_FALSE(hasHandlers(second));
    // Selects the remaining item, so that a handler left on the other one would have something to
    // spoil.
    list->SetSelectedIndex(0);
    MouseButtonEventArgs press(0, 0, 0);
    second->OnMouseDown(press);
    EXPECT_EQ(list->GetSelectedIndex(), 0);

    list->Clear();
    EXPECT_FALSE(hasHandlers(third));
}

// Checks both directions: what the list holds has to survive a collection, and what it removed
// must not be held by anything it left behind.
TEST_F(ListBoxDisplayTest, ACollectionKeepsTheItemsAndTheirHandlersAndFreesARemovedItem)
{
    AddTexts({u"a", u"b", u"c"});
    // Taken while the item is still in the list; afterwards its index is gone. The weak reference
    // does not keep the item alive.
    WeakReference* removed = GC::GetWeakReference(list->GetItem(2));
    list->RemoveItemAt(2);
    // The weak reference is itself a root, so it can still be read afterwards. The removed item is
    // not among the roots.
    Testing::CollectWithRoots(manager, events, removed);
    EXPECT_EQ(removed->Get(), nullptr);
    ASSERT_EQ(list->GetItemCount(), 2u);
    TakeEvents();
    MouseButtonEventArgs press(0, 0, 2);
    // The press still selects and raises events, so the handlers of the kept item came through the
    // collection.
    static_cast<Control*>(list->GetItem(1))->OnMouseDown(press);
    EXPECT_EQ(list->GetSelectedText(), u"b");
    EXPECT_EQ(TakeEvents(), (Lines{"SelectedItemChanged", "SelectedIndexChanged", "ItemRightClick"}));
}

// Items take over the font, blitter and indents when they are made, so the setters refuse once
// there is one.
TEST_F(ListBoxDisplayTest, FontBlitterAndIndentsChangeOnlyWhileTheListIsEmpty)
{
    list->SetReverseIndents(3.0f, 4.0f);
    Label* label = list->AddTextItem(u"indented");
    // Without a colour or blitter of its own the list uses the standard operation of the manager.
    EXPECT_EQ(label->GetBlitter(), manager->GetStandardOperation());
    const char* const message = "Must be set when no items are present.";
    ExpectThrowText<InvalidOperationException>([&] { list->SetReverseIndents(1.0f, 1.0f); }, message);
    ExpectThrowText<InvalidOperationException>([&] { list->SetBlitter(nullptr); }, message);
    ExpectThrowText<InvalidOperationException>([&] { list->SetItemColor(Color::FromArgb(255, 1, 2, 3)); },
                                               message);
    ExpectThrowText<InvalidOperationException>([&] { list->SetFont(manager->GetFont(12, "Sans")); }, message);
    // The failed call with 1 and 1 left the earlier values in place.
    EXPECT_FLOAT_EQ(list->GetLeftReverseIndent(), 3.0f);
    EXPECT_FLOAT_EQ(list->GetRightReverseIndent(), 4.0f);

    // An empty list takes the settings again.
    list->Clear();
    list->SetItemColor(Color::FromArgb(255, 255, 0, 0));
    RenderOperation* tint = list->GetItemBlitter();
    // The item shares the very operation of the list and gets no copy of it.
    EXPECT_EQ(list->AddTextItem(u"red")->GetBlitter(), tint);
    list->Clear();
    // Null means back to the standard operation; the list then reports that one and not null.
    list->SetBlitter(nullptr);
    EXPECT_EQ(list->GetItemBlitter(), manager->GetStandardOperation());
}

TEST_F(ListBoxDisplayTest, RowsAndContainersAreItemsOfTheirOwn)
{
    // The type of the third argument decides its meaning: the number 1 centres the middle column,
    // while true makes the last one wrap. Writing one for the other would compile and change the
    // column.
    Grid* row = list->AddRow({ListColumn(u"left", 2.0f, 0), ListColumn(u"middle", 1.0f, 1),
                              ListColumn(u"wrapped right", 1.0f, true)},
                             reinterpret_cast<void*>(3));
    ASSERT_EQ(row->GetChildCount(), 3u);
    EXPECT_EQ(static_cast<Label*>(row->GetChild(0))->GetText(), u"left");
    EXPECT_EQ(static_cast<Label*>(row->GetChild(1))->GetTextAlignment(), TextAlignment::Center);
    EXPECT_TRUE(static_cast<Label*>(row->GetChild(2))->GetWrap());
    // The 2 given for the left column is a share of the width, twice that of each of the others.
    EXPECT_EQ(row->GetDefinition(Grid::Columns, 0).length.kind, GridLength::Star);
    EXPECT_FLOAT_EQ(row->GetDefinition(Grid::Columns, 0).length.value, 2.0f);
    EXPECT_FALSE(row->HasFlag(Element::TabCycle));
    // A row has no single text and answers with an empty one, but its data is kept as for other
    // items.
    EXPECT_EQ(list->GetItemText(0), u"");
    EXPECT_EQ(list->GetItemData(0), reinterpret_cast<void*>(3));

    Container* container = list->CreateItemContainer();
    // Making the container does not add it; that takes the AddItem below.
    EXPECT_EQ(list->GetItemCount(), 1u);
    list->AddItem(container);
    EXPECT_EQ(list->GetItem(1), container);

    CheckBox* check = list->AddCheckBoxItem(u"Shadows", true);
    EXPECT_TRUE(check->GetChecked());
    EXPECT_EQ(check->GetText(), u"Shadows");
    EXPECT_EQ(check->GetLabel()->GetFont(), list->GetFont());
    EXPECT_EQ(check->GetBlitter(), list->GetItemBlitter());
    EXPECT_TRUE(check->HasFlag(Element::MultiClicks));
    // No data was passed for the check box, so it reads as null.
    EXPECT_EQ(list->GetItemData(2), nullptr);
    // Brings the count back to two, which is why the next item lands at index 2.
    list->RemoveItem(check);

    // An element of another parent is moved in first.
    auto* outside = GC::New<Label>(desktop, u"outside");
    list->AdoptItem(outside);
    EXPECT_EQ(outside->GetParentElement(), Area());
    EXPECT_EQ(list->GetItem(2), outside);
    Layout();
    EXPECT_GT(row->GetClientWidth(), 0.0f);
}

// The scroll bar counts in items, not in units of height.
TEST_F(ListBoxDisplayTest, TheViewFollowsTheEndOnlyWithAutoScrollDown)
{
    AddFixedItems(10, 20.0f);
    Layout();
    // The end for ten items: a maximum of 7.5 means that two and a half items of 20 fit into the
    // view.
    ScrollTo(7.5f);
    AddFixed(20.0f);
    Layout();
    // One item more moves the maximum from 7.5 to 8.5, while the view stays where it was.
    EXPECT_FLOAT_EQ(Bar()->GetMaximum(), 8.5f);
    EXPECT_FLOAT_EQ(Bar()->GetValue(), 7.5f);

    list->SetAutoScrollDown(true);
    // Put at the end first, because the view follows only if it stood there before the item was
    // added.
    ScrollTo(8.5f);
    AddFixed(20.0f);
    Layout();
    EXPECT_FLOAT_EQ(Bar()->GetMaximum(), 9.5f);
    EXPECT_FLOAT_EQ(Bar()->GetValue(), 9.5f);
    // From 9.5 on, the items 9, 10 and 11 show, the first one half; the end of the range is not
    // included.
    EXPECT_EQ(Area()->GetVisibleSet(), (ScrollableListArea::IndexRange{9, 12}));

    // Away from the end, an added item leaves the view where it is.
    ScrollTo(3.0f);
    AddFixed(20.0f);
    Layout();
    EXPECT_FLOAT_EQ(Bar()->GetValue(), 3.0f);
}

TEST_F(ListBoxDisplayTest, TheWheelAndScrollToEndMoveTheView)
{
    AddFixedItems(10, 20.0f);
    Layout();
    // One wheel step is expected to equal one large change, whatever that is for this height.
    const float step = float(Bar()->GetLargeChange());
    // A positive step moves towards the end, a negative one back.
    MouseWheelEventArgs down(0, 0, 1);
    list->OnMouseWheel(down);
    EXPECT_TRUE(down.IsHandled());
    EXPECT_FLOAT_EQ(Bar()->GetValue(), step);
    MouseWheelEventArgs up(0, 0, -1);
    list->OnMouseWheel(up);
    EXPECT_FLOAT_EQ(Bar()->GetValue(), 0.0f);
    // A wheel step handled by a handler of the list's own event moves nothing.
    Testing::EventLog log;
    // The last argument makes the logged handler mark the event as handled.
    log.Listen(list->MouseWheel(), "wheel", true);
    MouseWheelEventArgs claimed(0, 0, 1);
    list->OnMouseWheel(claimed);
    EXPECT_FLOAT_EQ(Bar()->GetValue(), 0.0f);

    EXPECT_TRUE(list->RunAction("ScrollToEnd", {}));
    Layout();
    // The action only asks for the scroll; the layout pass carries it out and ends at 7.5, the
    // maximum for ten items.
    EXPECT_FLOAT_EQ(Bar()->GetValue(), 7.5f);
    list->Clear();
    EXPECT_TRUE(list->RunAction("ScrollToEnd", {}));
    // An empty list has no end to scroll to, so no request may stay behind for items added later.
    EXPECT_FALSE(Area()->IsScrollRequestPending());
}

TEST_F(ListBoxDisplayTest, NamedEventsBindGeneralHandlersAndOtherNamesFallBack)
{
    Testing::EventLog log;
    // MouseEnter is no event of the list itself and is accepted through the fallback.
    for (const char* name : {"ItemChosen", "SelectedIndexChanged", "SelectedItemChanged", "MouseEnter"})
        EXPECT_TRUE(list->AddEventHandler(name, log.MakeHolder(name))) << name;
    // Not every event of the list can be bound by name: ItemClick is refused, and the result is
    // how the caller learns of it.
    EXPECT_FALSE(list->AddEventHandler("ItemClick", log.MakeHolder("ItemClick")));
    AddTexts({u"a"});
    PressKey(13);
    // The log appends the number of the element that raised the event, which here has to be the
    // list in all three lines.
    const std::string id = " " + std::to_string(list->GetId());
    EXPECT_EQ(log.lines, (Lines{"SelectedItemChanged" + id, "SelectedIndexChanged" + id, "ItemChosen" + id}));
    EXPECT_EQ(list->GetTypeName(), "ListBox");
    EXPECT_TRUE(list->GetScrollsToEnd() == false);
    list->SetScrollsToEnd(true);
    EXPECT_TRUE(list->GetScrollsToEnd());
}

// Compares one pixel per row in three states: selected without focus, selected with focus, and not
// selectable.
TEST_F(ListBoxDisplayTest, TheSelectedItemIsHighlightedUnderItsText)
{
    AddTexts({u"Alpha", u"Beta", u"Gamma"});
    list->SetSelectedIndex(1);
    PaintFrame();
    // Takes the pixel at half the height of an item. The list must have been painted since its
    // last change.
    const auto rowPixel = [&](std::size_t index)
    {
        const Element* item = list->GetItem(index);
        const float y = kTop + item->GetLocation().y + item->GetClientHeight() / 2.0f;
        // Right of the short texts, left of the scroll bar.
        return At(static_cast<std::int32_t>(kLeft + 90.0f), static_cast<std::int32_t>(y));
    };
    // Kept for the comparison after the list has the focus, when the highlight has to look
    // different.
    const std::uint32_t unfocused = rowPixel(1);
    EXPECT_EQ(rowPixel(0), kBackground);
    // The first item's text is drawn in light letters over the background, nothing blacked out.
    const Element* first = list->GetItem(0);
    // Two counters over the first 60 columns of the first item, enough to hold its text.
    int black = 0;
    int light = 0;
    for (int y = 0; y < static_cast<int>(first->GetClientHeight()); ++y)
        for (int x = 0; x < 60; ++x)
        {
            const std::uint32_t pixel = At(static_cast<std::int32_t>(kLeft) + x,
                                           static_cast<std::int32_t>(kTop + first->GetLocation().y) + y);
            // A comparison counts as 1 or 0 here, so each matching pixel adds one.
            black += pixel == Testing::Rgba(0, 0, 0);
            // The lowest byte alone stands for the brightness, which is enough to tell light
            // letters from the background.
            light += (pixel & 0xFF) > 0x80;
        }
    EXPECT_EQ(black, 0);
    EXPECT_GT(light, 10);
    EXPECT_NE(unfocused, kBackground);
    EXPECT_EQ(rowPixel(2), kBackground);

    list->Focus();
    // The new focus is worked through before painting, so that the frame shows it.
    manager->UpdateChains();
    PaintFrame();
    DumpFrame(*window);
    const std::uint32_t focused = rowPixel(1);
    EXPECT_NE(focused, kBackground);
    EXPECT_NE(focused, unfocused);
    EXPECT_EQ(rowPixel(0), kBackground);

    // The item is still stored as the selection, but without an effective selection no highlight
    // is drawn.
    list->SetSelectable(false);
    PaintFrame();
    EXPECT_EQ(rowPixel(1), kBackground);
}

// The indents come with items in the same element, so loading also shows that the settings are
// applied before the items are added. The second list stays empty.
const char* const kLayout = R"(<?xml version="1.0" encoding="utf-8" ?>
<Gui>
  <ListBox Key="List" X="8" Y="8" Width="150" Height="100" SingleClick="True" RightClick="True"
           AutoScrollDown="True" LeftReverseIndent="6" RightReverseIndent="2" ScrollsToEnd="True">
    <Item Text="One" Key="One" />
    <Item Text="Two" />
    <CheckBox Text="Sound" Checked="True" Key="Sound" />
    <CheckBox Text="Music" />
    <Event Name="ItemChosen">
      <ButtonClick Key="Counter" />
    </Event>
  </ListBox>
  <ListBox Key="Plain" X="8" Y="120" Width="150" Height="60" Selectable="False" LeftReverseIndent="5" />
  <Button Key="Counter" X="200" Y="8" Width="16" Height="16" />
</Gui>
)";

// A fixture of its own because the layout is fixed in the constructor; the tests above make their
// list in code.
class ListBoxLayoutTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    ListBoxLayoutTest() : ControlsLayoutDisplayTest(kLayout) {}
};

// Checks the values first, then proves that the script on ItemChosen is bound by choosing an item.
TEST_F(ListBoxLayoutTest, TheLayoutElementReadsItsSettingsItemsAndEvents)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    auto* list = Find<ListBox>(keys, "List");
    auto* plain = Find<ListBox>(keys, "Plain");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(list->GetSingleClick());
    EXPECT_TRUE(list->GetRightClick());
    EXPECT_TRUE(list->GetAutoScrollDown());
    EXPECT_TRUE(list->GetSelectable());
    EXPECT_TRUE(list->GetScrollsToEnd());
    EXPECT_FLOAT_EQ(list->GetLeftReverseIndent(), 6.0f);
    EXPECT_FLOAT_EQ(list->GetRightReverseIndent(), 2.0f);
    ASSERT_EQ(list->GetItemCount(), 4u);
    EXPECT_EQ(list->GetItemText(1), u"Two");
    // A key on an Item leads to the label made for it, the same object the list holds.
    EXPECT_EQ(Find<Label>(keys, "One"), list->GetItem(0));
    auto* sound = Find<CheckBox>(keys, "Sound");
    ASSERT_EQ(sound, list->GetItem(2));
    EXPECT_TRUE(sound->GetChecked());
    EXPECT_EQ(list->GetItemText(2), u"Sound");
    // Music says nothing about being checked and starts unchecked.
    EXPECT_FALSE(static_cast<CheckBox*>(list->GetItem(3))->GetChecked());
    EXPECT_FALSE(plain->GetSelectable());
    EXPECT_FLOAT_EQ(plain->GetLeftReverseIndent(), 5.0f);
    // Only the left indent is given for this list, so the right one stays at 0.
    EXPECT_FLOAT_EQ(plain->GetRightReverseIndent(), 0.0f);
    EXPECT_EQ(plain->GetItemCount(), 0u);

    Testing::EventLog log;
    // The script of the list clicks this button, so a line in its log proves the whole path from
    // the item to the button.
    auto* counter = Find<Button>(keys, "Counter");
    counter->AddEventHandler("ButtonClick", log.MakeHolder("counted"));
    manager->UpdateLayout();
    MouseButtonEventArgs click(0, 0, 0);
    // One click is enough to choose, because the layout turned SingleClick on.
    static_cast<Control*>(list->GetItem(1))->OnClick(click);
    EXPECT_EQ(log.lines, Lines{"counted " + std::to_string(counter->GetId())});
}

TEST_F(ListBoxLayoutTest, AnItemWithoutTextFailsTheLayout)
{
    struct Case
    {
        const char* layout;
        const char* message;
    };
    // Each layout holds just the one mistake, so the message can only come from the element
    // without its text.
    const Case cases[] = {
        {R"(<Gui><ListBox Key="Bad"><Item Key="X" /></ListBox></Gui>)", "Items must specify text."},
        {R"(<Gui><ListBox Key="Bad"><CheckBox Checked="True" /></ListBox></Gui>)",
         "CheckBoxes must specify text."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        data.WriteFile("Gui/Forms/Bad/Layout.xml", c.layout);
        // Counted anew for each case, before the load that fails.
        const std::size_t before = desktop->GetChildCount();
        ExpectThrowText<BadImageFormatException>(
            [&] { Element::FromFile("Gui/Forms/Bad/Layout.xml", desktop); }, c.message);
        // A load that fails halfway must not leave the list it had begun on the desktop.
        EXPECT_EQ(desktop->GetChildCount(), before);
    }
}

} // namespace
} // namespace Corvanth
