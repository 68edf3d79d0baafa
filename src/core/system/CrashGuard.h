#pragma once
// The process's last line of defence: handlers for the fatal signals (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGTRAP, SIGABRT), run on an alternate stack so that a stack overflow is reported too,
// and a terminate handler for exceptions that nobody caught, on every thread. Both hand one
// CrashEvent to the installed handler, which runs inside the signal handler: it may only use
// async-signal-safe calls (FormatSignalSafe, open, write, posix_spawn, _exit). The helpers below
// are safe in that sense, unless they say otherwise.

#include <cstddef>
#include <cstdint>

namespace Corvanth
{

struct CrashEvent
{
    // The Windows-style exception code the crash log prints (CrashGuard::CodeForSignal).
    std::uint32_t code = 0;
    // The signal, or 0 for an exception that nobody caught.
    int signal = 0;
    // The instruction that faulted (for an exception, where the terminate handler ran).
    std::uintptr_t faultAddress = 0;
    // The interrupted thread's ucontext_t.
    const void* context = nullptr;
};

// The general registers of the faulting thread, 64-bit.
struct CrashRegisters
{
    std::uint64_t rax = 0;
    std::uint64_t rbx = 0;
    std::uint64_t rcx = 0;
    std::uint64_t rdx = 0;
    std::uint64_t rsi = 0;
    std::uint64_t rdi = 0;
    std::uint64_t rip = 0;
    std::uint64_t rsp = 0;
    std::uint64_t rbp = 0;
    std::uint16_t cs = 0;
    std::uint16_t ss = 0;
    std::uint16_t ds = 0;
    std::uint16_t es = 0;
    std::uint16_t fs = 0;
    std::uint16_t gs = 0;
    std::uint32_t flags = 0;
};

// The calling thread's registers where it is made, as the event of an exception that nobody
// caught. Signal-safe.
class UncaughtExceptionEvent
{
public:
    UncaughtExceptionEvent();
    UncaughtExceptionEvent(const UncaughtExceptionEvent&) = delete;
    UncaughtExceptionEvent& operator=(const UncaughtExceptionEvent&) = delete;

    const CrashEvent& Get() const { return m_event; }

private:
    // Holds a ucontext_t.
    alignas(16) unsigned char m_context[1024];
    CrashEvent m_event;
};

class CrashGuard
{
public:
    using Handler = void (*)(const CrashEvent& event);

    static constexpr std::uint32_t kAccessViolation = 0xC0000005;
    static constexpr std::uint32_t kIllegalInstruction = 0xC000001D;
    static constexpr std::uint32_t kIntegerDivideByZero = 0xC0000094;
    static constexpr std::uint32_t kFloatDivideByZero = 0xC000008E;
    static constexpr std::uint32_t kBreakpoint = 0x80000003;
    static constexpr std::uint32_t kUncaughtException = 0xE06D7363;
    // Signals without a code of their own: this base plus the signal number.
    static constexpr std::uint32_t kSignalCodeBase = 0xE0000000;

    // Installs the handlers for the whole process and an alternate stack for the calling thread;
    // a second call only replaces the handler. Not signal-safe.
    static void Install(Handler handler);
    // Restores the previous signal actions and terminate handler. Not signal-safe.
    static void Remove();
    static bool IsInstalled();
    // Gives the calling thread an alternate signal stack of its own (freed when the thread
    // ends) while the guard is installed; worker threads call it as they start.
    static void PrepareThread();

    static std::uint32_t CodeForSignal(int signal, int signalCode);
    // The signal of a code made from kSignalCodeBase, else 0.
    static int SignalOfCode(std::uint32_t code);

    static CrashRegisters ReadRegisters(const CrashEvent& event);
    // The return addresses of the faulting thread, starting at the faulting instruction when the
    // unwinder finds it; the count stored.
    static std::size_t CaptureCallStack(const CrashEvent& event, std::uintptr_t* addresses, std::size_t capacity);
    // The module holding the address (its file path, cut to moduleSize - 1 characters), the
    // 1-based number of its loaded segment that holds the address, and the offset in that
    // segment; false when the address lies in no module.
    static bool GetLogicalAddress(std::uintptr_t address, char* module, std::size_t moduleSize,
                                  std::uint32_t& section, std::uintptr_t& offset);
};

} // namespace Corvanth
