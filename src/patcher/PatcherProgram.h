#pragma once
// The patcher program's body: options, patch directory, engine and worker, the window loop, and
// the client's launch when the run reached "Launching". Main thread.

#include "patcher/PatchServices.h"
#include "patcher/WindowBase.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Corvanth::Patcher
{

// What the program takes from its surroundings; the real program uses GTK and the patch library,
// tests put their own window, launcher and folders.
class PatcherHost
{
public:
    virtual ~PatcherHost();
    virtual std::unique_ptr<Win32::WindowBase> CreateWindow(PatcherAsync& async) = 0;
    virtual void ShowErrorBox(const std::string& caption, const std::string& text) = 0;
    // The folder of the program file: the default patch directory and where "Velmor.ini" lies.
    virtual std::filesystem::path GetProgramDirectory();
    virtual std::unique_ptr<PatchTransport> CreateTransport();
    virtual std::unique_ptr<PatchDigests> CreateDigests();
    virtual bool LaunchClient(const std::filesystem::path& program, const std::filesystem::path& directory,
                              const std::vector<std::string>& arguments);
};

class PatcherProgram
{
public:
    static constexpr const char* kProgramCode = "Velmor";
    static constexpr int kExitBadPatchDirectory = 2;
    static constexpr int kExitException = 7;

    // The exit code: 0 after a normal end, 2 for a bad patch directory, 7 after an exception.
    static int Run(const std::vector<std::string>& arguments, PatcherHost& host);

private:
    static int RunBody(const std::vector<std::string>& arguments, PatcherHost& host);
};

} // namespace Corvanth::Patcher
