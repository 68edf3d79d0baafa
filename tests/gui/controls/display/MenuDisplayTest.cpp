// Menus in a real window with the sample GUI data: where popups open, how their items take
// clicks and draw, how submenu chains open and close, what keys and presses anywhere do to open
// menus and menu bars, and that closed or collected menus leave the manager's input alone.

#include "ControlsDisplayTest.h"
#include "core/CollectTestSupport.h"
#include "core/EventHandlerList.h"
#include "core/Exceptions.h"
#include "gui/ControlTestSupport.h"
#include "gui/controls/DelegateHolder.h"
#include "gui/controls/Label.h"
#include "gui/controls/Menu.h"
#include "gui/controls/MenuItem.h"
#include "gui/controls/MenuSeparator.h"
#include "gui/controls/SBorder.h"
#include "gui/controls/SLabel.h"
#include "gui/controls/Stack.h"
#include "support/ExpectThrowText.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Testing::Near;
using Testing::Rgba;
using Lines = std::vector<std::string>;

constexpr std::int32_t kEscape = 27;
constexpr std::int32_t kLetterA = 97;

const char* const kLayout = R"(<?xml version="1.0" encoding="utf-8" ?>
<Gui>
  <Container Key="Window" X="20" Y="10" Width="280" Height="60">
    <MenuBar Key="Bar">
      <Submenu Key="File" Text="@lang:Undo" Icon="minicons:copy@4x.png" />
      <Submenu Key="Edit" Text="Edit">
        <Label Key="Inside" Text="+" />
      </Submenu>
    </MenuBar>
  </Container>
</Gui>
)";

// Handlers in an event's list, and how many of them still have their target.
struct HandlerCount
{
    std::size_t all = 0;
    std::size_t alive = 0;
};

HandlerCount CountHandlers(const EventBase& event)
{
    HandlerCount count;
    const EventHandlerList* list = event.GetHandlerList();
    if (list == nullptr)
        return count;
    for (std::uint32_t offset = 0; offset < list->GetByteCount();)
    {
        const DelegateBase* handler = list->DelegateAt(offset);
        ++count.all;
        count.alive += handler->IsAlive() ? 1 : 0;
        offset += static_cast<std::uint32_t>(handler->GetSize());
    }
    return count;
}

// What a menu item's action tells the test.
class ActionTarget : public virtual GCObject
{
public:
    void Run(MenuItem* sender) { senders.push_back(sender); }

    std::vector<MenuItem*> senders;
};

class MenuDisplayTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    MenuDisplayTest() : ControlsLayoutDisplayTest(kLayout) {}

    void SetUp() override
    {
        ControlsLayoutDisplayTest::SetUp();
        action = GC::New<ActionTarget>();
    }

    // The window with its menu bar, from the layout.
    ElementKeyMap LoadLayout()
    {
        ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
        manager->UpdateLayout();
        return keys;
    }

    MenuItem* AddItem(Menu* menu, const std::string& text, bool withAction, bool stayOpen = false)
    {
        return Menu::AddIconItem(stayOpen, menu, text, "",
                                 withAction ? DelegateHolder::Create<&ActionTarget::Run>(action) : nullptr);
    }

    void Click(Element* element, std::uint8_t button = 0)
    {
        const PointF centre = Centre(element);
        Press(centre.x, centre.y, button);
        Release(centre.x, centre.y, button);
    }

    static PointF Centre(Element* element)
    {
        const RectF box = element->ClientRectToScreen(element->GetClientRectangle());
        return PointF{(box.left + box.right) / 2.0f, (box.top + box.bottom) / 2.0f};
    }
    static RectF ScreenBox(Element* element)
    {
        return element->ClientRectToScreen(element->GetClientRectangle());
    }

    ActionTarget* action = nullptr;
    Testing::EventLog log;
};

TEST_F(MenuDisplayTest, APopupIsBuiltOnTheDesktopAndFocused)
{
    Menu* menu = Menu::ShowPopupAtMouse(u"Title", manager);
    EXPECT_EQ(menu->GetParentElement(), desktop);
    EXPECT_EQ(menu->GetTypeName(), "Menu");
    EXPECT_TRUE(menu->IsPopup());
    EXPECT_TRUE(menu->HasFlag(Element::AcceptsZChange));
    EXPECT_TRUE(menu->HasFlag(Desktop::DesktopOverlay));
    EXPECT_TRUE(menu->GetHStretch());
    manager->UpdateChains();
    EXPECT_TRUE(menu->HasFocusWithin());

    // A shaded frame without padding holds a column of the title and the items.
    auto* frame = dynamic_cast<SBorder*>(menu->GetChild(0));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsShaded());
    EXPECT_EQ(frame->GetPadding().top, 0.0f);
    EXPECT_EQ(frame->GetPadding().left, 0.0f);
    auto* column = dynamic_cast<Stack*>(frame->GetChild(0));
    ASSERT_NE(column, nullptr);
    EXPECT_FALSE(column->IsHorizontal());
    ASSERT_EQ(column->GetChildCount(), 2u);
    auto* title = dynamic_cast<Label*>(column->GetChild(0));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetText(), u"Title");
    EXPECT_FALSE(title->GetWrap());
    EXPECT_EQ(title->GetMargin().top, 3.0f);
    EXPECT_EQ(title->GetMargin().bottom, 8.0f);
    EXPECT_EQ(title->GetHAlign(), HAlign::HCenter);
    EXPECT_EQ(column->GetChild(1), menu->GetItems());
    EXPECT_FALSE(menu->IsHorizontal());

    // Without a title the column holds only the items; a horizontal popup lays them in a row.
    Menu* row = Menu::ShowPopupAtMouse(manager, true);
    EXPECT_EQ(row->GetItems()->GetParentElement()->GetChildCount(), 1u);
    EXPECT_TRUE(row->IsHorizontal());

    ExpectThrowText<NullPointerException>([] { Menu::ShowPopupAtMouse(nullptr); },
                                          "##variable: Must not be null.");
    ExpectThrowText<NullPointerException>([] { Menu::ShowSubmenu(nullptr); },
                                          "##variable: Must not be null.");
    ExpectThrowText<NullPointerException>([] { GC::New<Menu>(nullptr); }, "##variable: Must not be null.");
    ExpectThrowText<NullPointerException>([] { Menu::AddItem(nullptr, false); },
                                          "##variable: Must not be null.");
}

TEST_F(MenuDisplayTest, APopupOpensUpAndLeftOfItsPointAndStaysOnTheScreen)
{
    struct Case
    {
        const char* name;
        PointF point;
        // Where its top-left corner should be; negative: against that edge of the screen.
        float x;
        float y;
    };
    const Case cases[] = {
        {"inside", {100, 80}, 97, 77},
        {"at the top left, not at (-3, -3)", {0, 0}, 0, 0},
        {"at the bottom right, moved up and left", {320, 240}, -1, -1},
        {"beyond the right edge only", {400, 50}, -1, 47},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Menu* menu = Menu::ShowPopup(u"", manager, c.point, false);
        AddItem(menu, "Some longer entry", true);
        AddItem(menu, "Another", true);
        manager->UpdateLayout();
        const RectF box = ScreenBox(menu);
        ASSERT_GT(box.Width(), 20.0f);
        ASSERT_GT(box.Height(), 40.0f);
        EXPECT_EQ(box.left, c.x < 0 ? kWidth - box.Width() : c.x);
        EXPECT_EQ(box.top, c.y < 0 ? kHeight - box.Height() : c.y);
        Menu::CloseSubmenus(menu, true);
    }
}

TEST_F(MenuDisplayTest, ItemsClickTheirActionAndCloseUnlessTheyStayOpenOrHaveNone)
{
    struct Case
    {
        const char* name;
        bool withAction;
        bool stayOpen;
        bool runs;
        bool closes;
    };
    const Case cases[] = {
        {"an item with an action", true, false, true, true},
        {"a stay-open item", true, true, true, false},
        {"an item without action", false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        action->senders.clear();
        Menu* menu = Menu::ShowPopup(u"", manager, PointF{50, 50}, false);
        MenuItem* item = AddItem(menu, "Entry", c.withAction, c.stayOpen);
        EXPECT_EQ(item->GetParentElement(), menu->GetItems());
        EXPECT_EQ(item->IsEnabled(), c.withAction);
        EXPECT_EQ(item->StaysOpen(), c.stayOpen);
        manager->UpdateLayout();
        Click(item);
        EXPECT_EQ(action->senders, c.runs ? std::vector<MenuItem*>{item} : std::vector<MenuItem*>{});
        EXPECT_EQ(menu->IsAttached(), !c.closes);
        // A right click reaches the item as a plain click and runs nothing; the right press
        // closes the chain.
        if (menu->IsAttached())
        {
            action->senders.clear();
            Click(item, 2);
            EXPECT_TRUE(action->senders.empty());
            EXPECT_FALSE(menu->IsAttached());
        }
    }
}

TEST_F(MenuDisplayTest, ItemsShowTheirTextIconAndAMenuHasSeparators)
{
    Menu* menu = Menu::ShowPopup(u"", manager, PointF{50, 50}, false);
    MenuItem* undo = Menu::AddIconItem(menu, "@lang:Undo", "minicons:arrow-left@4x.png",
                                       DelegateHolder::Create<&ActionTarget::Run>(action));
    Menu::AddSeparator(menu);
    MenuItem* plain = Menu::AddStayOpenIconItem(menu, "Plain", "", nullptr);
    EXPECT_EQ(undo->GetText(), u"Undo");
    EXPECT_EQ(undo->GetTypeName(), "MenuItem");
    EXPECT_TRUE(undo->HasFlag(Element::AcceptsFocus));
    EXPECT_TRUE(undo->GetHStretch());
    EXPECT_EQ(undo->GetVAlign(), VAlign::VCenter);
    EXPECT_FALSE(undo->StaysOpen());
    EXPECT_TRUE(plain->StaysOpen());
    EXPECT_EQ(plain->GetText(), u"Plain");
    ASSERT_EQ(menu->GetItems()->GetChildCount(), 3u);
    auto* separator = dynamic_cast<MenuSeparator*>(menu->GetItems()->GetChild(1));
    ASSERT_NE(separator, nullptr);
    EXPECT_EQ(separator->GetTypeName(), "Control");
    manager->UpdateLayout();
    EXPECT_EQ(separator->GetDesiredSize().height, 4.0f);
    // A header label shows the text: the icon moves it right, and items are at least a plate high.
    EXPECT_TRUE(undo->GetLabel()->IsHeader());
    EXPECT_TRUE(undo->GetLabel()->HasIcon());
    EXPECT_FALSE(plain->GetLabel()->HasIcon());
    EXPECT_GT(undo->GetLabel()->GetTextInsetWidth(), plain->GetLabel()->GetTextInsetWidth());
    EXPECT_GE(undo->GetClientHeight(), 24.0f);
    EXPECT_GE(plain->GetClientHeight(), 24.0f);
    // Every item takes the column's width.
    EXPECT_EQ(undo->GetClientWidth(), plain->GetClientWidth());
    EXPECT_EQ(Menu::FindOwnerMenu(undo), menu);
    EXPECT_EQ(Menu::FindOwnerMenu(menu), nullptr);
    EXPECT_EQ(Menu::FindOwnerMenu(nullptr), nullptr);

    // Texts and icons can change later; an item's own "Disabled" flag changes only its drawing.
    undo->SetText("Again");
    EXPECT_EQ(undo->GetText(), u"Again");
    undo->SetDisabled(true);
    EXPECT_TRUE(undo->IsDisabled());
    EXPECT_TRUE(undo->IsEnabled());
    Click(undo);
    EXPECT_EQ(action->senders, std::vector<MenuItem*>{undo});
    EXPECT_FALSE(menu->IsAttached());
}

TEST_F(MenuDisplayTest, HoverAndPressHighlightAnEnabledItemAndADisabledOneDrawsGrey)
{
    Menu* menu = Menu::ShowPopup(u"", manager, PointF{43, 43}, false);
    MenuItem* enabled = AddItem(menu, "MMMM", true, true);
    MenuItem* disabled = AddItem(menu, "MMMM", false);
    // A wide last item leaves room right of the others' texts.
    AddItem(menu, "MMMMMMMMMMMMMMMM", true);
    MoveTo(300, 200);
    PaintFrame();
    const RectF top = ScreenBox(enabled);
    const RectF bottom = ScreenBox(disabled);
    // A spot of the item's background right of its text, and the text's pixels.
    const std::int32_t spotX = static_cast<std::int32_t>(top.right) - 10;
    const std::int32_t spotY = static_cast<std::int32_t>(top.top + top.bottom) / 2;
    const std::uint32_t plainSpot = At(spotX, spotY);
    auto textPixels = [this](const RectF& box, std::uint32_t background)
    {
        std::vector<std::uint32_t> pixels;
        for (std::int32_t y = std::int32_t(box.top); y < std::int32_t(box.bottom); ++y)
            for (std::int32_t x = std::int32_t(box.left) + 2; x < std::int32_t(box.right) - 6; ++x)
                if (!Near(At(x, y), background))
                    pixels.push_back(At(x, y));
        return pixels;
    };
    const std::vector<std::uint32_t> enabledText = textPixels(top, plainSpot);
    const std::vector<std::uint32_t> disabledText =
        textPixels(bottom, At(spotX, static_cast<std::int32_t>(bottom.top + bottom.bottom) / 2));
    ASSERT_GT(enabledText.size(), 20u);
    ASSERT_GT(disabledText.size(), 20u);
    // Grey at half value: every channel alike, and the brightest no more than half the enabled
    // text's brightest over the same shading.
    auto brightest = [](const std::vector<std::uint32_t>& pixels)
    {
        int best = 0;
        for (std::uint32_t p : pixels)
            best = std::max({best, int(p & 0xFF), int(p >> 8 & 0xFF), int(p >> 16 & 0xFF)});
        return best;
    };
    // (Pixels the glyphs cover almost fully; edges mix in the blue desktop.)
    for (std::uint32_t p : disabledText)
    {
        if ((p & 0xFF) < 100)
            continue;
        EXPECT_LE(std::abs(int(p & 0xFF) - int(p >> 16 & 0xFF)), 6) << std::hex << p;
        EXPECT_LE(std::abs(int(p & 0xFF) - int(p >> 8 & 0xFF)), 6) << std::hex << p;
    }
    EXPECT_LT(brightest(disabledText), brightest(enabledText) * 6 / 10);
    // The items keep the blitters they fetched through a collection.
    Testing::CollectWithRoots(manager, window, action);
    PaintFrame();
    EXPECT_EQ(textPixels(bottom, At(spotX, static_cast<std::int32_t>(bottom.top + bottom.bottom) / 2)),
              disabledText);
    EXPECT_EQ(textPixels(top, plainSpot), enabledText);
    EXPECT_EQ(enabled->GetLabel()->GetBlitter(), manager->GetStandardOperation());

    // "Selection" (0.25, 0.5, 0.9) over the item, at alpha 38 under the pointer and 64 while held.
    const std::uint32_t selection[3] = {63, 127, 229};
    auto over = [&](std::uint32_t under, std::uint32_t alpha)
    {
        std::uint8_t channel[3];
        for (int i = 0; i < 3; ++i)
        {
            const std::uint32_t source = selection[i] * alpha / 255;
            const std::uint32_t below = under >> (8 * i) & 0xFF;
            channel[i] = static_cast<std::uint8_t>(source + below * (255 - alpha) / 255);
        }
        return Rgba(channel[0], channel[1], channel[2]);
    };
    MoveTo(static_cast<float>(spotX), static_cast<float>(spotY));
    EXPECT_TRUE(enabled->IsHovered());
    PaintFrame();
    EXPECT_TRUE(Near(At(spotX, spotY), over(plainSpot, 38)));
    MouseButtonEventArgs down(float(spotX), float(spotY), 0);
    manager->OnInputMouseDown(down);
    EXPECT_TRUE(enabled->IsPressed());
    PaintFrame();
    EXPECT_TRUE(Near(At(spotX, spotY), over(plainSpot, 64)));
    MouseButtonEventArgs up(float(spotX) + 400, float(spotY), 0);
    manager->OnInputMouseUp(up);
    EXPECT_FALSE(enabled->IsPressed());

    // A disabled item takes no highlight under the pointer.
    const std::int32_t lowY = static_cast<std::int32_t>(bottom.top + bottom.bottom) / 2;
    PaintFrame();
    const std::uint32_t lowSpot = At(spotX, lowY);
    MoveTo(static_cast<float>(spotX), static_cast<float>(lowY));
    EXPECT_TRUE(disabled->IsHovered());
    EXPECT_FALSE(enabled->IsHovered());
    PaintFrame();
    EXPECT_TRUE(Near(At(spotX, lowY), lowSpot));

    // One frame to look at, outside the repository, when asked for.
    if (const char* folder = std::getenv("VELMOR_FRAME_DIR"))
    {
        Menu* titled = Menu::ShowPopup(u"Edit", manager, PointF{180, 40}, false);
        Menu::AddIconItem(titled, "@lang:Undo", "minicons:arrow-left@4x.png",
                          DelegateHolder::Create<&ActionTarget::Run>(action));
        Menu::AddIconItem(titled, "Cut", "minicons:cut@4x.png", nullptr);
        Menu::AddSeparator(titled);
        Menu::AddIconItem(titled, "Select all", "", DelegateHolder::Create<&ActionTarget::Run>(action));
        MoveTo(static_cast<float>(spotX), static_cast<float>(spotY));
        PaintFrame();
        std::ofstream out(std::string(folder) + "/menu.rgba", std::ios::binary);
        out.write(reinterpret_cast<const char*>(frame.data()),
                  static_cast<std::streamsize>(frame.size() * sizeof(frame[0])));
    }
}

TEST_F(MenuDisplayTest, ThePointerAnywhereInAnItemsBandPicksThatItem)
{
    Menu* menu = Menu::ShowPopup(u"", manager, PointF{53, 53}, false);
    MenuItem* first = AddItem(menu, "First entry", true);
    MenuItem* second = AddItem(menu, "Second", true);
    manager->UpdateLayout();
    const RectF box = ScreenBox(menu);
    const RectF secondBox = ScreenBox(second);
    // On the frame left and right of the item, and on the item itself.
    for (float x : {box.left + 0.0f, box.left + 1.0f, box.right - 1.0f, secondBox.left + 20.0f})
    {
        SCOPED_TRACE(x);
        MoveTo(x, (secondBox.top + secondBox.bottom) / 2.0f);
        EXPECT_TRUE(second->IsHovered());
        EXPECT_FALSE(first->IsHovered());
    }
    MoveTo(box.left + 1.0f, ScreenBox(first).top + 1.0f);
    EXPECT_TRUE(first->IsHovered());
    EXPECT_FALSE(second->IsHovered());
    MoveTo(box.right + 5.0f, box.top + 5.0f);
    EXPECT_FALSE(first->IsHovered());
}

TEST_F(MenuDisplayTest, SubmenusOpenBesideTheirItemAndFormAChain)
{
    Menu* menu = Menu::ShowPopup(u"", manager, PointF{33, 33}, false);
    MenuItem* first = AddItem(menu, "First", true, true);
    MenuItem* second = AddItem(menu, "Second", true, true);
    manager->UpdateLayout();

    // To the right of the column, one unit below the item's top (less the popup's offset).
    Menu* sub = Menu::ShowSubmenu(first);
    AddItem(sub, "Inner", true, true);
    manager->UpdateLayout();
    const RectF items = ScreenBox(menu->GetItems());
    EXPECT_EQ(ScreenBox(sub).left, items.right - 3.0f);
    EXPECT_EQ(ScreenBox(sub).top, ScreenBox(first).top + 1.0f - 3.0f);
    EXPECT_EQ(menu->GetOpenSubmenu(), sub);
    EXPECT_EQ(sub->GetOwnerMenu(), menu);
    EXPECT_FALSE(sub->IsHorizontal());
    Menu* inner = Menu::ShowSubmenu(sub->GetItems()->GetChild(0));
    AddItem(inner, "Deepest", true);
    manager->UpdateLayout();

    // Opening another submenu of the same menu closes the first with everything it opened.
    Menu* other = Menu::ShowSubmenu(second);
    AddItem(other, "Other", true);
    manager->UpdateLayout();
    EXPECT_FALSE(sub->IsAttached());
    EXPECT_FALSE(inner->IsAttached());
    EXPECT_EQ(sub->GetOwnerMenu(), nullptr);
    EXPECT_TRUE(menu->IsAttached());
    EXPECT_EQ(menu->GetOpenSubmenu(), other);

    // A press inside the submenu closes nothing; choosing its item closes the whole chain.
    MenuItem* chosen = dynamic_cast<MenuItem*>(other->GetItems()->GetChild(0));
    action->senders.clear();
    Press(Centre(chosen).x, Centre(chosen).y);
    EXPECT_TRUE(other->IsAttached());
    EXPECT_TRUE(menu->IsAttached());
    Release(Centre(chosen).x, Centre(chosen).y);
    EXPECT_EQ(action->senders, std::vector<MenuItem*>{chosen});
    EXPECT_FALSE(other->IsAttached());
    EXPECT_FALSE(menu->IsAttached());

    // A left press on an item of the parent closes the submenu, not the parent.
    menu = Menu::ShowPopup(u"", manager, PointF{33, 33}, false);
    first = AddItem(menu, "First", true, true);
    second = AddItem(menu, "Second", true, true);
    manager->UpdateLayout();
    other = Menu::ShowSubmenu(second);
    manager->UpdateLayout();
    Press(Centre(first).x, Centre(first).y);
    EXPECT_FALSE(other->IsAttached());
    EXPECT_TRUE(menu->IsAttached());
    EXPECT_EQ(menu->GetOpenSubmenu(), nullptr);
    Release(Centre(first).x, Centre(first).y);

    // A right press anywhere closes the whole chain.
    sub = Menu::ShowSubmenu(first);
    manager->UpdateLayout();
    Press(300, 230, 2);
    EXPECT_FALSE(sub->IsAttached());
    EXPECT_FALSE(menu->IsAttached());

    // Without an owner menu a submenu opens at the pointer.
    MoveTo(150, 100);
    Menu* loose = Menu::ShowSubmenu(desktop);
    manager->UpdateLayout();
    EXPECT_EQ(ScreenBox(loose).left, 147.0f);
    EXPECT_EQ(ScreenBox(loose).top, 97.0f);
}

TEST_F(MenuDisplayTest, AnyKeyClosesTheOpenPopupsAndDoesNothingElse)
{
    log.Listen(desktop->PreviewKeyDown(), "preview");
    Menu* menu = Menu::ShowPopup(u"", manager, PointF{60, 60}, false);
    MenuItem* item = AddItem(menu, "Entry", true, true);
    manager->UpdateLayout();
    Menu* sub = Menu::ShowSubmenu(item);
    for (std::int32_t key : {kLetterA, kEscape})
    {
        SCOPED_TRACE(key);
        PressKey(key);
        EXPECT_FALSE(menu->IsAttached());
        EXPECT_FALSE(sub->IsAttached());
        EXPECT_EQ(log.lines, Lines{});
        menu = Menu::ShowPopup(u"", manager, PointF{60, 60}, false);
        sub = Menu::ShowSubmenu(AddItem(menu, "Entry", true, true));
    }
    Menu::CloseSubmenus(menu, true);
    PressKey(kLetterA);
    EXPECT_EQ(log.lines, Lines{"preview " + std::to_string(desktop->GetId())});
}

TEST_F(MenuDisplayTest, AMenuBarLeavesKeysAndPressesAloneWhileNothingIsOpen)
{
    const ElementKeyMap keys = LoadLayout();
    auto* bar = Find<Menu>(keys, "Bar");
    auto* file = Find<MenuItem>(keys, "File");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(file, nullptr);
    log.Listen(desktop->PreviewKeyDown(), "preview");
    PressKey(kLetterA);
    EXPECT_EQ(log.lines, Lines{"preview " + std::to_string(desktop->GetId())});
    EXPECT_TRUE(bar->IsAttached());
    MouseButtonEventArgs press(200, 200, 0);
    manager->GlobalMouseDown.Raise(manager, press);
    EXPECT_FALSE(press.IsHandled());

    // With a submenu open, the key closes it and goes no further.
    log.lines.clear();
    Menu* sub = Menu::ShowSubmenu(file);
    PressKey(kLetterA);
    EXPECT_FALSE(sub->IsAttached());
    EXPECT_EQ(bar->GetOpenSubmenu(), nullptr);
    EXPECT_EQ(log.lines, Lines{});
    EXPECT_TRUE(bar->IsAttached());
}

TEST_F(MenuDisplayTest, AMenuBarReadFromALayoutHoldsItsItemsInARow)
{
    const ElementKeyMap keys = LoadLayout();
    auto* bar = Find<Menu>(keys, "Bar");
    auto* file = Find<MenuItem>(keys, "File");
    auto* edit = Find<MenuItem>(keys, "Edit");
    ASSERT_TRUE(bar && file && edit);
    EXPECT_FALSE(bar->IsPopup());
    EXPECT_TRUE(bar->IsHorizontal());
    EXPECT_EQ(bar->GetItems()->GetSpacing(), 10);
    EXPECT_TRUE(bar->GetItems()->GetHStretch());
    EXPECT_EQ(file->GetParentElement(), bar->GetItems());
    EXPECT_EQ(edit->GetParentElement(), bar->GetItems());
    EXPECT_TRUE(file->StaysOpen());
    EXPECT_EQ(file->GetText(), u"Undo");
    EXPECT_EQ(edit->GetText(), u"Edit");
    EXPECT_EQ(Find<Label>(keys, "Inside")->GetParentElement(), edit);
    EXPECT_TRUE(file->GetLabel()->HasIcon());
    // A "@lang:" text follows the language.
    testing::internal::CaptureStderr();
    manager->SetLanguage("Dutch");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(file->GetText(), u"Ongedaan maken");
    manager->UpdateLayout();
    EXPECT_EQ(ScreenBox(edit).left - ScreenBox(file).right, 10.0f);
    EXPECT_FALSE(file->IsEnabled());

    // A handler bound by name enables the item; its click opens a submenu below the item row,
    // at the item's left, and the bar stays.
    EXPECT_TRUE(file->AddEventHandler("MenuItemClick", log.MakeHolder("file")));
    EXPECT_TRUE(file->IsEnabled());
    // Other names are the control's.
    EXPECT_TRUE(edit->AddEventHandler("MouseEnter", log.MakeHolder("enter")));
    EXPECT_FALSE(edit->IsEnabled());
    EXPECT_FALSE(edit->AddEventHandler("ItemChosen", log.MakeHolder("none")));
    file->MenuItemClick().Subscribe<&ActionTarget::Run>(action);
    Click(file);
    EXPECT_EQ(log.lines, Lines{"file " + std::to_string(file->GetId())});
    EXPECT_EQ(action->senders, std::vector<MenuItem*>{file});
    EXPECT_TRUE(bar->IsAttached());
    Menu* sub = Menu::ShowSubmenu(file);
    AddItem(sub, "Open", true);
    manager->UpdateLayout();
    EXPECT_EQ(ScreenBox(sub).left, ScreenBox(file).left - 3.0f);
    EXPECT_EQ(ScreenBox(sub).top, ScreenBox(bar->GetItems()).bottom - 3.0f);
    EXPECT_EQ(bar->GetOpenSubmenu(), sub);
    // Choosing the submenu's item closes it, never the bar.
    Click(sub->GetItems()->GetChild(0));
    EXPECT_FALSE(sub->IsAttached());
    EXPECT_TRUE(bar->IsAttached());
    EXPECT_EQ(bar->GetOpenSubmenu(), nullptr);
    EXPECT_FALSE(Menu::CloseSubmenus(bar, true));
    EXPECT_TRUE(bar->IsAttached());
}

TEST_F(MenuDisplayTest, ClosedPopupsLeaveTheManagersHandlerLists)
{
    const HandlerCount keysBefore = CountHandlers(manager->GlobalKeyDown);
    const HandlerCount pressesBefore = CountHandlers(manager->GlobalMouseDown);
    for (int round = 0; round < 4; ++round)
    {
        Menu* menu = Menu::ShowPopup(u"", manager, PointF{60, 60}, false);
        MenuItem* item = AddItem(menu, "Entry", true, true);
        AddItem(menu, "Close", true);
        manager->UpdateLayout();
        Menu::ShowSubmenu(item);
        EXPECT_EQ(CountHandlers(manager->GlobalKeyDown).all, keysBefore.all + 2);
        // Closed by a key, a chosen item, a press outside and by code.
        switch (round)
        {
        case 0:
            PressKey(kLetterA);
            break;
        case 1:
            Click(menu->GetItems()->GetChild(1));
            break;
        case 2:
            Press(300, 230);
            Release(300, 230);
            break;
        default:
            Menu::CloseMenuOf(item);
            break;
        }
        EXPECT_FALSE(menu->IsAttached());
        EXPECT_EQ(CountHandlers(manager->GlobalKeyDown).all, keysBefore.all);
        EXPECT_EQ(CountHandlers(manager->GlobalMouseDown).all, pressesBefore.all);
    }
}

TEST_F(MenuDisplayTest, MenusOffTheDesktopOrCollectedTakeNoInput)
{
    auto* probe = log.Listen(desktop->PreviewKeyDown(), "preview");
    const std::string preview = "preview " + std::to_string(desktop->GetId());
    // A menu that exists but is not attached consumes nothing.
    auto* holder = GC::New<ContainerControl>(desktop);
    Menu* popup = GC::New<Menu>(holder);
    popup->InitPopup(u"", false);
    Element::RemoveChild(desktop, holder);
    PressKey(kLetterA);
    EXPECT_EQ(log.lines, Lines{preview});
    EXPECT_EQ(popup->GetParentElement(), holder);

    // After a collection its handlers are still listed, report themselves dead and do nothing.
    const HandlerCount before = CountHandlers(manager->GlobalKeyDown);
    EXPECT_EQ(before.alive, before.all);
    popup = nullptr;
    holder = nullptr;
    Testing::CollectWithRoots(manager, window, action, probe);
    const HandlerCount after = CountHandlers(manager->GlobalKeyDown);
    EXPECT_EQ(after.all, before.all);
    EXPECT_EQ(after.alive, before.alive - 1);
    EXPECT_EQ(CountHandlers(manager->GlobalMouseDown).alive, CountHandlers(manager->GlobalMouseDown).all - 1);
    log.lines.clear();
    PressKey(kLetterA);
    EXPECT_EQ(log.lines, Lines{preview});
    MouseButtonEventArgs press(10, 10, 2);
    manager->GlobalMouseDown.Raise(manager, press);
    EXPECT_FALSE(press.IsHandled());
}

} // namespace
} // namespace Corvanth
