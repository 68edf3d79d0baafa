// The GTK window under a real display (Xvfb in the test run), and the Velmor program itself.

#include "patcher/GtkDialogWindow.h"

#include "../PatcherFakes.h"
#include "support/TempDir.h"
#include "support/http/HttpTestServer.h"
#include "support/http/ToolProcess.h"
#include "support/patcher/PatchRelease.h"
#include "support/Patience.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace Corvanth::Patcher::Win32
{
namespace
{

namespace fs = std::filesystem;

// Uses the real window class over the same fake services, with events pushed by hand, so what is
// tested is the toolkit side: widgets, visibility and the message loop.
class GtkDialogWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp also skips the test body, so no window is created without a display.
        if (!GtkDialogWindow::InitializeToolkit())
            GTEST_SKIP() << "no display";
    }

    // Runs the loop until a timer tick has handled the queued events.
    bool Tick(GtkDialogWindow& window, bool& done) { return window.RunMessageLoop(done); }

    void State(PatchState state)
    {
        m_async.PushEvent(std::make_shared<Events::StateChangeEvent>(false, state));
    }

    // Declared before m_async, whose patcher is built with this folder's path.
    Corvanth::Testing::TempDir m_folder;
    PatcherAsync m_async{std::make_unique<Patcher>(std::make_unique<Testing::IdleTransport>(),
                                                   std::make_unique<Testing::PlainDigests>(),
                                                   m_folder.Path())};
};

TEST_F(GtkDialogWindowTest, StartsHiddenAndFollowsTheEvents)
{
    GtkDialogWindow window(m_async);
    window.Create();
    EXPECT_FALSE(window.IsShown());
    EXPECT_EQ(window.GetText(kHeading), "Contacting the update server, just a second...");
    EXPECT_FALSE(window.IsControlVisible(kTextBox));
    EXPECT_FALSE(window.IsControlVisible(kAcceptButton));
    EXPECT_EQ(window.GetText(kCancelButton), "Cancel");

    State(PatchState::FetchingInstallation);
    // Both events are handled in the one tick below, so the status line shows the later of the
    // two.
    State(PatchState::FetchingLicense);
    bool done = false;
    ASSERT_TRUE(Tick(window, done));
    EXPECT_FALSE(done);
    EXPECT_TRUE(window.IsShown());
    EXPECT_EQ(window.GetText(kHeading), "Please review the license agreement.");
    EXPECT_EQ(window.GetText(kAcceptButton), "I Agree");
    EXPECT_TRUE(window.IsControlVisible(kTextBox));
    EXPECT_TRUE(window.IsControlVisible(kAcceptButton));
    EXPECT_EQ(window.GetText(kStatusLine), "Getting license");

    // The line break must come back unchanged from the text box.
    window.SetText(kTextBox, "Line one\nLine two");
    EXPECT_EQ(window.GetText(kTextBox), "Line one\nLine two");
    // There is no control 17; the call must simply do nothing.
    window.SetText(17, "ignored");

    State(PatchState::Failed);
    m_async.PushEvent(std::make_shared<Events::ErrorEvent>("HTTP error 500."));
    ASSERT_TRUE(Tick(window, done));
    EXPECT_EQ(window.GetText(kStatusLine), "Error");
    EXPECT_EQ(window.GetText(kDetailLine), "HTTP error 500.");
    EXPECT_EQ(window.GetText(kCancelButton), "Exit");
    EXPECT_FALSE(window.IsControlVisible(kAcceptButton));

    // A user's exit shows in the loop returning false with done still false. The launch test below
    // expects the opposite pair, true and done, which is how a caller tells the two endings apart.
    window.ClickCancel();
    EXPECT_FALSE(Tick(window, done));
    EXPECT_FALSE(done);
}

TEST_F(GtkDialogWindowTest, LaunchingStateEndsTheLoopAndDestroysTheWindow)
{
    GtkDialogWindow window(m_async);
    window.Create();
    State(PatchState::Launching);
    bool done = false;
    ASSERT_TRUE(Tick(window, done));
    EXPECT_TRUE(done);
    EXPECT_FALSE(window.IsShown());
}

TEST_F(GtkDialogWindowTest, ProgramVerifiesTheDocumentAndLaunchesTheClient)
{
    using Corvanth::Testing::PatchRelease;
    Corvanth::Testing::TempDir server;
    PatchRelease release(server / "root");
    Corvanth::Testing::HttpTestServer http(server.Path() / "root");
    // The manifest lists no files, so the run has nothing to download and goes on to launch. The
    // quoted startup argument checks that quotes keep "the patcher" together as one argument.
    release.Publish("License", "Changes", "<Patch ProgramCode=\"Velmor\"/>", "-from \"the patcher\"");

    Corvanth::Testing::TempDir install;
    // The program is copied into the install folder so that it works with the settings and the
    // client placed beside it.
    fs::copy_file(VELMOR_BINARY_DIR "/src/patcher/Velmor", install / "Velmor");
    // Stands in for the client: it leaves what it was started with in launched.txt.
    fs::copy_file(VELMOR_BINARY_DIR "/tests/support/velmor_record_arguments", install / "Velmor.Client.exe");
    // The key must be the public half of the one the release is signed with, or the document would
    // be refused.
    install.WriteFile("Velmor.ini", "PatchUrl=" + http.Url("/release") +
                                        "\nPublicKey=" + PatchRelease::SigningKey().modulusHex + "\n");
    Corvanth::Testing::ToolResult result =
        Corvanth::Testing::RunTool({(install / "Velmor").string(), "--bypass"});
    EXPECT_EQ(result.exitCode, 0) << result.output;

    std::string record;
    // The program can exit before the client it launched has written its record, so the file is
    // waited for.
    Corvanth::Testing::PollUntil(
        [&]
        {
            if (fs::exists(install / "launched.txt"))
                record = Corvanth::Testing::TempDir::ReadFile(install / "launched.txt");
            return !record.empty();
        },
        [] {});
    // The first non-empty read may have caught a half-written file; after a short pause it is read
    // again in full.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    record = Corvanth::Testing::TempDir::ReadFile(install / "launched.txt");
    // The record holds the working folder, the program name and one argument per line: first those
    // from the release, then the patcher's own --bypass passed on at the end.
    EXPECT_EQ(record, install.Path().string() + "\nVelmor.Client.exe\n-from\nthe patcher\n--bypass\n");
}

} // namespace
} // namespace Corvanth::Patcher::Win32
