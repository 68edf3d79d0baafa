#pragma once
// Named frames of the display tests: saved as PNG into $VELMOR_FRAME_DIR (the build folder's
// "test-frames" when unset) and read back from the file, so that the pixels a test checks are
// the ones saved. Main thread only.

#include "core/GC.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "media/image/ImageLoader.h"
#include "media/support/MediaTestSupport.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

// frame: "rgba32" colours, top row first; gives the colours read back from "<name>.png".
inline std::vector<std::uint32_t> SaveFramePng(const std::string& name, std::uint32_t width, std::uint32_t height,
                                               const std::vector<std::uint32_t>& frame)
{
    const char* folder = std::getenv("VELMOR_FRAME_DIR");
    const std::filesystem::path directory = folder && *folder
                                                ? std::filesystem::path(folder)
                                                : std::filesystem::path(VELMOR_BINARY_DIR) / "test-frames";
    std::filesystem::create_directories(directory);
    auto frames = MakeRef<VirtualFileSystem>();
    frames->Mount(MakeRef<NativeFileSystem>(directory.string()));
    auto* loader = GC::New<ImageLoader>(frames);
    const std::string file = name + ".png";
    loader->SaveImage(file, MakeImage("rgba32", width, height, frame));
    RefPtr<BufferImage> saved;
    std::int32_t alphaMode = 0;
    loader->LoadImage(file, saved, ImageLoadOptions{}, alphaMode);
    EXPECT_EQ(saved->GetWidth(), width);
    EXPECT_EQ(saved->GetHeight(), height);
    return ReadColors(*saved);
}

} // namespace Corvanth::Testing
