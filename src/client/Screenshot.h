#pragma once
// Screenshots and game messages. SaveScreenshot copies the window's pixels on the main thread and
// leaves the conversion to 24 bits and the PNG encoding to the background pool; the outcome comes
// back to the main thread as a game message, the status line of the game session.

#include "core/RefCounted.h"
#include "core/Task.h"

#include <string>

namespace Corvanth
{

class BufferImage;
class VideoWindow;
class VirtualFileSystem;

class Screenshot
{
public:
    Screenshot() = delete;
    // A copy of the window surface's pixels, same size and format. Main thread.
    static RefPtr<BufferImage> Capture(VideoWindow* window);
    // Converts to "rgb24" and writes the file through the file system, the codec chosen by the
    // extension; the path may lie outside the file system's root. Raises on failure
    // (NullPointerException for a null image or file system). Any thread.
    static void Save(const RefPtr<BufferImage>& image, const RefPtr<VirtualFileSystem>& fileSystem,
                     const std::string& path);
    static void CaptureAndSave(VideoWindow* window, const RefPtr<VirtualFileSystem>& fileSystem,
                               const std::string& path);
};

// Encodes one captured image on a pool thread, then posts the outcome as a game message.
class ScreenshotSaveTask final : public Task
{
public:
    ScreenshotSaveTask(RefPtr<BufferImage> image, RefPtr<VirtualFileSystem> fileSystem, std::string path);
    void Run() override;
    std::size_t GetSize() const override { return sizeof(ScreenshotSaveTask); }

private:
    RefPtr<BufferImage> m_image;
    RefPtr<VirtualFileSystem> m_fileSystem;
    std::string m_path;
};

// Shows one text through ShowGameMessage on the main thread.
class GameMessageTask final : public Task
{
public:
    explicit GameMessageTask(std::u16string text) : m_text(std::move(text)) {}
    void Run() override;
    std::size_t GetSize() const override { return sizeof(GameMessageTask); }

private:
    std::u16string m_text;
};

inline constexpr const char* kScreenshotNumberValue = "Last Screenshot Number";

// The next screenshot of the current GUI manager's window, numbered after "Last Screenshot
// Number" (a number whose file exists is skipped), into "<Pictures>/Velmor/". Nothing without a
// current GUI manager. Main thread.
void SaveScreenshot();

// A status line of the current game session; dropped without a GUI manager, a net service or a
// game session. Main thread.
void ShowGameMessage(const std::u16string& text);

} // namespace Corvanth
