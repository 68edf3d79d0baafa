/*
 * Turns a fatal signal or an escaped exception into a text report at the end of the crash log.
 * RunGuarded trims the log, notes the time zone offset, publishes the filter in a global pointer
 * and installs the guard before it calls Run, because the handler can do none of this itself. The
 * guard's callback and RunGuarded's own catch meet in WriteCrashLog, which opens the file and sets
 * the global descriptor that Print writes through. WriteCrashReport then prints the sections in a
 * fixed order, from contact to call stack.
 */
#include "CrashFilter.h"

#include "core/Exceptions.h"
#include "core/system/SignalSafeFormat.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace Corvanth
{
namespace
{

// Doubles as the marker by which TrimCrashLog finds where a report starts. If the text changes,
// reports already in a log are no longer recognised, and trimming drops them.
constexpr const char* kBannerLine = "//========================================================\r\n";
// Caps the address array that WriteCallStack keeps on the handler's stack: 64 addresses of 8 bytes
// are 512 bytes.
constexpr std::size_t kMaxStackLines = 64;
constexpr std::size_t kModulePathSize = 261;

// Atomic because the crashing thread may not be the one that set it. It is null outside
// RunGuarded, and a report then lacks the contact and info blocks.
std::atomic<CrashFilter*> g_currentFilter{nullptr};
// A fixed array, so the handler can open the log without allocating. A relative name such as the
// default resolves against the working directory at the time of the open.
char g_logFileName[4096] = "CRASHES.TXT";
// Negative while no report is being written, which makes Print do nothing.
int g_logDescriptor = -1;
// The local time's offset from UTC, taken when the guarded run starts: the C library's local
// time is not safe inside a signal handler.
long g_utcOffsetSeconds = 0;

struct NamedCode
{
    std::uint32_t code;
    const char* name;
};

// Searched from front to back by GetExceptionName; a code that is not listed falls through to the
// signal description.
constexpr NamedCode kExceptionNames[] = {
    {0x80000001, "GUARD_PAGE"},
    {0x80000002, "DATATYPE_MISALIGNMENT"},
    {0x80000003, "BREAKPOINT"},
    {0x80000004, "SINGLE_STEP"},
    {0xC0000005, "ACCESS_VIOLATION"},
    {0xC0000006, "IN_PAGE_ERROR"},
    {0xC0000008, "INVALID_HANDLE"},
    {0xC000001D, "ILLEGAL_INSTRUCTION"},
    {0xC0000025, "NONCONTINUABLE_EXCEPTION"},
    {0xC0000026, "INVALID_DISPOSITION"},
    {0xC000008C, "ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008D, "FLT_DENORMAL_OPERAND"},
    {0xC000008E, "FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, "FLT_INEXACT_RESULT"},
    {0xC0000090, "FLT_INVALID_OPERATION"},
    {0xC0000091, "FLT_OVERFLOW"},
    {0xC0000092, "FLT_STACK_CHECK"},
    {0xC0000093, "FLT_UNDERFLOW"},
    {0xC0000094, "INT_DIVIDE_BY_ZERO"},
    {0xC0000095, "INT_OVERFLOW"},
    {0xC0000096, "PRIV_INSTRUCTION"},
    {0xC00000FD, "STACK_OVERFLOW"},
    {0xE06D7363, "CPP_UNHANDLED_THROW"},
};

// Month and day count from 1 and the year is the full one, unlike std::tm.
struct CivilTime
{
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The civil date of a count of seconds, without the C library.
CivilTime ToCivil(long long seconds)
{
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Division truncates toward zero, so times before 1970 need a borrow: -1 second gives day 0
    // and rest -1, corrected to day -1 and 86399, which is 23:59:59 on 1969-12-31.
    if (rest < 0)
    {
        rest += 86400;
        --days;
    }
    CivilTime time;
    time.hour = static_cast<int>(rest / 3600);
    time.minute = static_cast<int>(rest / 60 % 60);
    time.second = static_cast<int>(rest % 60);
    // Moves day 0 from 1970-01-01 to 0000-03-01. With years that start in March the leap day comes
    // last and does not shift the months before it.
    days += 719468;
    // An era is 400 years or 146097 days, after which the calendar repeats. Subtracting 146096
    // first makes the division round down for negative days.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    // Takes out the leap days so that dividing by 365 gives whole years. For 1970-01-01, days is
    // 719468, era 4, dayOfEra 135080, yearOfEra 369 and dayOfYear 306.
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // From March on, each run of five months has 153 days, which this formula inverts. Day 306
    // gives index 10, so the next two lines yield day 1 and month 1.
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    time.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    time.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February belong to the March year before, hence the added one: 369 + 4 * 400 + 1
    // = 1970.
    time.year = static_cast<int>(yearOfEra + era * 400 + (time.month <= 2 ? 1 : 0));
    return time;
}

// "Name:   1234 kB" of a /proc file in bytes, read without allocating; false when absent.
bool ReadProcField(const char* path, const char* name, long long& bytes)
{
    // Lives on the stack because the heap may be unusable in a crash. Only the first 8191 bytes of
    // a file are searched, so a field further down counts as absent.
    char text[8192];
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    std::size_t length = 0;
    for (;;)
    {
        // One read may return only part of the file, so reading goes on until the end, an error or
        // a full buffer. One byte stays free for the terminator.
        const ssize_t got = read(descriptor, text + length, sizeof(text) - 1 - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        length += static_cast<std::size_t>(got);
        if (length == sizeof(text) - 1)
            break;
    }
    close(descriptor);
    text[length] = '\0';
    const std::size_t nameLength = std::strlen(name);
    for (const char* line = text; *line != '\0';)
    {
        // The name must start the line and be followed at once by the colon, so a longer name with
        // the same beginning does not match.
        if (std::strncmp(line, name, nameLength) == 0 && line[nameLength] == ':')
        {
            const char* p = line + nameLength + 1;
            while (*p == ' ' || *p == '\t')
                ++p;
            long long value = 0;
            while (*p >= '0' && *p <= '9')
                value = value * 10 + (*p++ - '0');
            while (*p == ' ')
                ++p;
            // A value of "1234 kB" becomes 1234 * 1024 = 1263616; a value without the unit is
            // returned as it stands.
            bytes = p[0] == 'k' && p[1] == 'B' ? value * 1024 : value;
            return true;
        }
        const char* next = std::strchr(line, '\n');
        if (next == nullptr)
            break;
        line = next + 1;
    }
    return false;
}

// Sizes are in bytes and load is a percentage. A figure that could not be read keeps its 0, so a
// report is still written when /proc gives nothing.
struct MemoryFigures
{
    long long workingSet = 0;
    long long pageFile = 0;
    long long load = 0;
    long long availablePhysical = 0;
    long long availableVirtual = 0;
    long long availablePageFile = 0;
};

MemoryFigures ReadMemoryFigures()
{
    MemoryFigures figures;
    long long rss = 0;
    long long swap = 0;
    if (ReadProcField("/proc/self/status", "VmRSS", rss))
    {
        figures.workingSet = rss;
        if (ReadProcField("/proc/self/status", "VmSwap", swap))
            figures.pageFile = swap;
    }
    long long total = 0;
    long long available = 0;
    // Without both totals the system figures stay 0 and only the process's own are returned. The
    // check on total also guards the division below.
    if (!ReadProcField("/proc/meminfo", "MemTotal", total) ||
        !ReadProcField("/proc/meminfo", "MemAvailable", available) || total <= 0)
        return figures;
    // With 16000 in total and 4000 available the load is 100 - 25 = 75.
    figures.load = 100 - available * 100 / total;
    figures.availablePhysical = available;
    long long size = 0;
    ReadProcField("/proc/self/status", "VmSize", size);
    rlimit limit{};
    // Without a limit the headroom is what is left of the 47-bit user address space.
    long long space = 1LL << 47;
    // A finite address space limit replaces the 47-bit figure, since the process reaches that
    // limit first.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        space = static_cast<long long>(limit.rlim_cur);
    // Never negative, even if the process is already larger than the limit. If VmSize was not
    // read, size is 0 and the whole space counts as available.
    figures.availableVirtual = space > size ? space - size : 0;
    long long swapFree = 0;
    if (ReadProcField("/proc/meminfo", "SwapFree", swapFree))
        figures.availablePageFile = swapFree;
    return figures;
}

// The text recorded for an exception that left the guarded body or a thread.
void RecordExceptionText(std::exception_ptr exception)
{
    // There may be no current exception, for instance when terminate was called directly, and
    // rethrowing a null pointer is undefined.
    if (!exception)
        return;
    // An exception_ptr does not reveal its type, so it is rethrown and sorted by the handlers.
    // Anything not derived from std::exception leaves the last error text unchanged.
    try
    {
        std::rethrow_exception(exception);
    }
    catch (const std::exception& error)
    {
        SetLastErrorMessage(error);
    }
    catch (...)
    {
    }
}

} // namespace

CrashFilter::CrashFilter() = default;
CrashFilter::~CrashFilter() = default;

int CrashFilter::RunGuarded()
{
    m_crashed = false;
    // Trimming allocates and uses streams, so it happens here and not in the handler. It cuts the
    // log to 1024 - 64 = 960 KiB, which leaves room for the next report within kLogLimit.
    TrimCrashLog(g_logFileName, kLogLimit - kReportReserve);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr)
        g_utcOffsetSeconds = local.tm_gmtoff;
    // The filter is stored before the guard goes in and cleared after the guard is removed, so a
    // guarded crash finds it.
    g_currentFilter.store(this);
    CrashGuard::Install(&CrashFilter::OnGuardedCrash);
    int result = 0;
    try
    {
        result = Run();
    }
    catch (...)
    {
        // The text must be recorded first, because WriteCrashReport reads it back through
        // GetLastErrorMessage. OnFatalCrash is not called on this path and result stays 0, so
        // callers tell a crash from a plain 0 by HasCrashed.
        RecordExceptionText(std::current_exception());
        const UncaughtExceptionEvent event;
        WriteCrashLog(event.Get());
        m_crashed = true;
    }
    CrashGuard::Remove();
    g_currentFilter.store(nullptr);
    return result;
}

void CrashFilter::OnGuardedCrash(const CrashEvent& event)
{
    // Only an exception has a text to fetch. Rethrowing is not signal-safe, so a real signal must
    // skip this.
    if (event.code == CrashGuard::kUncaughtException)
        RecordExceptionText(std::current_exception());
    WriteCrashLog(event);
    // Comes after the report is written and the log closed, because the override may end the
    // process.
    if (CrashFilter* filter = g_currentFilter.load())
        filter->OnFatalCrash();
}

void CrashFilter::SetLogFileName(const char* name)
{
    if (name == nullptr)
        throw NullPointerException("name");
    // A name longer than 4095 bytes is cut. The copy means the caller's string need not outlive
    // the call.
    const std::size_t length = std::min(std::strlen(name), sizeof(g_logFileName) - 1);
    std::memcpy(g_logFileName, name, length);
    g_logFileName[length] = '\0';
}

const char* CrashFilter::GetLogFileName()
{
    return g_logFileName;
}

void CrashFilter::WriteBanner(const char* name, const char* address)
{
    // Must stay the first thing a report prints at the start of a line, or TrimCrashLog cannot
    // find the report.
    Print("%s", kBannerLine);
    Print("  A crash has occured.                                 \r\n");
    Print("  Please mail this to %s (%s).     \r\n", name, address);
    Print("  Be sure to mention system specifications, version,   \r\n");
    Print("   what caused and what time this crash occured, etc.  \r\n");
    Print("========================================================//\r\n\r\n");
}

void CrashFilter::Print(const char* format, ...)
{
    if (g_logDescriptor < 0)
        return;
    // Formatting on the stack avoids the heap. Each call is written out by itself, so what was
    // printed before a second fault is already in the file.
    char buffer[1024];
    std::va_list arguments;
    va_start(arguments, format);
    const std::size_t length = FormatSignalSafeV(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    WriteSignalSafe(g_logDescriptor, buffer, length);
}

int WriteCrashLog(const CrashEvent& event)
{
    // O_APPEND keeps earlier reports, and O_DSYNC has each write reach the disk before the next
    // step, so a report cut short still holds what was printed.
    const int descriptor = open(g_logFileName, O_WRONLY | O_CREAT | O_APPEND | O_DSYNC | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return 0;
    // No other writer shares the log while a report goes in.
    flock(descriptor, LOCK_EX);
    // Set only while the file is open and reset before the close, so Print cannot write to a
    // descriptor number that has been reused. The close also releases the lock.
    g_logDescriptor = descriptor;
    WriteCrashReport(event);
    g_logDescriptor = -1;
    close(descriptor);
    return 0;
}

void WriteCrashReport(const CrashEvent& event)
{
    // Loaded once, so the contact and info blocks come from the same filter or are both left out.
    CrashFilter* filter = g_currentFilter.load();
    if (filter != nullptr)
        filter->WriteContact();
    CrashFilter::Print("Exception code: %08X %s\r\n", event.code, GetExceptionName(event.code));
    char module[kModulePathSize];
    std::uint32_t section = 0;
    std::uintptr_t offset = 0;
    // A module with section and offset stays meaningful when the module is loaded at another
    // address in the next run.
    CrashGuard::GetLogicalAddress(event.faultAddress, module, sizeof(module), section, offset);
    CrashFilter::Print("Fault address:  %016lX %02X:%08lX %s\r\n", static_cast<unsigned long>(event.faultAddress),
                       section, static_cast<unsigned long>(offset), module);
    if (filter != nullptr)
        filter->WriteInfo();

    // The offset is added before the conversion so the date rolls over too: 23:30 UTC with an
    // offset of 3600 prints 00:30 on the next day.
    const CivilTime time = ToCivil(static_cast<long long>(std::time(nullptr)) + g_utcOffsetSeconds);
    const MemoryFigures memory = ReadMemoryFigures();
    // The last error text is read only for an exception: it takes a lock, which a signal
    // handler must not.
    std::string lastError;
    if (event.code == CrashGuard::kUncaughtException)
        lastError = GetLastErrorMessage();
    // This whole block is one Print, so all its lines and the error text share that function's
    // 1024-byte buffer. After a signal the last line has only its label.
    CrashFilter::Print("\r\nDate:                      %04d-%02d-%02d\r\nTime:                      %02d:%02d:%02d\r\n"
                       "Working Set Size:          %lld\r\nPagefile Size:             %lld\r\n"
                       "Memory Load:               %d\r\nAvailable Physical Memory: %lld\r\n"
                       "Available Virtual  Memory: %lld\r\nAvailable Pagefile Memory: %lld\r\n"
                       "Last Exception Info:       %s\r\n",
                       time.year, time.month, time.day, time.hour, time.minute, time.second,
                       memory.workingSet, memory.pageFile,
                       static_cast<int>(memory.load), memory.availablePhysical, memory.availableVirtual,
                       memory.availablePageFile, lastError.c_str());

    const CrashRegisters r = CrashGuard::ReadRegisters(event);
    CrashFilter::Print("\r\nRegisters:\r\n");
    CrashFilter::Print("RAX: %016lX\r\nRBX: %016lX\r\nRCX: %016lX\r\nRDX: %016lX\r\nRSI: %016lX\r\nRDI: %016lX\r\n",
                       r.rax, r.rbx, r.rcx, r.rdx, r.rsi, r.rdi);
    CrashFilter::Print("CS:RIP: %04X:%016lX\r\n", r.cs, r.rip);
    CrashFilter::Print("SS:RSP: %04X:%016lX  RBP:%016lX\r\n", r.ss, r.rsp, r.rbp);
    CrashFilter::Print("DS:%04X  ES:%04X  FS:%04X  GS:%04X\r\n", r.ds, r.es, r.fs, r.gs);
    CrashFilter::Print("Flags: %08X\r\n", r.flags);
    WriteCallStack(event);
    CrashFilter::Print("\r\n");
}

void WriteCallStack(const CrashEvent& event)
{
    CrashFilter::Print("\r\nCall stack:\r\n");
    CrashFilter::Print("Address           Frame             Logical addr  Module\r\n");
    std::uintptr_t addresses[kMaxStackLines];
    const std::size_t count = CrashGuard::CaptureCallStack(event, addresses, kMaxStackLines);
    const CrashRegisters registers = CrashGuard::ReadRegisters(event);
    for (std::size_t i = 0; i < count; ++i)
    {
        char module[kModulePathSize];
        std::uint32_t section = 0;
        std::uintptr_t offset = 0;
        CrashGuard::GetLogicalAddress(addresses[i], module, sizeof(module), section, offset);
        // Only the faulting frame's frame pointer is known; the unwinder gives return addresses.
        const std::uint64_t frame = i == 0 ? registers.rbp : 0;
        CrashFilter::Print("%016lX  %016lX  %04X:%08lX %s\r\n", static_cast<unsigned long>(addresses[i]),
                           static_cast<unsigned long>(frame), section, static_cast<unsigned long>(offset), module);
    }
}

const char* GetExceptionName(std::uint32_t code)
{
    for (const NamedCode& entry : kExceptionNames)
        if (entry.code == code)
            return entry.name;
    // SignalOfCode yields 0 for a code that is no signal. The description is a fixed, untranslated
    // string from the C library, null for an unknown signal number.
    if (const int signal = CrashGuard::SignalOfCode(code); signal != 0)
        if (const char* description = sigdescr_np(signal))
            return description;
    return "Unknown exception";
}

void TrimCrashLog(const std::string& path, std::size_t limit)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // A missing log reports an error here, which simply means there is nothing to trim. A log of
    // exactly the limit is kept whole.
    if (error || size <= limit)
        return;
    std::string text;
    {
        std::ifstream file(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (!file.good() && !file.eof())
            return;
    }
    // Reports begin with the banner's first line at the start of a line.
    std::size_t keepFrom = std::string::npos;
    // Goes from the oldest report to the newest and stops at the first whose remaining tail fits,
    // which keeps as many as possible. With limit 100, size 250 and starts at 0, 90 and 170, the
    // tails are 250, 160 and 80, so 170 wins.
    for (std::size_t at = text.find(kBannerLine); at != std::string::npos; at = text.find(kBannerLine, at + 1))
        if ((at == 0 || text[at - 1] == '\n') && text.size() - at <= limit)
        {
            keepFrom = at;
            break;
        }
    if (keepFrom == std::string::npos)
    {
        std::filesystem::remove(path, error);
        return;
    }
    // Written beside the log so that the rename stays on one file system and replaces the log in
    // one step; if the process dies halfway, the old log is intact.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(text.data() + keepFrom, static_cast<std::streamsize>(text.size() - keepFrom));
        file.flush();
        // A failed write, such as on a full disk, discards the copy and leaves the untrimmed log
        // in place.
        if (!file)
        {
            std::filesystem::remove(temporary, error);
            return;
        }
    }
    std::filesystem::rename(temporary, path, error);
}

} // namespace Corvanth
