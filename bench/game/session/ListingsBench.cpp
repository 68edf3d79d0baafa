// The market listing and the who's-online list beside the bare work they wrap: a listing reply
// of 1,000 records read by the market model beside 1,000 bare ItemData::CreateFromLegacy calls
// with the same numbers (goal: at most 1.5x), and a who list of 2,000 names beside
// std::stable_sort of the same u16strings (goal: at most 1.2x).

#include "SessionBenchSupport.h"
#include "core/Text.h"
#include "game/model/items/ItemData.h"
#include "game/session/models/ClientMarketModel.h"
#include "game/session/models/ClientOnlinePlayerListModel.h"
#include "gameserver/GameScript.h"
#include "net/wire/ipacket.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;
using Benchmarks::BenchSession;

constexpr int kListings = 1'000;
constexpr int kNames = 2'000;

BenchSession& Session()
{
    return Benchmarks::SessionWithSword();
}

// Builds the reply once, before any timing, since each + makes a new and longer byte string. The
// listing number is split into a compact short for the upper part and one byte for the lower: 300
// is written as 1 and 44. Object number 5 and the quantity 1 + i % 9 must match the arguments in
// BM_BareCreateFromLegacy, or the two results no longer compare.
ScriptBytes MakeListing()
{
    ScriptBytes reply = Byte(32) + Byte(1);
    for (int i = 0; i < kListings; ++i)
        reply = reply + CompactShort(static_cast<std::uint16_t>(i >> 8)) + Byte(static_cast<std::uint8_t>(i & 0xFF)) +
                Long(static_cast<std::uint32_t>(100 + i)) + Subpacket(Latin1("Seller " + std::to_string(i))) +
                ItemRecordBytes({.objectNumber = 5, .quantity = static_cast<std::uint32_t>(1 + i % 9)});
    return reply;
}

void BM_MarketListingRead(benchmark::State& state)
{
    BenchSession& bench = Session();
    const ScriptBytes reply = MakeListing();
    ipacket packet;
    for (auto _ : state)
    {
        // A new model for each iteration means that each read starts without earlier listings. Its
        // creation and StartListening are therefore part of the measured time.
        auto* market = GC::New<ClientMarketModel>(bench.session, 1);
        market->StartListening();
        const auto size = static_cast<std::uint32_t>(reply.size());
        packet.Load(size, size, reply.data());
        packet.Rewind();
        packet.SetChannel(100);
        NetworkPacketEventArgs args(&packet);
        // Goes straight to the model, so the session's own dispatch is not measured here.
        market->HandlePacket(args);
        benchmark::DoNotOptimize(market->GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kListings);
}
BENCHMARK(BM_MarketListingRead)->Unit(benchmark::kMillisecond);

void BM_BareCreateFromLegacy(benchmark::State& state)
{
    BenchSession& bench = Session();
    for (auto _ : state)
        for (int i = 0; i < kListings; ++i)
            benchmark::DoNotOptimize(Model::ItemData::CreateFromLegacy(bench.storage, 5, 0, 0, 1 + i % 9, 0, -1, -1));
    state.SetItemsProcessed(state.iterations() * kListings);
}
BENCHMARK(BM_BareCreateFromLegacy)->Unit(benchmark::kMillisecond);

std::vector<std::string> MakeNames()
{
    std::vector<std::string> names;
    // 7919 shares no factor with 2000, so the numbers run through 0 to 1999 once each in scattered
    // order and no name repeats: i = 1 gives "Ann1919", i = 2 gives "zed1838". Changing kNames to
    // a multiple of 7919 would break that.
    for (int i = 0; i < kNames; ++i)
        names.push_back((i % 3 == 0 ? "bob" : i % 3 == 1 ? "Ann" : "zed") + std::to_string((i * 7919) % kNames));
    return names;
}

void BM_WhoListRead(benchmark::State& state)
{
    ScriptBytes reply;
    for (const std::string& name : MakeNames())
        reply = reply + Byte(1) + Subpacket(Latin1(name));
    ipacket packet;
    for (auto _ : state)
    {
        const auto size = static_cast<std::uint32_t>(reply.size());
        packet.Load(size, size, reply.data());
        packet.Rewind();
        // The list reads the packet in its constructor, so this one line covers decoding the 2000
        // names as well as ordering them.
        auto* list = GC::New<ClientOnlinePlayerListModel>(packet);
        benchmark::DoNotOptimize(list->GetCount());
        // Unreached lists go with the collection, as they do in the client; it is not timed.
        state.PauseTiming();
        Benchmarks::CollectKeepingProgramObjects();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_WhoListRead)->Unit(benchmark::kMicrosecond);

void BM_BareStableSort(benchmark::State& state)
{
    std::vector<std::u16string> names;
    // Converted ahead of the loop, so the baseline holds no decoding cost.
    for (const std::string& name : MakeNames())
        names.push_back(FromLatin1(name));
    for (auto _ : state)
    {
        // The sort works in place, so each iteration needs a fresh copy; without it, later
        // iterations would sort names already in order. The copy is timed along with the sort.
        std::vector<std::u16string> sorted = names;
        std::stable_sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_BareStableSort)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace Corvanth
