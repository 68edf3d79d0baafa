// The desktop as the root of a tree: which top-level windows it shows with the window groups of
// maximized forms, its switch button, where it places its windows, and that it is never a child.

#include "gui/Desktop.h"

#include "ControlTestSupport.h"
#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/ContainerControl.h"
#include "gui/Control.h"
#include "gui/GuiManager.h"
#include "gui/IconHolder.h"
#include "gui/Placeable.h"
#include "platform/input/InputEventArgs.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::GroupedWindow;
using Names = std::vector<std::string>;

// Asks to be shown in one fixed rectangle and remembers what it was given.
class PlacedWindow final : public ContainerControl, public Placeable
{
public:
    // The rectangle is in left, right, top, bottom order, and GetPlacement hands it back unchanged
    // whatever sizes it is asked with.
    explicit PlacedWindow(const RectF& placement) : m_placement(placement) {}

    // Stores both arguments before answering, so a test can check after a layout pass what the
    // desktop offered. If the layout asked more than once, the last call would be the one
    // remembered.
    RectF GetPlacement(const SizeF& desiredSize, const SizeF& availableSize) override
    {
        desired = desiredSize;
        available = availableSize;
        return m_placement;
    }

    SizeF desired;
    SizeF available;

private:
    RectF m_placement;
};

class DesktopTest : public Testing::CollectingTest
{
protected:
    // Scale 1 makes layout units and screen pixels the same, so tests at this scale can use whole
    // coordinates without rounding.
    void SetUp() override { Make(1.0f); }

    // Builds a complete new manager, desktop and pair of groups. A test may call it again for
    // another scale; everything the fixture points to is then replaced, so windows must be added
    // after that call.
    void Make(float scale)
    {
        // The map is keyed by element address, so entries of an earlier tree must go before a new
        // tree is named.
        names.clear();
        manager = GC::New<GuiManager>(RectI{0, 640, 0, 480}, scale);
        desktop = GC::New<Desktop>(manager);
        desktop->SetClientRectangle(RectF{0.0f, 640.0f, 0.0f, 480.0f});
        manager->AttachDesktop(desktop);
        // The desktop brings its switch button with it, so it is named here and not through Add.
        // ZOrder and Hit would otherwise report it as an empty string.
        names[desktop->GetDesktopChild()] = "switch";
        groupG = GC::New<ManagerIconHolder>(manager);
        groupH = GC::New<ManagerIconHolder>(manager);
    }

    // A 100 x 80 window at (x, 100), focusable, logging its focus changes and keys.
    template <typename T>
    T* Add(T* window, const std::string& name, float x)
    {
        window->SetWidth(100.0f);
        window->SetHeight(80.0f);
        window->SetPosition(PointF{x, 100.0f});
        // The window is sized and positioned before it joins the tree. The listeners below come
        // after this call, so an event raised while adding is not logged.
        Element::AddChild(desktop, window);
        names[window] = name;
        log.Listen(window->Enter(), name + " focus");
        log.Listen(window->Leave(), name + " unfocus");
        log.Listen(window->KeyDown(), name + " key");
        return window;
    }
    GroupedWindow* AddWindow(const std::string& name, IconHolder* group, bool maximized, float x)
    {
        return Add(GC::New<GroupedWindow>(group, maximized), name, x);
    }

    // Index 0 is the bottom of the stack and the last entry is the topmost. A child that was never
    // named shows up as an empty string, because the map lookup inserts one.
    Names ZOrder()
    {
        Names order;
        for (std::size_t i = 0; i < desktop->GetZOrderCount(); ++i)
            order.push_back(names[desktop->GetZOrderChild(i)]);
        return order;
    }
    std::string Hit(std::int32_t x, std::int32_t y)
    {
        // The desktop itself is not in the name map, so it is told apart by address in the return
        // below.
        Element* hit = desktop->HitTest(PointI{x, y}, 0x80000001u, 0);
        return hit == desktop ? "desktop" : names[hit];
    }
    // A press and release of the first button at the point, through the manager's routing.
    void Click(float x, float y)
    {
        MouseMotionEventArgs move(x, y, 0, 0.0f, 0.0f);
        manager->OnInputMouseMove(move);
        MouseButtonEventArgs press(x, y, 0);
        manager->OnInputMouseDown(press);
        MouseButtonEventArgs release(x, y, 0);
        manager->OnInputMouseUp(release);
    }
    void PressKey(std::int32_t key)
    {
        KeyEventArgs down(key, 0, 0);
        manager->OnInputKeyDown(down);
        KeyEventArgs up(key, 0, 0);
        manager->OnInputKeyUp(up);
    }
    // The focus chain's names below the desktop.
    Names Focus()
    {
        // Brings the chains up to date first; the focused element read below could otherwise be
        // the one from before the last change.
        manager->UpdateChains();
        Names chain;
        // Walks from the innermost focused element up through the parents and inserts each name at
        // the front, so the result reads from the outermost window inwards. It is empty when
        // nothing below the desktop has focus.
        for (Element* element = manager->GetFocusedElement(); element != nullptr && element != desktop;
             element = element->GetParentElement())
            chain.insert(chain.begin(), names[element]);
        return chain;
    }
    // Without the senders' ids, which the names already tell.
    Names TakeLog()
    {
        // A probe writes its name, a space and the sender's id. Cutting at the last space keeps
        // names that contain spaces: "G form focus 12" becomes "G form focus". The log is emptied
        // as well, so each call returns only what happened since the previous one.
        Names lines;
        for (const std::string& line : log.lines)
            lines.push_back(line.substr(0, line.rfind(' ')));
        log.lines.clear();
        return lines;
    }

    GuiManager* manager = nullptr;
    Desktop* desktop = nullptr;
    IconHolder* groupG = nullptr;
    IconHolder* groupH = nullptr;
    std::map<const Element*, std::string> names;
    Testing::EventLog log;
};

TEST_F(DesktopTest, WithoutMaximizedGroupsEveryWindowIsShownAndTheSwitchIsNot)
{
    // The switch is a child of the desktop from the start, so child counts include it even while
    // it is not shown.
    EXPECT_EQ(desktop->GetChildCount(), 1u);
    EXPECT_EQ(desktop->GetChild(0), desktop->GetDesktopChild());
    EXPECT_TRUE(desktop->GetDesktopChild()->HasFlag(Desktop::DesktopOverlay));
    EXPECT_TRUE(desktop->HasFlag(Element::RaiseOnSelect));
    AddWindow("plain", nullptr, false, 200.0f);
    AddWindow("maximized without group", nullptr, true, 300.0f);
    AddWindow("grouped, not maximized", groupG, false, 400.0f);
    manager->UpdateLayout();
    // A group counts only when a window is both maximized and in a group. These windows have at
    // most one of the two, so no group arises and they keep the order in which they were added.
    EXPECT_EQ(ZOrder(), (Names{"plain", "maximized without group", "grouped, not maximized"}));
    EXPECT_FALSE(desktop->HasWindowGroups());
    EXPECT_EQ(desktop->GetActiveWindowGroup(), nullptr);
    // The switch sits at the top left but is neither drawn nor hit.
    EXPECT_EQ(Hit(5, 5), "desktop");
    // The point lies inside the window's box, which runs from 200 to 300 across and from 100 to
    // 180 down.
    EXPECT_EQ(Hit(205, 105), "plain");
}

TEST_F(DesktopTest, ActiveGroupHidesEveryOtherWindowAndTheSwitchCyclesThroughTheGroups)
{
    AddWindow("ungrouped", nullptr, false, 200.0f);
    AddWindow("G dialog", groupG, false, 300.0f);
    Control* menu = Add(GC::New<Control>(), "menu", 500.0f);
    // The overlay flag keeps this control on show whichever group is active, which is why "menu"
    // appears in each order below.
    menu->SetFlag(Desktop::DesktopOverlay, true);
    AddWindow("G form", groupG, true, 0.0f);
    manager->UpdateLayout();
    // A group that appears comes to the front; its maximized forms go below its other windows.
    EXPECT_EQ(desktop->GetActiveWindowGroup(), groupG);
    // "G form" was added last yet is lowest, while "ungrouped" is missing because it does not
    // belong to the active group.
    EXPECT_EQ(ZOrder(), (Names{"G form", "G dialog", "menu", "switch"}));
    // This point is inside the box of "ungrouped", so reaching the desktop proves that a window
    // left out of the order is not hit either.
    EXPECT_EQ(Hit(205, 105), "desktop");
    EXPECT_EQ(Hit(5, 5), "switch");
    const RectF switchBox = desktop->GetDesktopChild()->GetClientRectangle();
    EXPECT_EQ(switchBox.Width(), 25.0f);
    EXPECT_EQ(switchBox.Height(), 25.0f);

    // A new group wins over the one that was active.
    AddWindow("H form", groupH, true, 0.0f);
    // No layout pass ran since the window was added, so the group list and the order follow the
    // change to the tree itself.
    EXPECT_EQ(desktop->GetActiveWindowGroup(), groupH);
    EXPECT_EQ(ZOrder(), (Names{"H form", "menu", "switch"}));
    EXPECT_EQ(desktop->GetWindowGroups(), (std::vector<IconHolder*>{groupG, groupH}));

    desktop->SetActiveWindowGroup(groupG);
    struct Step
    {
        IconHolder* active;
        Names order;
    };
    // The cycle runs through the groups in the order they appeared, then a null entry for the
    // windows without a group, then the first group again. "G dialog" stays hidden in the null
    // step because it has a group.
    const Step steps[] = {
        {groupH, {"H form", "menu", "switch"}},
        {nullptr, {"ungrouped", "menu", "switch"}},
        {groupG, {"G form", "G dialog", "menu", "switch"}},
        {groupH, {"H form", "menu", "switch"}},
    };
    for (const Step& step : steps)
    {
        // The switch stays on show in the null step too, since groups still exist; without it the
        // third click could not lead back to a group.
        Click(5.0f, 5.0f);
        EXPECT_EQ(desktop->GetActiveWindowGroup(), step.active);
        EXPECT_EQ(ZOrder(), step.order);
    }
}

TEST_F(DesktopTest, GroupsLeaveWithTheirLastMaximizedForm)
{
    GroupedWindow* form = AddWindow("G form", groupG, true, 0.0f);
    AddWindow("ungrouped", nullptr, false, 200.0f);
    EXPECT_EQ(ZOrder(), (Names{"G form", "switch"}));
    // The only maximized form of the group goes, so the group, the active choice and the switch go
    // with it, and the ungrouped window returns.
    Element::RemoveChild(desktop, form);
    EXPECT_FALSE(desktop->HasWindowGroups());
    EXPECT_EQ(desktop->GetActiveWindowGroup(), nullptr);
    EXPECT_EQ(ZOrder(), (Names{"ungrouped"}));
    // With no groups left, cycling changes nothing and the active group stays null.
    desktop->CycleWindowGroup();
    EXPECT_EQ(desktop->GetActiveWindowGroup(), nullptr);
}

TEST_F(DesktopTest, FocusLeavesAWindowWhoseGroupIsNoLongerShown)
{
    AddWindow("ungrouped", nullptr, false, 200.0f);
    GroupedWindow* formG = AddWindow("G form", groupG, true, 0.0f);
    AddWindow("H form", groupH, true, 0.0f);
    // "H form" was added last and made its group active, so the first group is brought back before
    // its form takes the focus.
    desktop->SetActiveWindowGroup(groupG);
    ASSERT_TRUE(formG->Focus());
    EXPECT_EQ(Focus(), (Names{"G form"}));
    TakeLog();

    struct Step
    {
        IconHolder* active;
        Names focus;
        Names log;
    };
    // Each row holds the group expected after one more cycle, the focus chain, and the log. The
    // old window loses focus before the new one gains it, and the single key line shows that only
    // the new window receives the key.
    const Step steps[] = {
        {groupH, {"H form"}, {"G form unfocus", "H form focus", "H form key"}},
        {nullptr, {"ungrouped"}, {"H form unfocus", "ungrouped focus", "ungrouped key"}},
        {groupG, {"G form"}, {"ungrouped unfocus", "G form focus", "G form key"}},
    };
    for (const Step& step : steps)
    {
        desktop->CycleWindowGroup();
        manager->UpdateLayout();
        ASSERT_EQ(desktop->GetActiveWindowGroup(), step.active);
        EXPECT_EQ(Focus(), step.focus);
        PressKey('a');
        EXPECT_EQ(TakeLog(), step.log);
    }
}

TEST_F(DesktopTest, WindowsArePlacedAtTheirPositionSnappedToScreenPixels)
{
    // Replaces the tree made by SetUp with one at a fractional scale, where a layout unit is one
    // and a half screen pixels.
    Make(1.5f);
    GroupedWindow* window = AddWindow("window", nullptr, false, 0.0f);
    window->SetPosition(PointF{10.3f, 4.6f});
    manager->UpdateLayout();
    // 10.3 * 1.5 = 15.45 rounds to pixel 15, which is 10 units; 4.6 * 1.5 = 6.9 rounds to pixel 7,
    // which is 4.6667 units.
    EXPECT_FLOAT_EQ(window->GetLocation().x, 10.0f);
    EXPECT_NEAR(window->GetLocation().y, 4.6667f, 1e-4f);
    EXPECT_EQ(window->GetClientRectangle().Width(), 100.0f);

    // The layout places the window again only when something asks for it.
    window->SetPosition(PointF{20.0f, 30.0f});
    manager->UpdateLayout();
    EXPECT_EQ(window->GetLocation(), (PointF{20.0f, 30.0f}));
}

TEST_F(DesktopTest, APlaceableWindowTakesTheRectangleItAsksFor)
{
    auto* window = Add(GC::New<PlacedWindow>(RectF{50.0f, 90.0f, 60.0f, 75.0f}), "placed", 200.0f);
    manager->UpdateLayout();
    // The desired size is the one set in Add, and the available size is the whole client area of
    // the desktop.
    EXPECT_EQ(window->desired, (SizeF{100.0f, 80.0f}));
    EXPECT_EQ(window->available, (SizeF{640.0f, 480.0f}));
    // The corner comes from the left 50 and top 60 of the requested rectangle and replaces the
    // position (200, 100) given in Add.
    EXPECT_EQ(window->GetLocation(), (PointF{50.0f, 60.0f}));
    // The window's own size still wins inside its rectangle.
    EXPECT_EQ(window->GetClientRectangle().Width(), 40.0f);
    // The height is 75 - 60 = 15 and the width above is 90 - 50 = 40: both follow the requested
    // rectangle, not the 100 x 80 set in Add.
    EXPECT_EQ(window->GetClientRectangle().Height(), 15.0f);
}

TEST_F(DesktopTest, ADesktopIsNeverAChild)
{
    ContainerControl* container = GC::New<ContainerControl>();
    Testing::ExpectThrowText<NotSupportedException>([&] { Element::AddChild(container, desktop); },
                                                    "Not supported.");
    // The refusal must leave both sides alone: the container gains no child and the desktop gets
    // no parent.
    EXPECT_EQ(container->GetChildCount(), 0u);
    EXPECT_EQ(desktop->GetParentElement(), nullptr);
    Testing::ExpectThrowText<NullPointerException>([] { GC::New<Desktop>(nullptr); },
                                                   "##variable: Must not be null.");
    Testing::ExpectThrowText<NullPointerException>([] { GC::New<DesktopChild>(nullptr); },
                                                   "##variable: Must not be null.");
}

} // namespace
} // namespace Corvanth
