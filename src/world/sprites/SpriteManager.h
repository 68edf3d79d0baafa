#pragma once
// The registry of every live sprite of one world: refreshes each once per frame, removes them on
// request or when they have faded out, keeps a weak list of the world's spaces and carries the
// services sprites need (art archives, files, game data). The game session and the map editor
// each build one. Main thread only.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"
#include "core/RefCounted.h"
#include "world/GameContracts.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Corvanth
{

class ArtArchiveManager;
class NetworkClient;
class ObjectStorage;
class ObservableList;
class Sprite;
class SpriteLocation;
class VirtualFileSystem;
class WeakReference;
class opacket;

class SpriteRemovedEventArgs : public EventArgs
{
public:
    // A null sprite throws the argument-null error.
    SpriteRemovedEventArgs(Sprite* sprite, bool destroyed);

    Sprite* GetSprite() const { return m_sprite; }
    // True when the removal ends a "destroy" animation.
    bool IsDestroyed() const { return m_destroyed; }

private:
    Sprite* m_sprite;
    bool m_destroyed;
};

// Collectable objects by name.
class NamedObjectTable : public virtual GCObject
{
public:
    // Null erases the name.
    void SetNamedObject(const std::string& name, GCObject* object);
    GCObject* GetNamedObject(const std::string& name) const;

    void Trace() override;

protected:
    NamedObjectTable() = default;
    ~NamedObjectTable() override = default;

private:
    std::map<std::string, GCObject*, std::less<>> m_namedObjects;
};

class SpriteManager : public NamedObjectTable
{
public:
    // The crowd limit: from this many removal-pending sprites on, the oldest is faded out.
    static constexpr std::size_t kCrowdThreshold = 50;

    SpriteManager();

    // Null throws the argument-null error, a registered sprite std::out_of_range "Sprite already
    // added.", a reference below 256 RuntimeException "Likely bad pointer added.".
    void Add(Sprite* sprite);
    // Raises Sprite::Removing, SpriteRemoved and Sprite::Removed, takes the sprite out of its
    // listing and unbinds it. An unregistered sprite throws std::out_of_range "Sprite not added."
    // before anything changes. Safe during Refresh, also for the sprite being refreshed.
    void Remove(Sprite* sprite, bool destroyed = false);
    // Removes the sprites that pass, from the last in address order to the first.
    void RemoveWhere(const SpriteFilter& filter);
    void RemoveAll();
    bool Contains(Sprite* sprite) const;
    // The first sprite in address order with the id and exactly that type name, or null.
    Sprite* FindSprite(std::string_view typeName, std::int32_t id) const;
    std::vector<Sprite*> FindAll(const SpriteFilter& filter) const;
    // In address order.
    const std::vector<Sprite*>& GetSprites() const { return m_sprites; }
    std::size_t GetSpriteCount() const { return m_sprites.size(); }

    // Null throws the argument-null error; a space without a tile map is ignored; a registered
    // one throws std::invalid_argument "map: Already registered.".
    void RegisterMap(SpriteLocation* space);
    // The first live space whose tile map has the id; dead entries passed are dropped.
    SpriteLocation* FindSpaceById(std::int32_t id);
    // The list position of the space, or -1; dead entries passed are dropped.
    std::ptrdiff_t FindMapEntry(SpriteLocation* space);
    std::size_t GetMapEntryCount() const { return m_maps.size(); }

    // Advances the shared phases, raises Refreshing, refreshes every sprite once and applies the
    // crowd limit. A negative step throws "timeStep: Must be non-negative." after the phases
    // advanced.
    void Refresh(float timeStep);

    Event<SpriteManager, SpriteRemovedEventArgs>& SpriteRemoved() { return m_spriteRemoved; }
    Event<SpriteManager, TimeStepEventArgs>& Refreshing() { return m_refreshing; }
    Event<SpriteManager, TimeStepEventArgs>& Notified() { return m_notified; }

    virtual void RaiseSpriteRemoved(SpriteRemovedEventArgs& args);
    virtual void RaiseNotified(TimeStepEventArgs& args);
    virtual void OnRefreshing(float timeStep);
    virtual void OnRefreshed(float timeStep);

    // Shared animation phases: A cycles in 1.767 s, the blink in 0.09 s, the pulse in 10 s.
    float GetPhaseA() const { return m_phaseA; }
    float GetPhaseB() const { return m_phaseB; }
    float GetPhaseC() const { return m_phaseC; }
    bool IsBlinkOn() const { return m_phaseB < 0.5f; }
    // Rises for 3 s and falls for 7 s, between 0 and 0.1.
    float GetPulse() const;

    std::uint32_t NextRemovalOrdinal() { return m_removalCounter++; }
    float GetCrowdTimer() const { return m_crowdTimer; }
    bool IsRefreshing() const { return m_isRefreshing; }

    void SetNamedInteger(const std::string& name, std::int32_t value);
    std::int32_t GetNamedInteger(const std::string& name, std::int32_t defaultValue) const;

    bool IsSnapToTarget() const { return m_snapToTarget; }
    void SetSnapToTarget(bool value) { m_snapToTarget = value; }
    GCObject* GetAttachedObject() const { return m_attachedObject; }
    void SetAttachedObject(GCObject* object) { m_attachedObject = object; }
    GCObject* GetReference() const { return m_reference; }
    void SetReference(GCObject* object) { m_reference = object; }
    GCObject* GetSession() const { return m_session; }
    void SetSession(GCObject* session) { m_session = session; }
    ArtArchiveManager* GetArtArchiveManager() const { return m_artArchiveManager; }
    void SetArtArchiveManager(ArtArchiveManager* manager) { m_artArchiveManager = manager; }
    // The game connection on which the sprites' orders are sent; null outside a game. Virtual, so
    // that a session's manager that keeps the connection itself is asked for it.
    virtual NetworkClient* GetNetworkClient() const { return m_networkClient; }
    virtual void SetNetworkClient(NetworkClient* client) { m_networkClient = client; }
    // Sends on the game connection: without a client the argument-null error; a client whose
    // connection is gone drops the packet.
    virtual void SendPacket(const opacket& packet);
    ObjectStorage* GetObjectStorage() const { return m_objectStorage; }
    void SetObjectStorage(ObjectStorage* storage) { m_objectStorage = storage; }
    const RefPtr<VirtualFileSystem>& GetFileSystem() const { return m_fileSystem; }
    void SetFileSystem(RefPtr<VirtualFileSystem> fileSystem);
    // Throws the argument-null error when none is attached.
    ObservableList* GetObservableList() const;
    void SetObservableList(ObservableList* list) { m_observableList = list; }
    bool HasObservableList() const { return m_observableList != nullptr; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.SpriteManager"; }
    std::size_t GetSize() const override { return sizeof(SpriteManager); }

protected:
    ~SpriteManager() override;

private:
    // Takes the sprite out of the registry, keeping the refresh cursor on the same next sprite;
    // false when it was not there.
    bool EraseSprite(Sprite* sprite);

    friend class Sprite;

    // Keeps the id index in step when a registered sprite changes its id.
    void OnSpriteIdChanged(Sprite* sprite, std::int32_t oldId, std::int32_t newId);
    // Marks the sprite the walk has just refreshed as resting; false for any other sprite.
    bool RestSprite(Sprite* sprite);
    void WakeSprite(Sprite* sprite);
    void AdvancePhases(float timeStep);

    Event<SpriteManager, SpriteRemovedEventArgs> m_spriteRemoved;
    Event<SpriteManager, TimeStepEventArgs> m_refreshing;
    Event<SpriteManager, TimeStepEventArgs> m_notified;
    bool m_snapToTarget = false;
    GCObject* m_attachedObject = nullptr;
    // Ordered by address, in one block so that the refresh walks memory in order; adding and
    // removing are rare beside the walk of every frame.
    std::vector<Sprite*> m_sprites;
    // Beside each entry of m_sprites: 1 while the sprite rests, so that the walk passes it without
    // touching its memory.
    std::vector<std::uint8_t> m_resting;
    // The index of the next sprite to refresh while refreshing; adds and removes before it move it.
    std::size_t m_refreshCursor = 0;
    bool m_isRefreshing = false;
    std::uint32_t m_removalCounter = 0;
    float m_crowdTimer = 0.0f;
    std::map<std::string, std::int32_t, std::less<>> m_namedIntegers;
    GCObject* m_reference = nullptr;
    ArtArchiveManager* m_artArchiveManager = nullptr;
    GCObject* m_session = nullptr;
    RefPtr<VirtualFileSystem> m_fileSystem;
    ObjectStorage* m_objectStorage = nullptr;
    NetworkClient* m_networkClient = nullptr;
    ObservableList* m_observableList = nullptr;
    std::vector<WeakReference*> m_maps;
    float m_phaseA = 0.0f;
    float m_phaseB = 0.0f;
    float m_phaseC = 0.0f;
    // FindSprite's index: (id, sprite) in address order within an id, so the first match of a type
    // name is the sprite the walk of the registry would find.
    std::set<std::pair<std::int32_t, Sprite*>> m_byId;
};

} // namespace Corvanth
