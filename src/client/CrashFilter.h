#pragma once
// Runs a body under the crash guard and appends a readable report of any crash to the crash
// log: a fatal signal on any thread, or an exception that nobody caught (code 0xE06D7363, with
// the last error text). The report is written on the crashing thread before anything unwinds,
// with async-signal-safe calls only. One filter runs at a time; main thread.

#include "core/system/CrashGuard.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Corvanth
{

class CrashFilter
{
public:
    // The log keeps its newest reports within this size.
    static constexpr std::size_t kLogLimit = 1024 * 1024;
    // Room left for the report that a crash appends; a report stays well below it.
    static constexpr std::size_t kReportReserve = 64 * 1024;

    CrashFilter();
    virtual ~CrashFilter();
    CrashFilter(const CrashFilter&) = delete;
    CrashFilter& operator=(const CrashFilter&) = delete;

    // Run's result; after a caught exception 0 and HasCrashed. A fatal signal ends the process
    // in OnFatalCrash.
    int RunGuarded();
    bool HasCrashed() const { return m_crashed; }

    // The process's crash log; null raises NullPointerException.
    static void SetLogFileName(const char* name);
    static const char* GetLogFileName();
    // The six banner lines, with the contact's name and address on the third.
    static void WriteBanner(const char* name, const char* address);
    // One format of at most 1,024 characters, appended to the open log.
    static void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // The banner and the application's information block of a report.
    virtual void WriteContact() = 0;
    virtual void WriteInfo() = 0;

protected:
    virtual int Run() = 0;
    // After the report of a fatal signal or of an exception on another thread, on the crashing
    // thread inside the signal or terminate handler: the process cannot go on. Returning lets
    // the signal end the process.
    virtual void OnFatalCrash() {}

private:
    static void OnGuardedCrash(const CrashEvent& event);

    bool m_crashed = false;
};

// Appends one report of the crash to the log; nothing when the log cannot be opened. 0.
int WriteCrashLog(const CrashEvent& event);
void WriteCrashReport(const CrashEvent& event);
void WriteCallStack(const CrashEvent& event);
// The name of a code: the table's, else the signal's description for a signal code, else
// "Unknown exception".
const char* GetExceptionName(std::uint32_t code);

// Keeps the newest whole reports of the log whose total fits in limit bytes (the file is
// removed when none does); replaced atomically. Not signal-safe.
void TrimCrashLog(const std::string& path, std::size_t limit);

} // namespace Corvanth
