// The patcher and launcher Velmor: brings the installation up to date, then starts the client.

#include "core/system/SigPipe.h"
#include "patcher/GtkDialogWindow.h"
#include "patcher/PatcherProgram.h"

#include <iostream>

namespace
{

// Supplies the GTK window and message box through PatcherHost, the interface that
// PatcherProgram::Run is handed.
class GtkHost : public Corvanth::Patcher::PatcherHost
{
public:
    std::unique_ptr<Corvanth::Patcher::Win32::WindowBase>
    CreateWindow(Corvanth::Patcher::PatcherAsync& async) override
    {
        return std::make_unique<Corvanth::Patcher::Win32::GtkDialogWindow>(async);
    }

    void ShowErrorBox(const std::string& caption, const std::string& text) override
    {
        Corvanth::Patcher::Win32::GtkDialogWindow::ShowMessageBox(caption, text);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Comes first, since SIGPIPE's default action ends the process when it writes to a closed
    // connection.
    Corvanth::IgnoreSigPipe();
    if (!Corvanth::Patcher::Win32::GtkDialogWindow::InitializeToolkit())
    {
        // Without the toolkit no message box can appear, so the text goes to standard output.
        std::cout << "Unable to open the display." << std::endl;
        return Corvanth::Patcher::PatcherProgram::kExitException;
    }
    // Skips argv[0], the program's name.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    GtkHost host;
    return Corvanth::Patcher::PatcherProgram::Run(arguments, host);
}
