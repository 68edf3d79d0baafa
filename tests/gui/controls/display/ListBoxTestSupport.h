#pragma once
// What the list box and item panel tests share: a list box on the desktop of the controls'
// display fixture, items of a fixed height, an item that counts how often it is measured and
// paged out, and a log of the list's six events and its scroll bar's value changes.

#include "ControlsDisplayTest.h"
#include "core/GC.h"
#include "gui/Control.h"
#include "gui/controls/Container.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/ScrollBar.h"
#include "gui/controls/ScrollableListArea.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace Corvanth::Testing
{

// An item of a fixed height that counts its own measures and page-outs.
class CountingItem : public Control
{
public:
    explicit CountingItem(float height) { SetHeight(height); }

    SizeF MeasureOverride(const SizeF& available) override
    {
        ++measures;
        return Control::MeasureOverride(available);
    }
    void PageOut() override { ++pageOuts; }

    int measures = 0;
    int pageOuts = 0;
};

// Writes the name of each event raised on a list box, and of each value change of its bar.
class ListEventLog : public virtual GCObject
{
public:
    void Attach(ListBox* list)
    {
        list->ItemRightClick().Subscribe<&ListEventLog::OnRightClick>(this);
        list->ItemClick().Subscribe<&ListEventLog::OnItemClick>(this);
        list->ItemDoubleClick().Subscribe<&ListEventLog::OnItemDoubleClick>(this);
        list->ItemChosen().Subscribe<&ListEventLog::OnItemChosen>(this);
        list->SelectedIndexChanged().Subscribe<&ListEventLog::OnSelectedIndexChanged>(this);
        list->SelectedItemChanged().Subscribe<&ListEventLog::OnSelectedItemChanged>(this);
        list->GetScrollBar()->ValueChanged().Subscribe<&ListEventLog::OnValueChanged>(this);
    }

    void OnRightClick(HandledEventArgs& args)
    {
        lines.push_back("ItemRightClick");
        if (markRightClickHandled)
            args.MarkHandled();
    }
    void OnItemClick() { lines.push_back("ItemClick"); }
    void OnItemDoubleClick() { lines.push_back("ItemDoubleClick"); }
    void OnItemChosen() { lines.push_back("ItemChosen"); }
    void OnSelectedIndexChanged() { lines.push_back("SelectedIndexChanged"); }
    void OnSelectedItemChanged() { lines.push_back("SelectedItemChanged"); }
    void OnValueChanged() { ++valueChanges; }

    std::vector<std::string> lines;
    int valueChanges = 0;
    bool markRightClickHandled = false;
};

class ListBoxTest : public ControlsDisplayTest
{
protected:
    static constexpr float kLeft = 10.0f;
    static constexpr float kTop = 10.0f;
    static constexpr float kListWidth = 120.0f;

    void SetUp() override
    {
        ControlsDisplayTest::SetUp();
        list = MakeList(50.0f);
        events = GC::New<ListEventLog>();
        events->Attach(list);
    }

    // Made as a layout makes it: the list box, then its parts and style.
    ListBox* MakeList(float height)
    {
        auto* made = GC::New<ListBox>(desktop);
        made->CreateParts();
        made->ApplyStyle();
        made->SetPosition(PointF{kLeft, kTop});
        made->SetWidth(kListWidth);
        made->SetHeight(height);
        return made;
    }

    Container* AddFixed(float height)
    {
        Container* item = list->CreateItemContainer();
        item->SetHeight(height);
        list->AddItem(item);
        return item;
    }
    CountingItem* AddCounting(float height)
    {
        auto* item = GC::New<CountingItem>(height);
        Element::AddChild(list->GetArea(), item);
        list->AddItem(item);
        return item;
    }
    void AddFixedItems(std::size_t count, float height)
    {
        for (std::size_t index = 0; index < count; ++index)
            AddFixed(height);
    }

    void Layout() { manager->UpdateLayout(); }
    // Sets the scroll value as the user would and lays the list out again.
    void ScrollTo(float value)
    {
        Bar()->SetValue(value);
        Layout();
    }

    ScrollBar* Bar() const { return list->GetScrollBar(); }
    ScrollableListArea* Area() const { return list->GetArea(); }

    ListBox* list = nullptr;
    ListEventLog* events = nullptr;
};

} // namespace Corvanth::Testing
