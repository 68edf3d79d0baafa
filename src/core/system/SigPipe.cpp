/*
 * Keeps a write to a closed pipe from ending the process, either by ignoring SIGPIPE everywhere or
 * by blocking it in one thread while an object lives. The block comes before the check for a
 * pending signal, and both ends of the object's life leave errno as they found it.
 */
#include "core/system/SigPipe.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>

namespace Corvanth
{

namespace
{

sigset_t OnlySigPipe()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

bool IsSigPipePending()
{
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

} // namespace

void IgnoreSigPipe()
{
    struct sigaction action
    {
    };
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

SigPipeBlock::SigPipeBlock()
{
    const int savedErrno = errno;
    const sigset_t pipe = OnlySigPipe();
    pthread_sigmask(SIG_BLOCK, &pipe, &m_previousMask);
    // A SIGPIPE that the program itself left pending is its own and must survive us.
    m_wasPending = IsSigPipePending();
    errno = savedErrno;
}

SigPipeBlock::~SigPipeBlock()
{
    const int savedErrno = errno;
    if (!m_wasPending && IsSigPipePending())
    {
        const sigset_t pipe = OnlySigPipe();
        const timespec noWait{0, 0};
        // Takes the pending signal without waiting, while it is still blocked; restoring the mask
        // first would deliver it.
        while (sigtimedwait(&pipe, nullptr, &noWait) < 0 && errno == EINTR)
        {
        }
    }
    pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
    errno = savedErrno;
}

} // namespace Corvanth
