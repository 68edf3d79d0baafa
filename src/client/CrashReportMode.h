#pragma once
// The second process after a crash ("-report_crash"): asks the player whether to send the crash
// log, uploads it to the client web service over HTTPS and deletes it once sent (or declined).
// Main thread, before and without the client run.

#include <cstddef>
#include <optional>
#include <string>

namespace Corvanth
{

// True when "report_crash" was given, whatever the outcome; false (nothing done) otherwise.
bool RunCrashReportMode();

// POSTs the log's raw bytes to "https://<web host>:<TLS port>/client/report_crash/"; nothing on
// success (an HTTP 2xx answer), else the text to show the player.
std::optional<std::string> SendCrashReport(const char* bytes, std::size_t length);

// "Velmor Crash Reporter (Built <date> at <time>)".
std::string GetCrashReporterAgent();

} // namespace Corvanth
