#pragma once
// What every art archive format shares: the format's virtual interface, the caches of
// animations and image chains, their lookups by name and the asynchronous chain request. The
// caches are guarded by one mutex: chains and animations may be asked for from the art worker
// and the main thread; handlers run on the main thread.

#include "core/Delegate.h"
#include "core/Event.h"
#include "core/EventArgs.h"
#include "core/GC.h"
#include "core/Task.h"
#include "ArtResource.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace Corvanth
{

class AnimationGraph;
class ArtAnimation;
class ImageChain;
class TransitionTable;

class ImageChainLoadedEventArgs : public EventArgs
{
public:
    // The chain is null when it does not exist or could not be loaded.
    ImageChainLoadedEventArgs(ImageChain* chain, std::string name);

    ImageChain* GetChain() const { return m_chain; }
    const std::string& GetName() const { return m_name; }

private:
    ImageChain* m_chain;
    std::string m_name;
};

// Holds the completion handler of a request until the main thread delivers its result; the
// handler reaches its target only through a weak reference, so a requester collected meanwhile
// is never called.
template <typename TSender, typename TArgs>
class ArtRequestHandler : public virtual GCObject
{
public:
    explicit ArtRequestHandler(const Delegate<TSender, TArgs>& handler) { m_event.Subscribe(handler); }

    // Calls the handler when it is still alive.
    void Deliver(TSender* sender, TArgs& args) const { m_event.Raise(sender, args); }

    void Trace() override { GC::TraceMember(m_event); }
    std::string_view GetTypeName() const override { return "art request handler"; }
    std::size_t GetSize() const override { return sizeof(ArtRequestHandler); }

protected:
    ~ArtRequestHandler() override = default;

private:
    Event<TSender, TArgs> m_event;
};

class ArtArchive;
using ImageChainHandler = Delegate<ArtArchive, ImageChainLoadedEventArgs>;
using ImageChainRequest = ArtRequestHandler<ArtArchive, ImageChainLoadedEventArgs>;

class ArtArchive : public ArtResource
{
public:
    // Loads the index and tables; OpenArchive calls it every time, formats do the work once.
    virtual void Load() {}
    virtual bool IsLoaded() const { return false; }
    virtual std::uint32_t GetDirectionCount() const = 0;
    // The rows of every image chain of the archive.
    virtual std::uint32_t GetFrameGroupCount() const { return 1; }
    virtual std::uint32_t GetSeasonCount() const { return 1; }
    virtual std::uint32_t GetSeasonForDay(std::uint16_t day) const;
    // -1: the format keeps no count.
    virtual std::int32_t GetAnimationCount() const { return -1; }
    virtual std::int32_t GetImageChainCount() const { return -1; }
    // Loads and finishes the chain of direction 0 and season 0 to find out.
    virtual bool HasImageChain(const std::string& name);
    virtual std::string GetFirstImageChainName() const { return {}; }
    virtual bool GetAnimationOffset(const std::string& pointName, std::int32_t& x, std::int32_t& y) const;
    virtual AnimationGraph* GetAnimationGraph() = 0;
    virtual TransitionTable* GetTransitionTable() = 0;
    virtual bool GetFlag1() const { return false; }
    virtual bool GetFlag2() const { return false; }
    virtual bool GetFlag3() const { return false; }
    virtual bool GetFlag4() const { return false; }
    // The values of a named integer property ("sparkle"); false when the archive defines none.
    virtual bool GetIntegerProperty(const std::string& name, std::vector<std::int32_t>& values) const;
    // Every animation is in the cache once Load has run.
    virtual bool AreAnimationsPreloaded() const { return false; }
    virtual ArtAnimation* LoadAnimation(const std::string& name) = 0;
    virtual ImageChain* LoadImageChain(const std::string& name, std::int32_t direction,
                                       std::int32_t season) = 0;

    // InvalidOperationException "Requested animation '<name>' not found in '<archive>'." when
    // there is none.
    ArtAnimation* GetAnimation(const std::string& name);
    bool HasAnimation(const std::string& name);
    // Replaces an entry of that name; a null animation throws the argument-null error. Loaders
    // that preload call it while loading.
    void AddAnimation(ArtAnimation* animation, const std::string& name);
    // The cached or newly loaded chain, or null.
    ImageChain* FindImageChain(const std::string& name, std::int32_t direction, std::int32_t season);
    // FindImageChain, then the chain's Load and Finish on this thread; InvalidOperationException
    // "Requested image chain '<name>' not found in '<archive>'." when there is none. A chain whose
    // load fails leaves the cache and its error reaches the caller.
    ImageChain* GetImageChain(const std::string& name, std::int32_t direction, std::int32_t season);
    // Delivers the chain (null when missing or failed) to the handler with this archive as
    // sender: at once when there is nothing to load, otherwise loaded on the art worker and
    // finished and delivered on the main thread. A null handler throws the argument-null error.
    void GetImageChainAsync(const std::string& name, std::int32_t direction, std::int32_t season,
                            const ImageChainHandler& handler);
    // Drops the cache entry only while it still holds that chain, so the next request loads anew.
    void ForgetImageChain(const std::string& name, std::int32_t direction, std::int32_t season,
                          ImageChain* chain);
    // The facing direction of an angle in degrees, sectors centred on multiples of 360 / count.
    std::int32_t GetDirectionIndex(float angle) const;

    std::size_t GetCachedAnimationCount() const;

    void Trace() override;
    std::string_view GetTypeName() const override { return "art archive"; }
    std::size_t GetSize() const override { return sizeof(ArtArchive); }

protected:
    explicit ArtArchive(std::string name);
    ~ArtArchive() override = default;

private:
    using ChainKey = std::tuple<std::string, std::int32_t, std::int32_t>;

    // Load then Finish; on failure the chain leaves the cache and the error passes on.
    void LoadAndFinish(ImageChain* chain, const std::string& name, std::int32_t direction,
                       std::int32_t season);

    std::map<std::string, ArtAnimation*> m_animations;
    std::map<ChainKey, ImageChain*> m_chains;
    mutable std::mutex m_lock;
};

// The shared part of the two steps of an asynchronous chain request.
class ImageChainTask : public Task
{
public:
    ImageChainTask(ArtArchive* archive, ImageChain* chain, ImageChainRequest* request, std::int32_t direction,
                   std::int32_t season);

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ImageChainTask); }

protected:
    ~ImageChainTask() override = default;

    ArtArchive* m_archive;
    ImageChain* m_chain;
    ImageChainRequest* m_request;
    std::int32_t m_direction;
    std::int32_t m_season;
};

// On the art worker: loads the chain, then posts its finishing to the main thread. A failed load
// is reported on the standard error stream and posts a delivery of no chain instead.
class ImageChainLoadTask final : public ImageChainTask
{
public:
    using ImageChainTask::ImageChainTask;
    void Run() override;
    std::string_view GetTypeName() const override { return "image chain load task"; }
};

// On the main thread: finishes the chain (texture upload) and delivers it; after a failed load
// (no chain to finish) delivers null under the chain's name.
class ImageChainFinishTask final : public ImageChainTask
{
public:
    ImageChainFinishTask(ArtArchive* archive, ImageChain* chain, ImageChainRequest* request,
                         std::int32_t direction, std::int32_t season, bool failed);
    void Run() override;
    std::string_view GetTypeName() const override { return "image chain finish task"; }

private:
    bool m_failed;
};

} // namespace Corvanth
