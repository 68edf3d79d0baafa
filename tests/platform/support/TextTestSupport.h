/*
 * Lets a text test load real fonts through the virtual file system and compare drawn text as plain
 * values. FontFolder prepares the files, the test builds its own font manager on them, and the
 * finished image is copied into TextPixels, which stays valid after the image is unlocked.
 */
#pragma once
// What the text tests share: a file system with the installed DejaVu fonts linked into a fresh
// folder (never copied), a font manager over it, and the pixels of a text image as colours.

#include "core/GC.h"
#include "core/TaskQueue.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "platform/image/BufferImage.h"
#include "platform/text/FontFace.h"
#include "platform/text/FontManager.h"
#include "platform/text/FontSize.h"
#include "platform/image/ImageLock.h"
#include "support/TempDir.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

inline const char* const kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

// "rgba32" colours: red in bits 0-7, alpha in bits 24-31.
struct TextPixels
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> colors;

    // Neither coordinate is checked, so x must be below width and y below height.
    std::uint32_t At(std::uint32_t x, std::uint32_t y) const { return colors[std::size_t(y) * width + x]; }
    // The casts keep the low 8 bits: 0x80FF3301 has red 0x01, green 0x33, blue 0xFF and alpha
    // 0x80.
    static std::uint8_t Red(std::uint32_t color) { return static_cast<std::uint8_t>(color); }
    static std::uint8_t Green(std::uint32_t color) { return static_cast<std::uint8_t>(color >> 8); }
    static std::uint8_t Blue(std::uint32_t color) { return static_cast<std::uint8_t>(color >> 16); }
    static std::uint8_t Alpha(std::uint32_t color) { return static_cast<std::uint8_t>(color >> 24); }
    bool operator==(const TextPixels&) const = default;
};

inline TextPixels ReadTextPixels(BufferImage& image)
{
    TextPixels pixels{image.GetWidth(), image.GetHeight(), {}};
    ImageLock lock(image, "check", LockMode::ReadOnly);
    // Rows form the outer loop so that the order of the pushes matches the index At computes.
    for (std::uint32_t y = 0; y < pixels.height; ++y)
        for (std::uint32_t x = 0; x < pixels.width; ++x)
            pixels.colors.push_back(image.GetPixel(x, y));
    return pixels;
}

// The roots must be in place before Collect, so that root and the shared task queues keep what
// they refer to.
inline void CollectText(GCObject* root)
{
    GC::RequestPause(false);
    TaskQueue::AddSharedQueuesAsRoots();
    GC::AddRoot(root);
    GC::Collect();
}

class FontFolder
{
public:
    FontFolder() : fileSystem(MakeRef<VirtualFileSystem>())
    {
        // Creating a link does not check its target, so a font that is not installed shows up only
        // when it is opened.
        for (const char* name :
             {"DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSansMono.ttf", "DejaVuSans-Bold.ttf"})
            std::filesystem::create_symlink(std::filesystem::path(kDejaVuFolder) / name, folder / name);
        fileSystem->Mount(MakeRef<NativeFileSystem>(folder.Path().string()));
    }

    FontSize* Size(FontManager* manager, const char* name, unsigned points) const
    {
        return manager->GetFace(name)->GetSize(points);
    }

    // Declared before fileSystem and therefore destroyed after it.
    TempDir folder;
    RefPtr<VirtualFileSystem> fileSystem;
};

} // namespace Corvanth::Testing
