/*
 * Caches an archive's animations by name and its image chains by name, direction and season, and
 * creates them on first use. A synchronous request runs a chain's Load and Finish on the calling
 * thread; an asynchronous one runs Load on the worker, then posts a second task that runs Finish
 * on the main thread and delivers the result. A chain whose Load or Finish fails is taken out of
 * the cache and, for asynchronous callers, reported as null together with its name. The lock
 * guards the chain cache during lookup, creation and removal, but is not held during Load or
 * Finish.
 */
#include "ArtArchive.h"

#include "core/Console.h"
#include "core/Exceptions.h"
#include "core/TaskQueue.h"
#include "ImageChain.h"

#include <cmath>
#include <exception>
#include <utility>

namespace Corvanth
{

namespace
{

// The sector step is 359.99 degrees, not 360, as the direction tables were made with it.
constexpr float kTurn = 359.99f;
// Beyond this many turns the steps are taken at once, so that huge angles end.
constexpr double kStepLimit = 1.0e6;

std::string ChainNotFound(const std::string& name, const std::string& archive)
{
    return "Requested image chain '" + name + "' not found in '" + archive + "'.";
}

} // namespace

ImageChainLoadedEventArgs::ImageChainLoadedEventArgs(ImageChain* chain, std::string name)
    : m_chain(chain), m_name(std::move(name))
{
}

ArtArchive::ArtArchive(std::string name) : ArtResource(std::move(name)) {}

// Without an override each day falls into season 0, so the day never causes other chains to be
// requested.
std::uint32_t ArtArchive::GetSeasonForDay(std::uint16_t) const
{
    return 0;
}

bool ArtArchive::GetIntegerProperty(const std::string&, std::vector<std::int32_t>&) const
{
    return false;
}

// Not a cheap lookup: it loads and finishes the chain for direction 0 and season 0. An
// InvalidOperationException raised while loading also gives false, and other exceptions pass
// through.
bool ArtArchive::HasImageChain(const std::string& name)
{
    try
    {
        GetImageChain(name, 0, 0);
        return true;
    }
    catch (const InvalidOperationException&)
    {
        return false;
    }
}

bool ArtArchive::GetAnimationOffset(const std::string&, std::int32_t&, std::int32_t&) const
{
    return false;
}

ArtAnimation* ArtArchive::GetAnimation(const std::string& name)
{
    if (AreAnimationsPreloaded())
    {
        // The cache no longer changes once the animations are preloaded.
        const auto found = m_animations.find(name);
        if (found != m_animations.end())
            return found->second;
    }
    else
    {
        // The lock is held across LoadAnimation, so two threads asking for the same name do not
        // both load it. A null result is not cached, and a missing name is looked for again each
        // time.
        std::unique_lock guard(m_lock);
        const auto found = m_animations.find(name);
        if (found != m_animations.end())
            return found->second;
        if (ArtAnimation* loaded = LoadAnimation(name))
        {
            m_animations[name] = loaded;
            return loaded;
        }
    }
    throw InvalidOperationException("Requested animation '" + name + "' not found in '" + GetName() + "'.");
}

bool ArtArchive::HasAnimation(const std::string& name)
{
    try
    {
        GetAnimation(name);
        return true;
    }
    catch (const InvalidOperationException&)
    {
        return false;
    }
}

void ArtArchive::AddAnimation(ArtAnimation* animation, const std::string& name)
{
    if (!animation)
        ThrowNullPointerException("##variable");
    m_animations[name] = animation;
}

std::size_t ArtArchive::GetCachedAnimationCount() const
{
    return m_animations.size();
}

// The chain returned may not be loaded yet. Requests for the same key share one object, and the
// callers see to Load and Finish.
ImageChain* ArtArchive::FindImageChain(const std::string& name, std::int32_t direction, std::int32_t season)
{
    std::lock_guard guard(m_lock);
    ChainKey key{name, direction, season};
    const auto found = m_chains.find(key);
    if (found != m_chains.end() && found->second)
        return found->second;
    // Nothing is stored for a null result, so a later request asks again.
    ImageChain* chain = LoadImageChain(name, direction, season);
    if (chain)
        m_chains[std::move(key)] = chain;
    return chain;
}

void ArtArchive::ForgetImageChain(const std::string& name, std::int32_t direction, std::int32_t season,
                                  ImageChain* chain)
{
    std::lock_guard guard(m_lock);
    const auto found = m_chains.find(ChainKey{name, direction, season});
    // The pointer is compared because another request may have put a fresh chain under this key
    // since the failure; that one must stay.
    if (found != m_chains.end() && found->second == chain)
        m_chains.erase(found);
}

void ArtArchive::LoadAndFinish(ImageChain* chain, const std::string& name, std::int32_t direction,
                               std::int32_t season)
{
    try
    {
        chain->Load();
        chain->Finish();
    }
    catch (...)
    {
        // A failed chain is not kept: the next request tries again instead of showing a chain
        // with missing frames.
        ForgetImageChain(name, direction, season, chain);
        throw;
    }
}

ImageChain* ArtArchive::GetImageChain(const std::string& name, std::int32_t direction, std::int32_t season)
{
    ImageChain* chain = FindImageChain(name, direction, season);
    if (!chain)
        throw InvalidOperationException(ChainNotFound(name, GetName()));
    // Runs for a cached chain as well, so Load and Finish have to accept repeated calls on the
    // same chain.
    LoadAndFinish(chain, name, direction, season);
    return chain;
}

// The handler may run before this returns, when the chain is missing or already loaded; otherwise
// it runs later from the main thread's queue. Callers must have their state ready before they
// call.
void ArtArchive::GetImageChainAsync(const std::string& name, std::int32_t direction, std::int32_t season,
                                    const ImageChainHandler& handler)
{
    ImageChain* chain = FindImageChain(name, direction, season);
    if (!chain)
    {
        if (handler.IsAlive())
        {
            ImageChainLoadedEventArgs args(nullptr, name);
            handler.Invoke(this, args);
        }
        return;
    }
    if (chain->IsLoaded())
    {
        // A loaded chain still goes through Load, which hands back a remembered failure.
        try
        {
            LoadAndFinish(chain, name, direction, season);
        }
        catch (const std::exception& error)
        {
            Console::WriteLine(
                ("Image chain '" + name + "' of '" + GetName() + "' failed: " + error.what()).c_str());
            chain = nullptr;
        }
        if (handler.IsAlive())
        {
            ImageChainLoadedEventArgs args(chain, name);
            handler.Invoke(this, args);
        }
        return;
    }
    auto* request = GC::New<ImageChainRequest>(handler);
    TaskQueue::GetWorker()->Post(GC::New<ImageChainLoadTask>(this, chain, request, direction, season));
}

std::int32_t ArtArchive::GetDirectionIndex(float angle) const
{
    // A count of 0 is answered with index 0 before it can be used as a divisor.
    const float count = static_cast<float>(GetDirectionCount());
    if (count == 0.0f)
        return 0;
    // Half a sector is added so that each direction is centred on its angle. With 8 directions, 10
    // degrees becomes 32.5 and gives index 0, 30 becomes 52.5 and gives 1, and 350 becomes 372.5,
    // wraps to 12.51 and gives 0 again.
    double turned = static_cast<double>(angle) + 180.0 / static_cast<double>(count);
    if (!std::isfinite(turned))
        return 0;
    // Around 1e10, neighbouring floats lie 1024 apart, so subtracting one turn would round back to
    // the same value and the loop below would not end. The remainder keeps its sign, and the first
    // loop then lifts a negative one.
    if (std::fabs(turned) > kStepLimit * kTurn)
        turned = std::fmod(turned, static_cast<double>(kTurn));
    float b = static_cast<float>(turned);
    while (b < 0.0f)
        b = static_cast<float>(static_cast<double>(b) + static_cast<double>(kTurn));
    while (b >= 360.0f)
        b = static_cast<float>(static_cast<double>(b) - static_cast<double>(kTurn));
    return static_cast<std::int32_t>(count * b / 360.0f);
}

void ArtArchive::Trace()
{
    // No lock: collections run while every worker waits between tasks, outside this mutex.
    for (const auto& [name, animation] : m_animations)
        GC::AddRoot(animation);
    for (const auto& [key, chain] : m_chains)
        GC::AddRoot(chain);
}

ImageChainTask::ImageChainTask(ArtArchive* archive, ImageChain* chain, ImageChainRequest* request,
                               std::int32_t direction, std::int32_t season)
    : m_archive(archive), m_chain(chain), m_request(request), m_direction(direction), m_season(season)
{
}

// A queued task must keep its chain alive by itself, since ForgetImageChain may already have
// removed it from the archive's cache.
void ImageChainTask::Trace()
{
    GC::AddRoot(m_archive);
    GC::AddRoot(m_chain);
    GC::AddRoot(m_request);
}

void ImageChainLoadTask::Run()
{
    bool failed = false;
    try
    {
        m_chain->Load();
    }
    catch (const std::exception& error)
    {
        Console::WriteLine(("Async loader failed on " + m_chain->GetName() + " in " + m_archive->GetName() +
                            ": " + error.what())
                               .c_str());
        // Forgotten before the finish task is posted, so a request made after the failure is
        // delivered gets a new chain.
        m_archive->ForgetImageChain(m_chain->GetName(), m_direction, m_season, m_chain);
        failed = true;
    }
    // Posted after a failure too; without it the requester would wait for an answer that does not
    // come.
    TaskQueue::GetMainThreadQueue()->Post(
        GC::New<ImageChainFinishTask>(m_archive, m_chain, m_request, m_direction, m_season, failed));
}

ImageChainFinishTask::ImageChainFinishTask(ArtArchive* archive, ImageChain* chain, ImageChainRequest* request,
                                           std::int32_t direction, std::int32_t season, bool failed)
    : ImageChainTask(archive, chain, request, direction, season), m_failed(failed)
{
}

void ImageChainFinishTask::Run()
{
    // Only the delivered pointer becomes null on failure. m_chain stays set, since its name is
    // still needed for the log and the arguments.
    ImageChain* delivered = m_failed ? nullptr : m_chain;
    if (delivered)
    {
        try
        {
            delivered->Finish();
        }
        catch (const std::exception& error)
        {
            // The frame loop must go on: the requester hears of no chain instead.
            Console::WriteLine(
                ("Finishing image chain " + m_chain->GetName() + " failed: " + error.what()).c_str());
            m_archive->ForgetImageChain(m_chain->GetName(), m_direction, m_season, m_chain);
            delivered = nullptr;
        }
    }
    // The name goes along even without a chain, so that a requester waiting for several chains can
    // tell which one is missing.
    ImageChainLoadedEventArgs args(delivered, m_chain->GetName());
    m_request->Deliver(m_archive, args);
}

} // namespace Corvanth
