// The window monitors and close listeners over real forms on a desktop without services: one
// window per monitor, bringing it forward, closing by every road, the getter and lookups, and
// windows that fail to build.

#include "client/WindowMonitor.h"

#include "client/WindowCloseListener.h"
#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "gui/controls/Form.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace Corvanth
{
namespace
{

// Builds plain forms and records what the monitor asked of it.
class CountingMonitor final : public WindowMonitor
{
public:
    explicit CountingMonitor(Element* parent) : WindowMonitor(parent) {}

    // Chooses how CreateWindow ends, so that one monitor can fail in either way and then succeed.
    enum class Build
    {
        Form,
        Null,
        Throw
    };
    Build build = Build::Form;
    int created = 0;
    int opened = 0;
    int closed = 0;
    // The window the monitor still had while OnClosed ran.
    Form* windowWhenClosed = nullptr;

    std::size_t GetSize() const override { return sizeof(CountingMonitor); }

protected:
    ~CountingMonitor() override = default;

    Form* CreateWindow() override
    {
        // Counted before the outcome is chosen, so failed attempts count too; opened grows only
        // when a window really came up.
        ++created;
        if (build == Build::Throw)
            throw std::runtime_error("layout missing");
        if (build == Build::Null)
            return nullptr;
        // The cast is not checked at run time, so the monitor's parent must be a container. In
        // these tests it is the desktop.
        return GC::New<Form>(static_cast<ContainerControl*>(GetParent()));
    }
    void OnOpened() override { ++opened; }
    void OnClosed() override
    {
        ++closed;
        // The window can still be reached while OnClosed runs, although IsOpen is false once the
        // closing is over.
        windowWhenClosed = GetWindow();
    }
};

// Notes what IsOpen says during the notification, since the answer is different afterwards.
class RecordingListener final : public WindowCloseListener
{
public:
    explicit RecordingListener(Form* window) : WindowCloseListener(window) {}

    bool openWhenNotified = false;
    int notified = 0;

    std::size_t GetSize() const override { return sizeof(RecordingListener); }

protected:
    ~RecordingListener() override = default;

    void OnWindowClosed() override
    {
        ++notified;
        openWhenNotified = IsOpen();
    }
};

class WindowMonitorTest : public Testing::CollectingTest
{
protected:
    // The desktop has to be attached before a test asks for a monitor, because the getter makes
    // the manager's desktop the monitor's parent.
    void SetUp() override
    {
        manager = GC::New<GuiManager>(RectI{0, 800, 0, 600}, 1.0f);
        desktop = GC::New<Desktop>(manager);
        desktop->SetClientRectangle(RectF{0.0f, 800.0f, 0.0f, 600.0f});
        manager->AttachDesktop(desktop);
    }

    // The first call creates and registers the monitor; later calls in the same test return that
    // one.
    CountingMonitor* Monitor() { return WindowMonitor::Get<CountingMonitor>(manager, "Stats"); }
    // An open form is a child of the desktop and a closed one is not. Null counts as not shown, so
    // the result of GetWindow can be passed in directly.
    bool Shown(Form* form) const { return form != nullptr && form->GetParentElement() == desktop; }

    GuiManager* manager = nullptr;
    Desktop* desktop = nullptr;
};

TEST_F(WindowMonitorTest, ASecondOpenKeepsOneWindowAndMakesItCurrent)
{
    CountingMonitor* monitor = Monitor();
    EXPECT_EQ(monitor->GetParent(), desktop);
    EXPECT_FALSE(monitor->IsOpen());
    monitor->Open();
    Form* window = monitor->GetWindow();
    ASSERT_TRUE(Shown(window));
    // Another window takes the front.
    auto* other = GC::New<Form>(desktop);
    desktop->SetActiveChild(other);
    // Counted after the other form was added, so an equal count later means that the second Open
    // built nothing.
    const std::size_t children = desktop->GetChildCount();
    monitor->Open();
    EXPECT_EQ(monitor->GetWindow(), window);
    EXPECT_EQ(desktop->GetChildCount(), children);
    EXPECT_EQ(desktop->GetActiveChild(), window);
    EXPECT_EQ(monitor->created, 1);
    EXPECT_EQ(monitor->opened, 1);
}

TEST_F(WindowMonitorTest, ToggleAndCloseFollowTheWindowAndAReopenBuildsAFreshOne)
{
    CountingMonitor* monitor = Monitor();
    // Closing without a window does nothing, and OnClosed is not called.
    monitor->Close();
    EXPECT_EQ(monitor->closed, 0);
    monitor->Toggle();
    Form* first = monitor->GetWindow();
    ASSERT_TRUE(Shown(first));
    monitor->Toggle();
    EXPECT_FALSE(monitor->IsOpen());
    EXPECT_FALSE(Shown(first));
    EXPECT_EQ(monitor->windowWhenClosed, first);
    monitor->Open();
    Form* second = monitor->GetWindow();
    // A closed form is not used again; the next Open builds another.
    EXPECT_NE(second, first);
    monitor->Close();
    EXPECT_FALSE(Shown(second));
    // Code that closes the form itself reaches the monitor the same way.
    monitor->Open();
    monitor->GetWindow()->Close();
    EXPECT_FALSE(monitor->IsOpen());
    // Three windows came up, through Toggle, Open and Open. They were closed by Toggle, by the
    // monitor's Close and by the form's own Close, and each way reached OnClosed once.
    EXPECT_EQ(monitor->created, 3);
    EXPECT_EQ(monitor->opened, 3);
    EXPECT_EQ(monitor->closed, 3);
}

TEST_F(WindowMonitorTest, ACloseRequestClosesThroughTheMonitorBeforeCloseReturns)
{
    CountingMonitor* monitor = Monitor();
    monitor->Open();
    Form* window = monitor->GetWindow();
    bool forgottenWhenClosed = false;
    // A local class cannot use the test's local variables, so the probe gets the monitor and the
    // result flag through pointers.
    struct Probe final : public virtual GCObject
    {
        CountingMonitor* monitor = nullptr;
        bool* forgotten = nullptr;
        // Records whether the monitor had already let go of the window when this handler of the
        // form's Closed event ran.
        void OnClosed() { *forgotten = !monitor->IsOpen(); }
        std::size_t GetSize() const override { return sizeof(Probe); }
    };
    auto* probe = GC::New<Probe>();
    probe->monitor = monitor;
    probe->forgotten = &forgottenWhenClosed;
    window->Closed().Subscribe<&Probe::OnClosed>(probe);
    EventArgs args;
    window->RequestClose(args);
    // Checked straight after RequestClose, with no update or event loop in between, so the whole
    // closing must happen inside that call.
    EXPECT_TRUE(forgottenWhenClosed);
    EXPECT_FALSE(Shown(window));
    EXPECT_EQ(monitor->windowWhenClosed, window);
    EXPECT_EQ(monitor->closed, 1);
    Testing::CollectWithRoots(manager, probe);
}

TEST_F(WindowMonitorTest, TheGetterRegistersOnceAndFindKnowsOnlyMonitors)
{
    CountingMonitor* monitor = Monitor();
    EXPECT_EQ(Monitor(), monitor);
    EXPECT_EQ(WindowMonitor::Find(manager, "Stats"), monitor);
    // The monitor is stored in the manager under its name plus the suffix "__BasicMonitor".
    EXPECT_EQ((*manager)["Stats__BasicMonitor"], monitor);
    // Find only looks up: an unknown name gives null and creates no monitor.
    EXPECT_EQ(WindowMonitor::Find(manager, "Skills"), nullptr);
    (*manager)["Religion__BasicMonitor"] = desktop;
    // The entry exists but holds a desktop, so Find has to check the type of what it finds.
    EXPECT_EQ(WindowMonitor::Find(manager, "Religion"), nullptr);
    EXPECT_THROW(WindowMonitor::Find(nullptr, "Stats"), NullPointerException);
    EXPECT_THROW(WindowMonitor::Get<CountingMonitor>(nullptr, "Stats"), NullPointerException);
    // The registration outlives collections; the monitor is the manager's.
    Testing::CollectWithRoots(manager);
    EXPECT_EQ(Monitor(), monitor);
}

TEST_F(WindowMonitorTest, AWindowThatFailsToBuildLeavesNoneAndTheNextOpenTriesAgain)
{
    CountingMonitor* monitor = Monitor();
    monitor->build = CountingMonitor::Build::Throw;
    // The exception from CreateWindow passes through Open, and the monitor stays usable.
    EXPECT_THROW(monitor->Open(), std::runtime_error);
    EXPECT_FALSE(monitor->IsOpen());
    monitor->build = CountingMonitor::Build::Null;
    // A null window is no error: Open returns quietly, and OnOpened is not called.
    monitor->Open();
    EXPECT_FALSE(monitor->IsOpen());
    EXPECT_EQ(monitor->opened, 0);
    monitor->build = CountingMonitor::Build::Form;
    monitor->Open();
    EXPECT_TRUE(Shown(monitor->GetWindow()));
    // The throwing, the null and the successful attempt make three; only the last one opened a
    // window.
    EXPECT_EQ(monitor->created, 3);
    EXPECT_EQ(monitor->opened, 1);
}

TEST_F(WindowMonitorTest, AWindowNeverKeepsItsMonitorAlive)
{
    // Not registered: only the window's subscriptions name the monitor.
    auto* monitor = GC::New<CountingMonitor>(desktop);
    monitor->Open();
    Form* window = monitor->GetWindow();
    WeakReference* weak = GC::GetWeakReference(monitor);
    // The manager keeps the desktop and its window, but the monitor is not among the roots. It
    // would survive if the window's subscriptions held it strongly.
    Testing::CollectWithRoots(manager, weak);
    EXPECT_EQ(weak->Get(), nullptr);
    ASSERT_TRUE(Shown(window));
    // The window must still close when the monitor that subscribed to it is gone.
    window->Close();
    EXPECT_FALSE(Shown(window));
}

TEST_F(WindowMonitorTest, ACloseListenerKnowsWhetherItsWindowIsOpen)
{
    EXPECT_THROW(GC::New<RecordingListener>(nullptr), NullPointerException);
    auto* window = GC::New<Form>(desktop);
    auto* listener = GC::New<RecordingListener>(window);
    EXPECT_TRUE(listener->IsOpen());
    EXPECT_FALSE(listener->IsClosed());
    EXPECT_EQ(listener->GetWindow(), window);
    window->Close();
    EXPECT_FALSE(listener->IsOpen());
    EXPECT_TRUE(listener->IsClosed());
    EXPECT_EQ(listener->notified, 1);
    // The listener is told while its window still counts as open; IsOpen turns false only
    // afterwards, as checked above.
    EXPECT_TRUE(listener->openWhenNotified);
    Testing::CollectWithRoots(manager, listener);
}

} // namespace
} // namespace Corvanth
