// Writes the seeds of the game-session fuzz target into the given folder: one well-formed packet
// of every channel the server sends in the game, built with the game script's payload builders,
// each as one record (channel, flags with bit 0 for a scrambled channel, length low byte first,
// the plain payload), after a map change that puts the own player on map 1 at (10, 10).
//   game_session_fuzz_seeds <folder>
#include "gameserver/GameScript.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Corvanth::Testing;

namespace
{

// One packet before framing: Seeds() fills these in and Record() turns each into bytes. The
// payload stays plain even when scrambled is set, because that field only ends up as the flag bit
// of the record.
struct Seed
{
    int channel;
    bool scrambled;
    ScriptBytes payload;
};

// The four header bytes come before the payload. The channel 4 entry, 'L' and 4, becomes 04 00 02
// 00 4C 04: channel, flags, a length of 2 with its low byte first, then the two payload bytes.
ScriptBytes Record(const Seed& seed)
{
    // The casts keep only the low 8 and 16 bits, so a channel must be at most 255 and a payload at
    // most 65535 bytes. The highest channel in the table is 247.
    return Byte(static_cast<std::uint8_t>(seed.channel)) + Byte(seed.scrambled ? 1 : 0) +
           Short(static_cast<std::uint16_t>(seed.payload.size())) + seed.payload;
}

// The payloads that are long, or that several channels share, are built first; the rest are
// written straight into the table. The values are fixed, so each run yields the same seeds.
std::vector<Seed> Seeds()
{
    // Shared by channel 5, which sends it as it is, and channel 72, which appends three more
    // compact shorts.
    const ScriptBytes six = CompactShort(100) + CompactShort(90) + CompactShort(50) + CompactShort(40) +
                            CompactShort(30) + CompactShort(16384);
    ScriptBytes stats = Short(7);
    // Twelve pairs follow the leading 7: (10, 16384) for i = 0, then (11, 21), (12, 22) and so on
    // up to (21, 31). Channel 13 adds five plain bytes after them.
    for (std::uint16_t i = 0; i < 12; ++i)
        stats = stats + CompactShort(10 + i) + CompactShort(i == 0 ? 16384 : 20 + i);
    // Four records with the same item in cells 1 to 4, sent together as the payload of channel
    // 150.
    ScriptBytes inventory;
    for (std::uint8_t cell = 1; cell <= 4; ++cell)
        inventory = inventory + InventoryRecord(cell, {.objectNumber = 5, .quantity = 1});
    const ScriptBytes bank = Byte(0) + ItemRecordBytes({.objectNumber = 5, .quantity = 1});
    // Channel 21 sends this block twice in a row, so its payload holds two equal entries back to
    // back.
    const ScriptBytes cellEffect = Byte(0) + Byte(0) + Short(5) + Short(5) + Short(100) + Byte(0) + Byte(4);
    // Channel 18 puts two 0x80 bytes behind this block to complete its payload.
    const ScriptBytes projectile =
        Byte(10) + CompactShort(20) + CompactShort(30) + Byte(0) + Byte(45) + Byte(3) + Byte(127);
    const ScriptBytes page = Short(300) + Byte(9) + Short(5) + Latin1("Hello") + Byte(1) + Byte(0) + Short(0) +
                             Short(0) + Short(0) + Short(0) + Short(4) + Latin1("Bye") + Byte(0) + Byte(0) +
                             Subpacket({});
    const ScriptBytes shop = Byte(1) + Short(2) + Byte(0) +
                             Subpacket(ItemRecordBytes({.objectNumber = 5, .quantity = 1}) + Long(100));
    // Four pairs of a code byte and a text in a subpacket; the codes are 0x01, 0x08, 0x30 and
    // 0x02, in that order.
    const ScriptBytes who = Byte(0x01) + Subpacket(Latin1("bob")) + Byte(0x08) + Subpacket(Latin1("Bob")) +
                            Byte(0x30) + Subpacket(Latin1("Al")) + Byte(0x02) + Subpacket(Latin1("Bob"));
    const ScriptBytes spawn = Byte(3) + Short(258) + Byte(9) + Byte(4) + Short(1) + Short(2) + Short(3) +
                              Short(4) + Short(5) + Short(6) + Latin1("  Wolf          ") + Byte(7) + Byte(15) +
                              Latin1(" cafe ");
    // The file name comes last with no length before it, so only the length in the record header
    // tells where it ends.
    const ScriptBytes sound = Short(1) + Short(4) + Short(5) + Short(0) + Short(250) + Latin1("door.wav");
    // One payload for three channels: 42 and 65 send it unscrambled, 83 with the scrambled flag.
    const ScriptBytes message = Byte(6) + Short(9) + ChatValue(u"Bob");
    // Keep the entries in ascending order with each channel once: main names a file after the
    // channel, so a second entry would overwrite the first one's file, and the sequence file takes
    // over this order. The empty payload of channel 182 gives a record of just the four header
    // bytes. In channel 194, << binds tighter than |, so the Medium value is 5 + 3072 + 262144 =
    // 265221.
    return {
        {1, false, Byte(9) + Latin1("Hello")},
        {3, false, Byte(1)},
        {4, false, Byte('L') + Byte(4)},
        {5, false, six},
        {6, false, Byte(1) + CreatureRecord({.id = 9, .classCode = 4, .x = 12, .y = 10}) + CreatureVitals(9, 300)},
        {8, false, CompactShort(2)},
        {9, false, Byte(200)},
        {10, false, Byte('+') + Short(5)},
        {12, false, Byte(9)},
        {13, false, stats + ScriptBytes{0x01, 0x02, 0x03, 0x04, 0x05}},
        {17, false, CompactShort(1) + ScriptBytes{3, 4} + CompactShort(5) + ScriptBytes{0, 0}},
        {18, false, projectile + Byte(0x80) + Byte(0x80)},
        {21, false, cellEffect + cellEffect},
        {22, false, ScriptBytes{1, 5, 25} + ScriptBytes{2, 1, 0}},
        {23, false, Byte(9) + Latin1("nobody")},
        {24, false, Short(1) + Short(20) + Short(20) + Byte(0) + Byte(1)},
        {27, false, CompactShort(3) + Byte(2)},
        {28, false, Byte(0x85) + Latin1("Grr")},
        {29, false, ScriptBytes{2, 7, 50}},
        {33, false, Short(10) + Long(10000)},
        {34, false, ScriptBytes{57, 200}},
        {37, false, Byte('!') + Byte(5)},
        {38, false, Byte(3) + Long(1234) + bank},
        {42, false, message},
        {44, false, Byte(1)},
        {45, false, spawn},
        {47, false, ScriptBytes{3, 4}},
        {48, false, Latin1("Accept")},
        {49, false, ItemRecordBytes({.objectNumber = 5, .quantity = 2}) + ItemRecordBytes({})},
        {55, false, Medium(0) + CompactShort(0) + Short(1) + Short(2) + Byte(0)},
        {56, false, who},
        {57, false, TradeStateRecord(1, 0, 7, {{.objectNumber = 5, .quantity = 1}}, HumanoidAppearance("Bob", false))},
        {65, false, message},
        {68, true, Byte(9) + Byte(1)},
        {69, false, Byte(0) + Short(12) + LengthName("Alpha") + Byte(1)},
        {71, true, EquipmentBytes(3, {{.objectNumber = 5, .quantity = 1}})},
        {72, true, six + CompactShort(1) + CompactShort(2) + CompactShort(3)},
        {73, true, PlayerStatusBytes({.id = 12, .x = 12, .y = 11, .updateCode = 2})},
        {74, true, PlayerLooksBytes({.updateCode = 2, .id = 12, .art = 1, .maxHealth = 50, .maxMana = 20})},
        {75, true, Short(1) + Short(30) + Short(40) + Byte(0) + Byte(1)},
        {76, false, Byte(1)},
        {77, false, CreatureLooksBytes({.map = 1, .id = 9, .name = "Old Tom", .art = 3, .body = 3})},
        {78, true, page},
        {79, true, shop},
        {80, false, Byte(4) + Short(16384)},
        {81, false, Byte(1) + Latin1("GM")},
        {83, true, message},
        {85, false, Short(12) + Short(0) + Short(0)},
        {88, false, Latin1("A notice")},
        {91, true, Byte(9) + Byte(0) + Short(1) + Short(1) + Byte(0) + Byte(1)},
        {93, true, Byte(0x80)},
        {100, false, ScriptBytes{65, 0x34, 0x12}},
        {104, true, PlantRecord(4, 2, 2, 12, 12, 0)},
        {105, true, CompactShort(4)},
        {111, false, ScriptBytes{1, 2, 3, 4, 5, 6, 7}},
        {137, true, Byte(0) + Medium(9) + CompactShort(77)},
        {140, false, sound},
        {141, false, MapObjectRecord({.id = 5, .item = {.objectNumber = 1}, .x = 13, .y = 12})},
        {142, false, MapObjectRecord({.id = 6, .portal = true, .x = 14, .y = 12})},
        {143, false, CompactShort(5)},
        {150, false, inventory},
        {151, false, Byte(1) + CompactShort(5) + CompactShort(6)},
        {155, false, Byte(7)},
        {156, false, FirewallRecord(9, 15, 12, 0)},
        {157, false, CompactShort(9)},
        {166, false, Byte(93) + Byte(2) + Byte(4) + Medium(100) + Medium(50) + Medium(70)},
        {171, false, Byte(2)},
        {181, false, CompactShort(2) + CompactShort(300)},
        {182, false, {}},
        {183, false, Byte(0) + Short(300) + Byte(0x0E)},
        {184, true, Latin1("Old Town")},
        {186, false, Byte(1)},
        {194, false, Byte(1) + Medium(5 | 6 << 9 | 1 << 18) + Byte(0) + Byte(1) + Short(20)},
        {199, true, Byte(0x85) + Latin1("Howl")},
        {247, false, Byte(1) + Short(5)},
    };
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // Missing parent folders are made too, and a folder that already exists is no error. A second
    // run overwrites files of the same name, but files of channels no longer in the table stay
    // behind.
    std::filesystem::create_directories(folder);
    // Twelve bytes: the 4-byte header and a payload of 8. The table has its own channel 24 entry,
    // to (20, 20), so in the sequence file the records after that entry follow a second map
    // change.
    const ScriptBytes start = Record({24, false, Short(1) + Short(10) + Short(10) + Byte(0) + Byte(1)});
    // The sequence gets the map change once, at its front, while each channel file gets its own
    // copy.
    ScriptBytes all = start;
    for (const Seed& seed : Seeds())
    {
        // Each file stands on its own: the map change, then the one record it is named after. For
        // channel 4 that is 12 + 6 = 18 bytes in "channel-4".
        const ScriptBytes bytes = start + Record(seed);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the next seed is handled.
        std::ofstream(folder / ("channel-" + std::to_string(seed.channel)), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Grows without a limit here; the cut to 4096 bytes comes only when the sequence is
        // written, and it goes by bytes, so the last record may end partway.
        all = all + Record(seed);
    }
    // Every record in one input, in channel order, as far as 4 KiB go.
    std::ofstream(folder / "sequence", std::ios::binary)
        .write(reinterpret_cast<const char*>(all.data()), static_cast<std::streamsize>(std::min<std::size_t>(all.size(), 4096)));
    return 0;
}
