/*
 * Runs the client's body and, when it crashes, adds the client's own details to the report and
 * starts the program again in report mode. The setters in CrashContext leave the screen and
 * character in fixed globals, which WriteInfo reads back without needing any live game object.
 * PrepareCrashRelaunch has to run before a crash can be handed over: it fills the argument list
 * that OnFatalCrash uses through RelaunchForCrashReport.
 */
#include "ClientCrashFilter.h"

#include "core/system/RegistryKey.h"
#include "core/system/SignalSafeFormat.h"
#include "game/session/stage/CrashRecord.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

extern char** environ;

namespace Corvanth
{
namespace
{

// Where crash reports are to be sent; printed in the banner.
constexpr const char* kContactName = "the Velmor team";
constexpr const char* kContactAddress = "crashes@velmor.invalid";

// These stay 0 until SetScreen runs, so an earlier crash prints the screen as 0x0 (0X).
std::atomic<std::int32_t> g_screenWidth{0};
std::atomic<std::int32_t> g_screenHeight{0};
std::atomic<std::int32_t> g_guiScale{0};
// Written whole by the main thread; the last byte stays zero, so a reader sees a terminated text.
char g_characterName[64] = {};

// The report mode's command line, made before any crash.
char g_relaunchProgram[4096] = {};
char g_relaunchDirectory[4096] = {};
// Writable arrays, because the argument list holds char pointers and a string literal is const.
char g_reportOption[] = "-report_crash";
char g_dataDirectoryOption[] = "-datadir";
char* g_relaunchArguments[5] = {};

} // namespace

namespace CrashContext
{

void SetScreen(std::int32_t width, std::int32_t height, std::int32_t guiScale)
{
    g_screenWidth.store(width);
    g_screenHeight.store(height);
    g_guiScale.store(guiScale);
}

void SetCharacterName(const std::string& name)
{
    // Keeps at most 63 bytes. The loop also zeroes the unused rest, so "Anna" set after "Roberta"
    // leaves no "rta" behind.
    const std::size_t length = std::min(name.size(), sizeof(g_characterName) - 1);
    for (std::size_t i = 0; i < sizeof(g_characterName) - 1; ++i)
        __atomic_store_n(&g_characterName[i], i < length ? name[i] : '\0', __ATOMIC_RELAXED);
}

} // namespace CrashContext

ClientCrashFilter::ClientCrashFilter(std::function<int()> body) : m_body(std::move(body)) {}

int ClientCrashFilter::Run()
{
    m_result = m_body();
    return m_result;
}

void ClientCrashFilter::WriteContact()
{
    WriteBanner(kContactName, kContactAddress);
}

void ClientCrashFilter::WriteInfo()
{
    char name[sizeof(g_characterName)];
    for (std::size_t i = 0; i < sizeof(name); ++i)
        name[i] = __atomic_load_n(&g_characterName[i], __ATOMIC_RELAXED);
    name[sizeof(name) - 1] = '\0';
    const CrashRecord::Position position = CrashRecord::GetLastPosition();
    Print("\r\nBuild Date:                %s\r\nBuild Time:                %s\r\nScreen:                    %dx%d (%dX)\n"
          "Character Name:            %s\r\nLocation:                  %d,%d,%d on map %d\r\n"
          "Weather:                   %d\r\n",
          __DATE__, __TIME__, g_screenWidth.load(), g_screenHeight.load(), g_guiScale.load(), name, position.x,
          position.y, position.layer, position.map, CrashRecord::GetLastWeather());
}

void ClientCrashFilter::OnFatalCrash()
{
    if (!RelaunchForCrashReport())
    {
        constexpr const char kFailed[] = "Unable to launch the crash reporter.\n";
        WriteSignalSafe(STDERR_FILENO, kFailed, sizeof(kFailed) - 1);
    }
    // Ends the process without exit handlers or static destructors, which could fault again on
    // broken state.
    _exit(kCrashExitCode);
}

void PrepareCrashRelaunch()
{
    // readlink adds no terminator, hence the byte held back. A failure returns -1 and leaves the
    // text empty, which RelaunchForCrashReport takes as not prepared.
    const ssize_t length = readlink("/proc/self/exe", g_relaunchProgram, sizeof(g_relaunchProgram) - 1);
    g_relaunchProgram[length > 0 ? length : 0] = '\0';
    if (getcwd(g_relaunchDirectory, sizeof(g_relaunchDirectory)) == nullptr)
        std::strcpy(g_relaunchDirectory, ".");
    g_relaunchArguments[0] = g_relaunchProgram;
    g_relaunchArguments[1] = g_reportOption;
    g_relaunchArguments[2] = g_dataDirectoryOption;
    g_relaunchArguments[3] = g_relaunchDirectory;
    g_relaunchArguments[4] = nullptr;
}

bool RelaunchForCrashReport()
{
    if (g_relaunchProgram[0] == '\0')
        return false;
    // The argument list's first entry is only the name the child sees. Success means the child was
    // started; nothing waits for it.
    pid_t child = 0;
    // The running image itself, even if its file was replaced meanwhile.
    return posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, g_relaunchArguments, environ) == 0;
}

std::string GetCrashLogPath()
{
    return (RegistryKey::DefaultRoot() / kCrashLogName).string();
}

} // namespace Corvanth
