#include "core/system/QuitSignals.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace Corvanth
{
namespace
{

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = sizeof(kQuitSignals) / sizeof(kQuitSignals[0]);

std::atomic<int> g_received{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free flag");
// The wake-up pipe, made once and kept for the process: a handler may still run on another
// thread while Remove restores the actions, so its write end is never closed.
int g_pipe[2] = {-1, -1};
std::mutex g_lock;
bool g_installed = false;
struct sigaction g_previous[kSignalCount];

void OnQuitSignal(int signal)
{
    const int savedErrno = errno;
    g_received.store(signal, std::memory_order_relaxed);
    if (g_pipe[1] >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    }
    errno = savedErrno;
}

void DrainPipe()
{
    char bytes[64];
    while (read(g_pipe[0], bytes, sizeof(bytes)) > 0)
    {
    }
}

} // namespace

void QuitSignals::Install()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_pipe[0] = g_pipe[1] = -1;
    g_received.store(0);
    if (g_pipe[0] >= 0)
        DrainPipe();
    if (g_installed)
        return;
    struct sigaction action{};
    action.sa_handler = &OnQuitSignal;
    // The other threads' blocking calls go on; the loop reads the flag.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kQuitSignals[i], &action, &g_previous[i]);
    g_installed = true;
}

void QuitSignals::Remove()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_installed)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kQuitSignals[i], &g_previous[i], nullptr);
    g_installed = false;
}

bool QuitSignals::IsInstalled()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_installed;
}

int QuitSignals::Received()
{
    return g_received.load(std::memory_order_relaxed);
}

int QuitSignals::Wait(std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        if (const int signal = Received())
            return signal;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || g_pipe[0] < 0)
            return Received();
        pollfd entry{g_pipe[0], POLLIN, 0};
        // The flag is read again on every wake-up; a byte left in the pipe only wakes early.
        poll(&entry, 1, static_cast<int>(left.count()));
    }
}

} // namespace Corvanth
