// SIGTERM, SIGINT and SIGHUP end a running client the way closing its window does: the frame
// loop stops, the shut-down writes what the chat log still queues, and the run ends with 0. The
// signals are sent to this process, where the harness runs the client, and to the program
// itself as a child process.

#include "LoginTestSupport.h"
#include "client/ChatLogDatabase.h"
#include "core/system/QuitSignals.h"
#include "core/system/RegistryKey.h"
#include "gui/GuiManager.h"
#include "support/SqliteTool.h"
#include "support/TempDir.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Corvanth
{
namespace
{

using namespace Testing;

TEST(QuitSignalDisplayTest, SigtermInTheWorldEndsTheRunWithTheChatLogWritten)
{
    std::error_code error;
    std::filesystem::remove(RegistryKey::DefaultRoot() / ChatLogDatabase::kFileName, error);
    ClientHarness harness;
    ASSERT_TRUE(harness.EnterWorld()) << harness.GetStandardError();
    harness.Call(
        [](GuiManager* manager)
        {
            ColorSpans spans;
            spans.Add(Color::FromArgb(255, 255, 255, 255), 4, 0);
            for (int i = 0; i < 20; ++i)
                GetChatLogDatabase(manager)->LogChat(u"line " + std::u16string(1, u'a' + i % 26), spans);
            GetChatLogDatabase(manager)->LogChat(u"the last line", spans);
        });
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    EXPECT_EQ(harness.WaitForEnd(), 0);
    EXPECT_FALSE(QuitSignals::IsInstalled()) << "the run gives the signals back as it ends";

    const std::filesystem::path file = RegistryKey::DefaultRoot() / ChatLogDatabase::kFileName;
    EXPECT_EQ(Sqlite(file, "SELECT json_extract(args, '$.m') FROM actions WHERE type = 'chat' "
                           "ORDER BY id DESC LIMIT 1"),
              "the last line\n");
    EXPECT_EQ(Sqlite(file, "SELECT count(*) FROM actions WHERE type = 'chat'"), "21\n");
    EXPECT_EQ(Sqlite(file, "SELECT name, ts_end IS NOT NULL FROM sessions"), "Newcomer|1\n")
        << "the session ended as the run left the game";
}

TEST(QuitSignalDisplayTest, SigintAndSighupAtTheLoginEndTheRun)
{
    for (const int signal : {SIGINT, SIGHUP})
    {
        ClientHarness harness;
        harness.Start();
        ASSERT_TRUE(harness.RunUntil(AccountLoginShown)) << harness.GetStandardError();
        ASSERT_EQ(kill(getpid(), signal), 0);
        EXPECT_EQ(harness.WaitForEnd(), 0) << signal;
    }
}

// The program at its login window, with a web service nobody answers for; the signal comes once
// its banner is written (the handlers are in place before it).
TEST(QuitSignalDisplayTest, TheProgramEndsWithZeroOnEachSignal)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    {
        TempDir config;
        int errors[2];
        ASSERT_EQ(pipe(errors), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            dup2(errors[1], STDERR_FILENO);
            close(errors[0]);
            close(errors[1]);
            setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("VELMOR_WEB_HOST", "127.0.0.1", 1);
            setenv("VELMOR_WEB_PORT", "9", 1);
            const std::string data = std::string(VELMOR_SOURCE_DIR) + "/data";
            execl(VELMOR_CLIENT_PROGRAM, "Velmor.Client", "-service", "corvanth", "-datadir", data.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(errors[1]);
        std::string output;
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (output.find("Corvanth Studios") == std::string::npos && std::chrono::steady_clock::now() < end)
        {
            pollfd entry{errors[0], POLLIN, 0};
            if (poll(&entry, 1, 1000) <= 0)
                continue;
            char bytes[256];
            const ssize_t count = read(errors[0], bytes, sizeof(bytes));
            if (count <= 0)
                break;
            output.append(bytes, static_cast<std::size_t>(count));
        }
        // Well into the frame loop as well.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ASSERT_EQ(kill(child, signal), 0);
        int status = 0;
        pid_t ended = 0;
        while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        {
            // Read on, so that the client never waits on a full pipe.
            pollfd entry{errors[0], POLLIN, 0};
            char bytes[256];
            if (poll(&entry, 1, 20) > 0)
            {
                [[maybe_unused]] const ssize_t count = read(errors[0], bytes, sizeof(bytes));
            }
        }
        if (ended == 0)
        {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the client still ran after signal " << signal;
        }
        close(errors[0]);
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << signal << " ended it by default: " << output;
        EXPECT_EQ(WEXITSTATUS(status), 0) << signal;
    }
}

} // namespace
} // namespace Corvanth
