#pragma once
// Order fixtures: a walled grid space to walk in (tiles blocked by drawing), creatures placed on
// it, and a log of action results. Main thread only.

#include "game/model/actions/Action.h"
#include "game/model/support/CreatureTestSupport.h"
#include "support/GridTileMap.h"
#include "world/spaces/ActionTarget.h"
#include "world/sprites/Object.h"

#include <optional>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

// Remembers how each action it watches ended.
class ResultLog : public virtual GCObject
{
public:
    void Watch(Model::Action* action) { action->Completed().Subscribe<&ResultLog::OnCompleted>(this); }
    void OnCompleted(Model::ActionEventArgs& args) { results.push_back(args.GetResult()); }

    std::optional<Model::ActionResult> Last() const
    {
        return results.empty() ? std::nullopt : std::optional<Model::ActionResult>(results.back());
    }

    std::vector<Model::ActionResult> results;
};

class OrderTest : public CreatureTest
{
protected:
    OrderTest()
    {
        m_map = GC::New<GridTileMap>();
        m_map->Reset({0, 0, 40, 40});
        m_grid = GC::New<GridSpace>(m_map);
        m_grid->Initialize(m_manager);
        m_log = GC::New<ResultLog>();
    }

    // Rows of '#' (blocked) and '.', from y 0 down, over the top left corner of the grid.
    void Draw(const std::vector<std::string>& rows)
    {
        for (std::size_t y = 0; y < rows.size(); ++y)
            for (std::size_t x = 0; x < rows[y].size(); ++x)
                if (rows[y][x] == '#')
                    m_map->blocked.insert({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0});
    }

    // A creature standing on the grid.
    Model::Creature* PlaceOnGrid(const TilePosition& tile, const DocumentBody& body = {})
    {
        Model::Creature* creature =
            NewCreature(body, "Data/Creatures/Grid" + std::to_string(++m_creatureCount) + ".xml");
        creature->PlaceAt(m_grid, tile);
        return creature;
    }

    // A player standing on the grid.
    Model::Player* PlayerOnGrid(const TilePosition& tile)
    {
        const std::string path = "Data/Creatures/Player" + std::to_string(++m_creatureCount) + ".xml";
        WriteObject(path, DocumentBody());
        m_storage = GC::New<ObjectStorage>(m_fileSystem);
        m_manager->SetObjectStorage(m_storage);
        Model::Player* player = Model::Player::CreatePlayer(m_storage->Get(path));
        player->Initialize(m_manager);
        player->PlaceAt(m_grid, tile);
        return player;
    }

    // An item sprite lying on the grid.
    Object* ObjectOnGrid(const TilePosition& tile, std::int32_t id)
    {
        auto* object = GC::New<Object>();
        object->Initialize(m_manager);
        object->SetId(id);
        object->MoveTo(tile, m_grid);
        return object;
    }

    // The payloads sent so far on one channel.
    std::vector<std::vector<std::uint8_t>> SentOn(std::uint8_t channel) const
    {
        std::vector<std::vector<std::uint8_t>> payloads;
        for (const RecordingSpriteManager::Packet& packet : m_manager->packets)
            if (packet.channel == channel)
                payloads.push_back(packet.payload);
        return payloads;
    }

    // Frames of the step until the action ends (or the frames run out).
    void RunUntilFinished(Model::Creature* creature, Model::Action* action, int frames = 200,
                          float timeStep = 0.25f)
    {
        for (int frame = 0; frame < frames && !action->IsFinished(); ++frame)
            creature->Animate(timeStep);
    }

    // Starts the action on the actor directly, its result watched.
    template <typename T>
    T* StartWatched(Model::Creature* actor, T* action)
    {
        m_log->Watch(action);
        action->Start(actor);
        return action;
    }

    GridTileMap* m_map = nullptr;
    GridSpace* m_grid = nullptr;
    ResultLog* m_log = nullptr;
    int m_creatureCount = 0;
};

} // namespace Corvanth::Testing
