// SIGPIPE handling, each case in a child process so that dispositions and masks start from the
// defaults and a child killed by SIGPIPE shows as such.

#include "core/system/SigPipe.h"

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Corvanth
{
namespace
{

// Writes to a pipe whose reading end is closed: -1 with EPIPE, or the process dies of SIGPIPE.
int WriteToBrokenPipe()
{
    int ends[2];
    if (::pipe(ends) != 0)
        return -2;
    ::close(ends[0]);
    const int result = static_cast<int>(::write(ends[1], "x", 1));
    const int error = errno;
    ::close(ends[1]);
    return result == -1 && error == EPIPE ? 0 : -3;
}

bool IsSigPipePending()
{
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

bool IsSigPipeBlocked()
{
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return sigismember(&mask, SIGPIPE) == 1;
}

bool HasDefaultDisposition()
{
    struct sigaction action
    {
    };
    sigaction(SIGPIPE, nullptr, &action);
    return action.sa_handler == SIG_DFL;
}

// The child's exit code (0 when every check held), or 128 + the signal that ended it.
int InChild(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(SigPipe, AWriteToAGonePeerKillsAProcessThatKeepsTheDefault)
{
    EXPECT_EQ(InChild(WriteToBrokenPipe), 128 + SIGPIPE);
}

TEST(SigPipe, IgnoredForTheProcessTheWriteFailsWithEpipe)
{
    EXPECT_EQ(InChild(
                  []
                  {
                      IgnoreSigPipe();
                      return WriteToBrokenPipe() == 0 && !IsSigPipePending() ? 0 : 1;
                  }),
              0);
}

TEST(SigPipe, BlockKeepsItsOwnWritesFromRaisingItAndLeavesTheProcessAsItWas)
{
    EXPECT_EQ(InChild(
                  []
                  {
                      {
                          SigPipeBlock block;
                          SigPipeBlock nested;
                          if (WriteToBrokenPipe() != 0)
                              return 1;
                      }
                      if (IsSigPipePending() || IsSigPipeBlocked() || !HasDefaultDisposition())
                          return 2;
                      // Outside the block the default is back in force.
                      WriteToBrokenPipe();
                      return 3;
                  }),
              128 + SIGPIPE);
}

TEST(SigPipe, BlockLeavesASigPipeThatTheProgramHadPendingToTheProgram)
{
    EXPECT_EQ(InChild(
                  []
                  {
                      sigset_t pipe;
                      sigemptyset(&pipe);
                      sigaddset(&pipe, SIGPIPE);
                      pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
                      raise(SIGPIPE);
                      {
                          SigPipeBlock block;
                          WriteToBrokenPipe();
                      }
                      return IsSigPipePending() && IsSigPipeBlocked() ? 0 : 1;
                  }),
              0);
}

} // namespace
} // namespace Corvanth
