#pragma once
// Opens a file or URL in its external program (xdg-open) or a file in the user's editor
// ($VISUAL, then $EDITOR, else xdg-open), and keeps the started process to ask whether it still
// runs. Programs get an argv array; nothing goes through a shell. Used on the main thread.

#include "core/GCObject.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Corvanth
{

// Starts a program from an argv array (argv[0] looked up in PATH). Tests hand in their own.
class ProcessLauncher
{
public:
    virtual ~ProcessLauncher();
    // The new process's id, or -1 when it could not be started.
    virtual pid_t Launch(const std::vector<std::string>& arguments) = 0;

    // posix_spawnp with the process's environment.
    static ProcessLauncher& System();
};

// A collectable object (built with GC::New); the collector's native-destructor pass lets go of
// the process it holds.
class ExternalProcess : public virtual GCObject
{
public:
    // The launcher must outlive the object.
    explicit ExternalProcess(ProcessLauncher& launcher = ProcessLauncher::System());

    // Closes any process held, then starts the editor (edit) or the opener; true on success.
    bool Open(const std::string& path, bool edit);
    bool Open(const std::string& path);
    bool IsRunning();
    // Lets go of the process held, if any; the process itself keeps running.
    void Close();

    // The argv that opens or edits the path, from the environment.
    static std::vector<std::string> BuildCommand(const std::string& path, bool edit);

    std::size_t GetSize() const override { return sizeof(ExternalProcess); }

protected:
    ~ExternalProcess() override;

private:
    ProcessLauncher* m_launcher;
    pid_t m_process = -1;
};

} // namespace Corvanth
