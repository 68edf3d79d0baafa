// libFuzzer target of the PC2 archive: the input is the database file. The chains "walk" of every
// direction and the animations "walk" and "stand" are asked for; each chain is decoded into its
// memory atlas (not uploaded: there is no OpenGL here) and every frame's hit mask is asked once.

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/MemoryStream.h"
#include "data/vfs/VirtualFileSystem.h"
#include "media/art/ArtArchiveManager.h"
#include "media/art/PC2ImageChain.h"
#include "media/image/programs/InputFileSystem.h"
#include "platform/image/BufferImage.h"
#include "platform/image/Image.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

using namespace Corvanth;

namespace
{

void Exercise(ArtArchive& archive)
{
    volatile std::uint32_t sink = 0;
    for (const char* name : {"walk", "stand"})
        try
        {
            ArtAnimation* animation = archive.GetAnimation(name);
            sink = sink + animation->GetFrameCount() + animation->GetImageChainName().size();
            for (std::uint32_t frame = 0; frame < animation->GetFrameCount(); ++frame)
                sink = sink + animation->GetFrameImage(frame);
        }
        catch (const std::exception&)
        {
        }
    for (std::int32_t direction = 0; direction < 8; ++direction)
        try
        {
            auto* chain = dynamic_cast<PC2ImageChain*>(archive.FindImageChain("walk", direction, 0));
            if (!chain)
                continue;
            sink = sink + chain->GetSurface()->GetWidth();
            for (std::int32_t column = 0; column < chain->GetColumns(); ++column)
            {
                Image* frame = chain->GetFrame(column, 0);
                sink = sink + frame->HitTest(frame->GetOriginX(), frame->GetOriginY(), 2, 2);
            }
        }
        catch (const std::exception&)
        {
        }
    (void)sink;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    PC2ImageChain::SetAtlasLimitForTesting(2048);
    try
    {
        auto fileSystem = MakeRef<VirtualFileSystem>();
        fileSystem->Mount(
            MakeRef<InputFileSystem>(MakeRef<MemoryBuffer>(data, static_cast<std::uint32_t>(size))));
        auto* manager = GC::New<ArtArchiveManager>(fileSystem, 1.0f);
        Exercise(*manager->OpenArchive("Art/fuzz.pc2"));
    }
    catch (const std::exception&)
    {
        // Every refusal is an exception; the sanitizers watch for anything worse.
    }
    GC::RequestPause(false);
    GC::Collect();
    return 0;
}
