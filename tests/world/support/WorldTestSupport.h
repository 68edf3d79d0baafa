#pragma once
// Doubles for the world tests: plain sprites, a creature whose next tile is set by the test, an
// art archive built in code (states "create" and "destroy", the integer property "sparkle"), a
// space with a recording listing, and an event log. Main thread only.

#include "../../core/CollectTestSupport.h"
#include "core/Delegate.h"
#include "core/GC.h"
#include "core/TaskQueue.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "media/animation/AnimationGraph.h"
#include "media/art/ArtArchive.h"
#include "media/art/ArtArchiveManager.h"
#include "media/art/ArtResource.h"
#include "support/TempDir.h"
#include "world/GameContracts.h"
#include "world/sprites/AnimatedSprite.h"
#include "world/sprites/ObservableList.h"
#include "world/sprites/Sprite.h"
#include "world/sprites/SpriteListing.h"
#include "world/sprites/SpriteManager.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Corvanth::Testing
{

// A concrete sprite with a chosen target opacity that logs its hooks.
class TestSprite : public Sprite
{
public:
    explicit TestSprite(std::vector<std::string>* log = nullptr, std::string name = {})
        : m_log(log), m_name(std::move(name))
    {
    }

    std::string_view GetTypeName() const override { return typeName; }
    float GetTargetOpacity() const override { return targetOpacity; }
    void Refresh(float timeStep) override
    {
        ++refreshCount;
        if (onRefresh)
            onRefresh(this);
        Sprite::Refresh(timeStep);
    }
    void OnSpaceChanged(SpriteLocation*, SpriteLocation*) override { Log("space changed"); }
    void OnTileChanged(const TilePosition&, const TilePosition&, bool) override { Log("tile changed"); }

    std::string_view typeName = "TestSprite";
    float targetOpacity = 1.0f;
    int refreshCount = 0;
    std::function<void(TestSprite*)> onRefresh;

private:
    void Log(const std::string& what)
    {
        if (m_log)
            m_log->push_back(m_name + " " + what);
    }

    std::vector<std::string>* m_log;
    std::string m_name;
};

// A creature whose next tile the test sets.
class StubCreature : public Creature
{
public:
    std::string_view GetTypeName() const override { return "Creature"; }
    TilePosition GetNextTile() const override { return nextTile; }
    StorageObject* GetTemplate() const override { return nullptr; }
    bool IsBlocking() const override { return blocking; }
    bool IsDead() const override { return false; }

    TilePosition nextTile;
    bool blocking = true;
};

// An animation of a fixed length that shows image 0 throughout.
class FakeAnimation : public ArtAnimation
{
public:
    FakeAnimation(std::string name, float seconds) : ArtAnimation(std::move(name)), m_seconds(seconds) {}

    float GetFrameRate() const override { return 1.0f / m_seconds; }
    const std::string& GetImageChainName() const override
    {
        static const std::string chain = "Body";
        return chain;
    }
    std::uint32_t GetFrameCount() const override { return 1; }
    std::uint32_t GetFrameImage(std::uint32_t) const override { return 0; }

private:
    float m_seconds;
};

// An archive built in code: "create" loops on itself (the animation "create"); "destroy" is
// reached from "create" by the animation "destroy" and ends the graph. Without a destroy state
// there is no path to "destroy".
class FakeArchive : public ArtArchive
{
public:
    struct Options
    {
        bool hasDestroy = true;
        bool sparkle = false;
        float createSeconds = 0.5f;
        float destroySeconds = 0.1f;
    };

    FakeArchive(std::string name, Options options) : ArtArchive(std::move(name)), m_options(options)
    {
        m_states = GC::New<AnimationStateList>();
        AnimationState* create = GC::New<AnimationState>(GC::New<AnimationStateData>("create"));
        m_states->Append(create);
        AnimationTransition* loop = AnimationGraph::Connect(
            create, create, GC::New<AnimationTransitionData>(std::vector<std::string>{"create"}, false));
        create->GetData()->SetAutomatic(loop);
        if (options.hasDestroy)
        {
            AnimationState* destroy = GC::New<AnimationState>(GC::New<AnimationStateData>("destroy"));
            m_states->Append(destroy);
            AnimationGraph::Connect(
                create, destroy,
                GC::New<AnimationTransitionData>(std::vector<std::string>{"destroy"}, false));
        }
        m_graph = GC::New<LoadedAnimationGraph>(m_states, create);
    }

    bool IsLoaded() const override { return true; }
    std::uint32_t GetDirectionCount() const override { return 1; }
    AnimationGraph* GetAnimationGraph() override { return m_graph; }
    TransitionTable* GetTransitionTable() override { return nullptr; }
    ArtAnimation* LoadAnimation(const std::string& name) override
    {
        if (name == "create")
            return GC::New<FakeAnimation>(name, m_options.createSeconds);
        if (name == "destroy")
            return GC::New<FakeAnimation>(name, m_options.destroySeconds);
        return nullptr;
    }
    ImageChain* LoadImageChain(const std::string&, std::int32_t, std::int32_t) override { return nullptr; }
    bool GetIntegerProperty(const std::string& name, std::vector<std::int32_t>& values) const override
    {
        if (!m_options.sparkle || name != "sparkle")
            return false;
        values = {1};
        return true;
    }

    void Trace() override
    {
        ArtArchive::Trace();
        GC::AddRoot(m_states);
        GC::AddRoot(m_graph);
    }

private:
    Options m_options;
    AnimationStateList* m_states = nullptr;
    LoadedAnimationGraph* m_graph = nullptr;
};

// A listing that records every update it is asked for.
class RecordingListing : public SpriteListing
{
public:
    struct Call
    {
        Sprite* sprite;
        TilePosition oldTile;
        TilePosition newTile;
        SpriteListing* receiver;
    };

    void Update(Sprite* sprite, const TilePosition& oldTile, const TilePosition& newTile,
                SpriteListing* receiver) override
    {
        calls.push_back({sprite, oldTile, newTile, receiver});
    }

    std::vector<Call> calls;
};

// A space with a recording listing; with a tile map it answers a ground height of level / 10 + z.
class TestSpace : public SpriteLocation
{
public:
    explicit TestSpace(bool hasTileMap = true, std::int32_t id = -1) : m_hasTileMap(hasTileMap), m_id(id)
    {
        listing = GC::New<RecordingListing>();
    }

    SpriteListing* GetSpriteListing() override { return listing; }
    TileMap* GetTileMap() override { return nullptr; }
    bool GetGroundHeightAt(const TilePosition& tile, float& height) override
    {
        if (!m_hasTileMap)
            return false;
        height = groundHeight + static_cast<float>(tile.z);
        return true;
    }
    bool GetTileMapId(std::int32_t& id) override
    {
        id = m_id;
        return m_hasTileMap;
    }

    void Trace() override
    {
        SpriteLocation::Trace();
        GC::AddRoot(listing);
    }

    RecordingListing* listing;
    float groundHeight = 0.0f;

private:
    bool m_hasTileMap;
    std::int32_t m_id;
};

// Appends "<what>" lines for the events it is subscribed to.
class EventLog : public virtual GCObject
{
public:
    explicit EventLog(std::vector<std::string>* lines) : m_lines(lines) {}

    void Watch(Sprite* sprite)
    {
        sprite->Removing().Subscribe<&EventLog::OnRemoving>(this);
        sprite->Removed().Subscribe<&EventLog::OnRemoved>(this);
        sprite->Moved().Subscribe<&EventLog::OnMoved>(this);
        sprite->OffsetChanged().Subscribe<&EventLog::OnOffsetChanged>(this);
        sprite->DestinationChanged().Subscribe<&EventLog::OnDestinationChanged>(this);
        sprite->PropertyChanged().Subscribe<&EventLog::OnPropertyChanged>(this);
    }
    void Watch(SpriteManager* manager)
    {
        manager->SpriteRemoved().Subscribe<&EventLog::OnSpriteRemoved>(this);
    }

    void OnRemoving(Sprite* sprite) { Add("Removing", sprite); }
    void OnRemoved(Sprite* sprite) { Add("Removed", sprite); }
    void OnMoved(Sprite* sprite) { Add("Moved", sprite); }
    void OnOffsetChanged(Sprite* sprite) { Add("OffsetChanged", sprite); }
    void OnDestinationChanged(Sprite* sprite) { Add("DestinationChanged", sprite); }
    void OnPropertyChanged(PropertyChangedEventArgs& args)
    {
        m_lines->push_back("PropertyChanged " + args.GetName() + (args.IsText() ? " text" : " integer"));
    }
    void OnSpriteRemoved(SpriteRemovedEventArgs& args)
    {
        m_lines->push_back(std::string("SpriteRemoved") + (args.IsDestroyed() ? " destroyed" : "") +
                           (args.GetSprite()->IsInitialized() ? " bound" : " unbound"));
    }

private:
    void Add(const char* what, Sprite* sprite)
    {
        m_lines->push_back(std::string(what) + (sprite->IsInitialized() ? " bound" : " unbound"));
    }

    std::vector<std::string>* m_lines;
};

// A manager over an empty data folder with an art archive manager; collects after each test.
class WorldTest : public CollectingTest
{
protected:
    WorldTest() : fileSystem(MakeRef<VirtualFileSystem>())
    {
        fileSystem->Mount(MakeRef<NativeFileSystem>(dir.Path().string()));
    }

    void SetUp() override
    {
        TaskQueue::GetMainThreadQueue()->RunPending();
        archives = GC::New<ArtArchiveManager>(fileSystem, 1.0f);
        manager = GC::New<SpriteManager>();
        manager->SetArtArchiveManager(archives);
    }
    void TearDown() override
    {
        WaitForArchiveOpens();
        CollectingTest::TearDown();
    }
    // An open still on the art worker would read the test folder and the art database while they
    // go away: fixtures that take either away call this first.
    void WaitForArchiveOpens()
    {
        while (archives && archives->HasOpensInFlight())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        TaskQueue::GetMainThreadQueue()->RunPending();
    }

    template <typename T = TestSprite, typename... Args>
    T* NewSprite(Args&&... args)
    {
        T* sprite = GC::New<T>(std::forward<Args>(args)...);
        sprite->Initialize(manager);
        return sprite;
    }

    // Caches a code-built archive under the name and plays it on the player from "create".
    FakeArchive* GiveArchive(AnimationPlayer* player, const std::string& name,
                             FakeArchive::Options options = {})
    {
        auto* archive = GC::New<FakeArchive>(name, options);
        archives->AddArchive(name, archive);
        player->SetAnimation(name, "create");
        return archive;
    }

    TempDir dir;
    RefPtr<VirtualFileSystem> fileSystem;
    ArtArchiveManager* archives = nullptr;
    SpriteManager* manager = nullptr;
};

} // namespace Corvanth::Testing
