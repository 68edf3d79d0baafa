/*
 * Starts a tool with its standard input and output on pipes, moves data through both in a poll
 * loop until the output ends, then collects the exit status. RunTool reports how the tool ended,
 * while RunToolOrFail turns any exit code but 0 into a test failure and an exception.
 */
#include "support/http/ToolProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Corvanth::Testing
{

// argv must hold at least the program name. Throws when the pipes or the process cannot be made; a
// tool that starts and then fails is reported through exitCode.
ToolResult RunTool(const std::vector<std::string>& argv, const std::string& input)
{
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    // Progress chatter of the tools stays out of the test log.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Without this the child would hold the write end of its own standard input and never see it
    // end.
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    // The argument array must end with a null pointer; its strings are those of argv, not copies.
    args.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    // The parent's copy of the write end has to go, or the read below would never reach end of
    // file after the tool exits.
    close(fromChild[1]);
    if (spawned != 0)
    {
        close(toChild[1]);
        close(fromChild[0]);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    // Feed and drain together so that a tool with a large output never blocks on a full pipe.
    std::signal(SIGPIPE, SIG_IGN);
    ToolResult result;
    std::size_t written = 0;
    int inputFd = toChild[1];
    // With nothing to feed, closing at once gives the tool an immediate end of input.
    if (input.empty())
    {
        close(inputFd);
        inputFd = -1;
    }
    char block[65536];
    for (;;)
    {
        pollfd fds[2] = {{fromChild[0], POLLIN, 0}, {inputFd, POLLOUT, 0}};
        if (poll(fds, inputFd >= 0 ? 2 : 1, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        if (inputFd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)))
        {
            ssize_t n = write(inputFd, input.data() + written, input.size() - written);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            // A failed write drops the rest of the input, but the loop goes on collecting output.
            if (n < 0 || written == input.size())
            {
                close(inputFd);
                inputFd = -1;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
        {
            ssize_t n = read(fromChild[0], block, sizeof block);
            if (n <= 0)
                break;
            result.output.append(block, static_cast<std::size_t>(n));
        }
    }
    // Input can be left open when the tool closed its output early. It is closed before waitpid so
    // that a tool still reading sees the end and can exit.
    if (inputFd >= 0)
        close(inputFd);
    close(fromChild[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    // An exit with 3 gives 3; a tool killed by a signal gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string RunToolOrFail(const std::vector<std::string>& argv, const std::string& input)
{
    ToolResult result = RunTool(argv, input);
    if (result.exitCode != 0)
    {
        // ADD_FAILURE alone would let the test run on, so the throw also stops the caller from
        // using missing results.
        ADD_FAILURE() << argv[0] << " exited with " << result.exitCode;
        throw std::runtime_error(argv[0] + " failed");
    }
    return result.output;
}

} // namespace Corvanth::Testing
