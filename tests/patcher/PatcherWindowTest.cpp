/*
 * Checks the patcher window's logic without a toolkit. Tests push events into a PatcherAsync
 * queue, and a timer tick on a recording window takes them out and turns them into texts,
 * visibility and focus that the tests then read back. Nothing changes on the window between a push
 * and the next tick, except through a direct click. The remaining tests cover the progress text,
 * the event queue and the worker thread, which puts its state changes and errors into that same
 * queue.
 */
#include "PatcherFakes.h"
#include "patcher/WindowBase.h"
#include "support/TempDir.h"
#include "support/Patience.h"

#include <array>
#include <gtest/gtest.h>
#include <limits>

namespace Corvanth::Patcher::Win32
{
namespace
{

// Records what the window logic asks of the window.
class RecordingWindow : public WindowBase
{
public:
    using WindowBase::WindowBase;
    void Create() override {}
    bool RunMessageLoop(bool& done) override
    {
        // One call is one tick. The return value tells whether the window is still open, while
        // done tells whether the run has ended.
        OnTimer(done);
        return !closed;
    }
    void Show() override { shown = true; }
    void SetText(int control, const std::string& text) override
    {
        // Control numbers outside the arrays are ignored, here and in ShowControl.
        if (control >= 0 && control < kControlCount)
            texts[control] = text;
    }
    // Counts open updates: each BeginUpdate needs its EndUpdate, and Tick expects to find zero
    // afterwards.
    void BeginUpdate() override { ++updates; }
    void SetFocus(int control) override { focus = control; }
    void ShowControl(int control, bool isVisible) override
    {
        if (control >= 0 && control < kControlCount)
            visible[control] = isVisible;
    }
    void EndUpdate() override { --updates; }
    void Close() override { closed = true; }

    std::array<std::string, kControlCount> texts{};
    // Indexed by control number, so controls 0 and 4 start hidden. Renumbering the controls means
    // reordering this list.
    std::array<bool, kControlCount> visible{false, true, true, true, false, true};
    // Stays -1 until the logic asks for a focus.
    int focus = -1;
    int updates = 0;
    bool shown = false;
    bool closed = false;
};

class PatcherWindowTest : public ::testing::Test
{
protected:
    PatcherWindowTest()
        : m_async(std::make_unique<Patcher>(std::make_unique<Testing::IdleTransport>(),
                                            std::make_unique<Testing::PlainDigests>(), m_folder.Path())),
          m_window(m_async)
    {
    }

    void State(PatchState state)
    {
        m_async.PushEvent(std::make_shared<Events::StateChangeEvent>(false, state));
    }
    void File(const std::string& name, std::uint64_t received, std::uint64_t total)
    {
        m_async.PushEvent(std::make_shared<Events::FileChangeEvent>(FileProgress{name, received, total}));
    }
    bool Tick()
    {
        bool done = false;
        // One tick works through all the queued events unless one of them ends the run, so several
        // can be pushed before a single Tick.
        m_window.OnTimer(done);
        EXPECT_EQ(m_window.updates, 0);
        return done;
    }

    // The order of these members matters: the patcher is built with the folder's path and the
    // window with m_async, and they are destroyed in reverse.
    Corvanth::Testing::TempDir m_folder;
    PatcherAsync m_async;
    RecordingWindow m_window;
};

TEST_F(PatcherWindowTest, LicenseThenChangeLogThenInstallShowsEachStep)
{
    State(PatchState::FetchingInstallation);
    EXPECT_FALSE(Tick());
    EXPECT_EQ(m_window.texts[kStatusLine], "Getting version number");
    // The window stays hidden while the version is being checked and appears once there is
    // something to ask.
    EXPECT_FALSE(m_window.shown);

    State(PatchState::FetchingLicense);
    Tick();
    EXPECT_TRUE(m_window.shown);
    EXPECT_EQ(m_window.texts[kHeading], "Please review the license agreement.");
    EXPECT_EQ(m_window.texts[kDetailLine], "Do you agree?");
    EXPECT_EQ(m_window.texts[kAcceptButton], "I Agree");
    EXPECT_EQ(m_window.texts[kCancelButton], "Cancel");
    EXPECT_TRUE(m_window.visible[kTextBox] && m_window.visible[kAcceptButton]);
    EXPECT_EQ(m_window.focus, kAcceptButton);

    // A click before the license has arrived accepts nothing and starts nothing.
    m_window.OnAccept();
    EXPECT_FALSE(m_async.GetPatcher().IsLicenseAccepted());
    EXPECT_FALSE(m_window.IsInstalling());

    // Reaching this state means the license step is over, so the buttons change from agreeing to
    // the license to allowing the update.
    State(PatchState::FetchingManifest);
    Tick();
    EXPECT_EQ(m_window.texts[kAcceptButton], "Yes");
    EXPECT_EQ(m_window.texts[kCancelButton], "No");
    EXPECT_EQ(m_window.texts[kHeading], "A new version is available. Here's what has changed.");
    EXPECT_EQ(m_window.texts[kDetailLine], "Would you like to install this update?");
    EXPECT_EQ(m_window.texts[kStatusLine], "Getting patch data");

    // File lines stay hidden until the user allowed the update.
    File("Data/a.bin", 4096, 8192);
    Tick();
    EXPECT_EQ(m_window.texts[kDetailLine], "Would you like to install this update?");

    // The engine is ready to install, but the user hasn't answered, so the status names the wait.
    State(PatchState::Installing);
    Tick();
    EXPECT_EQ(m_window.texts[kStatusLine], "Asking permission");

    m_window.OnAccept();
    EXPECT_TRUE(m_window.IsInstalling());
    EXPECT_EQ(m_window.texts[kStatusLine], "Installing");
    EXPECT_FALSE(m_window.visible[kAcceptButton]);
    EXPECT_EQ(m_window.texts[kCancelButton], "Cancel");
    // The progress came with the earlier File event and was kept while hidden; the click shows it
    // without a new event. 4096 of 8192 bytes gives 4/8 KB.
    EXPECT_EQ(m_window.texts[kDetailLine], "Data/a.bin (4/8 KB)");
    // Makes sure no worker is running while the test scripts further states.
    m_async.Stop();

    // The last entry is no state of the engine and checks the fallback text.
    struct Step
    {
        PatchState state;
        const char* status;
    } steps[] = {
        {PatchState::CheckingInstallation, "Checking installation"},
        {PatchState::CleaningUp, "Cleaning up"},
        {PatchState::RecordingVersion, "Updating version number"},
        {static_cast<PatchState>(42), "Improper state"},
    };
    for (const Step& step : steps)
    {
        State(step.state);
        EXPECT_FALSE(Tick());
        EXPECT_EQ(m_window.texts[kStatusLine], step.status);
    }
    // Both are queued before one tick, to show that Launching ends the work before Failed is
    // looked at.
    State(PatchState::Launching);
    State(PatchState::Failed);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(m_window.texts[kStatusLine], "Launching");
    // Done stops the timer's work: the later event stays queued.
    EXPECT_TRUE(m_async.HasEvents());
}

TEST_F(PatcherWindowTest, YesBeforeTheInstallStateGoesStraightToInstalling)
{
    State(PatchState::FetchingManifest);
    Tick();
    m_window.OnAccept();
    EXPECT_TRUE(m_window.IsInstalling());
    m_async.Stop();
    State(PatchState::Installing);
    Tick();
    // The permission was given beforehand, so "Asking permission" must not appear.
    EXPECT_EQ(m_window.texts[kStatusLine], "Installing");
    m_async.Stop();
}

TEST_F(PatcherWindowTest, ErrorShowsTheMessageAndOnlyExit)
{
    State(PatchState::FetchingInstallation);
    // The state and the message arrive as two events, in the order the worker sends them.
    State(PatchState::Failed);
    m_async.PushEvent(std::make_shared<Events::ErrorEvent>("File not found."));
    Tick();
    EXPECT_EQ(m_window.texts[kStatusLine], "Error");
    EXPECT_EQ(m_window.texts[kDetailLine], "File not found.");
    EXPECT_EQ(m_window.texts[kCancelButton], "Exit");
    EXPECT_FALSE(m_window.visible[kAcceptButton]);
    EXPECT_EQ(m_window.focus, kCancelButton);
    EXPECT_TRUE(m_window.HasError());
}

TEST(PatcherWindowProgress, FileLineCountsWholeKibibytes)
{
    constexpr std::uint64_t kUnknown = std::numeric_limits<std::uint64_t>::max();
    // Sizes are divided by 1024 and rounded down: 5000 bytes show as 4 and a total of 1023 as 0.
    // With 1000 bytes received, the whole count is 0 and only the name is shown. A total of zero
    // or the largest value counts as unknown and is left out, and an empty name gives an empty
    // line.
    struct Case
    {
        FileProgress progress;
        const char* text;
    } cases[] = {
        {{"a.bin", 1000, 10240}, "a.bin"},         {{"a.bin", 2048, 10240}, "a.bin (2/10 KB)"},
        {{"a.bin", 4096, 0}, "a.bin (4 KB)"},      {{"a.bin", 4096, kUnknown}, "a.bin (4 KB)"},
        {{"a.bin", 5000, 1023}, "a.bin (4/0 KB)"}, {{"", 4096, 8192}, ""},
    };
    for (const Case& test : cases)
        EXPECT_EQ(WindowBase::FormatProgress(test.progress), test.text);
}

TEST(PatcherEvents, QueueKeepsOrderAndRefusesPopWhenEmpty)
{
    EventHelp::EventMixin<Events::Event> queue;
    EXPECT_FALSE(queue.HasEvents());
    // EXPECT_THROW sees only the type, so the inner handler checks the text and throws again;
    // without the rethrow the outer check would fail.
    EXPECT_THROW(
        {
            try
            {
                queue.PopEvent();
            }
            catch (const std::runtime_error& error)
            {
                EXPECT_STREQ(error.what(), "No queued events!");
                throw;
            }
        },
        std::runtime_error);
    queue.PushEvent(std::make_shared<Events::StateChangeEvent>(false, PatchState::Failed));
    queue.PushEvent(std::make_shared<Events::ErrorEvent>("x"));
    EXPECT_NE(dynamic_cast<Events::StateChangeEvent*>(queue.PopEvent().get()), nullptr);
    EXPECT_NE(dynamic_cast<Events::ErrorEvent*>(queue.PopEvent().get()), nullptr);
    EXPECT_FALSE(queue.HasEvents());
}

TEST(PatcherAsyncRunner, WorkerReportsFailureAsStateThenErrorAndStops)
{
    Corvanth::Testing::TempDir folder;
    PatcherAsync async(std::make_unique<Patcher>(std::make_unique<Testing::IdleTransport>(),
                                                 std::make_unique<Testing::PlainDigests>(), folder.Path()));
    // Stopping a runner that was never started must do no harm.
    async.Stop();
    // No public key was parsed, so the engine fails before it needs a transfer; the idle transport
    // would never complete one.
    async.GetPatcher().Start("http://127.0.0.1:1/release", "Velmor");
    async.Start();
    // A repeated Start must not lead to a second report: the queue has to be empty after one state
    // and one error.
    async.Start();
    Corvanth::Testing::PollUntil([&] { return !async.IsThreadAlive(); }, [] {});
    // Waiting may give up, so the end of the thread is asserted before the queue is read.
    ASSERT_FALSE(async.IsThreadAlive());
    auto first = std::dynamic_pointer_cast<Events::StateChangeEvent>(async.PopEvent());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetState(), PatchState::Failed);
    auto second = std::dynamic_pointer_cast<Events::ErrorEvent>(async.PopEvent());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetMessage(),
              "The patch server's public key is not set; the update can't be verified.");
    EXPECT_FALSE(async.HasEvents());
    async.Stop();
}

} // namespace
} // namespace Corvanth::Patcher::Win32
