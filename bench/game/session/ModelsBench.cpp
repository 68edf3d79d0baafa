// The window models beside the bare codec work they wrap: a guild information reply with 500
// members and 100 decrees read 10,000 times by the guild model beside a bare decode of the same
// bytes (goal: at most 3x), and 100,000 item-move gestures beside building and sending the same
// packets bare (goal: at most 2x).

#include "SessionBenchSupport.h"
#include "core/Text.h"
#include "game/model/creatures/InventorySpace.h"
#include "game/model/creatures/Player.h"
#include "game/session/models/ClientGuildModel.h"
#include "game/session/models/ItemMover.h"
#include "gameserver/GameScript.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"
#include "world/spaces/GridSpace.h"
#include "world/sprites/Object.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;
using Benchmarks::BenchSession;

// Repeats inside a single benchmark iteration. The reported time is for 10,000 replies, while the
// item count turns it back into replies per second.
constexpr int kReplyReads = 10'000;
constexpr int kGestures = 100'000;

BenchSession& Session()
{
    return Benchmarks::SessionWithSword();
}

// Lays the reply out as tagged records: 0 and 1 carry one text each, 2 and 3 carry a count
// followed by entries of key, value and name, and 5 carries a single byte.
// BM_BareInformationDecode reads exactly this layout, so a change here needs the same change
// there.
ScriptBytes MakeInformationReply()
{
    ScriptBytes reply = Byte(0) + LengthName("The Silver Hand") + Byte(1) + LengthName("Castle Keep") + Byte(2) +
                        Byte(100);
    for (int i = 0; i < 100; ++i)
        reply = reply + Byte(static_cast<std::uint8_t>(i)) + Byte(i % 2 == 0 ? 2 : 1) +
                LengthName("Guild number " + std::to_string(i));
    // The count byte holds 500 as 244: the members come in two records.
    for (int part = 0; part < 2; ++part)
    {
        reply = reply + Byte(3) + Byte(250);
        // Keys restart at 0 in the second record, so only the names run on: its first entry has
        // key 0 and the name "Member 250". The values cycle through 1 to 11.
        for (int i = 0; i < 250; ++i)
            reply = reply + Byte(static_cast<std::uint8_t>(i)) + Byte(static_cast<std::uint8_t>(1 + i % 11)) +
                    LengthName("Member " + std::to_string(part * 250 + i));
    }
    return reply + Byte(5) + Byte(1);
}

void BM_GuildInformationRead(benchmark::State& state)
{
    BenchSession& bench = Session();
    const ScriptBytes reply = MakeInformationReply();
    // One model takes all the reads, so each read after the first meets a model that has already
    // read the same reply.
    auto* guild = GC::New<ClientGuildModel>(bench.client, bench.session, 12);
    ipacket packet;
    for (auto _ : state)
        for (int i = 0; i < kReplyReads; ++i)
        {
            const auto size = static_cast<std::uint32_t>(reply.size());
            packet.Load(size, size, reply.data());
            packet.Rewind();
            guild->Read(packet);
        }
    benchmark::DoNotOptimize(guild->GetMemberCount());
    state.SetItemsProcessed(state.iterations() * kReplyReads);
}
BENCHMARK(BM_GuildInformationRead)->Unit(benchmark::kMillisecond);

// The same records read field by field into the same kinds of values, kept in vectors.
void BM_BareInformationDecode(benchmark::State& state)
{
    const ScriptBytes reply = MakeInformationReply();
    struct Entry
    {
        std::uint8_t key;
        int value;
        std::u16string name;
    };
    // Kept outside the loops so that the vectors hold on to their capacity; after the first reply,
    // the pushes no longer grow them.
    std::vector<Entry> decrees;
    std::vector<Entry> members;
    std::u16string texts[2];
    ipacket packet;
    for (auto _ : state)
        for (int i = 0; i < kReplyReads; ++i)
        {
            const auto size = static_cast<std::uint32_t>(reply.size());
            packet.Load(size, size, reply.data());
            packet.Rewind();
            // Each pass must consume one whole record, because the next byte is taken as a tag.
            // The reply uses only tags 0, 1, 2, 3 and 5, and each of them has a branch below.
            while (packet.HasMore())
            {
                const std::uint8_t tag = packet.ReadByte();
                // The tag doubles as the index into texts, which has room for 0 and 1 only. The
                // inner ReadByte takes the length first, then ReadStringView takes that many
                // bytes.
                if (tag <= 1)
                    texts[tag] = FromLatin1(packet.ReadStringView(packet.ReadByte()));
                else if (tag <= 3)
                {
                    std::vector<Entry>& entries = tag == 2 ? decrees : members;
                    // Runs once per record, not once per reply: the second member record replaces
                    // the first, so members ends with 250 entries although all 500 were decoded.
                    entries.clear();
                    const std::uint8_t count = packet.ReadByte();
                    // An 8-bit counter is enough, since count is at most 255 and the loop stops
                    // when n reaches it; a count of 0 leaves the vector empty.
                    for (std::uint8_t n = 0; n < count; ++n)
                    {
                        Entry entry;
                        entry.key = packet.ReadByte();
                        entry.value = packet.ReadByte();
                        entry.name = FromLatin1(packet.ReadStringView(packet.ReadByte()));
                        entries.push_back(std::move(entry));
                    }
                }
                else if (tag == 5)
                    benchmark::DoNotOptimize(packet.ReadByte());
            }
        }
    benchmark::DoNotOptimize(members.size());
    state.SetItemsProcessed(state.iterations() * kReplyReads);
}
BENCHMARK(BM_BareInformationDecode)->Unit(benchmark::kMillisecond);

// An inventory with swords at (0, 0) and (2, 1), and the gestures: a move inside the inventory,
// a drop of part of the stack, a use.
struct Gestures
{
    ItemMover* mover = nullptr;
    Object* first = nullptr;
    Object* second = nullptr;
};

// Sets up the swords and the mover on the first call and hands the same ones to both item-move
// benchmarks afterwards, so the order in which they run does not matter to the setup.
Gestures& MakeGestures()
{
    static Gestures gestures = []
    {
        BenchSession& bench = Session();
        // Slots count from 1 along rows of five, so a tile is 1 + x + 5 * y: slot 1 is (0, 0) and
        // slot 8 is (2, 1). The lookups below depend on these two positions.
        ScriptBytes records = InventoryRecord(1, {.objectNumber = 5, .quantity = 9}) +
                              InventoryRecord(8, {.objectNumber = 5, .quantity = 9});
        ipacket packet(150, records.data(), static_cast<std::uint32_t>(records.size()));
        NetworkPacketEventArgs args(&packet);
        bench.session->HandlePacket(args);
        Model::InventorySpace* inventory = bench.session->GetPlayer()->GetInventory();
        Gestures made;
        made.mover = dynamic_cast<ItemMover*>(bench.session->CreateEquipmentModel());
        made.first = dynamic_cast<Object*>(GridSpace::FindSpriteAt(inventory, "Object", TilePosition{0, 0, 0}));
        made.second = dynamic_cast<Object*>(GridSpace::FindSpriteAt(inventory, "Object", TilePosition{2, 1, 0}));
        // The static struct keeps bare pointers to collected objects, so all three are also
        // entered in ProgramObjects, the list that CollectKeepingProgramObjects goes by.
        Benchmarks::ProgramObjects().insert(Benchmarks::ProgramObjects().end(), {made.mover, made.first, made.second});
        return made;
    }();
    return gestures;
}

void BM_ItemMoveGestures(benchmark::State& state)
{
    Gestures& gestures = MakeGestures();
    SpriteLocation* inventory = Session().session->GetPlayer()->GetInventory();
    for (auto _ : state)
        for (int i = 0; i < kGestures; ++i)
            switch (i % 3)
            {
            case 0:
                // The target (4, 7) is slot 1 + 4 + 5 * 7 = 40. The baseline always writes 8 as
                // the source, so the two match only while this object stays at (2, 1).
                gestures.mover->Move(gestures.second, inventory, TilePosition{4, 7, 0});
                break;
            case 1:
                // Asks for 3 of the 9 swords with no target location, the counterpart of the
                // baseline's packet 69 with slot 1 and the amount 3.
                gestures.mover->MoveQuantity(gestures.first, 3, nullptr);
                break;
            default:
                gestures.mover->Use(gestures.first);
                break;
            }
    state.SetItemsProcessed(state.iterations() * kGestures);
}
BENCHMARK(BM_ItemMoveGestures)->Unit(benchmark::kMillisecond);

void BM_BareItemMovePackets(benchmark::State& state)
{
    // Called for its setup alone, so that the baseline sends from a session in the same state as
    // the gestures do.
    MakeGestures();
    NetworkClient* client = Session().client;
    for (auto _ : state)
        for (int i = 0; i < kGestures; ++i)
        {
            // A new packet for each gesture, because building it is part of the work being
            // compared. The three cases must follow the same i % 3 order as BM_ItemMoveGestures to
            // keep the mix equal: 33,334 moves, 33,333 drops and 33,333 uses.
            opacket packet(11);
            switch (i % 3)
            {
            case 0:
                packet.WriteByte(89);
                packet.WriteByte(8);
                packet.WriteByte(40);
                break;
            case 1:
                packet.WriteByte(69);
                packet.WriteByte(1);
                packet.WriteMedium(3);
                break;
            default:
                packet.WriteByte(67);
                packet.WriteByte(1);
                break;
            }
            NetworkClient::Send(client, packet);
        }
    state.SetItemsProcessed(state.iterations() * kGestures);
}
BENCHMARK(BM_BareItemMovePackets)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Corvanth
