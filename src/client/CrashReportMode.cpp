/*
 * Offers to upload the crash log and reports the outcome in message boxes. RunCrashReportMode
 * reads the whole log into memory and passes it to SendCrashReport, which returns a text for the
 * player when the transfer fails. The transfer is driven by polling: OnReportSent fills an Outcome
 * on the caller's stack, and the loop runs until that is marked finished. The log is deleted after
 * an explicit no or a successful upload; the other paths leave it for a later attempt.
 */
#include "CrashReportMode.h"

#include "ClientCrashFilter.h"
#include "WebServiceSettings.h"
#include "core/OptionParser.h"
#include "data/download/DownloadManager.h"
#include "platform/window/SystemMessageBox.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr const char* kCrashedTitle = "Game Crashed";
constexpr const char* kReportedTitle = "Crash Reported";
constexpr const char* kQuestion =
    "The game has crashed.\n\nWould you like to send me the crash information so I can fix it?";
constexpr const char* kThanks =
    "Thank you for sending the crash report. We will look into the crash as soon as we can.";

// The meaning of detail depends on result: an HTTP status for HttpError and NotFound, otherwise an
// error number from the transfer.
struct Outcome
{
    bool finished = false;
    Patcher::DownloadResult result = Patcher::DownloadResult::Failed;
    long detail = 0;
};

// owner is the Outcome given to SetCompletionCallback. Its fields have no lock, so this has to run
// on the thread that polls.
void OnReportSent(Patcher::DownloadRequest&, void* owner, Patcher::DownloadResult result, long detail)
{
    auto* outcome = static_cast<Outcome*>(owner);
    outcome->finished = true;
    outcome->result = result;
    outcome->detail = detail;
}

// An HttpError with detail 503 reads "the server answered with status 503". Results without a case
// of their own fall to the general text with the number.
std::string DescribeFailure(const Outcome& outcome)
{
    switch (outcome.result)
    {
    case Patcher::DownloadResult::HostNotResolved:
        return "the server's name could not be found";
    case Patcher::DownloadResult::ConnectFailed:
        return "the server could not be reached";
    case Patcher::DownloadResult::HttpError:
    case Patcher::DownloadResult::NotFound:
        return "the server answered with status " + std::to_string(outcome.detail);
    default:
        return "the transfer failed (error " + std::to_string(outcome.detail) + ")";
    }
}

std::string UploadFailedText(const std::string& reason)
{
    return "The crash report could not be sent: " + reason +
           ".\n\nPlease report the problem on our web site. Thank you for your help!";
}

void DeleteLog(const std::string& path)
{
    // With an error code the removal does not throw, so a log that is already gone or cannot be
    // deleted does not disturb the dialog.
    std::error_code error;
    std::filesystem::remove(path, error);
}

} // namespace

std::string GetCrashReporterAgent()
{
    // The date and time are those of compiling this source file, so they stay the same when only
    // other files are rebuilt.
    return std::string("Velmor Crash Reporter (Built ") + __DATE__ + " at " + __TIME__ + ")";
}

std::optional<std::string> SendCrashReport(const char* bytes, std::size_t length)
{
    // Has its own try because a failed start must return without reaching the StopTransferLibrary
    // call at the end.
    try
    {
        // The transfer library's global start counts its own uses; this one is the process's.
        Patcher::DownloadManager::StartTransferLibrary();
    }
    catch (const std::exception& error)
    {
        return UploadFailedText(error.what());
    }
    std::optional<std::string> failure;
    try
    {
        const WebServiceSettings settings = WebServiceSettings::FromEnvironment();
        auto request = std::make_shared<Patcher::DownloadRequest>();
        request->SetUrl("https://" + settings.host + ":" + std::to_string(settings.tlsPort) +
                        "/client/report_crash/");
        request->SetUserAgent(GetCrashReporterAgent());
        request->SetPostData(bytes, length);
        // Declared before the download manager and so destroyed after it, which keeps the
        // callback's target valid for as long as the manager exists.
        Outcome outcome;
        request->SetCompletionCallback(&OnReportSent, &outcome);
        Patcher::DownloadManager downloads;
        downloads.Add(request);
        // Only the callback ends this loop, so a failed transfer has to arrive through it as well.
        while (!outcome.finished)
            downloads.Poll(1, 0);
        // Any 2xx answer took the report.
        const bool sent = outcome.result == Patcher::DownloadResult::Done ||
                          (outcome.result == Patcher::DownloadResult::HttpError && outcome.detail >= 200 &&
                           outcome.detail < 300);
        // A status of 202 that arrives as HttpError counts as sent, while 302 or 500 gives the
        // player a failure text.
        if (!sent)
            failure = UploadFailedText(DescribeFailure(outcome));
    }
    catch (const std::exception& error)
    {
        failure = UploadFailedText(error.what());
    }
    // Reached after success and after an exception alike, to balance the start. The manager is
    // already destroyed here, since it belongs to the try block.
    Patcher::DownloadManager::StopTransferLibrary();
    return failure;
}

bool RunCrashReportMode()
{
    if (!OptionParser::Has("report_crash"))
        return false;
    const std::string path = GetCrashLogPath();
    const std::optional<bool> answer = AskSystemQuestion(kCrashedTitle, kQuestion);
    // A question that could not be asked was not declined: the log waits for the next report.
    if (!answer)
        return true;
    if (!*answer)
    {
        DeleteLog(path);
        return true;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        ShowSystemMessage(kCrashedTitle, "Unable to open the crash log. That's odd.", SystemMessageIcon::Error);
        return true;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // Covers an empty log and also the -1 that tellg returns on failure, which would otherwise
    // turn into a huge vector size.
    if (size <= 0)
    {
        ShowSystemMessage(kCrashedTitle, "The crash log is empty. That's odd.", SystemMessageIcon::Error);
        return true;
    }
    file.seekg(0, std::ios::beg);
    std::vector<char> bytes(static_cast<std::size_t>(size));
    file.read(bytes.data(), size);
    // A short read stops here, so a partial log is not sent and then deleted as if it were
    // complete.
    if (file.gcount() != size)
    {
        ShowSystemMessage(kCrashedTitle, "Failed to read the crash log. That's odd.", SystemMessageIcon::Error);
        return true;
    }
    file.close();
    if (const std::optional<std::string> failure = SendCrashReport(bytes.data(), bytes.size()))
    {
        ShowSystemMessage(kCrashedTitle, *failure, SystemMessageIcon::Error);
        return true;
    }
    // Deleted before the message appears, so a report already sent is not offered again if the
    // process ends while the box is open.
    DeleteLog(path);
    ShowSystemMessage(kReportedTitle, kThanks, SystemMessageIcon::Information);
    return true;
}

} // namespace Corvanth
