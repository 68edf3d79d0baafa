// Each crash runs in a child that the death test starts afresh; the guard's handler reports the
// event on standard error and ends the child with its own exit code, so no core dump is left.

#include "core/system/CrashGuard.h"
#include "core/system/SignalSafeFormat.h"

#include <csignal>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace Corvanth
{
namespace
{

// Provokes crashes under the guard and checks what its handler learns about them. In each death
// test Guard installs ReportAndExit, the statement after it crashes, and the handler prints one
// line and exits; the parent then matches the exit code and that line. The last test instead
// installs and removes the guard in the test process itself, without crashing.
constexpr int kHandledExitCode = 42;

// May run inside a signal handler, so it keeps to fixed buffers on the stack and signal-safe
// formatting and writing: allocating or using stdio could deadlock if the crash interrupted
// either.
void ReportAndExit(const CrashEvent& event)
{
    char module[256];
    std::uint32_t section = 0;
    std::uintptr_t offset = 0;
    const bool inModule = CrashGuard::GetLogicalAddress(event.faultAddress, module, sizeof(module), section, offset);
    std::uintptr_t stack[16];
    const std::size_t depth = CrashGuard::CaptureCallStack(event, stack, 16);
    char text[512];
    const std::size_t length =
        FormatSignalSafe(text, sizeof(text), "code=%08X signal=%d module=%d section=%u depth=%s first=%s\n",
                         event.code, event.signal, inModule ? 1 : 0, section, depth > 1 ? "many" : "few",
                         depth > 0 && stack[0] == event.faultAddress ? "fault" : "other");
    WriteSignalSafe(STDERR_FILENO, text, length);
    // Unlike exit, this runs no exit handlers or static destructors in the crashed process.
    _exit(kHandledExitCode);
}

void Guard()
{
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    CrashGuard::Install(&ReportAndExit);
}

// Volatile keeps the compiler from working out the division or the null write in advance and
// removing the fault.
volatile int g_zero = 0;
volatile int g_seven = 7;
int* volatile g_nowhere = nullptr;

// The faults on purpose: the undefined-behaviour checks of the sanitizer build would stop them
// before the signal that the guard is to report.
__attribute__((no_sanitize("undefined"))) void DivideByZero()
{
    g_zero = g_seven / g_zero;
}

__attribute__((no_sanitize("undefined"))) void WriteNowhere(int value)
{
    *g_nowhere = value;
}

class CrashGuardTest : public ::testing::Test
{
protected:
    // This style runs the test binary again for each death test instead of only forking, which
    // matters once threads are involved.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(CrashGuardTest, EverySignalGivesItsCode)
{
    // Patterns need to match only part of the line. The space after a signal number ends it, so
    // "signal=8 " cannot match 80.
    EXPECT_EXIT((Guard(), WriteNowhere(1)), ::testing::ExitedWithCode(kHandledExitCode),
                "code=C0000005 signal=11 module=1 section=[1-9][0-9]* depth=many first=fault");
    EXPECT_EXIT((Guard(), DivideByZero()), ::testing::ExitedWithCode(kHandledExitCode),
                "code=C0000094 signal=8 ");
    EXPECT_EXIT((Guard(), __builtin_trap()), ::testing::ExitedWithCode(kHandledExitCode), "code=C000001D signal=4 ");
    EXPECT_EXIT((Guard(), raise(SIGTRAP)), ::testing::ExitedWithCode(kHandledExitCode), "code=80000003 signal=5 ");
    EXPECT_EXIT((Guard(), raise(SIGBUS)), ::testing::ExitedWithCode(kHandledExitCode), "code=C0000005 signal=7 ");
    EXPECT_EXIT((Guard(), raise(SIGABRT)), ::testing::ExitedWithCode(kHandledExitCode), "code=E0000006 signal=6 ");
}

TEST_F(CrashGuardTest, WorkerThreadsAreCoveredForFaultsAndUncaughtExceptions)
{
    EXPECT_EXIT((Guard(), std::thread([] { WriteNowhere(2); }).join()), ::testing::ExitedWithCode(kHandledExitCode),
                "code=C0000005 signal=11 ");
    // An uncaught exception is reported with signal 0, as an event of its own and not as the abort
    // that would normally follow.
    EXPECT_EXIT((Guard(), std::thread([] { throw std::runtime_error("lost"); }).join()),
                ::testing::ExitedWithCode(kHandledExitCode), "code=E06D7363 signal=0 module=1");
}

// Deep recursion overflows the thread's stack; the handler still runs, on its own stack.
int Recurse(int depth)
{
    // Each frame takes at least 1 KB, so an 8 MB stack is gone after about 8000 calls, far below
    // the depth limit. Reading the volatile pad after the call keeps the recursion from becoming a
    // loop.
    volatile char pad[1024];
    pad[0] = static_cast<char>(depth);
    return depth > 1'000'000'000 ? pad[0] : Recurse(depth + 1) + pad[0];
}

TEST_F(CrashGuardTest, StackOverflowIsReportedOnTheAlternateStack)
{
    EXPECT_EXIT((Guard(), Recurse(0)), ::testing::ExitedWithCode(kHandledExitCode), "code=C0000005 signal=11 ");
}

TEST(CrashGuardCodesTest, SignalCodesMapBackAndRemoveRestoresTheOldActions)
{
    EXPECT_EQ(CrashGuard::CodeForSignal(SIGFPE, FPE_FLTDIV), CrashGuard::kFloatDivideByZero);
    EXPECT_EQ(CrashGuard::SignalOfCode(CrashGuard::CodeForSignal(SIGABRT, 0)), SIGABRT);
    // Both SIGSEGV and SIGBUS give this code, so it leads back to no single signal.
    EXPECT_EQ(CrashGuard::SignalOfCode(CrashGuard::kAccessViolation), 0);
    struct sigaction before{};
    // With a null new action this only reads the current one.
    sigaction(SIGSEGV, nullptr, &before);
    CrashGuard::Install(&ReportAndExit);
    EXPECT_TRUE(CrashGuard::IsInstalled());
    CrashGuard::Remove();
    struct sigaction after{};
    sigaction(SIGSEGV, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    EXPECT_FALSE(CrashGuard::IsInstalled());
}

} // namespace
} // namespace Corvanth
