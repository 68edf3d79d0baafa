#include "core/system/ExternalProcess.h"

#include "core/GC.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace Corvanth
{

namespace
{

class SpawnLauncher final : public ProcessLauncher
{
public:
    pid_t Launch(const std::vector<std::string>& arguments) override
    {
        if (arguments.empty())
            return -1;
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);

        // The child starts with no blocked signals and the default SIGPIPE action, whatever the
        // network code set for this process.
        posix_spawnattr_t attributes;
        if (posix_spawnattr_init(&attributes) != 0)
            return -1;
        sigset_t noSignals, defaults;
        sigemptyset(&noSignals);
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigmask(&attributes, &noSignals);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        pid_t process = -1;
        int result = posix_spawnp(&process, argv[0], nullptr, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        return result == 0 ? process : -1;
    }
};

// Processes let go of while still running; reaped later so that they do not stay zombies.
std::mutex g_abandonedLock;
std::vector<pid_t> g_abandoned;

void ReapAbandoned()
{
    std::lock_guard lock(g_abandonedLock);
    std::erase_if(g_abandoned, [](pid_t process) { return ::waitpid(process, nullptr, WNOHANG) != 0; });
}

std::vector<std::string> SplitCommand(const char* command)
{
    std::vector<std::string> words;
    std::string word;
    for (const char* c = command; *c; ++c)
    {
        if (*c == ' ' || *c == '\t')
        {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        }
        else
        {
            word.push_back(*c);
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

} // namespace

ProcessLauncher::~ProcessLauncher() = default;

ProcessLauncher& ProcessLauncher::System()
{
    static SpawnLauncher launcher;
    return launcher;
}

ExternalProcess::ExternalProcess(ProcessLauncher& launcher) : m_launcher(&launcher)
{
    GC::RegisterNativeDestructor(this);
}

ExternalProcess::~ExternalProcess()
{
    Close();
}

std::vector<std::string> ExternalProcess::BuildCommand(const std::string& path, bool edit)
{
    std::vector<std::string> command;
    if (edit)
    {
        // Editor variables may carry options ("emacs -nw"); they are split at blanks, not by a shell.
        for (const char* variable : {"VISUAL", "EDITOR"})
        {
            const char* value = std::getenv(variable);
            if (value)
                command = SplitCommand(value);
            if (!command.empty())
                break;
        }
    }
    if (command.empty())
        command.push_back("xdg-open");
    // A path that begins with "-" would be read as an option of the program.
    command.push_back(!path.empty() && path[0] == '-' ? "./" + path : path);
    return command;
}

bool ExternalProcess::Open(const std::string& path, bool edit)
{
    Close();
    ReapAbandoned();
    pid_t process = m_launcher->Launch(BuildCommand(path, edit));
    if (process <= 0)
        return false;
    m_process = process;
    return true;
}

bool ExternalProcess::Open(const std::string& path)
{
    return Open(path, false);
}

bool ExternalProcess::IsRunning()
{
    if (m_process <= 0)
        return false;
    pid_t result = ::waitpid(m_process, nullptr, WNOHANG);
    if (result == 0)
        return true;
    // Ended and reaped (or not our child): the id may be reused, so it is forgotten.
    m_process = -1;
    return false;
}

void ExternalProcess::Close()
{
    if (m_process <= 0)
        return;
    if (::waitpid(m_process, nullptr, WNOHANG) == 0)
    {
        std::lock_guard lock(g_abandonedLock);
        g_abandoned.push_back(m_process);
    }
    m_process = -1;
}

} // namespace Corvanth
