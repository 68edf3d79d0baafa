#include "SpriteManager.h"

#include "ObservableList.h"
#include "Sprite.h"
#include "SpriteListing.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/ProfileScope.h"
#include "core/WeakReference.h"
#include "data/storage/ObjectStorage.h"
#include "data/vfs/VirtualFileSystem.h"
#include "media/art/ArtArchiveManager.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/opacket.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace Corvanth
{

namespace
{

constexpr double kPhaseARate = 0.565931f;
constexpr double kPhaseBRate = 11.111111f;
constexpr double kPhaseCRate = 0.1f;
constexpr std::uintptr_t kLowestLikelyPointer = 256;
constexpr std::size_t kPrefetchAhead = 4;

float AdvancePhase(float phase, float timeStep, double rate)
{
    double value = static_cast<double>(phase) + static_cast<double>(timeStep) * rate;
    while (value >= 1.0)
        value -= 1.0;
    float stored = static_cast<float>(value);
    // Rounding to float may land on 1 itself.
    while (stored >= 1.0f)
        stored -= 1.0f;
    return stored;
}

// The crowd limit's waiting time for a count of removal-pending sprites.
float CrowdLimit(std::size_t pending)
{
    if (pending < 100)
        return 5.0f;
    if (pending < 200)
        return 1.0f;
    return 0.2f;
}

// Clears the refreshing flag however the walk ends.
class RefreshingFlag
{
public:
    explicit RefreshingFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    RefreshingFlag(const RefreshingFlag&) = delete;
    RefreshingFlag& operator=(const RefreshingFlag&) = delete;
    ~RefreshingFlag() { m_flag = false; }

private:
    bool& m_flag;
};

} // namespace

SpriteRemovedEventArgs::SpriteRemovedEventArgs(Sprite* sprite, bool destroyed)
    : m_sprite(sprite), m_destroyed(destroyed)
{
    if (sprite == nullptr)
        ThrowNullPointerException("sprite");
}

void NamedObjectTable::SetNamedObject(const std::string& name, GCObject* object)
{
    if (object)
        m_namedObjects[name] = object;
    else
        m_namedObjects.erase(name);
}

GCObject* NamedObjectTable::GetNamedObject(const std::string& name) const
{
    const auto found = m_namedObjects.find(name);
    return found == m_namedObjects.end() ? nullptr : found->second;
}

void NamedObjectTable::Trace()
{
    for (const auto& [name, object] : m_namedObjects)
        GC::AddRoot(object);
}

SpriteManager::SpriteManager() = default;

SpriteManager::~SpriteManager() = default;

void SpriteManager::Add(Sprite* sprite)
{
    if (!sprite)
        ThrowNullPointerException("sprite");
    const auto position = std::lower_bound(m_sprites.begin(), m_sprites.end(), sprite, std::less<Sprite*>());
    if (position != m_sprites.end() && *position == sprite)
        throw std::out_of_range("Sprite already added.");
    if (reinterpret_cast<std::uintptr_t>(sprite) < kLowestLikelyPointer)
        throw RuntimeException("Likely bad pointer added.");
    m_byId.emplace(sprite->GetId(), sprite);
    const std::size_t index = static_cast<std::size_t>(position - m_sprites.begin());
    try
    {
        m_resting.insert(m_resting.begin() + static_cast<std::ptrdiff_t>(index), 0);
        try
        {
            m_sprites.insert(position, sprite);
        }
        catch (...)
        {
            m_resting.erase(m_resting.begin() + static_cast<std::ptrdiff_t>(index));
            throw;
        }
    }
    catch (...)
    {
        m_byId.erase({sprite->GetId(), sprite});
        throw;
    }
    // A sprite that sorts before the next one to visit (also when it takes that one's index) is
    // left for the next pass.
    if (m_isRefreshing && index <= m_refreshCursor)
        ++m_refreshCursor;
}

bool SpriteManager::EraseSprite(Sprite* sprite)
{
    const auto position = std::lower_bound(m_sprites.begin(), m_sprites.end(), sprite, std::less<Sprite*>());
    if (position == m_sprites.end() || *position != sprite)
        return false;
    const std::size_t index = static_cast<std::size_t>(position - m_sprites.begin());
    m_sprites.erase(position);
    m_resting.erase(m_resting.begin() + static_cast<std::ptrdiff_t>(index));
    sprite->m_resting = false;
    if (m_isRefreshing && index < m_refreshCursor)
        --m_refreshCursor;
    return true;
}

bool SpriteManager::RestSprite(Sprite* sprite)
{
    if (!m_isRefreshing || m_refreshCursor == 0 || m_sprites[m_refreshCursor - 1] != sprite)
        return false;
    m_resting[m_refreshCursor - 1] = 1;
    return true;
}

void SpriteManager::WakeSprite(Sprite* sprite)
{
    const auto position = std::lower_bound(m_sprites.begin(), m_sprites.end(), sprite, std::less<Sprite*>());
    if (position != m_sprites.end() && *position == sprite)
        m_resting[static_cast<std::size_t>(position - m_sprites.begin())] = 0;
}

void SpriteManager::Remove(Sprite* sprite, bool destroyed)
{
    if (!sprite)
        ThrowNullPointerException("sprite");
    if (!Contains(sprite))
        throw std::out_of_range("Sprite not added.");

    EventArgs removing;
    sprite->OnRemoving(removing);
    SpriteRemovedEventArgs removed(sprite, destroyed);
    RaiseSpriteRemoved(removed);

    if (SpriteLocation* space = sprite->GetSpace())
        if (SpriteListing* listing = space->GetSpriteListing())
        {
            listing->Update(sprite, sprite->GetTile(), TilePosition{}, nullptr);
            // Mended: a sprite that left its listing no longer names it, so that placing it again
            // after a new Initialize enters the listing afresh instead of moving inside it.
            if (sprite->GetListing() == listing)
                sprite->ForgetListing();
        }

    // The handlers may have removed this sprite already.
    m_byId.erase({sprite->GetId(), sprite});
    EraseSprite(sprite);
    if (Contains(sprite))
        throw std::out_of_range("Sprite didn't delete.");

    EventArgs after;
    sprite->OnRemoved(after);
    sprite->Uninitialize();
}

void SpriteManager::RemoveWhere(const SpriteFilter& filter)
{
    std::vector<Sprite*> chosen = FindAll(filter);
    for (auto sprite = chosen.rbegin(); sprite != chosen.rend(); ++sprite)
        Remove(*sprite, false);
}

void SpriteManager::RemoveAll()
{
    RemoveWhere(AnySpriteFilter());
}

bool SpriteManager::Contains(Sprite* sprite) const
{
    if (!sprite)
        ThrowNullPointerException("sprite");
    return std::binary_search(m_sprites.begin(), m_sprites.end(), sprite, std::less<Sprite*>());
}

Sprite* SpriteManager::FindSprite(std::string_view typeName, std::int32_t id) const
{
    for (auto entry = m_byId.lower_bound({id, nullptr}); entry != m_byId.end() && entry->first == id; ++entry)
        if (entry->second->GetTypeName() == typeName)
            return entry->second;
    return nullptr;
}

std::vector<Sprite*> SpriteManager::FindAll(const SpriteFilter& filter) const
{
    std::vector<Sprite*> found;
    for (Sprite* sprite : m_sprites)
        if (filter.Accepts(sprite))
            found.push_back(sprite);
    return found;
}

void SpriteManager::OnSpriteIdChanged(Sprite* sprite, std::int32_t oldId, std::int32_t newId)
{
    if (m_byId.erase({oldId, sprite}) != 0)
        m_byId.emplace(newId, sprite);
}

void SpriteManager::RegisterMap(SpriteLocation* space)
{
    if (!space)
        ThrowNullPointerException("space");
    std::int32_t id = 0;
    if (!space->GetTileMapId(id))
        return;
    for (WeakReference* entry : m_maps)
        if (entry->Get() == static_cast<GCObject*>(space))
            throw std::invalid_argument("map: Already registered.");
    m_maps.push_back(GC::GetWeakReference(space));
}

SpriteLocation* SpriteManager::FindSpaceById(std::int32_t id)
{
    for (auto entry = m_maps.begin(); entry != m_maps.end();)
    {
        auto* space = dynamic_cast<SpriteLocation*>((*entry)->Get());
        if (!space)
        {
            entry = m_maps.erase(entry);
            continue;
        }
        std::int32_t spaceId = 0;
        if (space->GetTileMapId(spaceId) && spaceId == id)
            return space;
        ++entry;
    }
    return nullptr;
}

std::ptrdiff_t SpriteManager::FindMapEntry(SpriteLocation* space)
{
    for (auto entry = m_maps.begin(); entry != m_maps.end();)
    {
        GCObject* target = (*entry)->Get();
        if (!target)
        {
            entry = m_maps.erase(entry);
            continue;
        }
        if (space && target == static_cast<GCObject*>(space))
            return entry - m_maps.begin();
        ++entry;
    }
    return -1;
}

void SpriteManager::AdvancePhases(float timeStep)
{
    m_phaseA = AdvancePhase(m_phaseA, timeStep, kPhaseARate);
    m_phaseB = AdvancePhase(m_phaseB, timeStep, kPhaseBRate);
    m_phaseC = AdvancePhase(m_phaseC, timeStep, kPhaseCRate);
}

float SpriteManager::GetPulse() const
{
    const double p = m_phaseC;
    const double v =
        p < 0.3 ? p * static_cast<double>(3.3333333f) : 1.0 - (p - 0.3) * static_cast<double>(1.4285715f);
    return static_cast<float>(v * v * static_cast<double>(0.1f));
}

void SpriteManager::Refresh(float timeStep)
{
    ProfileScope scope("SpriteManager::Refresh", 0.1);
    AdvancePhases(timeStep);
    OnRefreshing(timeStep);

    std::size_t pending = 0;
    Sprite* oldest = nullptr;
    std::uint32_t oldestAge = 0;
    {
        RefreshingFlag flag(m_isRefreshing);
        for (m_refreshCursor = 0; m_refreshCursor < m_sprites.size();)
        {
            // A resting sprite's refresh would change nothing, and it is never removal-pending.
            if (m_resting[m_refreshCursor++])
                continue;
            Sprite* sprite = m_sprites[m_refreshCursor - 1];
            // The sprites lie apart on the heap; fetching a few ahead while this one refreshes
            // hides most of the walk's cache misses.
            if (m_refreshCursor + kPrefetchAhead < m_sprites.size())
                __builtin_prefetch(m_sprites[m_refreshCursor + kPrefetchAhead]);
            if (sprite->IsRemovalPending())
            {
                ++pending;
                const std::uint32_t age = m_removalCounter - sprite->GetRemovalOrdinal();
                if (!oldest || age > oldestAge)
                {
                    oldest = sprite;
                    oldestAge = age;
                }
            }
            sprite->Refresh(timeStep);
        }
    }

    if (pending < kCrowdThreshold)
        m_crowdTimer = 0.0f;
    else
    {
        m_crowdTimer = static_cast<float>(static_cast<double>(m_crowdTimer) + timeStep);
        if (m_crowdTimer >= CrowdLimit(pending))
        {
            // The oldest may have left during the walk; it is then no longer bound.
            if (oldest && Contains(oldest) && oldest->IsInitialized() && oldest->IsRemovalPending())
                oldest->SetFadingOut();
            m_crowdTimer = 0.0f;
        }
    }
    scope.Report();
    OnRefreshed(timeStep);
}

void SpriteManager::OnRefreshing(float timeStep)
{
    ProfileScope scope("SpriteManager::OnRefreshing", 0.1);
    TimeStepEventArgs args(timeStep);
    m_refreshing.Raise(this, args);
}

void SpriteManager::OnRefreshed(float) {}

void SpriteManager::RaiseSpriteRemoved(SpriteRemovedEventArgs& args)
{
    m_spriteRemoved.Raise(this, args);
}

void SpriteManager::RaiseNotified(TimeStepEventArgs& args)
{
    m_notified.Raise(this, args);
}

void SpriteManager::SetNamedInteger(const std::string& name, std::int32_t value)
{
    m_namedIntegers[name] = value;
}

std::int32_t SpriteManager::GetNamedInteger(const std::string& name, std::int32_t defaultValue) const
{
    const auto found = m_namedIntegers.find(name);
    return found == m_namedIntegers.end() ? defaultValue : found->second;
}

void SpriteManager::SetFileSystem(RefPtr<VirtualFileSystem> fileSystem)
{
    m_fileSystem = std::move(fileSystem);
}

ObservableList* SpriteManager::GetObservableList() const
{
    if (!m_observableList)
        ThrowNullPointerException("observableList");
    return m_observableList;
}

void SpriteManager::SendPacket(const opacket& packet)
{
    NetworkClient* client = GetNetworkClient();
    if (client == nullptr)
        ThrowNullPointerException("##variable");
    // A connection that is gone (-5) drops the packet: the order still counts as given.
    NetworkClient::Send(client, packet);
}

void SpriteManager::Trace()
{
    NamedObjectTable::Trace();
    GC::TraceMember(m_spriteRemoved);
    GC::TraceMember(m_refreshing);
    GC::TraceMember(m_notified);
    GC::AddRoot(m_attachedObject);
    for (Sprite* sprite : m_sprites)
        GC::AddRoot(sprite);
    GC::AddRoot(m_reference);
    GC::AddRoot(m_session);
    GC::AddRoot(m_objectStorage);
    GC::AddRoot(m_networkClient);
    GC::AddRoot(m_observableList);
    for (WeakReference* entry : m_maps)
        GC::AddRoot(entry);
}

} // namespace Corvanth
