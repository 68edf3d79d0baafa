#pragma once
// Creature fixtures: creature documents in a temporary data folder, a sprite manager with an art
// archive manager, a 16 x 16 blank map space to walk in, and an art archive built in code whose
// walk cycle "walking" is the default state. Main thread only.

#include "core/TaskQueue.h"
#include "game/model/creatures/Creature.h"
#include "game/model/creatures/Player.h"
#include "game/model/support/ItemTestSupport.h"
#include "media/art/ArtArchiveManager.h"
#include "net/wire/opacket.h"
#include "world/map/TileMap.h"
#include "world/spaces/GridSpace.h"
#include "world/sprites/SpriteManager.h"
#include "world/support/WorldTestSupport.h"

#include <string>
#include <vector>

namespace Corvanth::Testing
{

// "walking" (the entry state, looping on itself) leads to and from "idle", "attacking",
// "casting" and "dead"; each animation lasts a second.
class CreatureArchive : public ArtArchive
{
public:
    explicit CreatureArchive(std::string name) : ArtArchive(std::move(name))
    {
        m_states = GC::New<AnimationStateList>();
        AnimationState* walking = AddState("walking");
        walking->GetData()->SetAutomatic(Connect(walking, walking, "walking"));
        for (const char* name : {"idle", "attacking", "casting", "dead"})
        {
            AnimationState* state = AddState(name);
            Connect(walking, state, name);
            Connect(state, walking, "walking");
        }
        m_graph = GC::New<LoadedAnimationGraph>(m_states, walking);
    }

    bool IsLoaded() const override { return true; }
    std::uint32_t GetDirectionCount() const override { return 1; }
    AnimationGraph* GetAnimationGraph() override { return m_graph; }
    TransitionTable* GetTransitionTable() override { return nullptr; }
    ArtAnimation* LoadAnimation(const std::string& name) override
    {
        return GC::New<FakeAnimation>(name, 1.0f);
    }
    ImageChain* LoadImageChain(const std::string&, std::int32_t, std::int32_t) override { return nullptr; }
    bool GetIntegerProperty(const std::string&, std::vector<std::int32_t>&) const override { return false; }

    void Trace() override
    {
        ArtArchive::Trace();
        GC::AddRoot(m_states);
        GC::AddRoot(m_graph);
    }

private:
    AnimationState* AddState(const char* name)
    {
        AnimationState* state = GC::New<AnimationState>(GC::New<AnimationStateData>(name));
        m_states->Append(state);
        return state;
    }
    static AnimationTransition* Connect(AnimationState* from, AnimationState* to, const char* animation)
    {
        return AnimationGraph::Connect(
            from, to, GC::New<AnimationTransitionData>(std::vector<std::string>{animation}, false));
    }

    AnimationStateList* m_states = nullptr;
    LoadedAnimationGraph* m_graph = nullptr;
};

// A sprite manager that records the packets its sprites send instead of writing them on a
// connection (unless told to pass them on).
class RecordingSpriteManager : public SpriteManager
{
public:
    struct Packet
    {
        std::uint8_t channel = 0;
        std::vector<std::uint8_t> payload;

        bool operator==(const Packet&) const = default;
    };

    void SendPacket(const opacket& packet) override
    {
        if (passOn)
        {
            SpriteManager::SendPacket(packet);
            return;
        }
        packets.push_back(
            {packet.GetChannel(),
             std::vector<std::uint8_t>(packet.GetData(), packet.GetData() + packet.GetLength())});
    }

    std::vector<Packet> packets;
    bool passOn = false;
};

class CreatureTest : public ItemTest
{
protected:
    CreatureTest()
    {
        TaskQueue::GetMainThreadQueue()->RunPending();
        m_archives = GC::New<ArtArchiveManager>(m_fileSystem, 1.0f);
        m_manager = GC::New<RecordingSpriteManager>();
        m_manager->SetArtArchiveManager(m_archives);
        m_manager->SetObjectStorage(m_storage);
        m_manager->SetObservableList(GC::New<ObservableList>(m_manager));
        m_space = GC::New<GridSpace>(GC::New<BlankTileMap>(TileRectangle{0, 0, 16, 16}));
        m_space->Initialize(m_manager);
    }

    // A creature over a new instance of the document, bound to the manager but in no space.
    Model::Creature* NewCreature(const DocumentBody& body,
                                 const std::string& path = "Data/Creatures/Test.xml")
    {
        WriteObject(path, body);
        m_storage = GC::New<ObjectStorage>(m_fileSystem);
        m_manager->SetObjectStorage(m_storage);
        Model::Creature* creature = Model::Creature::CreateCreature(m_storage->Get(path));
        creature->Initialize(m_manager);
        return creature;
    }

    // Placed in the map space at (5, 5, 0), standing.
    Model::Creature* NewPlacedCreature(const DocumentBody& body = {})
    {
        Model::Creature* creature = NewCreature(body);
        creature->PlaceAt(m_space, {5, 5, 0});
        return creature;
    }

    // Plays the code-built archive on the creature from its walk cycle.
    void GiveArt(Model::Creature* creature)
    {
        const std::string name = "Creature" + std::to_string(++m_archiveCount) + ".pc3";
        m_archives->AddArchive(name, GC::New<CreatureArchive>(name));
        creature->SetAnimation(name, "walking");
        TaskQueue::GetMainThreadQueue()->RunPending();
    }

    // Slots and equipped items: each (slot, item body) becomes "Equipment[slot]".
    static DocumentBody& AddSlots(DocumentBody& body, const std::vector<std::string>& slots)
    {
        body.Integer("string-array:Equipment Slots.Length", static_cast<int>(slots.size()));
        for (std::size_t index = 0; index < slots.size(); ++index)
            body.String("Equipment Slots[" + std::to_string(index) + "]", slots[index]);
        return body;
    }

    ArtArchiveManager* m_archives = nullptr;
    RecordingSpriteManager* m_manager = nullptr;
    GridSpace* m_space = nullptr;
    int m_archiveCount = 0;
};

// Counts the raises of creature events it is subscribed to.
class EventCounter : public virtual GCObject
{
public:
    void OnRaised() { ++count; }
    int count = 0;
};

} // namespace Corvanth::Testing
