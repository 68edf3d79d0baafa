#pragma once
// The client program's run: main's steps around the guarded run, the check of "service", and
// RunClient, which starts the engine's subsystems in their fixed order, opens the window, shows
// the login screen (or the controls test) and runs the frame loop until the window closes,
// returning to the login screen after a log-off. Main thread.

#include "core/EventArgs.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Corvanth
{

class GuiManager;
class MemoryStatus;

// What a test puts into the run: a call after every pass of the frame loop, and its own memory
// figures. Main thread.
struct ClientRunHooks
{
    std::function<void(GuiManager*)> afterPass;
    // Called as start-up reaches "engine" (the subsystems and files), "gui manager" (the window
    // and the managers) and "session" (the login screen built).
    std::function<void(const char* step)> onStartupStep;
    const MemoryStatus* memoryStatus = nullptr;
    // Every text that ShowGameMessage hands to a game session.
    std::function<void(const std::u16string&)> onGameMessage;
};

// Null restores the plain run.
void SetClientRunHooks(const ClientRunHooks* hooks);
const ClientRunHooks* GetClientRunHooks();

// The run's GUI manager; null before start-up and after shut-down.
GuiManager* GetCurrentGuiManager();

// main's body: the accessibility keys, the command line, the data directory, the run, and the
// exit code (1 for a command-line error, 0 after a normal run).
int ClientMain(int argumentCount, const char* const* arguments);
// The program's main: as ClientMain, but "-report_crash" runs the crash-report mode (exit code
// 7), and the run is guarded by the client's crash filter: after a crash the report is in the
// crash log, the client is started again in report mode and the process ends with exit code
// 123. A test program may hand in its own body for the guarded run.
int ClientProgramMain(int argumentCount, const char* const* arguments, const std::function<int()>& body = {});
// "service" must be "corvanth" or "steam"; a command-line error is written as "Parsing error:
// <text>" and gives 1.
int ValidateServiceAndRun();
int RunClient();

// The executable's full path, and its folder ending in "/".
std::string GetExecutablePath();
std::string GetExecutableDirectory();

// Installs the art hooks: creature art keeps one more level of detail; PC1 pictures in
// "ArtDir/3/" take their crop and anchor from the art database.
void InstallArtHooks();
bool IsClientCreatureArt(const std::string& path);

// The screenshot countdown of one pass: the value to store next and whether to save now.
struct ScreenshotStep
{
    std::int32_t next = 0;
    bool save = false;
};
ScreenshotStep StepScreenshotCountdown(std::int32_t frames);

} // namespace Corvanth
