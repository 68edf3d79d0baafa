// Screenshots of a client in the game, into the pictures folder of a home folder of the test's
// own: numbering, the file, the status message and the folder failures.

#include "LoginTestSupport.h"
#include "client/ClientConstants.h"
#include "client/Screenshot.h"
#include "core/GC.h"
#include "core/TagValue.h"
#include "core/Text.h"
#include "core/system/RegistryKey.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "gui/GuiManager.h"
#include "media/image/ImageLoader.h"
#include "platform/image/BufferImage.h"
#include "platform/image/FormattedImage.h"
#include "platform/image/ImageBufferLock.h"
#include "platform/image/ImageLock.h"
#include "platform/window/VideoWindow.h"
#include "support/TempDir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Testing;

// Asks for a screenshot the way the main menu does and waits for the message it ends with.
std::u16string TakeScreenshot(ClientHarness& harness)
{
    const std::size_t before = harness.GetGameMessages().size();
    harness.Call([](GuiManager* manager) { (*manager)[kScreenshotObjectName] = GC::New<IntTagValue>(2); });
    if (!harness.RunUntil([&](GuiManager*) { return harness.GetGameMessages().size() > before; }))
        return u"(no message)";
    return harness.GetGameMessages().back();
}

std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Logs in and waits until the game view stands; false when it did not come.
bool EnterTheGame(ClientHarness& harness)
{
    if (!LogInAsNewcomer(harness))
        return false;
    if (!harness.RunUntil(
            [](GuiManager* manager)
            {
                const auto& objects = manager->GetNamedObjects();
                const auto sprites = objects.find(kSpritesObjectName);
                return sprites != objects.end() && sprites->second != nullptr && !manager->IsWaiting();
            }))
        return false;
    harness.RunPasses(5);
    return true;
}

// File permissions as an ordinary user sees them, for the threads started while it lives: root
// would write into a read-only folder anyway, so it gives up the capabilities that override
// file modes (threads take their creator's capabilities when they start).
class FileModesApply
{
public:
    FileModesApply()
    {
        if (::geteuid() != 0)
            return;
        m_dropped = ::syscall(SYS_capget, &m_header, m_saved) == 0;
        if (!m_dropped)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_dropped = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~FileModesApply()
    {
        if (m_dropped)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    FileModesApply(const FileModesApply&) = delete;
    FileModesApply& operator=(const FileModesApply&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_dropped = false;
};

TEST(ScreenshotDisplayTest, ScreenshotsAreNumberedSavedAndReported)
{
    const HomeFolder home;
    ClientHarness harness;
    harness.Start();
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown)) << harness.GetStandardError();
    // Without a game session a message has nowhere to go.
    harness.Call([](GuiManager*) { ShowGameMessage(u"nobody reads this"); });
    EXPECT_TRUE(harness.GetGameMessages().empty());
    ASSERT_TRUE(EnterTheGame(harness));

    // No stored number: the first screenshot, and the number becomes 1.
    const std::filesystem::path first = home.Pictures() / "Velmor" / "Screenshot 1.png";
    EXPECT_EQ(TakeScreenshot(harness), u"Screenshot saved as " + Wide(first.string()) + u".");
    EXPECT_EQ(SettingsRegistryKey().ReadInt(kScreenshotNumberValue, 0), 1);
    ASSERT_TRUE(std::filesystem::exists(first));
    {
        // 24-bit colour PNG: bit depth 8, colour type 2 in the header.
        std::ifstream file(first, std::ios::binary);
        char header[26] = {};
        file.read(header, sizeof(header));
        EXPECT_EQ(header[24], 8);
        EXPECT_EQ(header[25], 2);
    }
    const std::vector<std::uint32_t> frame = harness.SaveFrame("screenshot-world");
    harness.Call(
        [&](GuiManager*)
        {
            auto folder = MakeRef<VirtualFileSystem>();
            folder->Mount(MakeRef<NativeFileSystem>((home.Pictures() / "Velmor").string() + "/"));
            RefPtr<BufferImage> image;
            std::int32_t alphaMode = 0;
            GC::New<ImageLoader>(folder)->LoadImage("Screenshot 1.png", image, ImageLoadOptions{}, alphaMode);
            ASSERT_EQ(static_cast<int>(image->GetWidth()), harness.GetFrameWidth());
            ASSERT_EQ(static_cast<int>(image->GetHeight()), harness.GetFrameHeight());
            // The same picture as the frame the harness read (the view stands still).
            std::size_t same = 0;
            std::vector<std::uint32_t> row(static_cast<std::size_t>(image->GetWidth()));
            ImageLock lock(*image, "screenshot", 0);
            for (std::uint32_t y = 0; y < static_cast<std::uint32_t>(image->GetHeight()); ++y)
            {
                image->ReadPixels(0, y, row.data(), row.size());
                for (std::size_t x = 0; x < row.size(); ++x)
                {
                    const std::uint32_t theirs = frame[static_cast<std::size_t>(y) * row.size() + x];
                    same += (row[x] | 0xFF000000u) == theirs ? 1 : 0;
                }
            }
            EXPECT_GT(same, frame.size() * 95 / 100) << same << " of " << frame.size();
        });
    harness.Call(
        [](GuiManager*)
        {
            // The capture holds exactly what the window's buffer gives through its own lock.
            const RefPtr<BufferImage> surface = VideoWindow::Instance()->GetSurface();
            const RefPtr<BufferImage> captured = Screenshot::Capture(VideoWindow::Instance());
            const RefPtr<BufferImage> locked = FormattedImage::Create(static_cast<std::uint32_t>(surface->GetWidth()),
                                                                      static_cast<std::uint32_t>(surface->GetHeight()),
                                                                      surface->GetFormat());
            surface->CopyTo(locked.Get());
            ImageBufferLock ours(*captured->GetBuffer(), "captured", LockMode::ReadOnly);
            ImageBufferLock theirs(*locked->GetBuffer(), "locked", LockMode::ReadOnly);
            const std::size_t rowLength = static_cast<std::size_t>(surface->GetWidth()) * 4;
            std::size_t differing = 0;
            for (std::uint32_t y = 0; y < surface->GetHeight(); ++y)
                differing += std::memcmp(ours.GetPixels() + static_cast<std::ptrdiff_t>(y) * ours.GetPitch(),
                                         theirs.GetPixels() + static_cast<std::ptrdiff_t>(y) * theirs.GetPitch(),
                                         rowLength) != 0;
            EXPECT_EQ(differing, 0u);
        });

    // 41 stored: number 42; a number whose file exists is skipped.
    SettingsRegistryKey().WriteInt(41, kScreenshotNumberValue);
    const std::u16string second = TakeScreenshot(harness);
    EXPECT_NE(second.find(u"Screenshot 42.png."), std::u16string::npos) << ToUtf8(second);
    std::ofstream(home.Pictures() / "Velmor" / "Screenshot 43.png") << "kept";
    const std::u16string third = TakeScreenshot(harness);
    EXPECT_NE(third.find(u"Screenshot 44.png."), std::u16string::npos) << ToUtf8(third);
    EXPECT_EQ(SettingsRegistryKey().ReadInt(kScreenshotNumberValue, 0), 44);

    // A pictures folder that cannot be made: the folder is named, the number stays.
    // Kept beside the harness's frames for a look.
    std::filesystem::copy_file(first, std::filesystem::path(VELMOR_BINARY_DIR) / "test-frames" / "client" / "screenshot-file.png",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(home.Pictures());
    std::ofstream(home.Pictures()) << "a file where the folder belongs";
    const std::u16string failed = TakeScreenshot(harness);
    EXPECT_EQ(failed.rfind(u"Failed to create screenshot directory: ", 0), 0u) << ToUtf8(failed);
    EXPECT_NE(failed.find(Wide((home.Pictures() / "Velmor").string())), std::u16string::npos) << ToUtf8(failed);
    EXPECT_EQ(SettingsRegistryKey().ReadInt(kScreenshotNumberValue, 0), 44);
    EXPECT_EQ(harness.Stop(), 0);
}

TEST(ScreenshotDisplayTest, AReadOnlyFolderIsReportedAndTheNumberStillMovesOn)
{
    const HomeFolder home;
    const std::filesystem::path folder = home.Pictures() / "Velmor";
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                             std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                             std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    std::u16string message;
    {
        const FileModesApply modes;
        ClientHarness harness;
        harness.Start();
        ASSERT_TRUE(harness.RunUntil(AccountLoginShown)) << harness.GetStandardError();
        ASSERT_TRUE(EnterTheGame(harness));
        message = TakeScreenshot(harness);
        EXPECT_EQ(harness.Stop(), 0);
    }
    // The player reads why, the folder's file is not there, and the next one takes a new number.
    EXPECT_EQ(ToUtf8(message), "Failed to save screenshot: " + std::string(std::strerror(EACCES)) + " (" +
                                   folder.string() + ")");
    EXPECT_FALSE(std::filesystem::exists(folder / "Screenshot 1.png"));
    EXPECT_EQ(SettingsRegistryKey().ReadInt(kScreenshotNumberValue, 0), 1);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
}

} // namespace
} // namespace Corvanth
