/*
 * Turns fatal signals and uncaught exceptions into a CrashEvent and passes it to the installed
 * handler; if the handler returns, the signal's default action ends the process. OnSignal and
 * OnTerminate both go through Dispatch, which lets a single thread report. The state they share
 * sits in globals that Install fills in before it hooks the signals, since little can be prepared
 * once a crash has happened. The remaining functions serve the handler: they translate codes and
 * turn the event into registers, a call stack and module-relative addresses.
 */
#include "core/system/CrashGuard.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <exception>
#include <execinfo.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace Corvanth
{
namespace
{

constexpr int kGuardedSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT};
constexpr std::size_t kSignalCount = sizeof(kGuardedSignals) / sizeof(kGuardedSignals[0]);
// Large enough for the crash writer's own frames and a 1 KiB format buffer.
constexpr std::size_t kAlternateStackSize = 256 * 1024;

std::atomic<CrashGuard::Handler> g_handler{nullptr};
std::atomic<bool> g_installed{false};
// The thread that is writing a crash report, 0 while none is.
std::atomic<long> g_handlingThread{0};
// Entry i belongs to kGuardedSignals[i]; Install fills the array and Remove reads it back in the
// same order.
struct sigaction g_previousActions[kSignalCount];
std::terminate_handler g_previousTerminate = nullptr;
char g_executablePath[4096] = {};

long CurrentThreadId()
{
    return static_cast<long>(syscall(SYS_gettid));
}

// Frees the thread's alternate stack when the thread ends.
class AlternateStack
{
public:
    // When the allocation or sigaltstack fails, m_memory stays null: the thread goes on without an
    // alternate stack and the destructor has nothing to undo.
    AlternateStack()
    {
        m_memory = static_cast<char*>(std::malloc(kAlternateStackSize));
        if (m_memory == nullptr)
            return;
        stack_t stack{};
        stack.ss_sp = m_memory;
        stack.ss_size = kAlternateStackSize;
        if (sigaltstack(&stack, nullptr) != 0)
        {
            std::free(m_memory);
            m_memory = nullptr;
        }
    }
    ~AlternateStack()
    {
        if (m_memory == nullptr)
            return;
        // The kernel has to let go of the stack before its memory is freed, or a later signal on
        // this thread would run on freed memory.
        stack_t disable{};
        disable.ss_flags = SS_DISABLE;
        sigaltstack(&disable, nullptr);
        std::free(m_memory);
    }
    AlternateStack(const AlternateStack&) = delete;
    AlternateStack& operator=(const AlternateStack&) = delete;

private:
    char* m_memory = nullptr;
};

// The thread_local is built on a thread's first call and destroyed when that thread ends; further
// calls on the thread do nothing.
void EnsureAlternateStack()
{
    thread_local AlternateStack stack;
}

// Runs the handler once per crash. A second crash on the thread that is writing a report ends
// the process the default way; one on another thread waits for that report's end of the process.
void Dispatch(const CrashEvent& event)
{
    const long self = CurrentThreadId();
    long expected = 0;
    // Only the change from 0 to this thread's id wins. On failure, expected receives the id of the
    // thread already reporting, which tells a crash inside the handler from one on another thread.
    if (!g_handlingThread.compare_exchange_strong(expected, self))
    {
        // pause() returns after a handled signal, hence the loop. The reporting thread itself
        // returns instead, and its caller raises the default action.
        if (expected != self)
            for (;;)
                pause();
        return;
    }
    if (CrashGuard::Handler handler = g_handler.load())
        handler(event);
}

// A signal is blocked while its own handler runs, so a plain raise would stay pending until that
// handler returned. Restoring the default action and unblocking first makes the raise take effect
// at once.
void RaiseDefault(int signal)
{
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
}

void OnSignal(int signal, siginfo_t* info, void* context)
{
    const auto* user = static_cast<const ucontext_t*>(context);
    CrashEvent event;
    event.signal = signal;
    event.code = CrashGuard::CodeForSignal(signal, info != nullptr ? info->si_code : 0);
    event.faultAddress = static_cast<std::uintptr_t>(user->uc_mcontext.gregs[REG_RIP]);
    event.context = context;
    Dispatch(event);
    // The handler did not end the process: end it the way the signal would have.
    RaiseDefault(signal);
}

// A terminate handler must not return, so _exit stands behind the raise; 134 is 128 plus SIGABRT's
// 6, the status a shell shows for that signal. RaiseDefault replaces OnSignal for SIGABRT first,
// so the raise does not enter it again.
void OnTerminate()
{
    const UncaughtExceptionEvent event;
    Dispatch(event.Get());
    RaiseDefault(SIGABRT);
    _exit(134);
}

// The saved context has no slot for ds or es, so ReadRegisters takes them from the live registers.
std::uint16_t ReadSegment(int which)
{
    std::uint16_t value = 0;
    switch (which)
    {
    case 0:
        asm volatile("mov %%ds, %0" : "=r"(value));
        break;
    case 1:
        asm volatile("mov %%es, %0" : "=r"(value));
        break;
    default:
        asm volatile("mov %%ss, %0" : "=r"(value));
        break;
    }
    return value;
}

} // namespace

// m_event.context points into this object's own buffer, which is why copying is deleted and why
// the event may be used only while the object lives. The signal field keeps its 0, the mark of an
// exception.
UncaughtExceptionEvent::UncaughtExceptionEvent()
{
    static_assert(alignof(ucontext_t) <= 16 && sizeof(ucontext_t) <= sizeof(m_context));
    auto* context = reinterpret_cast<ucontext_t*>(m_context);
    getcontext(context);
    m_event.code = CrashGuard::kUncaughtException;
    m_event.faultAddress = static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
    m_event.context = context;
}

void CrashGuard::Install(Handler handler)
{
    // Stored before the signals are hooked, so that a crash right after finds it. A repeated call
    // stops below: hooking again would overwrite g_previousActions with this guard's own handlers.
    g_handler.store(handler);
    if (g_installed.exchange(true))
    {
        EnsureAlternateStack();
        return;
    }
    // The unwinder is loaded on its first use, which must not happen inside a signal handler.
    void* warmUp[2];
    backtrace(warmUp, 2);
    const ssize_t length = readlink("/proc/self/exe", g_executablePath, sizeof(g_executablePath) - 1);
    // readlink writes no terminator and returns -1 on failure, which leaves an empty path here.
    g_executablePath[length > 0 ? length : 0] = '\0';
    EnsureAlternateStack();
    for (std::size_t i = 0; i < kSignalCount; ++i)
    {
        struct sigaction action{};
        action.sa_sigaction = &OnSignal;
        // SA_ONSTACK lets the handler run when the normal stack is exhausted; SA_SIGINFO selects
        // the three-argument form.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(kGuardedSignals[i], &action, &g_previousActions[i]);
    }
    g_previousTerminate = std::set_terminate(&OnTerminate);
}

// Without a matching Install this does nothing. The handler pointer is cleared last, so a signal
// that arrives during the restoring still reaches it.
void CrashGuard::Remove()
{
    if (!g_installed.exchange(false))
        return;
    for (std::size_t i = 0; i < kSignalCount; ++i)
        sigaction(kGuardedSignals[i], &g_previousActions[i], nullptr);
    std::set_terminate(g_previousTerminate);
    g_handler.store(nullptr);
}

bool CrashGuard::IsInstalled()
{
    return g_installed.load();
}

// An alternate stack belongs to one thread, and Install provides it just for its caller.
void CrashGuard::PrepareThread()
{
    if (g_installed.load())
        EnsureAlternateStack();
}

// signalCode matters for SIGFPE alone. SIGABRT (6) has no code of its own and becomes 0xE0000006,
// as does an unlisted SIGFPE cause with its own number.
std::uint32_t CrashGuard::CodeForSignal(int signal, int signalCode)
{
    switch (signal)
    {
    case SIGSEGV:
    case SIGBUS:
        return kAccessViolation;
    case SIGILL:
        return kIllegalInstruction;
    case SIGTRAP:
        return kBreakpoint;
    case SIGFPE:
        switch (signalCode)
        {
        case FPE_INTDIV:
            return kIntegerDivideByZero;
        case FPE_FLTDIV:
            return kFloatDivideByZero;
        case FPE_INTOVF:
            return 0xC0000095;
        case FPE_FLTOVF:
            return 0xC0000091;
        case FPE_FLTUND:
            return 0xC0000093;
        case FPE_FLTRES:
            return 0xC000008F;
        case FPE_FLTINV:
            return 0xC0000090;
        case FPE_FLTSUB:
            return 0xC000008C;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return kSignalCodeBase + static_cast<std::uint32_t>(signal);
}

// 0xE0000006 gives 6. The base itself gives 0, and so does kUncaughtException, which lies above
// the range of 128.
int CrashGuard::SignalOfCode(std::uint32_t code)
{
    if (code > kSignalCodeBase && code < kSignalCodeBase + 128)
        return static_cast<int>(code - kSignalCodeBase);
    return 0;
}

CrashRegisters CrashGuard::ReadRegisters(const CrashEvent& event)
{
    CrashRegisters registers;
    registers.ds = ReadSegment(0);
    registers.es = ReadSegment(1);
    registers.ss = ReadSegment(2);
    if (event.context == nullptr)
        return registers;
    const greg_t* g = static_cast<const ucontext_t*>(event.context)->uc_mcontext.gregs;
    registers.rax = static_cast<std::uint64_t>(g[REG_RAX]);
    registers.rbx = static_cast<std::uint64_t>(g[REG_RBX]);
    registers.rcx = static_cast<std::uint64_t>(g[REG_RCX]);
    registers.rdx = static_cast<std::uint64_t>(g[REG_RDX]);
    registers.rsi = static_cast<std::uint64_t>(g[REG_RSI]);
    registers.rdi = static_cast<std::uint64_t>(g[REG_RDI]);
    registers.rip = static_cast<std::uint64_t>(g[REG_RIP]);
    registers.rsp = static_cast<std::uint64_t>(g[REG_RSP]);
    registers.rbp = static_cast<std::uint64_t>(g[REG_RBP]);
    registers.flags = static_cast<std::uint32_t>(g[REG_EFL]);
    // cs, gs, fs and (on newer kernels) ss, 16 bits each.
    const auto segments = static_cast<std::uint64_t>(g[REG_CSGSFS]);
    // Each cast keeps the low 16 bits: 0x002B000000000033 gives cs 0x33, gs 0, fs 0 and ss 0x2B. A
    // zero ss leaves the live value in place.
    registers.cs = static_cast<std::uint16_t>(segments);
    registers.gs = static_cast<std::uint16_t>(segments >> 16);
    registers.fs = static_cast<std::uint16_t>(segments >> 32);
    if (const auto ss = static_cast<std::uint16_t>(segments >> 48); ss != 0)
        registers.ss = ss;
    return registers;
}

std::size_t CrashGuard::CaptureCallStack(const CrashEvent& event, std::uintptr_t* addresses, std::size_t capacity)
{
    if (capacity == 0)
        return 0;
    void* frames[128];
    const int found = backtrace(frames, 128);
    // The unwinder passes through the handler's own frames first; the fault starts the stack.
    int first = 0;
    while (first < found && reinterpret_cast<std::uintptr_t>(frames[first]) != event.faultAddress)
        ++first;
    std::size_t count = 0;
    // With frames h1, h2, fault, a, b and capacity 2 the result is fault, a. If the fault is not
    // among the frames, it is stored first and all frames follow, the handler's own included.
    if (first == found)
    {
        addresses[count++] = event.faultAddress;
        first = 0;
    }
    for (int i = first; i < found && count < capacity; ++i)
        addresses[count++] = reinterpret_cast<std::uintptr_t>(frames[i]);
    return count;
}

bool CrashGuard::GetLogicalAddress(std::uintptr_t address, char* module, std::size_t moduleSize,
                                   std::uint32_t& section, std::uintptr_t& offset)
{
    if (moduleSize > 0)
        module[0] = '\0';
    section = 0;
    offset = 0;
    Dl_info info{};
    if (address == 0 || dladdr(reinterpret_cast<void*>(address), &info) == 0 || info.dli_fbase == nullptr)
        return false;
    // Libraries are named by their full path; the program itself by how it was started.
    const char* path = info.dli_fname != nullptr && info.dli_fname[0] == '/' ? info.dli_fname : g_executablePath;
    if (moduleSize > 0)
    {
        std::size_t i = 0;
        for (; path[i] != '\0' && i + 1 < moduleSize; ++i)
            module[i] = path[i];
        module[i] = '\0';
    }
    // The module's own ELF header is mapped at its base: its loaded segments give the section.
    const auto* base = static_cast<const unsigned char*>(info.dli_fbase);
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(base);
    // From here on the module is known, so the result is true even when no segment is found;
    // section and offset then stay 0.
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64)
        return true;
    const auto* segments = reinterpret_cast<const Elf64_Phdr*>(base + header->e_phoff);
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    std::uintptr_t lowest = UINTPTR_MAX;
    for (std::uint16_t i = 0; i < header->e_phnum; ++i)
        if (segments[i].p_type == PT_LOAD && segments[i].p_vaddr < lowest)
            lowest = segments[i].p_vaddr;
    if (lowest == UINTPTR_MAX)
        return true;
    // The bias is what loading added to the file's addresses. With base and lowest both 0x400000
    // it is 0, so address 0x401136 in a segment at 0x401000 gets offset 0x136.
    const std::uintptr_t bias = reinterpret_cast<std::uintptr_t>(base) - (lowest & ~(page - 1));
    const std::uintptr_t relative = address - bias;
    std::uint32_t number = 0;
    for (std::uint16_t i = 0; i < header->e_phnum; ++i)
    {
        if (segments[i].p_type != PT_LOAD)
            continue;
        // Counts loaded segments only, so the number is not the index in the program header table.
        ++number;
        if (relative >= segments[i].p_vaddr && relative < segments[i].p_vaddr + segments[i].p_memsz)
        {
            section = number;
            offset = relative - segments[i].p_vaddr;
            return true;
        }
    }
    return true;
}

} // namespace Corvanth
