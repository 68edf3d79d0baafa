/*
 * Starts the desktop's opener through a process launcher: the one passed in, the one set
 * beforehand, or else the system's.
 */
#include "OpenWithShell.h"

#include "core/system/ExternalProcess.h"

namespace Corvanth
{
namespace
{

// Not owned: whoever sets it must keep it alive until it is replaced or set to null.
ProcessLauncher* g_shellLauncher = nullptr;

} // namespace

bool OpenWithShell(const std::string& text)
{
    return OpenWithShell(text, g_shellLauncher != nullptr ? *g_shellLauncher : ProcessLauncher::System());
}

bool OpenWithShell(const std::string& text, ProcessLauncher& launcher)
{
    return launcher.Launch({"xdg-open", text}) != -1;
}

void SetShellLauncher(ProcessLauncher* launcher)
{
    g_shellLauncher = launcher;
}

} // namespace Corvanth
