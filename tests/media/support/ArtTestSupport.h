#pragma once
// Shared by the art archive tests: archives written into a data folder, requesters that record
// what their handlers receive, and waiting for the art worker.

#include "MediaTestSupport.h"
#include "core/GC.h"
#include "core/TaskQueue.h"
#include "media/art/ArtArchive.h"
#include "media/art/ArtArchiveManager.h"
#include "media/art/ImageChain.h"
#include "support/art/PC3Writer.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace Corvanth::Testing
{

// Polls for up to a minute. The limit only ends a wait that would never end: a loaded machine
// running the suite in parallel under the sanitizers took more than five seconds for one open on
// the art worker.
inline bool WaitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs main-thread tasks until the condition holds (or a minute passes).
inline bool DrainMainThreadUntil(const std::function<bool()>& done)
{
    return WaitFor(
        [&]
        {
            TaskQueue::GetMainThreadQueue()->RunPending();
            return done();
        });
}

// Records every archive and chain delivered to it, with the thread it ran on.
class ArtRequester : public virtual GCObject
{
public:
    struct Delivery
    {
        GCObject* sender;
        GCObject* result;
        std::string name;
        std::thread::id thread;
    };

    void OnArchiveOpened(ArtArchiveManager* sender, ArchiveOpenedEventArgs& args)
    {
        deliveries.push_back({sender, args.GetArchive(), args.GetPath(), std::this_thread::get_id()});
    }
    void OnChainLoaded(ArtArchive* sender, ImageChainLoadedEventArgs& args)
    {
        deliveries.push_back({sender, args.GetChain(), args.GetName(), std::this_thread::get_id()});
    }

    std::vector<Delivery> deliveries;
};

using ArchiveDelegate =
    MethodDelegate<&ArtRequester::OnArchiveOpened, ArtArchiveManager, ArchiveOpenedEventArgs>;
using ChainDelegate = MethodDelegate<&ArtRequester::OnChainLoaded, ArtArchive, ImageChainLoadedEventArgs>;

// A solid 2 x 1 frame (logical units at zoom 1) in the given colour.
inline PC3FrameSections SolidFrame(std::uint16_t left, std::uint16_t top, std::uint32_t color,
                                   std::uint32_t zoom = 1)
{
    const std::vector<std::uint32_t> pixels(std::size_t{2} * zoom * zoom, color);
    return EncodeFrame(left, top, static_cast<std::uint16_t>(left + 2), static_cast<std::uint16_t>(top + 1),
                       zoom, pixels);
}

} // namespace Corvanth::Testing
