/*
 * Checks how the command for opening a path is built from the environment, and how the started
 * process is watched and let go. The command cases compare argument lists without starting
 * anything. The last test runs a real recorder program that is steered through two files: it
 * writes its arguments to one and runs on until the other appears. Environment variables belong to
 * the whole process, so the tests change them through an object that restores them at the end of
 * its scope.
 */
#include "core/system/ExternalProcess.h"

#include "CollectTestSupport.h"
#include "core/GC.h"
#include "support/TempDir.h"
#include "support/Patience.h"
#include "support/RecordingLauncher.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using namespace Corvanth;
using Corvanth::Testing::TempDir;

namespace
{

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment
{
public:
    ~ScopedEnvironment()
    {
        for (auto& [name, value] : m_saved)
        {
            // A variable that did not exist before is removed again and not left empty, since
            // getenv tells the two apart.
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    void Set(const std::string& name, const char* value)
    {
        const char* old = std::getenv(name.c_str());
        // The old value is copied before the change, because the pointer from getenv need not stay
        // valid once the variable is set anew.
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Takes entries that each end in a NUL: the bytes a, NUL, b, NUL give a and b. Two NULs in a row
// give an empty entry, and bytes after the last NUL are dropped.
std::vector<std::string> SplitAtNuls(const std::string& bytes)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        parts.push_back(bytes.substr(start, end - start));
    return parts;
}

template <typename Condition>
bool WaitFor(Condition condition)
{
    return Testing::PollUntil(condition, [] {});
}

} // namespace

TEST(ExternalProcessTest, CommandComesFromTheEditorVariablesOrTheOpener)
{
    struct Case
    {
        const char* visual;
        const char* editor;
        bool edit;
        std::vector<std::string> command;
    };
    // Without edit the variables are ignored. With it VISUAL goes before EDITOR, an empty VISUAL
    // falls through to EDITOR, and a blank one with no EDITOR ends at the opener. The variable is
    // split at runs of spaces, so two spaces add no empty argument, while the path with its space
    // stays whole.
    const Case cases[] = {
        {"vim", "nano", false, {"xdg-open", "a b.txt"}},
        {"vim", "nano", true, {"vim", "a b.txt"}},
        {nullptr, "emacs  -nw", true, {"emacs", "-nw", "a b.txt"}},
        {"", "nano", true, {"nano", "a b.txt"}},
        {" ", nullptr, true, {"xdg-open", "a b.txt"}},
        {nullptr, nullptr, true, {"xdg-open", "a b.txt"}},
    };
    for (const Case& c : cases)
    {
        // Lives inside the loop, so that the variables are put back before the next case saves and
        // sets them.
        ScopedEnvironment environment;
        environment.Set("VISUAL", c.visual);
        environment.Set("EDITOR", c.editor);
        EXPECT_EQ(ExternalProcess::BuildCommand("a b.txt", c.edit), c.command)
            << (c.visual ? c.visual : "-") << " / " << (c.editor ? c.editor : "-");
    }
    // A path is never taken as an option of the program.
    EXPECT_EQ(ExternalProcess::BuildCommand("-rf", false), (std::vector<std::string>{"xdg-open", "./-rf"}));
}

TEST(ExternalProcessTest, OpenReportsWhetherTheLauncherStartedAProcess)
{
    Testing::RecordingLauncher launcher;
    // Declared after the launcher and therefore destroyed before it, so the process is collected
    // while the launcher it was given still exists.
    Testing::CollectOnExit collect;
    ExternalProcess& process = *GC::New<ExternalProcess>(launcher);
    // The launcher notes the command but starts no process, so Open has to return false although a
    // launch was asked for.
    EXPECT_FALSE(process.Open("https://example.invalid/"));
    EXPECT_FALSE(process.IsRunning());
    ASSERT_EQ(launcher.launched.size(), 1u);
    EXPECT_EQ(launcher.launched[0], (std::vector<std::string>{"xdg-open", "https://example.invalid/"}));

    ExternalProcess& missing = *GC::New<ExternalProcess>();
    ScopedEnvironment environment;
    // The default launcher is used here, so a program that cannot be started must already show in
    // the result of Open.
    environment.Set("VISUAL", "/nonexistent/velmor-editor");
    EXPECT_FALSE(missing.Open("x.txt", true));
    EXPECT_FALSE(missing.IsRunning());
}

TEST(ExternalProcessTest, ArgumentReachesTheProgramAsOneArgvEntry)
{
    TempDir dir;
    const std::filesystem::path argvFile = dir / "argv";
    const std::filesystem::path releaseFile = dir / "release";
    ScopedEnvironment environment;
    environment.Set("VISUAL", VELMOR_ARGV_RECORDER);
    // The recorder gets its file names through the environment, so that its argument list holds
    // nothing but the path under test.
    environment.Set("VELMOR_ARGV_FILE", argvFile.c_str());
    environment.Set("VELMOR_RELEASE_FILE", releaseFile.c_str());

    Testing::CollectOnExit collect;
    // Contains separators, quotes, a variable, a command substitution, a pipe and a redirection. A
    // shell would split or replace these, so an unchanged argument shows that none came between.
    const std::string path = "notes; rm -rf x \"quoted $HOME\" 'single' `id` | cat > y.txt";
    ExternalProcess& process = *GC::New<ExternalProcess>();
    ASSERT_TRUE(process.Open(path, true));
    EXPECT_TRUE(process.IsRunning());
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(argvFile); }));
    EXPECT_EQ(SplitAtNuls(TempDir::ReadFile(argvFile)),
              (std::vector<std::string>{VELMOR_ARGV_RECORDER, path}));
    EXPECT_TRUE(process.IsRunning());

    // Creating this file is the signal on which the recorder ends.
    TempDir::ReadFile(dir.WriteFile("release", ""));
    EXPECT_TRUE(WaitFor([&] { return !process.IsRunning(); }));
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
    EXPECT_FALSE(std::filesystem::exists(dir / "y.txt"));

    // A new Open lets go of the old process; Close lets go of the new one.
    std::filesystem::remove(releaseFile);
    std::filesystem::remove(argvFile);
    ASSERT_TRUE(process.Open("second", true));
    EXPECT_TRUE(process.IsRunning());
    // The release file was removed above, so the second recorder is still waiting; IsRunning turns
    // false because the process was let go and not because it ended.
    process.Close();
    EXPECT_FALSE(process.IsRunning());
    // Lets the recorder that Close let go of come to its end.
    dir.WriteFile("release", "");
}
