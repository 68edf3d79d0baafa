// The form on an 800 x 600 desktop without services: where it asks to be placed, how a drag
// moves it (dead zone, screen, barriers, the way back), Escape and closing, its actions and drops,
// and the desktop's window groups made of real forms.

#include "gui/controls/Form.h"

#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/ControlTestSupport.h"
#include "gui/Desktop.h"
#include "gui/DragEventArgs.h"
#include "gui/GuiManager.h"
#include "gui/IconHolder.h"
#include "platform/input/InputEventArgs.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Lines = std::vector<std::string>;

constexpr std::int32_t kEscapeKey = 27;

// Calls the form's input handlers directly with events built here, so no input passes through the
// manager. Positions are read back after a layout pass, and raised events are collected as text
// lines.
class FormTest : public Testing::CollectingTest
{
protected:
    void SetUp() override { Make(1.0f); }

    // Kept apart from SetUp so that a test can start over at another scale. Each call replaces the
    // manager and the desktop, and forms made earlier stay behind on the old desktop.
    void Make(float scale)
    {
        manager = GC::New<GuiManager>(RectI{0, 800, 0, 600}, scale);
        desktop = GC::New<Desktop>(manager);
        desktop->SetClientRectangle(RectF{0.0f, 800.0f, 0.0f, 600.0f});
        manager->AttachDesktop(desktop);
    }

    // The constructor attaches the form to the desktop. Its place there is settled by the next
    // layout pass.
    Form* AddForm(float width, float height)
    {
        auto* form = GC::New<Form>(desktop);
        form->SetWidth(width);
        form->SetHeight(height);
        return form;
    }

    // The rectangle the desktop gives the form after a layout pass.
    RectF Placed(Form* form)
    {
        // The pass has to come first, since changes of position or of the maximized state show in
        // the location after it.
        manager->UpdateLayout();
        const PointF location = form->GetLocation();
        return RectF{location.x, location.x + form->GetClientWidth(), location.y,
                     location.y + form->GetClientHeight()};
    }

    // The form must take the press in each case, also when the button or a fixed form means that
    // no drag begins.
    void Press(Form* form, float x, float y, std::uint8_t button = 0)
    {
        MouseButtonEventArgs args(x, y, button);
        form->OnMouseDown(args);
        EXPECT_TRUE(args.IsHandled());
    }
    // Returns whether the form took the move, which it does just while a press holds a drag open.
    bool Move(Form* form, float x, float y)
    {
        MouseMotionEventArgs args(x, y, 1, 0.0f, 0.0f);
        form->OnMouseMove(args);
        return args.IsHandled();
    }
    bool Release(Form* form, float x, float y)
    {
        MouseButtonEventArgs args(x, y, 0);
        form->OnMouseUp(args);
        return args.IsHandled();
    }
    bool Escape(Form* form)
    {
        KeyPressEventArgs args(kEscapeKey, 0, 0);
        form->OnKeyDown(args);
        return args.IsHandled();
    }
    // Without the senders' ids.
    Lines TakeLog()
    {
        // Each line ends in a space and the sender's id, so it is cut at its last space. The log
        // is emptied afterwards, and the next call sees only what came since.
        Lines lines;
        for (const std::string& line : log.lines)
            lines.push_back(line.substr(0, line.rfind(' ')));
        log.lines.clear();
        return lines;
    }
    // All three events write to one list, so a test can check their order as well as their number.
    void ListenToClosing(Form* form)
    {
        form->CloseRequested().Subscribe<&Recorder::CloseRequested>(recorder);
        form->Closing().Subscribe<&Recorder::Closing>(recorder);
        form->Closed().Subscribe<&Recorder::Closed>(recorder);
    }

    // Writes what the form's own events report, with whether the form still had its parent.
    class Recorder : public virtual GCObject
    {
    public:
        // Keeps a reference to the fixture's list and no copy, so events.clear() in a test empties
        // the very list written here.
        explicit Recorder(Lines& lines) : m_lines(lines) {}
        void CloseRequested(Form*) { m_lines.push_back("close requested"); }
        // The suffix tells whether the form was still in the tree, which fixes the removal between
        // Closing and Closed.
        void Closing(Form* form) { m_lines.push_back(form->GetParent() ? "closing, attached" : "closing"); }
        void Closed(Form* form) { m_lines.push_back(form->GetParent() ? "closed, attached" : "closed"); }

    private:
        Lines& m_lines;
    };

    GuiManager* manager = nullptr;
    Desktop* desktop = nullptr;
    Testing::EventLog log;
    Lines events;
    // Declared after events, because members are initialised in the order of their declaration and
    // the recorder takes a reference to that list.
    Recorder* recorder = GC::New<Recorder>(events);
};

// The clamping rows show that the two axes differ for a form larger than the screen. Horizontally
// the right edge wins: a width of 1000 at 0 or at -10 ends at 800 - 1000 = -200. Vertically a top
// above the screen is moved to 0 and stays there, so 700 high at -10 gives 0 to 700. With the top
// at 0 the bottom is pulled in instead, which gives -100 to 600.
TEST_F(FormTest, StartPositionAndScreenClampingPlaceTheForm)
{
    struct Case
    {
        const char* name;
        float scale;
        // Null leaves the start position unset, so the row tests clamping alone.
        const char* words;
        float xOffset;
        SizeF size;
        bool positioned;
        // Used only when positioned is true.
        PointF position;
        // Written as left, right, top, bottom, like the other rectangles here.
        RectF placement;
    };
    // Centring halves what is left over: (800 - 200) / 2 = 300, plus the offset of 10 gives 310,
    // and (600 - 100) / 2 = 250. At scale 1.5 a width of 201 leaves 299.5, which becomes 299 whole
    // units. That is 448.5 pixels, which becomes 449, and 449 / 1.5 is 299 and a third.
    const Case cases[] = {
        {"centred, 10 to the right", 1.0f, "Center", 10.0f, {200, 100}, false, {}, {310, 510, 250, 350}},
        {"centred at scale 1.5: whole units, then whole pixels",
         1.5f,
         "Center",
         0.0f,
         {201, 100},
         false,
         {},
         {299.0f + 1.0f / 3.0f, 500.0f + 1.0f / 3.0f, 250, 350}},
        {"the far corner", 1.0f, "Right,Bottom", 0.0f, {200, 100}, false, {}, {600, 800, 500, 600}},
        {"unknown words are skipped",
         1.0f,
         "Wide,VCenter,HCenter",
         0.0f,
         {200, 100},
         false,
         {},
         {300, 500, 250, 350}},
        {"placed by the user: the start position no longer counts",
         1.0f,
         "Center",
         0.0f,
         {200, 100},
         true,
         {20, 30},
         {20, 220, 30, 130}},
        {"too wide at 0: the right edges meet",
         1.0f,
         nullptr,
         0.0f,
         {1000, 100},
         true,
         {0, 0},
         {-200, 800, 0, 100}},
        {"too wide at -10: still the right edges",
         1.0f,
         nullptr,
         0.0f,
         {1000, 100},
         true,
         {-10, 0},
         {-200, 800, 0, 100}},
        {"too high at 0: the bottom edges meet",
         1.0f,
         nullptr,
         0.0f,
         {100, 700},
         true,
         {0, 0},
         {0, 100, -100, 600}},
        {"too high at -10: the top edges meet",
         1.0f,
         nullptr,
         0.0f,
         {100, 700},
         true,
         {0, -10},
         {0, 100, 0, 700}},
        {"left of the screen moves right",
         1.0f,
         nullptr,
         0.0f,
         {100, 100},
         true,
         {-30, 550},
         {0, 100, 500, 600}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new desktop for each row, since the scale is fixed when the manager is made.
        Make(c.scale);
        Form* form = AddForm(c.size.width, c.size.height);
        if (c.words != nullptr)
            form->SetStartPosition(c.words, c.xOffset);
        if (c.positioned)
            form->SetPosition(c.position);
        // Asks the form itself, without a layout pass, what it wants for this size in this area.
        const RectF asked = form->GetPlacement(c.size, SizeF{800, 600});
        EXPECT_FLOAT_EQ(asked.left, c.placement.left);
        EXPECT_FLOAT_EQ(asked.right, c.placement.right);
        EXPECT_FLOAT_EQ(asked.top, c.placement.top);
        EXPECT_FLOAT_EQ(asked.bottom, c.placement.bottom);
    }
}

TEST_F(FormTest, AMaximizedFormTakesTheWholeAreaWhereverItIs)
{
    Form* form = AddForm(200, 100);
    form->SetPosition(PointF{500, 400});
    form->SetStartPosition("Center");
    form->SetMaximized(true);
    // The area given here differs from the 800 by 600 desktop on purpose: the maximized form fills
    // what it is handed and does not look up the desktop's size.
    EXPECT_EQ(form->GetPlacement(SizeF{200, 100}, SizeF{640, 480}), (RectF{0, 640, 0, 480}));
    EXPECT_EQ(Placed(form), (RectF{0, 800, 0, 600}));
    form->SetMaximized(false);
    // Maximizing did not overwrite the position, so the form returns to 500, 400. That position
    // also outranks the start position set after it, which would have given 300, 250.
    EXPECT_EQ(Placed(form), (RectF{500, 700, 400, 500}));
}

TEST_F(FormTest, ADragStartsBeyondFiveUnitsAndComesBackInsideThem)
{
    Form* form = AddForm(200, 100);
    form->SetStartPosition("Center");
    EXPECT_EQ(Placed(form), (RectF{300, 500, 250, 350}));

    // Never placed: moving back to the press brings the start position back.
    Press(form, 400, 300);
    EXPECT_TRUE(form->IsDragging());
    // Distance is measured in a straight line: 3 across and 4 down make 5, and exactly 5 does not
    // start the drag yet. The move is still taken, because the press holds.
    EXPECT_TRUE(Move(form, 403, 304)); // 5 units: still the dead zone
    EXPECT_FALSE(form->IsDragStarted());
    EXPECT_FALSE(form->IsPositionSet());
    EXPECT_TRUE(Move(form, 406, 300)); // 6 units
    EXPECT_TRUE(form->IsDragStarted());
    EXPECT_TRUE(form->IsPositionSet());
    // Once started, the form follows by the full 6 units from the press, not just by the part
    // beyond the dead zone.
    EXPECT_EQ(Placed(form), (RectF{306, 506, 250, 350}));
    // Back within about 2.2 units of the press. The position is unset again and not merely put at
    // 300, 250, so the start position counts once more.
    EXPECT_TRUE(Move(form, 402, 301));
    EXPECT_FALSE(form->IsPositionSet());
    EXPECT_EQ(Placed(form), (RectF{300, 500, 250, 350}));
    // The screen holds the form in.
    EXPECT_TRUE(Move(form, 900, 200));
    // The pointer is 500 right of the press and 100 above it. That would put the form at 800, 150,
    // and the screen limits the left edge to 600.
    EXPECT_EQ(Placed(form), (RectF{600, 800, 150, 250}));
    EXPECT_TRUE(Release(form, 900, 200));
    EXPECT_FALSE(form->IsDragging());
    EXPECT_FALSE(form->IsDragStarted());
    // Without a press, a move is not the form's.
    EXPECT_FALSE(Move(form, 100, 100));
    EXPECT_FALSE(Release(form, 100, 100));

    // Placed before: moving back restores where it was.
    Press(form, 700, 200);
    // The form stood at 600, 150 at the press, and 100 units left and up take it to 500, 50.
    EXPECT_TRUE(Move(form, 600, 100));
    EXPECT_EQ(Placed(form), (RectF{500, 700, 50, 150}));
    // One unit off the press on each axis is inside the dead zone, so the form returns to exactly
    // 600, 150 and not to 601, 151.
    EXPECT_TRUE(Move(form, 701, 201));
    EXPECT_EQ(Placed(form), (RectF{600, 800, 150, 250}));
    Release(form, 701, 201);

    // Another button's press is taken, but starts nothing; neither does a fixed form.
    Press(form, 700, 200, 2);
    EXPECT_FALSE(form->IsDragging());
    // For a fixed form the press is still taken, but no drag opens, so the move after it is
    // refused.
    form->SetMovable(false);
    Press(form, 700, 200);
    EXPECT_FALSE(form->IsDragging());
    EXPECT_FALSE(Move(form, 100, 100));
}

TEST_F(FormTest, ABarrierRefusesADragThatWouldOverlapIt)
{
    Form* form = AddForm(100, 100);
    form->SetPosition(PointF{0, 0});
    auto* barrier = GC::New<Control>();
    Element::AddChild(desktop, barrier);
    barrier->SetPosition(PointF{300, 0});
    barrier->SetWidth(100);
    barrier->SetHeight(100);
    form->AddDragBarrier(barrier);
    // Both refused calls leave the list as it was, and the drags below run with one barrier.
    ExpectThrowText<std::invalid_argument>([&] { form->AddDragBarrier(barrier); },
                                           "element: Already in the list.");
    ExpectThrowText<NullPointerException>([&] { form->AddDragBarrier(nullptr); },
                                          "element: Must not be null.");
    // Gives the form and the barrier their rectangles before the drag. The barrier then covers 300
    // to 400 across and 0 to 100 down.
    manager->UpdateLayout();

    // The press is 50 units inside the form, so from here on its wanted corner is the pointer
    // minus 50 on both axes.
    Press(form, 50, 50);
    Move(form, 150, 50);
    EXPECT_EQ(Placed(form), (RectF{100, 200, 0, 100}));
    // Touching the barrier's edge is no overlap.
    Move(form, 250, 50);
    // The form's right edge and the barrier's left edge are both at 300.
    EXPECT_EQ(Placed(form), (RectF{200, 300, 0, 100}));
    // One unit into it is refused; the form stays at its last accepted place.
    Move(form, 251, 50);
    EXPECT_EQ(Placed(form), (RectF{200, 300, 0, 100}));
    // Below the barrier is free again.
    Move(form, 300, 150);
    // Across, 250 to 350 would overlap the barrier, but the form's top now lies on its bottom edge
    // at 100. The place is reckoned from the press, so the refused move before it leaves no trace.
    EXPECT_EQ(Placed(form), (RectF{250, 350, 100, 200}));
    Release(form, 300, 150);

    // A barrier that left the tree blocks nothing.
    Element::RemoveChild(desktop, barrier);
    Press(form, 300, 150);
    // From 250, 100 the form moves 50 right and 100 up, right onto the place the barrier held. The
    // barrier was never taken off the form's list, so what frees the way is that it left the tree.
    Move(form, 350, 50);
    EXPECT_EQ(Placed(form), (RectF{300, 400, 0, 100}));
}

TEST_F(FormTest, EscapeRequestsTheCloseOrGoesOnAsCancel)
{
    Form* form = AddForm(100, 100);
    ListenToClosing(form);
    log.Listen(form->Cancel(), "cancel");
    // The first Escape below relies on CloseOnEscape being set from the start.
    EXPECT_TRUE(form->HasFlag(Form::CloseOnEscape | Element::AcceptsZChange | Element::ClipChildren));

    // Nobody closes on the request: the window's monitor does that.
    EXPECT_TRUE(Escape(form));
    EXPECT_EQ(events, (Lines{"close requested"}));
    EXPECT_EQ(form->GetParent(), desktop);
    EXPECT_TRUE(TakeLog().empty());

    events.clear();
    form->SetFlag(Form::CloseOnEscape, false);
    // Cancel is raised, but its listener does not take it, so the key stays unhandled.
    EXPECT_FALSE(Escape(form));
    EXPECT_EQ(TakeLog(), (Lines{"cancel"}));
    EXPECT_TRUE(events.empty());

    // Closing: Closing while still attached, then the removal, then Closed.
    form->Close();
    EXPECT_EQ(events, (Lines{"closing, attached", "closed"}));
    // The one child left was on the desktop before the form came.
    EXPECT_EQ(desktop->GetChildCount(), 1u);
    // A detached form raises nothing, neither on Close nor on Escape.
    events.clear();
    form->Close();
    form->RequestCloseIfAttached();
    form->SetFlag(Form::CloseOnEscape, true);
    // The flag alone decides that the key is taken. Being detached only suppresses the request.
    EXPECT_TRUE(Escape(form));
    EXPECT_TRUE(events.empty());
}

TEST_F(FormTest, ActionsDropsAndConstructionFailures)
{
    Form* form = AddForm(100, 100);
    ListenToClosing(form);
    // A missing key is an error, whereas the key with an empty value, as in the next call, is a
    // valid request.
    ExpectThrowText<std::invalid_argument>([&] { form->RunAction("SetPicture", {}); },
                                           "BackgroundSource key not found.");
    // An empty source clears the background without asking for a file.
    EXPECT_TRUE(form->RunAction("SetPicture", {{"BackgroundSource", ""}}));
    EXPECT_EQ(form->GetBackground(), nullptr);
    // An unknown action throws instead of returning false.
    EXPECT_THROW(form->RunAction("Unknown", {}), CommandNotSupportedException);

    // A drop nobody takes stops at the form.
    auto* dragged = GC::New<Testing::SilentDragObject>();
    DragEventArgs drop(PointF{10, 10}, dragged);
    form->OnDragDrop(drop);
    EXPECT_TRUE(drop.IsStopped());
    // This listener takes the drop, which is why the second event is not stopped.
    log.Listen(form->DragDrop(), "drop", true);
    DragEventArgs taken(PointF{10, 10}, dragged);
    form->OnDragDrop(taken);
    EXPECT_FALSE(taken.IsStopped());

    // The action goes the same way as Close(), with the same events in the same order.
    EXPECT_TRUE(form->RunAction("Close", {}));
    EXPECT_EQ(events, (Lines{"closing, attached", "closed"}));

    ExpectThrowText<NullPointerException>([] { GC::New<Form>(nullptr); }, "parent: Must not be null.");
    // The first form is closed by now, so a form left behind by this failure would make the count
    // below 2.
    ExpectThrowText<NullPointerException>([&] { GC::New<Form>(desktop, nullptr); },
                                          "background: Must not be null.");
    // The failed form was taken out again.
    EXPECT_EQ(desktop->GetChildCount(), 1u);
    Form* sized = Form::FormWithParent(desktop);
    EXPECT_EQ(sized->GetClientRectangle(), (RectF{0, 512, 0, 512}));
    // No background was passed in, so sizing to it replaces the initial 512 by 512 with an empty
    // rectangle.
    sized->SizeToBackground();
    EXPECT_EQ(sized->GetClientRectangle(), RectF{});
}

TEST_F(FormTest, MaximizedFormsInGroupsMakeTheDesktopsWindowGroups)
{
    // Two separate holders. The desktop tells groups apart by the holder, so each form below gets
    // its own.
    IconHolder* groupG = GC::New<ManagerIconHolder>(manager);
    IconHolder* groupH = GC::New<ManagerIconHolder>(manager);
    Form* plain = AddForm(100, 100);
    Form* g = AddForm(100, 100);
    g->SetGroup(groupG);
    Form* h = AddForm(100, 100);
    h->SetGroup(groupH);
    manager->UpdateLayout();
    // Having a group is not enough: while none of the grouped forms is maximized, the desktop
    // keeps no window groups, although g already names its own.
    EXPECT_FALSE(desktop->HasWindowGroups());
    EXPECT_EQ(g->GetWindowGroup(), groupG);

    // Maximizing a form that is already shown regroups the desktop at once.
    g->SetMaximized(true);
    EXPECT_EQ(desktop->GetActiveWindowGroup(), groupG);
    h->SetMaximized(true);
    // The group maximized last becomes the active one, and the earlier group stays in the list.
    EXPECT_EQ(desktop->GetActiveWindowGroup(), groupH);
    EXPECT_EQ(desktop->GetWindowGroups(), (std::vector<IconHolder*>{groupG, groupH}));
    std::vector<Element*> shown;
    for (std::size_t i = 0; i < desktop->GetZOrderCount(); ++i)
        shown.push_back(desktop->GetZOrderChild(i));
    // While a group is active, the z-order leaves out plain and g and holds h, followed by the
    // desktop's own child.
    EXPECT_EQ(shown, (std::vector<Element*>{h, desktop->GetDesktopChild()}));
    EXPECT_EQ(Placed(h), (RectF{0, 800, 0, 600}));

    // A form leaving its group takes the group with it.
    h->SetGroup(nullptr);
    EXPECT_EQ(desktop->GetWindowGroups(), (std::vector<IconHolder*>{groupG}));
    g->Close();
    EXPECT_FALSE(desktop->HasWindowGroups());
    shown.clear();
    for (std::size_t i = 0; i < desktop->GetZOrderCount(); ++i)
        shown.push_back(desktop->GetZOrderChild(i));
    // With the last group gone, the forms still attached are back in the z-order, and the
    // desktop's own child is no longer listed.
    EXPECT_EQ(shown, (std::vector<Element*>{plain, h}));
}

} // namespace
} // namespace Corvanth
