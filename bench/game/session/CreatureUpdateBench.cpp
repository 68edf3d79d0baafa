// Channel 6 in steady state: a packet of 100 full creature records for creatures the session
// already tracks among 2,000, through HandlePacket and the real handlers (goal: at least
// 1,000,000 records/s), beside a memcpy of the payload plus one hash lookup per record.

#include "SessionBenchSupport.h"
#include "data/vfs/Path.h"
#include "gameserver/GameScript.h"
#include "net/wire/ipacket.h"
#include "world/map/Map.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;
using Benchmarks::BenchSession;

// Has to stay a multiple of kRecordsPerPacket, because the loops below step by whole packets: 2000
// gives 20 full packets, while 2050 would make the last one run on to index 2099.
constexpr int kCreatureCount = 2000;
constexpr int kRecordsPerPacket = 100;

// Gives each creature its own tile inside the 512 by 512 map that Session saves: index 1999 lands
// on x = 399, y = 4. An index yields the same values on every call, so the timed packets repeat
// what the setup packets carried.
CreatureFields Fields(int index)
{
    return {.id = static_cast<std::uint16_t>(index), .classCode = 3, .x = static_cast<std::uint16_t>(index % 400),
            .y = static_cast<std::uint16_t>(index / 400), .health = 120, .mana = 3};
}

ScriptBytes RecordPacket(int first, int count)
{
    ScriptBytes payload = Byte(1);
    for (int index = first; index < first + count; ++index)
        payload = payload + CreatureRecord(Fields(index));
    return payload;
}

void Deliver(BenchSession& bench, std::uint8_t channel, const ScriptBytes& payload)
{
    // One packet object serves all calls, which keeps its construction out of the timed loop. It
    // also means Deliver must not be entered again from inside HandlePacket.
    static ipacket packet;
    const auto size = static_cast<std::uint32_t>(payload.size());
    packet.Load(size, size, payload.data());
    packet.SetChannel(channel);
    packet.Rewind();
    NetworkPacketEventArgs args(&packet);
    bench.session->HandlePacket(args);
}

BenchSession& Session()
{
    // Built on the first call and never deleted. The creature file and the map are written before
    // the first records go in.
    static BenchSession* session = []
    {
        auto* made = new BenchSession();
        made->folder.WriteFile("Data/Creatures/3.xml",
                               "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object/>\n");
        // The creatures' map, loaded once and kept, as in a game.
        std::filesystem::create_directories(made->folder.Path() / "Maps");
        Map* map = GC::New<Map>(made->storage);
        map->Reset({0, 0, 512, 512});
        map->SaveToSource(MakeRef<Path>(made->fileSystem, "Maps/nm1.map"));
        made->session->GetPlayer();
        // These 20 packets introduce all 2000 creatures before timing starts, so the timed loop
        // meets only known ids.
        for (int first = 0; first < kCreatureCount; first += kRecordsPerPacket)
            Deliver(*made, 6, RecordPacket(first, kRecordsPerPacket));
        return made;
    }();
    return *session;
}

void BM_CreatureRecords(benchmark::State& state)
{
    BenchSession& bench = Session();
    std::vector<ScriptBytes> packets;
    for (int first = 0; first < kCreatureCount; first += kRecordsPerPacket)
        packets.push_back(RecordPacket(first, kRecordsPerPacket));
    // Cycles through the 20 packets, so 20 iterations touch each creature once.
    std::size_t next = 0;
    for (auto _ : state)
    {
        Deliver(bench, 6, packets[next]);
        next = (next + 1) % packets.size();
    }
    state.SetItemsProcessed(state.iterations() * kRecordsPerPacket);
}
BENCHMARK(BM_CreatureRecords);

void BM_CopyAndLookUpRecords(benchmark::State& state)
{
    const ScriptBytes payload = RecordPacket(0, kRecordsPerPacket);
    std::unordered_map<std::int32_t, void*> byId;
    for (int index = 0; index < kCreatureCount; ++index)
        byId[index] = &byId;
    std::vector<std::uint8_t> copy(payload.size());
    // Leaves out the leading byte and relies on all records having the same length.
    const std::size_t recordSize = (payload.size() - 1) / kRecordsPerPacket;
    for (auto _ : state)
    {
        std::memcpy(copy.data(), payload.data(), payload.size());
        for (int record = 0; record < kRecordsPerPacket; ++record)
        {
            const std::uint8_t* at = copy.data() + 1 + static_cast<std::size_t>(record) * recordSize;
            // Takes two bytes, low byte first, drops the two lowest bits and keeps the next 12.
            // Bytes 0x90 0x01 make 400, which gives id 100.
            const std::int32_t id = ((at[0] | at[1] << 8) >> 2) & 0xFFF;
            benchmark::DoNotOptimize(byId.find(id));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRecordsPerPacket);
}
BENCHMARK(BM_CopyAndLookUpRecords);

} // namespace
} // namespace Corvanth
