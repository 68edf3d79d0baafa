/*
 * Takes a picture of the window and saves it without holding up the frame loop for the encoding.
 * SaveScreenshot prepares the folder, picks a free number and captures the pixels at once, then
 * posts a ScreenshotSaveTask to the background pool. That task reduces, encodes and writes the
 * image, and sends the outcome as a GameMessageTask to the main thread's queue, where
 * ShowGameMessage may use the GUI. Failures reach the player as messages.
 */
#include "Screenshot.h"

#include "client/forms/game/LowerGameToolbar.h"

#include "ClientRun.h"
#include "core/Console.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/ProfileScope.h"
#include "core/TaskQueue.h"
#include "core/Text.h"
#include "core/system/RegistryKey.h"
#include "core/system/UserFolders.h"
#include "data/vfs/VirtualFileSystem.h"
#include "game/view/controls/OwnPlayerText.h"
#include "gui/GuiManager.h"
#include "media/image/ImageCodec.h"
#include "media/image/ImageLoader.h"
#include "net/session/GameSession.h"
#include "net/session/SessionSpriteManager.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLFunctions.h"
#include "platform/gl/GLWindowBuffer.h"
#include "platform/image/BufferImage.h"
#include "platform/image/FormattedImage.h"
#include "platform/image/ImageBufferLock.h"
#include "platform/image/PixelFormat.h"
#include "platform/window/VideoWindow.h"
#include "world/messages/MessageSink.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <vector>
#include <unistd.h>

namespace Corvanth
{
namespace
{

// The file layer reports a file it could not open for writing as not found; when the folder is
// what refuses it, the player is told that and which folder.
std::string SaveFailureText(const std::string& path, const char* failure)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // AT_EACCESS asks with the effective user's rights, the ones that opening a file uses. A path
    // without a folder keeps the given failure text.
    if (!folder.empty() && ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0)
        return std::string(std::strerror(errno)) + " (" + folder.string() + ")";
    return failure;
}

} // namespace

namespace
{

// The window's pixels read by OpenGL straight into the image, whose rows are then put top
// down in place: the window buffer's own lock reads into a fresh scratch buffer of the whole
// window and copies it once more. False, with nothing read, for a surface that is not the
// window's OpenGL buffer of 32-bit pixels or an image whose rows are not packed.
bool ReadWindowInto(const RefPtr<BufferImage>& surface, const RefPtr<BufferImage>& image)
{
    ImageBuffer* source = surface->GetBuffer().Get();
    // The read below writes four bytes per pixel from the window itself, so other buffers and
    // other pixel sizes are left to the caller's plain copy.
    if (dynamic_cast<GLWindowBuffer*>(source) == nullptr || source->GetBytesPerPixel() != 4 ||
        image->GetBuffer()->GetBytesPerPixel() != 4)
        return false;
    const auto width = static_cast<std::size_t>(surface->GetWidth());
    const auto height = static_cast<std::size_t>(surface->GetHeight());
    const std::size_t rowLength = width * 4;
    ImageBufferLock target(*image->GetBuffer(), "Screenshot capture", LockMode::WriteOnly);
    std::uint8_t* pixels = target.GetPixels();
    // OpenGL writes the rows one after another with no gap, which four-byte pixels allow at any
    // width. An image with a longer pitch would come out skewed, so it is refused before anything
    // is read.
    if (target.GetPitch() != static_cast<std::ptrdiff_t>(rowLength))
        return false;
    // Reading pixels needs an OpenGL context current on this thread, which is why the capture
    // cannot move to the background task.
    GLContext::Require();
    if (width != 0 && height != 0)
        gl::ReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE,
                       pixels);
    // OpenGL's rows run bottom up.
    std::vector<std::uint8_t> row(rowLength);
    // Swaps rows from both ends towards the middle: with 5 rows, 0 goes with 4 and 1 with 3, and
    // row 2 stays. Written as top + 1 < bottom, the test also holds for a height of 0, where
    // bottom - 1 would wrap.
    for (std::size_t top = 0, bottom = height; top + 1 < bottom; ++top)
    {
        --bottom;
        std::uint8_t* upper = pixels + top * rowLength;
        std::uint8_t* lower = pixels + bottom * rowLength;
        std::memcpy(row.data(), upper, rowLength);
        std::memcpy(upper, lower, rowLength);
        std::memcpy(lower, row.data(), rowLength);
    }
    // Ends the lock before success is reported, so the caller gets an image that is free to use.
    target.Release();
    return true;
}

} // namespace

RefPtr<BufferImage> Screenshot::Capture(VideoWindow* window)
{
    if (window == nullptr)
        throw NullPointerException("window");
    const ProfileScope timing("Screenshot::Save capture", 0.1);
    const RefPtr<BufferImage> surface = window->GetSurface();
    // The copy has the surface's own size and format, so both ways of filling it below fit.
    RefPtr<BufferImage> copy = FormattedImage::Create(static_cast<std::uint32_t>(surface->GetWidth()),
                                                      static_cast<std::uint32_t>(surface->GetHeight()),
                                                      surface->GetFormat());
    // A refused direct read has written nothing, so the slower copy starts on an untouched image.
    if (!ReadWindowInto(surface, copy))
        surface->CopyTo(copy.Get());
    return copy;
}

void Screenshot::Save(const RefPtr<BufferImage>& image, const RefPtr<VirtualFileSystem>& fileSystem,
                      const std::string& path)
{
    if (image.Get() == nullptr)
        throw NullPointerException("image");
    if (fileSystem.Get() == nullptr)
        throw NullPointerException("fileSystem");
    RefPtr<BufferImage> reduced;
    {
        const ProfileScope timing("Screenshot::Save reduce", 0.1);
        // The rgb24 format has no alpha, so whatever alpha the window's pixels hold stays out of
        // the file. The inner scope ends here, so that this step is timed apart from the encoding.
        reduced = image->ConvertTo(PixelFormat::FromName("rgb24"));
    }
    const ProfileScope timing("Screenshot::Save encode", 0.1);
    GC::New<ImageLoader>(fileSystem)->SaveImage(path, reduced, SaveTarget::Trusted);
}

void Screenshot::CaptureAndSave(VideoWindow* window, const RefPtr<VirtualFileSystem>& fileSystem,
                                const std::string& path)
{
    // Does everything on the calling thread and lets exceptions through, unlike the task below.
    Save(Capture(window), fileSystem, path);
}

// The task keeps its own references, so image and file system outlive the SaveScreenshot call that
// posted it.
ScreenshotSaveTask::ScreenshotSaveTask(RefPtr<BufferImage> image, RefPtr<VirtualFileSystem> fileSystem,
                                       std::string path)
    : m_image(std::move(image)), m_fileSystem(std::move(fileSystem)), m_path(std::move(path))
{
}

void ScreenshotSaveTask::Run()
{
    std::u16string message;
    // Runs on a pool thread, where nobody waits for the result, so an exception is turned into the
    // message and not passed on.
    try
    {
        Screenshot::Save(m_image, m_fileSystem, m_path);
        message = u"Screenshot saved as {Filename}.";
        ReplacePlaceholderUtf8(message, u"Filename", m_path);
    }
    catch (const std::exception& error)
    {
        message = u"Failed to save screenshot: " + FromUtf8Lenient(SaveFailureText(m_path, error.what()), true);
    }
    // Lets go of the pixels as soon as they are written; otherwise they would stay as long as the
    // task object does.
    m_image = nullptr;
    m_fileSystem = nullptr;
    // Showing the text touches the toolbar and the session, so it is left to the main thread.
    TaskQueue::GetMainThreadQueue()->Post(GC::New<GameMessageTask>(std::move(message)));
}

void GameMessageTask::Run()
{
    ShowGameMessage(m_text);
}

void SaveScreenshot()
{
    GuiManager* manager = GetCurrentGuiManager();
    if (manager == nullptr)
        return;
    namespace fs = std::filesystem;
    RegistryKey& settings = SettingsRegistryKey();
    // The last number used; with no value stored it is 0, and the first file is "Screenshot
    // 1.png".
    const int last = settings.ReadInt(kScreenshotNumberValue, 0);
    fs::path folder;
    std::error_code error;
    // There are two ways to fail here: an exception, shown at once, or a code left in error, shown
    // after the block.
    try
    {
        folder = fs::path(GetPicturesDirectory()) / "Velmor";
        fs::create_directories(folder, error);
        // Something else of that name is turned into an error as well, so the steps below can rely
        // on having a directory.
        if (!error && !fs::is_directory(folder, error))
            error = std::make_error_code(std::errc::not_a_directory);
    }
    catch (const std::exception& failure)
    {
        ShowGameMessage(u"Failed to create screenshot directory: " + FromUtf8Lenient(failure.what(), true));
        return;
    }
    if (error)
    {
        // The folder is named: the system's text alone does not say which one failed.
        ShowGameMessage(u"Failed to create screenshot directory: " +
                        FromUtf8Lenient(error.message() + " (" + folder.string() + ")", true));
        return;
    }
    // A number whose file exists (the counter lost, files copied back) is not overwritten.
    int number = last + 1;
    // With 7 stored and "Screenshot 8.png" present, the result is 9. If the check itself fails,
    // exists gives false and the search ends; the bound keeps the increment from overflowing.
    while (fs::exists(folder / ("Screenshot " + std::to_string(number) + ".png"), error) && number < INT32_MAX)
        ++number;
    const std::string path = (folder / ("Screenshot " + std::to_string(number) + ".png")).string();
    // Captured now, on the main thread, so the picture shows this moment however late the task
    // runs.
    RefPtr<BufferImage> image = Screenshot::Capture(manager->GetVideoWindow());
    TaskQueue::GetBackgroundPool()->Post(GC::New<ScreenshotSaveTask>(std::move(image), manager->GetFileSystem(), path));
    // Stored without waiting for the file: a second screenshot taken before the first is written
    // finds no file of that number, and only the counter keeps the two apart. A save that fails
    // still uses up its number.
    settings.WriteInt(number, kScreenshotNumberValue);
}

void ShowGameMessage(const std::u16string& text)
{
    GuiManager* manager = GetCurrentGuiManager();
    if (manager == nullptr)
        return;
    // Without a session the text is dropped, before the hook or the console sees it.
    GameSession* session = GetGameSession(manager);
    if (session == nullptr)
        return;
    // The hook gets the text in addition to the display below, not in place of it.
    if (const ClientRunHooks* hooks = GetClientRunHooks(); hooks != nullptr && hooks->onGameMessage)
        hooks->onGameMessage(text);
    // Exactly one place shows the text: the toolbar if there is one, else the overhead text if the
    // sprite manager takes messages, else the console.
    if (LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager))
        toolbar->OnStatusText(text);
    else if (auto* sink = dynamic_cast<MessageSink*>(session->GetSpriteManager()))
        SpriteOverheadText::Post(sink, text);
    else
        // Before the toolbar exists, the player's log shows them.
        Console::WriteLine(text);
}

} // namespace Corvanth
