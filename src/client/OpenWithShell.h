#pragma once
// Hands a URL or a path to the desktop's opener ("xdg-open"), as one argv entry, never through a
// shell. The caller reports a failure. Main thread.

#include <string>

namespace Corvanth
{

class ProcessLauncher;

// True when the opener started.
bool OpenWithShell(const std::string& text);
bool OpenWithShell(const std::string& text, ProcessLauncher& launcher);
// The launcher the one-argument form uses; null restores the system's. Tests hand in their own.
void SetShellLauncher(ProcessLauncher* launcher);

} // namespace Corvanth
