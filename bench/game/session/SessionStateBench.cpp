// The own-character and world channels beside their budgets: the per-frame update with 1,000
// pending cell changes beside the 16.7 ms frame budget (goal: under 0.2 ms), and channel 13
// (25 property sets) decoded 100,000 times beside the same number of bare SetIntProperty calls
// with the decoded values (goal: at most 1.5x).

#include "SessionBenchSupport.h"
#include "game/model/creatures/Player.h"
#include "gameserver/GameScript.h"
#include "world/map/TileMap.h"
#include "world/spaces/GridSpace.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;
using Benchmarks::BenchSession;

constexpr double kFrameBudgetMs = 16.7;
constexpr int kStatPackets = 100'000;

// A started session whose player stands at (100, 100) of map 3.
BenchSession& StartedSession()
{
    static BenchSession* bench = []
    {
        auto* made = new BenchSession();
        made->session->Try();
        for (int round = 0; round < 3 && !made->session->IsReady(); ++round)
            made->service->Poll();
        auto* tileMap = GC::New<BlankTileMap>(TileRectangle{0, 0, 512, 512});
        tileMap->SetId(3);
        auto* space = GC::New<GridSpace>(tileMap);
        space->Initialize(made->session->GetSprites());
        made->session->GetPlayer()->PlaceAt(space, {100, 100, 0});
        return made;
    }();
    return *bench;
}

void BM_FrameWithPendingCellChanges(benchmark::State& state)
{
    BenchSession& bench = StartedSession();
    for (int i = 0; i < 1000; ++i)
    {
        ClientGameSession::CellChange change;
        change.x = 83 + i % 50;
        change.y = 83 + i / 50;
        change.map = 3;
        bench.session->RequestCellChange(change);
    }
    for (auto _ : state)
    {
        // 60 frames a second: every 300th frame resends the changes the server has not confirmed.
        bench.clock.Advance(16);
        bench.service->Poll();
    }
    state.counters["pending"] = static_cast<double>(bench.session->GetPendingCellChanges().size());
    state.counters["budget_ms"] = kFrameBudgetMs;
}
BENCHMARK(BM_FrameWithPendingCellChanges)->Unit(benchmark::kMicrosecond)->Iterations(3000);

ScriptBytes StatsPayload()
{
    ScriptBytes stats = Short(7);
    for (std::uint16_t i = 0; i < 12; ++i)
        stats = stats + CompactShort(static_cast<std::uint16_t>(10 + i)) +
                CompactShort(static_cast<std::uint16_t>(200 + i));
    return stats;
}

void BM_StatsChannelDecoded(benchmark::State& state)
{
    BenchSession& bench = StartedSession();
    const ScriptBytes payload = StatsPayload();
    static ipacket packet;
    for (auto _ : state)
    {
        for (int i = 0; i < kStatPackets; ++i)
        {
            packet.Load(static_cast<std::uint32_t>(payload.size()),
                        static_cast<std::uint32_t>(payload.size()), payload.data());
            packet.SetChannel(13);
            packet.Rewind();
            NetworkPacketEventArgs args(&packet);
            bench.session->HandlePacket(args);
        }
    }
    state.SetItemsProcessed(state.iterations() * kStatPackets);
}
BENCHMARK(BM_StatsChannelDecoded)->Unit(benchmark::kMillisecond);

// The same 25 names and values set straight on the player.
void BM_StatsBareSets(benchmark::State& state)
{
    BenchSession& bench = StartedSession();
    Model::Player* player = bench.session->GetPlayer();
    std::vector<std::pair<std::string, std::int32_t>> sets{{"Stat Points Left", 7}};
    const char* const stats[] = {"Strength",     "Defense",       "Agility",           "Intelligence",
                                 "Magic",        "Stamina",       "Resist Lightning",  "Resist Fire",
                                 "Resist Magic", "Resist Poison", "Resist Holy Magic", "Resist Paralysis"};
    for (int i = 0; i < 12; ++i)
    {
        sets.emplace_back(stats[i], 10 + i);
        sets.emplace_back(std::string(stats[i]) + " (Base)", 200 + i);
    }
    for (auto _ : state)
        for (int i = 0; i < kStatPackets; ++i)
            for (const auto& [name, value] : sets)
                player->SetIntProperty(name, value);
    state.SetItemsProcessed(state.iterations() * kStatPackets);
}
BENCHMARK(BM_StatsBareSets)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Corvanth
