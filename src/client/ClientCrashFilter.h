#pragma once
// The client's crash filter: its guarded body is the client run, its banner names where to send
// the report, its information block the CrashContext. After a fatal crash it starts the client
// again in report mode and ends the process with exit code 123.

#include "CrashFilter.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Corvanth
{

// What the crash report says about the run: written on the main thread as the run learns it,
// read by the crash writer on any thread, lock-free (a report may mix two updates).
namespace CrashContext
{
void SetScreen(std::int32_t width, std::int32_t height, std::int32_t guiScale);
// Cut to 63 bytes.
void SetCharacterName(const std::string& name);
} // namespace CrashContext

inline constexpr int kCrashExitCode = 123;
inline constexpr int kReportModeExitCode = 7;
inline constexpr const char* kCrashLogName = "CRASHES.TXT";

class ClientCrashFilter final : public CrashFilter
{
public:
    // The body is ValidateServiceAndRun unless a test program hands in its own.
    explicit ClientCrashFilter(std::function<int()> body);
    int GetResult() const { return m_result; }

    void WriteContact() override;
    void WriteInfo() override;

protected:
    int Run() override;
    void OnFatalCrash() override;

private:
    std::function<int()> m_body;
    int m_result = 0;
};

// Prepares the report-mode command line ("-report_crash -datadir <the working directory>") so
// that a crash handler can start it without allocating. Main thread, before the guarded run.
void PrepareCrashRelaunch();
// Starts the executable again with that command line; false when it could not be started.
// Async-signal-safe.
bool RelaunchForCrashReport();

// The crash log's full path: the settings store's folder and "CRASHES.TXT".
std::string GetCrashLogPath();

} // namespace Corvanth
