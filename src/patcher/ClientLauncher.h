#pragma once
// Starts the game client after a successful run: by absolute path in the patch directory, with an
// argv array (never a shell), and does not wait for it. Main thread.

#include <filesystem>
#include <string>
#include <vector>

namespace Corvanth::Patcher
{

class ClientLauncher
{
public:
    static constexpr const char* kClientProgram = "Velmor.Client.exe";

    // Splits a command-line text by the Windows rules: blanks separate, double quotes group,
    // backslashes escape quotes.
    static std::vector<std::string> SplitCommandLine(std::string_view text);
    // The client's command line as shown to the user: the program, the startup arguments, then
    // the patcher's own arguments, each in double quotes when it holds a blank.
    static std::string BuildCommandLine(const std::string& startupArguments,
                                        const std::vector<std::string>& patcherArguments);
    // The argv the client gets: the program name, the split startup arguments, the patcher's own.
    static std::vector<std::string> BuildArguments(const std::string& startupArguments,
                                                   const std::vector<std::string>& patcherArguments);
    // Starts the program with that argv and the patch directory as its current directory; false
    // when it could not be started.
    static bool Launch(const std::filesystem::path& program, const std::filesystem::path& directory,
                       const std::vector<std::string>& arguments);
};

} // namespace Corvanth::Patcher
