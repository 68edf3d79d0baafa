#pragma once
// SIGTERM, SIGINT and SIGHUP (a desktop session ending, a process manager, Ctrl+C, a terminal's
// hang-up) ask a program to end the way its user would end it. While installed, their handler
// only records the signal in a lock-free flag and wakes a pipe; the program's loop asks for the
// flag and ends in order, and a thread of its own may wait on the pipe.

#include <chrono>

namespace Corvanth
{

class QuitSignals
{
public:
    // Installs the handlers for the whole process and forgets a signal received before; a second
    // call while installed only forgets it. Not signal-safe.
    static void Install();
    // Restores the previous actions; the signal received stays readable. Not signal-safe.
    static void Remove();
    static bool IsInstalled();

    // The signal received since Install, or 0. Signal-safe, any thread.
    static int Received();
    // Waits until a signal was received or the time ran out; the signal, or 0. Any thread.
    static int Wait(std::chrono::milliseconds timeout);
};

} // namespace Corvanth
