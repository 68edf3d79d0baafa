#pragma once
// Shared by the codec and loader tests: a data folder mounted as a virtual file system, images
// made from and read back as rgba32 colours, and external tools (ffmpeg) run by argv.

#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/Path.h"
#include "data/vfs/VirtualFileSystem.h"
#include "media/image/ImageCodec.h"
#include "platform/image/BufferImage.h"
#include "platform/image/ImageLock.h"
#include "platform/image/MemoryImageBuffer.h"
#include "platform/image/PixelFormat.h"
#include "support/TempDir.h"

#include <cstdint>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace Corvanth::Testing
{

// Runs a program found in PATH with its output discarded; its exit status, or -1.
inline int RunTool(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Writes raw pixels and lets ffmpeg turn them into an image file of the output's extension.
inline void EncodeWithFfmpeg(const TempDir& dir, const std::string& rawPixelFormat, std::uint32_t width,
                             std::uint32_t height, const std::string& pixels, const std::string& outputName,
                             const std::string& outputPixelFormat)
{
    const std::string raw = dir.WriteFile(outputName + ".raw", pixels).string();
    ASSERT_EQ(RunTool({"ffmpeg", "-nostdin", "-y", "-f", "rawvideo", "-pix_fmt", rawPixelFormat, "-s",
                       std::to_string(width) + "x" + std::to_string(height), "-i", raw, "-frames:v", "1",
                       "-pix_fmt", outputPixelFormat, (dir / outputName).string()}),
              0)
        << "ffmpeg could not write " << outputName;
}

// Lets ffmpeg decode an image file into raw pixels of the given layout.
inline std::string DecodeWithFfmpeg(const TempDir& dir, const std::string& inputName,
                                    const std::string& rawPixelFormat)
{
    const std::string raw = (dir / (inputName + ".decoded")).string();
    EXPECT_EQ(RunTool({"ffmpeg", "-nostdin", "-y", "-i", (dir / inputName).string(), "-f", "rawvideo",
                       "-pix_fmt", rawPixelFormat, raw}),
              0)
        << "ffmpeg could not read " << inputName;
    return TempDir::ReadFile(raw);
}

// A fresh data folder mounted alone in a virtual file system.
class DataFolder
{
public:
    DataFolder() : fileSystem(MakeRef<VirtualFileSystem>())
    {
        fileSystem->Mount(MakeRef<NativeFileSystem>(dir.Path().string()));
    }

    RefPtr<Path> PathOf(const std::string& name) const { return MakeRef<Path>(fileSystem, name); }

    TempDir dir;
    RefPtr<VirtualFileSystem> fileSystem;
};

// An image in the named stock format with the given rgba32 colours, row after row.
inline RefPtr<BufferImage> MakeImage(const char* format, std::uint32_t width, std::uint32_t height,
                                     const std::vector<std::uint32_t>& colors)
{
    RefPtr<BufferImage> image =
        BufferImage::Create(MemoryImageBuffer::Create(width, height, 32), PixelFormat::FromName("rgba32"));
    {
        ImageLock lock(*image, "test", 0);
        for (std::uint32_t y = 0; y < height; ++y)
            image->WritePixels(0, y, colors.data() + static_cast<std::size_t>(y) * width, width);
    }
    return image->ConvertTo(PixelFormat::FromName(format));
}

// Every pixel as an rgba32 colour, row after row.
inline std::vector<std::uint32_t> ReadColors(BufferImage& image)
{
    std::vector<std::uint32_t> colors(static_cast<std::size_t>(image.GetWidth()) * image.GetHeight());
    ImageLock lock(image, "test", 1);
    for (std::uint32_t y = 0; y < image.GetHeight(); ++y)
        image.ReadPixels(0, y, colors.data() + static_cast<std::size_t>(y) * image.GetWidth(),
                         image.GetWidth());
    return colors;
}

constexpr std::uint32_t Rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}

inline std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

// A file of the folder decoded by the codec its name chooses, with the alpha mode it reported.
struct Loaded
{
    RefPtr<BufferImage> image;
    std::int32_t alphaMode = -1;
};

inline Loaded Load(const DataFolder& folder, const std::string& name)
{
    Loaded loaded;
    ImageCodec::ForExtension(name)->LoadFile(folder.PathOf(name), loaded.image, {}, loaded.alphaMode);
    return loaded;
}

} // namespace Corvanth::Testing
