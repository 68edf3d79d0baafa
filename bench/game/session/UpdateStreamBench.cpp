// A recorded stream of 100,000 mixed packets in steady state (creature records 6, player status
// 73 and full updates 74, objects on the map 141, the inventory 150, text lines 1 and server
// messages 65) through HandlePacket and the real update handlers (goal: at most 5x), beside a
// bare decode loop that reads the same bytes field by field into the same kinds of values.

#include "SessionBenchSupport.h"
#include "core/GC.h"
#include "core/TaskQueue.h"
#include "data/vfs/Path.h"
#include "game/model/creatures/Player.h"
#include "gameserver/GameScript.h"
#include "net/wire/ipacket.h"
#include "world/map/Map.h"
#include "world/spaces/GridSpace.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;
using Benchmarks::BenchSession;

constexpr int kPacketCount = 100'000;
// Must stay a multiple of the ten records in a packet: the first id is (i * 10) % kCreatures, at
// most 190, so the ids run from 0 to 199 and twenty rounds name each of them once.
constexpr int kCreatures = 200;
constexpr int kPlayers = 40;
constexpr int kObjects = 100;

struct StreamPacket
{
    std::uint8_t channel;
    ScriptBytes payload;
};

// Each id has one fixed cell, so a repeated record puts the creature where it already stands: id
// 137 is at x 100 + 37 and y 100 + 2. The leading byte comes once, ahead of the ten records.
ScriptBytes Creatures(int first)
{
    ScriptBytes payload = Byte(1);
    for (int id = first; id < first + 10; ++id)
        payload = payload + CreatureRecord({.id = static_cast<std::uint16_t>(id),
                                            .classCode = 3,
                                            .x = static_cast<std::uint16_t>(100 + id % 50),
                                            .y = static_cast<std::uint16_t>(100 + id / 50),
                                            .health = 120});
    return payload;
}

PlayerStatus Status(int id)
{
    return {.id = static_cast<std::uint8_t>(id),
            .x = static_cast<std::uint16_t>(150 + id),
            .y = 150,
            .health = 90,
            .mana = 20,
            .updateCode = 7,
            .movementCode = 8,
            .attackDivisor = 2};
}

// Packs five records with no leading byte or count, so a reader goes on until the payload ends. Id
// 99 lies at x 80 + 19 and y 80 + 4, and an id keeps its cell in later rounds.
ScriptBytes Objects(int first)
{
    ScriptBytes payload;
    for (int id = first; id < first + 5; ++id)
        payload = payload + MapObjectRecord({.id = static_cast<std::uint16_t>(id),
                                             .item = {.objectNumber = 1, .quantity = 3},
                                             .x = static_cast<std::uint16_t>(80 + id % 20),
                                             .y = static_cast<std::uint16_t>(80 + id / 20)});
    return payload;
}

ScriptBytes Inventory()
{
    return InventoryRecord(1, {.objectNumber = 1, .quantity = 5}) + InventoryRecord(4, {.objectNumber = 1}) +
           InventoryRecord(9, {.objectNumber = 1, .usesLeft = 3});
}

// Depends on nothing but the constants, so the warm-up, the timed updates and the bare loop work
// on the same sequence of packets.
std::vector<StreamPacket> MakeStream()
{
    const ScriptBytes tell = Byte(3) + Short(3) + ChatValue(u"[GM] Ann") + ChatValue(u"Meet me at the well");
    std::vector<StreamPacket> stream;
    for (int i = 0; static_cast<int>(stream.size()) < kPacketCount; ++i)
    {
        // Starting at 2 keeps clear of the session's own player, which has id 1. Round 39 gives 41
        // and round 40 begins at 2 again.
        const int player = 2 + i % kPlayers;
        // Round 21, for example, carries creatures 10 to 19, player 23 and objects 5 to 9. The
        // payloads for 73 and 74 are scrambled here, so a reader has to unscramble them first.
        const std::vector<StreamPacket> round = {
            {6, Creatures((i * 10) % kCreatures)},
            {73, Scrambled(PlayerStatusBytes(Status(player)))},
            {74, Scrambled(PlayerLooksBytes({.updateCode = 7,
                                             .id = static_cast<std::uint8_t>(player),
                                             .art = 0,
                                             .maxHealth = 120,
                                             .maxMana = 40}))},
            {141, Objects((i * 5) % kObjects)},
            {150, Inventory()},
            {1, Byte(6) + Latin1("The gates close at dusk.")},
            {65, tell},
        };
        // A round has seven packets, and 100,000 is 14,285 rounds and five packets, so the last
        // round stops after the inventory on 150.
        for (const StreamPacket& packet : round)
            if (static_cast<int>(stream.size()) < kPacketCount)
                stream.push_back(packet);
    }
    return stream;
}

// The packet object is shared by all calls, so one delivery must be finished before the next
// begins. Each call loads the payload anew and rewinds, so the handler reads from the start
// wherever the previous one stopped.
void Deliver(BenchSession& bench, const StreamPacket& streamed)
{
    static ipacket packet;
    const auto size = static_cast<std::uint32_t>(streamed.payload.size());
    packet.Load(size, size, streamed.payload.data());
    packet.SetChannel(streamed.channel);
    packet.Rewind();
    NetworkPacketEventArgs args(&packet);
    bench.session->HandlePacket(args);
}

// What the frame loop's collection keeps: the queues and the service with its session and world.
void Collect()
{
    Benchmarks::CollectKeepingProgramObjects();
}

// A session whose world already holds every creature, player and object of the stream.
BenchSession& Session()
{
    // Runs once, on the first call, and the session is never deleted: the objects its constructor
    // registered as roots must stay valid for later collections. The files for class 3 and object
    // 1 come first, because the stream's records name them.
    static BenchSession* session = []
    {
        auto* made = new BenchSession();
        const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>";
        made->folder.WriteFile("Data/Creatures/3.xml", head + "</Object>\n");
        made->folder.WriteFile(
            "Data/Objects/1.xml",
            head + "<Strings><String Key=\"Name (singular)\" Value=\"Arrow\"/></Strings></Object>\n");
        std::filesystem::create_directories(made->folder.Path() / "Maps");
        // Saved into the mounted folder so that LoadMap(1) has a map to open. Its 512 x 512 cells
        // cover the stream's positions, which lie between 80 and 191 on both axes.
        Map* map = GC::New<Map>(made->storage);
        map->Reset({0, 0, 512, 512});
        map->SaveToSource(MakeRef<Path>(made->fileSystem, "Maps/nm1.map"));
        Model::Player* own = made->session->GetPlayer();
        own->SetId(1);
        own->PlaceAt(made->session->LoadMap(1), {120, 120, 0});
        // One untimed pass brings in the 200 creatures, 40 players and 100 objects, so the timed
        // passes find them already there. The collection then clears what this pass replaced.
        for (const StreamPacket& packet : MakeStream())
            Deliver(*made, packet);
        Collect();
        return made;
    }();
    return *session;
}

void BM_UpdateStream(benchmark::State& state)
{
    BenchSession& bench = Session();
    const std::vector<StreamPacket> stream = MakeStream();
    for (auto _ : state)
    {
        for (const StreamPacket& packet : stream)
            Deliver(bench, packet);
        // The items the records replaced are garbage, as they are between two frames of a game.
        state.PauseTiming();
        Collect();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPacketCount);
}
BENCHMARK(BM_UpdateStream)->Unit(benchmark::kMillisecond);

// Fields carry no tags, so the reads must follow the wire order. A set flag bit means that its
// field is left out: flags of 14 have bits 8, 4 and 2 set, so the first short is followed by c
// alone.
void ReadItem(ipacket& packet)
{
    const std::uint8_t flags = packet.ReadByte();
    benchmark::DoNotOptimize(packet.ReadShort(PacketForm::Compact));
    std::uint16_t c = 0;
    if (!(flags & 8))
        benchmark::DoNotOptimize(packet.ReadShort(PacketForm::Compact));
    if (!(flags & 2))
        benchmark::DoNotOptimize(packet.ReadShort(PacketForm::Compact));
    if (!(flags & 1))
        c = packet.ReadShort(PacketForm::Compact);
    if (!(flags & 4))
        benchmark::DoNotOptimize(packet.ReadShort(PacketForm::Compact));
    if (c & 1)
    {
        benchmark::DoNotOptimize(packet.ReadShort(PacketForm::Compact));
        const std::uint8_t length = packet.ReadByte();
        // The low five bits are the length and 0x20 means no string: 0x05 reads a string of length
        // 5, 0x25 reads none.
        if (!(length & 0x20))
            benchmark::DoNotOptimize(packet.ReadString(length & 0x1F));
    }
}

void ReadColorization(ipacket& packet)
{
    for (int i = 0; i < 3; ++i)
        benchmark::DoNotOptimize(packet.ReadByte());
    benchmark::DoNotOptimize(packet.ReadMedium());
    benchmark::DoNotOptimize(packet.ReadShort());
    benchmark::DoNotOptimize(packet.ReadShort());
}

// The same bytes copied, unscrambled where the channel is, and read field by field.
void BM_BareStreamDecode(benchmark::State& state)
{
    const std::vector<StreamPacket> stream = MakeStream();
    static ipacket packet;
    for (auto _ : state)
    {
        for (const StreamPacket& streamed : stream)
        {
            const auto size = static_cast<std::uint32_t>(streamed.payload.size());
            packet.Load(size, size, streamed.payload.data());
            packet.SetChannel(streamed.channel);
            packet.Rewind();
            // Each case must follow its channel's layout exactly, since one read too few or too
            // many shifts the fields after it. Channel 65, the only one without a case, takes the
            // default.
            switch (streamed.channel)
            {
            case 6:
                // DoNotOptimize keeps the compiler from dropping a read whose value nobody uses,
                // here and in the cases below.
                benchmark::DoNotOptimize(packet.ReadByte());
                while (packet.HasMore())
                {
                    for (int i = 0; i < 6; ++i)
                        benchmark::DoNotOptimize(packet.ReadByte());
                    // The top bit of the seventh byte chooses a tail of two bytes instead of
                    // three, so a record takes 9 or 10 bytes and the loop needs HasMore to find
                    // the end.
                    if (packet.ReadByte() & 0x80)
                        for (int i = 0; i < 2; ++i)
                            benchmark::DoNotOptimize(packet.ReadByte());
                    else
                        for (int i = 0; i < 3; ++i)
                            benchmark::DoNotOptimize(packet.ReadByte());
                }
                break;
            case 73:
                // Has to precede the first read, because MakeStream scrambled the whole payload.
                packet.Unscramble();
                benchmark::DoNotOptimize(packet.ReadByte());
                for (int i = 0; i < 6; ++i)
                    benchmark::DoNotOptimize(packet.ReadShort(PacketForm::Compact));
                for (int i = 0; i < 7; ++i)
                    benchmark::DoNotOptimize(packet.ReadByte());
                break;
            case 74:
                packet.Unscramble();
                benchmark::DoNotOptimize(packet.ReadShort());
                for (int i = 0; i < 4; ++i)
                    benchmark::DoNotOptimize(packet.ReadByte());
                for (int i = 0; i < 8; ++i)
                    benchmark::DoNotOptimize(packet.ReadShort(PacketForm::Compact));
                benchmark::DoNotOptimize(packet.ReadByte());
                for (int i = 0; i < 6; ++i)
                    benchmark::DoNotOptimize(packet.ReadShort(PacketForm::Compact));
                ReadColorization(packet);
                break;
            case 141:
                while (packet.HasMore())
                {
                    benchmark::DoNotOptimize(packet.ReadShort(PacketForm::Compact));
                    // A set low bit means that no item follows; reading one anyway would eat the
                    // fields after it.
                    if (!(packet.ReadByte() & 1))
                        ReadItem(packet);
                    benchmark::DoNotOptimize(packet.ReadShort(PacketForm::Compact));
                    benchmark::DoNotOptimize(packet.ReadByte());
                }
                break;
            case 150:
                while (packet.HasMore())
                {
                    benchmark::DoNotOptimize(packet.ReadByte());
                    ReadItem(packet);
                }
                break;
            case 1:
                benchmark::DoNotOptimize(packet.ReadByte());
                benchmark::DoNotOptimize(packet.ReadRestAsString());
                break;
            default:
                benchmark::DoNotOptimize(packet.ReadByte());
                benchmark::DoNotOptimize(packet.ReadShort());
                benchmark::DoNotOptimize(packet.ReadChatValue());
                benchmark::DoNotOptimize(packet.ReadChatValue());
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kPacketCount);
}
BENCHMARK(BM_BareStreamDecode)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Corvanth
