// The crash reporter end to end, as child processes: a client whose start-up fails (or whose
// worker faults) writes the crash log, starts itself again in report mode and ends with 123; the
// report mode asks (answered by VELMOR_MESSAGE_BOX_ANSWER), posts the log to the HTTPS web
// service and ends with 7. Each child has its own settings and home folders; the test process
// adopts the relaunched report process (a child subreaper) so that it is waited for too.

#include "support/Patience.h"
#include "support/TempDir.h"
#include "support/http/HttpTestServer.h"
#include "net/support/LoopbackSupport.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::HttpTestServer;
using Testing::TempDir;

// Each test spawns a client program under a temporary root, with an environment built from
// scratch, and judges it from outside. The evidence is its exit code, its standard error kept in a
// file, the requests the local server recorded, and whether the log file is still there. SetUp has
// to prepare the folders, the server and its certificate before a child starts. Where a client
// relaunches itself, Wait must reap the client before WaitForAdopted runs, because the latter
// takes whichever child ends next. The reports are read only after both have ended.
constexpr const char* kBanner = "//========================================================\r\n"
                                "  A crash has occured.                                 \r\n";
// Only the start of the user agent is fixed; what follows varies with the build, so the test
// checks this prefix and the closing parenthesis.
constexpr const char* kAgentPrefix = "Velmor Crash Reporter (Built ";

class CrashReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No core files, whatever happens to a child; orphans of our children become ours.
        rlimit none{0, 0};
        // Resource limits pass to spawned processes, and with the hard limit at zero too, an
        // unprivileged child cannot raise it again.
        setrlimit(RLIMIT_CORE, &none);
        // Without this an orphaned report process would go to init or another reaper, and waitpid
        // here could never see it.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        std::filesystem::create_directories(m_root / "data");
        std::filesystem::create_directories(m_root / "config");
        std::filesystem::create_directories(m_root / "home");
        m_server = std::make_unique<HttpTestServer>(m_root / "www", m_root / "certs");
        // This must follow the server's construction: nothing else here fills the certs folder,
        // and copy_file throws when its source is absent.
        std::filesystem::copy_file(m_root / "certs" / "cacert.pem", m_root / "data" / "cacert.pem");
        m_server->SetReply("/client/report_crash/", HttpTestServer::Reply{});
    }

    // The subreaper setting belongs to the whole process, so it would otherwise carry over into
    // later tests.
    void TearDown() override { prctl(PR_SET_CHILD_SUBREAPER, 0); }

    // The path starts at the folder that Spawn passes as XDG_CONFIG_HOME, so the two must change
    // together.
    std::filesystem::path LogPath() const { return m_root / "config" / "Corvanth Studios" / "Velmor" / "CRASHES.TXT"; }

    struct Child
    {
        pid_t pid = -1;
        std::filesystem::path errors;
    };

    // Starts the program and returns without waiting; the caller passes the pid to Wait. An empty
    // crash leaves VELMOR_TEST_CRASH unset, and a negative tlsPort selects the test server's own
    // port. The program must be a path, as posix_spawn does not search PATH.
    Child Spawn(const std::string& program, const std::vector<std::string>& arguments, const std::string& answer,
                const std::string& crash = "", int tlsPort = -1)
    {
        std::vector<std::string> environment = {
            "XDG_CONFIG_HOME=" + (m_root / "config").string(),
            "HOME=" + (m_root / "home").string(),
            "VELMOR_WEB_HOST=127.0.0.1",
            "VELMOR_WEB_TLS_PORT=" + std::to_string(tlsPort >= 0 ? tlsPort : m_server->Port()),
            "VELMOR_MESSAGE_BOX_ANSWER=" + answer,
            "ALSOFT_DRIVERS=null",
            "SDL_AUDIODRIVER=dummy",
            "LC_ALL=C.UTF-8",
        };
        // The list above replaces the inherited environment, so these are copied over by hand, and
        // only when they are set.
        for (const char* inherited : {"DISPLAY", "PATH", "XAUTHORITY"})
            if (const char* value = std::getenv(inherited))
                environment.push_back(std::string(inherited) + "=" + value);
        if (!crash.empty())
            environment.push_back("VELMOR_TEST_CRASH=" + crash);
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // The pointers refer into the strings of argv, so that vector must not change from here
        // until the spawn. The same holds for the environment below.
        std::vector<char*> argvPointers;
        for (std::string& argument : argv)
            argvPointers.push_back(argument.data());
        argvPointers.push_back(nullptr);
        std::vector<char*> environmentPointers;
        for (std::string& entry : environment)
            environmentPointers.push_back(entry.data());
        environmentPointers.push_back(nullptr);

        Child child;
        // The counter gives each child its own file, errors-0.txt, errors-1.txt and so on, so a
        // test with several children keeps every output.
        child.errors = m_root / ("errors-" + std::to_string(m_children++) + ".txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, child.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, m_root.Path().c_str());
        EXPECT_EQ(posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argvPointers.data(),
                              environmentPointers.data()),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        return child;
    }

    // The exit code of the process, or -1 when it does not end in time (it is then killed).
    static int Wait(pid_t pid)
    {
        int status = 0;
        // With WNOHANG waitpid returns 0 while the child still runs, so only its own pid ends the
        // polling.
        const bool ended = Testing::PollUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, [] {});
        if (!ended)
        {
            kill(pid, SIGKILL);
            // SIGKILL cannot be ignored, so this blocking wait returns soon; it also reaps the
            // child, which a later waitpid(-1) would otherwise pick up.
            waitpid(pid, &status, 0);
            return -1;
        }
        // A death by signal becomes 128 plus its number, as in a shell: SIGSEGV, 11, gives 139,
        // which cannot be mistaken for the expected 123 or 7.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // The exit code of the one adopted report process, once it ends.
    static int WaitForAdopted()
    {
        int status = 0;
        pid_t ended = 0;
        const bool done = Testing::PollUntil(
            [&]
            {
                ended = waitpid(-1, &status, WNOHANG);
                // ECHILD means that no child is left at all, so the polling stops at once and the
                // result is -1 instead of running out the time.
                return ended > 0 || (ended < 0 && errno == ECHILD);
            },
            [] {});
        if (!done || ended <= 0)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::vector<HttpTestServer::Request> Reports() const
    {
        std::vector<HttpTestServer::Request> reports;
        for (const HttpTestServer::Request& request : m_server->Requests())
            if (request.uri == "/client/report_crash/")
                reports.push_back(request);
        return reports;
    }

    static std::string Header(const HttpTestServer::Request& request, const std::string& name)
    {
        const auto found = request.headers.find(name);
        return found != request.headers.end() ? found->second : "";
    }

    // Declared before the server, so it is destroyed after it and the server's folders outlive the
    // server.
    TempDir m_root;
    std::unique_ptr<HttpTestServer> m_server;
    int m_children = 0;
};

TEST_F(CrashReportTest, AFailedStartUpIsReportedAndSentByTheRelaunchedClient)
{
    // The data folder holds nothing but cacert.pem, so the start-up fails on the missing
    // Gui/VFS.xml, the text expected in the log below.
    const Child client = Spawn(VELMOR_CLIENT_PROGRAM, {"-service", "corvanth", "-datadir", (m_root / "data").string()}, "yes");
    EXPECT_EQ(Wait(client.pid), 123) << TempDir::ReadFile(client.errors);
    EXPECT_EQ(WaitForAdopted(), 7);
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u) << TempDir::ReadFile(client.errors);
    const std::string& log = reports[0].body;
    EXPECT_EQ(reports[0].method, "POST");
    // Searching backwards from position 0 can match only at the very start, so this checks a
    // prefix.
    EXPECT_EQ(log.rfind(kBanner, 0), 0u) << log;
    EXPECT_NE(log.find("\r\nException code: E06D7363 CPP_UNHANDLED_THROW\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\r\nLast Exception Info:       File 'Gui/VFS.xml' was not found.\r\n"), std::string::npos)
        << log;
    EXPECT_EQ(Header(reports[0], "user-agent").rfind(kAgentPrefix, 0), 0u) << Header(reports[0], "user-agent");
    EXPECT_EQ(Header(reports[0], "user-agent").back(), ')');
    EXPECT_FALSE(std::filesystem::exists(LogPath())) << "a sent log is deleted";
}

TEST_F(CrashReportTest, AFaultOnAWorkerThreadIsAnAccessViolationWithoutExceptionText)
{
    const Child client = Spawn(VELMOR_CRASH_CHILD, {"-datadir", (m_root / "data").string()}, "yes", "worker");
    EXPECT_EQ(Wait(client.pid), 123) << TempDir::ReadFile(client.errors);
    EXPECT_EQ(WaitForAdopted(), 7);
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    const std::string& log = reports[0].body;
    EXPECT_NE(log.find("\r\nException code: C0000005 ACCESS_VIOLATION\r\n"), std::string::npos) << log;
    // The line break directly after the padding proves that the exception text is empty.
    EXPECT_NE(log.find("\r\nLast Exception Info:       \r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("client_crash_child\r\n"), std::string::npos) << "the stack names the module";
}

TEST_F(CrashReportTest, TheReportModeEndsWithSevenWhateverHappens)
{
    struct Case
    {
        const char* name;
        const char* answer;
        // Nothing: no log; else the log's bytes.
        std::optional<std::string> log;
        int status;  // the web service's answer; 0: nobody listens
        bool logKept;
        const char* shown;
    };
    const std::string aLog = std::string(kBanner) + "Exception code: C0000005 ACCESS_VIOLATION\r\n\r\n";
    const Case cases[] = {
        {"declined", "no", aLog, 200, false, "Game Crashed: The game has crashed."},
        {"sent", "yes", aLog, 200, false, "Crash Reported: Thank you"},
        {"missing", "yes", std::nullopt, 200, false, "Game Crashed: Unable to open the crash log. That's odd.\n"},
        {"empty", "yes", std::string(), 200, true, "Game Crashed: The crash log is empty. That's odd.\n"},
        {"server error", "yes", aLog, 500, true, "Game Crashed: The crash report could not be sent: the server answered with status 500."},
        {"server down", "yes", aLog, 0, true, "Game Crashed: The crash report could not be sent: the server could not be reached."},
    };
    for (const Case& test : cases)
    {
        std::error_code error;
        // The error_code overload does not throw, and a log that is already absent is no error, as
        // after a case that deleted it.
        std::filesystem::remove(LogPath(), error);
        if (test.log)
        {
            std::filesystem::create_directories(LogPath().parent_path());
            // The temporary stream closes at the end of the statement, so the bytes are on disk
            // before the child starts. An empty string still creates a file, which sets "empty"
            // apart from "missing".
            std::ofstream(LogPath(), std::ios::binary) << *test.log;
        }
        HttpTestServer::Reply reply;
        reply.status = test.status;
        m_server->SetReply("/client/report_crash/", reply);
        // The server keeps its requests across the cases, so each case compares against the count
        // before it: "server error" starts at 1, left by "sent", and ends at 2.
        const std::size_t before = Reports().size();
        const int port = test.status == 0 ? Testing::FreeLoopbackPort() : -1;
        const Child mode =
            Spawn(VELMOR_CLIENT_PROGRAM, {"-report_crash", "-datadir", (m_root / "data").string()}, test.answer, "", port);
        // The report mode is started directly here, so it is our own child and WaitForAdopted is
        // not needed.
        EXPECT_EQ(Wait(mode.pid), 7) << test.name;
        const std::string shown = TempDir::ReadFile(mode.errors);
        EXPECT_NE(shown.find(test.shown), std::string::npos) << test.name << ": " << shown;
        EXPECT_EQ(std::filesystem::exists(LogPath()), test.logKept) << test.name;
        // A reply of 500 still counts as posted, because the request reached the server; a
        // declined, missing or empty log sends nothing.
        const bool posted = std::string(test.answer) == "yes" && test.log && !test.log->empty() && test.status != 0;
        // It has to be an assertion that stops the test, since the body check below takes the last
        // report.
        ASSERT_EQ(Reports().size(), before + (posted ? 1 : 0)) << test.name;
        if (posted)
        {
            EXPECT_EQ(Reports().back().body, *test.log) << test.name;
        }
    }
}

} // namespace
} // namespace Corvanth
