#pragma once
// SIGPIPE, which a write to a socket or pipe whose peer has gone raises, and whose default
// action ends the whole process: our programs ignore it, code loaded into other programs keeps
// its own writes from raising it. A failed write then reports EPIPE, and the connection ends.

#include <signal.h>

namespace Corvanth
{

// Ignores SIGPIPE for the whole process; the first thing our programs' main functions do.
void IgnoreSigPipe();

// While it lives, SIGPIPE raised by the calling thread's own writes never reaches the process,
// and the process's disposition is left alone: the signal is blocked in this thread, and one
// that became pending meanwhile (and was not pending before) is consumed before the thread's
// old mask is restored. For libraries loaded into foreign programs. Nests; one thread.
class SigPipeBlock
{
public:
    SigPipeBlock();
    ~SigPipeBlock();
    SigPipeBlock(const SigPipeBlock&) = delete;
    SigPipeBlock& operator=(const SigPipeBlock&) = delete;

private:
    sigset_t m_previousMask;
    bool m_wasPending = false;
};

} // namespace Corvanth
