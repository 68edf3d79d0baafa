// libFuzzer target of the layout loader: the bytes are read as a layout and loaded into the
// desktop of a GUI manager over the sample data, with every element and command name of the GUI
// library registered. A malformed layout must fail with BadImageFormatException, a file error,
// NotSupportedException (an image of no known format), UnicodeException (a text not in UTF-8) or
// an argument error of an element's setter, and leave the desktop as it was; anything else
// aborts. The window is SDL's off-screen one, so no display is needed.

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/TaskQueue.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "data/stream/XmlElement.h"
#include "gui/Desktop.h"
#include "gui/Element.h"
#include "gui/GuiManager.h"
#include "gui/controls/RegisterGuiElements.h"
#include "platform/window/SdlDriver.h"
#include "platform/window/VideoWindow.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <stdexcept>
#include <string_view>
#include <unistd.h>

using namespace Corvanth;

namespace
{

struct Session
{
    GuiManager* manager = nullptr;
    Desktop* desktop = nullptr;
    std::size_t ownChildren = 0;
    std::size_t runs = 0;
};

Session MakeSession();

Session& GetSession()
{
    static Session session = []
    {
        try
        {
            return MakeSession();
        }
        catch (const std::exception& error)
        {
            std::fprintf(stderr, "layout loader: start-up failed: %s\n", error.what());
            std::abort();
        }
    }();
    return session;
}

Session MakeSession()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    // The synthesizer reads its SoundFont relative to the working folder, as the client does: the
    // start-up runs in the data folder, and the fuzzer's own folder is current again afterwards,
    // for its relative corpus and artifact paths.
    const int previous = open(".", O_RDONLY | O_DIRECTORY);
    if (previous < 0 || chdir(VELMOR_DATA_DIR) != 0)
        throw std::runtime_error("cannot enter the data folder");
    RegisterGuiElements();
    VideoWindow* window = VideoWindow::Instance();
    window->Initialize(64, 64, 32);
    RefPtr<VirtualFileSystem> fileSystem = MakeRef<VirtualFileSystem>();
    // The client's icon aliases, which the desktop's own button uses.
    fileSystem->SetAlias("icons:", "Gui/Art/Icons/Small/");
    fileSystem->SetAlias("minicons:", "Gui/Art/Icons/Mini/");
    fileSystem->Mount(MakeRef<NativeFileSystem>(VELMOR_DATA_DIR));
    Session made;
    made.manager = GC::New<GuiManager>(fileSystem, window, 1.0f, nullptr, nullptr, nullptr, false);
    made.desktop = GC::New<Desktop>(made.manager);
    made.manager->AttachDesktop(made.desktop);
    made.ownChildren = made.desktop->GetChildCount();
    if (fchdir(previous) != 0)
        throw std::runtime_error("cannot leave the data folder");
    close(previous);
    return made;
}

[[noreturn]] void Fail(const char* what, const char* detail)
{
    std::fprintf(stderr, "layout loader: %s: %s\n", what, detail);
    std::abort();
}

// The errors a bad layout may fail with: its own format errors, a missing file, an image of no
// known format, a text not in UTF-8, or a value an element's setter refuses (invalid argument,
// out of range).
bool IsLayoutError(const std::exception& error)
{
    return dynamic_cast<const BadImageFormatException*>(&error) ||
           dynamic_cast<const FileException*>(&error) || dynamic_cast<const NotSupportedException*>(&error) ||
           dynamic_cast<const UnicodeException*>(&error) ||
           dynamic_cast<const std::invalid_argument*>(&error) ||
           dynamic_cast<const std::out_of_range*>(&error);
}

void CheckNothingLeft(const Session& session)
{
    if (session.desktop->GetChildCount() != session.ownChildren)
        Fail("a failed load left elements behind", "");
}

} // namespace

// The start-up (the window, the GUI manager and the SoundFont its music loads) runs before the
// first input, outside the time limit of each input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GetSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Session& session = GetSession();
    XmlElement document;
    XmlDocument::Parse(std::string_view(reinterpret_cast<const char*>(data), size), document);
    try
    {
        Element::FromXml(session.desktop, document);
    }
    catch (const std::exception& error)
    {
        if (!IsLayoutError(error))
            Fail("unexpected exception", error.what());
        CheckNothingLeft(session);
    }
    while (session.desktop->GetChildCount() > session.ownChildren)
        Element::RemoveChildAt(session.desktop, session.desktop->GetChildCount() - 1);
    if (++session.runs % 256 == 0)
    {
        GC::RequestPause(false);
        TaskQueue::AddSharedQueuesAsRoots();
        GC::AddRoot(session.manager);
        GC::AddRoot(session.desktop);
        GC::Collect();
    }
    return 0;
}
