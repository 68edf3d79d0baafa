// A frame of 1,000 walking creatures (steps, animation requests and their action queues) beside
// the 16.7 ms frame budget, and the title line of a creature beside the bare language lookups it
// makes.

#include "core/GC.h"
#include "data/storage/Localizer.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "game/model/actions/ActionQueue.h"
#include "game/model/actions/WaitAction.h"
#include "game/model/creatures/Creature.h"
#include "support/TempDir.h"
#include "world/map/TileMap.h"
#include "world/spaces/GridSpace.h"
#include "world/sprites/ObservableList.h"
#include "world/sprites/SpriteManager.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

// Times a simulated frame of many walking creatures, and the building of one creature's titles and
// name beside the bare text lookups. Each benchmark builds its own CreatureWorld, which writes its
// documents to a temporary folder and sets up storage, localizer, manager and an empty map over
// them. The frame benchmark places its creatures on that map and drives them with a fixed time
// step, while the title benchmarks work without placing any.
constexpr float kFrameSeconds = 1.0f / 60.0f;
// Only reported as a counter beside the measured time; nothing is checked against it.
constexpr double kFrameBudgetMs = 16.7;

const char* const kCreature = R"xml(<?xml version="1.0" encoding="utf-8" standalone="yes" ?>
<Object><Floats><Float Key="Movement Rate" Value="1.5" /><Float Key="Attack Rate" Value="1" /></Floats>
<Integers><Integer Key="Inventory Width" Value="5" /><Integer Key="Inventory Height" Value="8" />
<Integer Key="Level" Value="25" /></Integers>
<Strings><String Key="Name" Value="Rat" /><String Key="Name (rank 2)" Value="Rat Lord" />
<String Key="Primary Skill" Value="" /></Strings></Object>
)xml";

// Leads from the name of a language to the path of its texts. The key has to match the name given
// to the localizer, and the path the file that CreatureWorld writes.
const char* const kLanguages = R"xml(<?xml version="1.0" encoding="utf-8" standalone="yes" ?>
<Object><Strings><String Key="English" Value="Gui/Languages/English.xml" /></Strings></Object>
)xml";

// A lookup names these keys part by part: {"Titles", "Format"} stands for "Titles/Format".
const char* const kEnglish = R"xml(<?xml version="1.0" encoding="utf-8" standalone="yes" ?>
<Object><Strings><String Key="Titles/Format" Value="{Reputation} {Skill Level} {Skill Name}" />
<String Key="Titles/Reputation/Unequaled" Value="Unequaled" />
<String Key="Titles/Skill Levels/Adept" Value="Adept" />
<String Key="Translation.LocalizedName" Value="English" /></Strings></Object>
)xml";

class CreatureWorld
{
public:
    // The documents are written and the folder mounted before the localizer is made, since it is
    // given the path of the language list and the language to use. The storage has to exist first,
    // because the localizer takes it as well.
    CreatureWorld() : m_fileSystem(MakeRef<VirtualFileSystem>())
    {
        m_folder.WriteFile("Data/Creatures/1.xml", kCreature);
        m_folder.WriteFile("Gui/Languages.xml", kLanguages);
        m_folder.WriteFile("Gui/Languages/English.xml", kEnglish);
        m_fileSystem->Mount(MakeRef<NativeFileSystem>(m_folder.Path().string()));
        storage = GC::New<ObjectStorage>(m_fileSystem);
        localizer = GC::New<Localizer>(m_fileSystem, storage, "Gui/Languages.xml", "English");
        manager = GC::New<SpriteManager>();
        manager->SetObjectStorage(storage);
        manager->SetObservableList(GC::New<ObservableList>(manager));
        space = GC::New<GridSpace>(GC::New<BlankTileMap>(TileRectangle{0, 0, 64, 64}));
        space->Initialize(manager);
    }

    // The creature is initialized but stands nowhere yet; a caller that wants it to walk has to
    // place it.
    Model::Creature* NewCreature()
    {
        Model::Creature* creature = Model::Creature::CreateCreature(storage->Get("Data/Creatures/1.xml"));
        creature->Initialize(manager);
        return creature;
    }

    ObjectStorage* storage;
    Localizer* localizer;
    SpriteManager* manager;
    GridSpace* space;

private:
    Testing::TempDir m_folder;
    RefPtr<VirtualFileSystem> m_fileSystem;
};

// One frame: every creature walks to and fro along its row, asks for an attack now and then and
// runs its action queue, which holds a long wait.
void BM_WalkingCreaturesFrame(benchmark::State& state)
{
    CreatureWorld world;
    std::vector<Model::Creature*> creatures;
    for (int index = 0; index < 1000; ++index)
    {
        Model::Creature* creature = world.NewCreature();
        // Sixty creatures share a row, in columns 2 to 61, and the rows are three tiles apart.
        // Number 999 stands at column 39 + 2 = 41 and row 16 * 3 + 2 = 50, inside the map of 64 by
        // 64.
        creature->PlaceAt(world.space, {index % 60 + 2, index / 60 * 3 + 2, 0});
        // The wait outlasts the run, so the queue has an action to work on in each frame.
        creature->QueueAction(GC::New<Model::WaitAction>(1.0e9f));
        creatures.push_back(creature);
    }
    std::int64_t frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (std::size_t index = 0; index < creatures.size(); ++index)
        {
            Model::Creature* creature = creatures[index];
            // A creature in the middle of a step keeps its goal; only one that stands gets a new
            // tile.
            if (creature->IsStanding())
            {
                const TilePosition tile = creature->GetCurrentTile();
                // The column stays and the row changes by one, down or up with the parity of frame
                // plus index. In frame 1 creature 0 goes from row 2 to 3, while creature 1 goes
                // from 2 to 1.
                creature->SetNextTile(
                    {tile.x, tile.y + ((frame + static_cast<std::int64_t>(index)) % 2 ? 1 : -1), 0});
            }
            // Each creature asks once in 90 frames, which is 1.5 simulated seconds. The index
            // shifts the turn, so 11 or 12 of the 1,000 ask in one frame instead of all at once.
            if ((frame + static_cast<std::int64_t>(index)) % 90 == 0)
                creature->RequestAnimation("attacking", 0);
            // The step is constant and not the measured time, so a slow machine simulates the same
            // frames as a fast one.
            creature->Animate(kFrameSeconds);
        }
    }
    state.counters["budget_ms"] = kFrameBudgetMs;
}
BENCHMARK(BM_WalkingCreaturesFrame)->Unit(benchmark::kMillisecond);

// These two values belong with the texts "Unequaled" and "Adept" that BM_TitleLookupsAlone
// fetches. Whoever changes them has to check that the bare lookups still name the titles this
// creature gets.
Model::Creature* TitledCreature(CreatureWorld& world)
{
    Model::Creature* creature = world.NewCreature();
    creature->SetIntProperty("Reputation", 300);
    creature->SetIntProperty("Primary Skill Value", 60);
    return creature;
}

void BM_TitlesAndName(benchmark::State& state)
{
    CreatureWorld world;
    Model::Creature* creature = TitledCreature(world);
    for (auto _ : state)
    {
        // The creature is made before the loop, so only the texts are timed. The display name on
        // the next line is timed as well and has no counterpart in BM_TitleLookupsAlone.
        benchmark::DoNotOptimize(creature->BuildTitles(world.localizer));
        benchmark::DoNotOptimize(creature->GetDisplayName());
    }
}
BENCHMARK(BM_TitlesAndName);

// The three lookups that the title line of that creature makes, alone.
void BM_TitleLookupsAlone(benchmark::State& state)
{
    CreatureWorld world;
    // The list of key parts is built anew for each call, so its strings are part of the measured
    // cost.
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(world.localizer->Lookup({"Titles", "Reputation", "Unequaled"}));
        benchmark::DoNotOptimize(world.localizer->Lookup({"Titles", "Skill Levels", "Adept"}));
        benchmark::DoNotOptimize(world.localizer->Lookup({"Titles", "Format"}));
    }
}
BENCHMARK(BM_TitleLookupsAlone);

} // namespace
} // namespace Corvanth
