// The session's packet path and chat encoding beside the bare codec work they wrap:
// 100,000 mixed channel 1/42/65/83/247 packets through HandlePacket with six subscribed handlers
// that decline them, beside a bare ipacket decode of the same bytes (goal: at most 3x), and
// SendChat of 100,000 mixed lines beside bare opacket writes of the same bytes (goal: at most 2x).

#include "SessionBenchSupport.h"
#include "game/session/commands/ChatLine.h"
#include "gameserver/GameScript.h"
#include "net/session/PacketHandler.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;
using Benchmarks::BenchSession;

constexpr int kPacketCount = 100'000;

class DecliningHandler : public PacketHandler
{
public:
    explicit DecliningHandler(GameSession* session) : PacketHandler(session) {}
    // Comes out false for every packet made here, since none uses channel 0, so no handler claims
    // a packet and stops the others from being asked. The answer still depends on the packet, so
    // each call has to look at it.
    bool HandlePacket(NetworkPacketEventArgs& args) override { return args.GetPacket()->GetChannel() == 0; }
};

// The channel is kept beside the bytes because the payload does not contain it; both benchmarks
// set it on the packet after loading.
struct MixedPacket
{
    std::uint8_t channel;
    ScriptBytes payload;
};

std::vector<MixedPacket> MakePackets()
{
    // The tell and the kill share one layout: a byte, a short and two chat values. That is why
    // channels 65 and 83 can share a case in BM_BareDecodeMixed.
    const ScriptBytes tell = Byte(3) + Short(3) + ChatValue(u"[GM] Ann") + ChatValue(u"Meet me at the well");
    const ScriptBytes kill = Byte(0) + Short(8) + ChatValue(u"Bob") + ChatValue(u"Rex");
    const std::vector<MixedPacket> kinds = {
        {1, Byte(6) + Latin1("The gates close at dusk.")},
        {42, {4, 39, 0}},
        {42, Latin1("You successfully hide.")},
        {65, tell},
        {83, Scrambled(kill)},
        {247, Byte(1) + Subpacket(Latin1("Bob")) + Subpacket(Latin1("Giant Rat")) + CompactShort(42)},
    };
    std::vector<MixedPacket> packets;
    // Takes the six kinds in turn, each entry with its own copy of the payload. As 100,000 leaves
    // a remainder of 4, the first four kinds occur 16,667 times and the last two 16,666 times.
    for (int i = 0; i < kPacketCount; ++i)
        packets.push_back(kinds[static_cast<std::size_t>(i) % kinds.size()]);
    return packets;
}

BenchSession& Session()
{
    // Created once and never deleted, then used by the packet benchmark and by both chat
    // benchmarks, so the six handlers are present in all of them.
    static BenchSession* session = []
    {
        auto* made = new BenchSession();
        for (int i = 0; i < 6; ++i)
            GC::New<DecliningHandler>(made->session)->StartListening();
        return made;
    }();
    return *session;
}

void BM_HandlePacketMixed(benchmark::State& state)
{
    BenchSession& bench = Session();
    const std::vector<MixedPacket> packets = MakePackets();
    // Reused for all packets, so its construction is not counted. Each round has to load the
    // bytes, set the channel and rewind again, or it would start from what the previous packet
    // left behind.
    static ipacket packet;
    for (auto _ : state)
    {
        for (const MixedPacket& mixed : packets)
        {
            const auto size = static_cast<std::uint32_t>(mixed.payload.size());
            packet.Load(size, size, mixed.payload.data());
            packet.SetChannel(mixed.channel);
            packet.Rewind();
            NetworkPacketEventArgs args(&packet);
            // Channel 83 payloads are handed over still scrambled, just as MakePackets built them.
            bench.session->HandlePacket(args);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPacketCount);
}
BENCHMARK(BM_HandlePacketMixed)->Unit(benchmark::kMillisecond);

// The same bytes read field by field into the same kinds of values, with nothing done with them.
void BM_BareDecodeMixed(benchmark::State& state)
{
    const std::vector<MixedPacket> packets = MakePackets();
    static ipacket packet;
    for (auto _ : state)
    {
        for (const MixedPacket& mixed : packets)
        {
            const auto size = static_cast<std::uint32_t>(mixed.payload.size());
            packet.Load(size, size, mixed.payload.data());
            packet.SetChannel(mixed.channel);
            packet.Rewind();
            // Has to come before the first read: MakePackets scrambled this payload, and its
            // fields can only be read in the plain layout of channel 65 afterwards.
            if (mixed.channel == 83)
                packet.Unscramble();
            switch (mixed.channel)
            {
            case 1:
                benchmark::DoNotOptimize(packet.ReadByte());
                benchmark::DoNotOptimize(packet.ReadRestAsString());
                break;
            case 42:
                // Two kinds of payload share channel 42. Peeking leaves the byte in place, which
                // matters for the text kind, where it is the first letter, the "Y" of "You". In
                // the other kind it is the 4 ahead of the short, so it is read off first.
                if (packet.PeekByte() == 4)
                {
                    packet.ReadByte();
                    benchmark::DoNotOptimize(packet.ReadShort());
                }
                else
                    benchmark::DoNotOptimize(packet.ReadRestAsString());
                break;
            case 65:
            case 83:
                benchmark::DoNotOptimize(packet.ReadByte());
                benchmark::DoNotOptimize(packet.ReadShort());
                benchmark::DoNotOptimize(packet.ReadChatValue());
                benchmark::DoNotOptimize(packet.ReadChatValue());
                break;
            // Only channel 247 gets here. The reads follow the order in which MakePackets wrote
            // the fields, and the last must ask for the compact form because 42 was written with
            // CompactShort.
            default:
                benchmark::DoNotOptimize(packet.ReadByte());
                benchmark::DoNotOptimize(packet.ReadLengthString());
                benchmark::DoNotOptimize(packet.ReadLengthString());
                benchmark::DoNotOptimize(packet.ReadShort(PacketForm::Compact));
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kPacketCount);
}
BENCHMARK(BM_BareDecodeMixed)->Unit(benchmark::kMillisecond);

std::vector<std::u16string> MakeLines()
{
    const std::vector<std::u16string> kinds = {u"Say Hello there, traveller",
                                               u"tell Bob  meet me at the well",
                                               u"who",
                                               u"y Run!",
                                               u"g caf\u00e9 at noon",
                                               u"s \u041f\u0440\u0438\u0432\u0435\u0442",
                                               u"look around",
                                               u"GM goto 100 200"};
    std::vector<std::u16string> lines;
    for (int i = 0; i < kPacketCount; ++i)
        lines.push_back(kinds[static_cast<std::size_t>(i) % kinds.size()]);
    return lines;
}

void BM_SendChatMixed(benchmark::State& state)
{
    BenchSession& bench = Session();
    // Made before timing starts, so the loop measures SendChat from finished UTF-16 text to the
    // sent packet.
    const std::vector<std::u16string> lines = MakeLines();
    for (auto _ : state)
        for (const std::u16string& line : lines)
            bench.session->SendChat(line);
    state.SetItemsProcessed(state.iterations() * kPacketCount);
}
BENCHMARK(BM_SendChatMixed)->Unit(benchmark::kMillisecond);

// The finished payloads of the same lines, written whole and sent the same way.
void BM_BareChatWrites(benchmark::State& state)
{
    BenchSession& bench = Session();
    std::vector<ScriptBytes> payloads;
    for (const std::u16string& line : MakeLines())
    {
        opacket packet(1);
        // Encodes each line ahead of the timed loop, which leaves only the byte copy and the send
        // to be measured there. The gap to BM_SendChatMixed is then the cost of working out the
        // encoding.
        ChatLine::Write(line, packet);
        // The bytes are copied out because the packet that holds them ends with this pass of the
        // loop.
        payloads.emplace_back(packet.GetData(), packet.GetData() + packet.GetLength());
    }
    for (auto _ : state)
        for (const ScriptBytes& payload : payloads)
        {
            // Built with the same argument as the packet that was encoded above, once per line, so
            // packet construction counts in the baseline too.
            opacket packet(1);
            packet.WriteBytes(payload.data(), static_cast<std::uint32_t>(payload.size()));
            bench.session->Send(packet);
        }
    state.SetItemsProcessed(state.iterations() * kPacketCount);
}
BENCHMARK(BM_BareChatWrites)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Corvanth
