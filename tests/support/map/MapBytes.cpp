/*
 * Converts windows of map cells to and from two byte formats: a map file with an index of slots
 * and linked 24-byte entries, and a compact patch for a sector of 16 x 16 cells. Both go through
 * the same middle form, built by StoreCell and undone by ReadCell, so a rule about what a cell can
 * hold belongs there. The encoders then only lay entries out, and the decoders only gather them.
 * Reading back gives a normalised cell rather than an exact copy, as some combinations have no
 * stored form.
 */
#include "support/map/MapBytes.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Corvanth::Testing
{
namespace
{

using Entry = std::array<std::uint8_t, 24>;

// Moves bits 13 and 14 up by one and drops bit 15: 0x6005 becomes 0xC005.
std::uint16_t Stored(std::uint16_t word)
{
    // Tile number in bits 0-12, bit 13 kept clear, the variant's low two bits in bits 14-15.
    return static_cast<std::uint16_t>((word & 0x1FFF) | ((word & 0x2000) << 1) | ((word & 0x4000) << 1));
}

// Undoes Stored: 0xC005 gives 0x6005 again. Bit 13 of the stored word is ignored.
std::uint16_t Memory(std::uint16_t stored)
{
    return static_cast<std::uint16_t>((stored & 0x1FFF) | ((stored & 0x4000) >> 1) |
                                      ((stored & 0x8000) >> 1));
}

void Put16(std::uint8_t* at, unsigned value)
{
    at[0] = value & 0xFF;
    at[1] = (value >> 8) & 0xFF;
}

unsigned Get16(const std::uint8_t* at)
{
    return at[0] | (at[1] << 8);
}

unsigned Get32(const std::uint8_t* at)
{
    return Get16(at) | (Get16(at + 2) << 16);
}

// The entries a cell is stored with (their offset fields still 0) and its slot's ground words.
struct StoredCell
{
    std::uint16_t slotGround[2] = {};
    // Bytes 0-3 of an entry are the offset of the next one, 4-18 the payload, 19 the top three
    // bits of wall 0, 20-21 its low 13 bits, and 22-23 ground 0 of the level above.
    std::vector<Entry> entries;
};

// Turns each level into one entry and cuts the empty ones off the end. At most 8 entries are kept,
// so from level 8 on nothing is stored except level 8's ground 0, which travels in the entry below
// it.
StoredCell StoreCell(const ReferenceCell& cell)
{
    StoredCell stored;
    const std::size_t levels = std::min<std::size_t>(cell.size(), 16);
    std::vector<Entry> all;
    std::size_t keep = 0;
    for (std::size_t k = 0; k < levels; ++k)
    {
        const ReferenceLevel& level = cell[k];
        if (k == 0)
        {
            stored.slotGround[0] = Stored(level.ground[0]);
            stored.slotGround[1] = Stored(level.ground[1]);
        }
        Entry entry{};
        // Level 0 has grounds 0 and 1 in the slot, leaving ground 2 for the payload. Higher levels
        // have ground 0 in the entry below and ground 1 here; their ground 2 is not stored.
        const std::uint16_t carried = Stored(k == 0 ? level.ground[2] : level.ground[1]);
        if (carried != 0)
        {
            entry[4] = '!';
            Put16(&entry[5], carried);
        }
        else if ((level.wall[1] & 0x1FFF) != 0)
        {
            // The payload has room for one thing only, so wall 1 is stored just when no ground is
            // carried. 0x6007 is split into tile 7 in bytes 5-6 and 3 in byte 7.
            entry[4] = '&';
            Put16(&entry[5], level.wall[1] & 0x1FFF);
            entry[7] = static_cast<std::uint8_t>(level.wall[1] >> 13);
        }
        if (!level.code.empty())
        {
            // A code takes precedence over both: the payload is cleared first so that no marker or
            // number remains behind a short code. Codes are cut at 15 characters, which keeps byte
            // 19 for the wall.
            std::fill(entry.begin() + 4, entry.begin() + 19, 0);
            std::memcpy(&entry[4], level.code.data(), std::min<std::size_t>(level.code.size(), 15));
        }
        entry[19] = static_cast<std::uint8_t>(level.wall[0] >> 13);
        Put16(&entry[20], level.wall[0] & 0x1FFF);
        if (k + 1 < levels)
            Put16(&entry[22], Stored(cell[k + 1].ground[0]));
        const bool payloadEmpty =
            std::all_of(entry.begin() + 4, entry.begin() + 19, [](std::uint8_t b) { return b == 0; });
        // Byte 19 doesn't count, so a wall with tile number 0 is no reason to keep an entry.
        const bool empty = payloadEmpty && Get16(&entry[20]) == 0 && Get16(&entry[22]) == 0;
        // Records the last entry worth keeping, not how many are filled. If only level 2 of three
        // has a wall, keep becomes 3 and the two blank entries below it stay, because an entry's
        // level is its position in the chain.
        if (!empty && k < 8)
            keep = k + 1;
        all.push_back(entry);
    }
    stored.entries.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(keep));
    return stored;
}

// Rebuilds the levels from a slot and its chain. It always returns at least one level, so a cell
// without levels comes back as one empty level.
ReferenceCell ReadCell(std::uint16_t slotGround0, std::uint16_t slotGround1,
                       const std::vector<Entry>& entries)
{
    // One level more than there are entries, since the last entry may carry ground 0 for a level
    // that has no entry of its own.
    ReferenceCell cell(entries.size() + 1);
    cell[0].ground[0] = Memory(slotGround0);
    cell[0].ground[1] = Memory(slotGround1);
    for (std::size_t k = 0; k < entries.size(); ++k)
    {
        const Entry& entry = entries[k];
        ReferenceLevel& level = cell[k];
        level.wall[0] = static_cast<std::uint16_t>((Get16(&entry[20]) & 0x1FFF) | (entry[19] << 13));
        // The first payload byte tells how to read the rest: '!' is a ground, '&' a wall, and
        // anything else a code.
        if (entry[4] == '!')
            level.ground[k == 0 ? 2 : 1] = Memory(static_cast<std::uint16_t>(Get16(&entry[5])));
        else if (entry[4] == '&')
            level.wall[1] = static_cast<std::uint16_t>((Get16(&entry[5]) & 0x1FFF) | (entry[7] << 13));
        else
        {
            std::size_t length = 15;
            // The code's length isn't stored; it is found by dropping zero bytes from the end, so
            // a blank payload gives an empty code.
            while (length > 0 && entry[4 + length - 1] == 0)
                --length;
            level.code.assign(reinterpret_cast<const char*>(&entry[4]), length);
        }
        cell[k + 1].ground[0] = Memory(static_cast<std::uint16_t>(Get16(&entry[22])));
    }
    while (cell.size() > 1 && cell.back().IsEmpty())
        cell.pop_back();
    return cell;
}

} // namespace

bool ReferenceLevel::IsEmpty() const
{
    return ground[0] == 0 && ground[1] == 0 && ground[2] == 0 && wall[0] == 0 && wall[1] == 0 && code.empty();
}

bool operator==(const ReferenceLevel& a, const ReferenceLevel& b)
{
    return std::equal(a.ground, a.ground + 3, b.ground) && std::equal(a.wall, a.wall + 2, b.wall) &&
           a.code == b.code;
}

ReferenceWindow::ReferenceWindow(int width, int height)
    : width(width), height(height), cells(static_cast<std::size_t>(width) * height)
{
}

// Writes the header, then 8 bytes per cell (entry offset, ground 0, ground 1), then the chains in
// cell order. Offsets count from the start of the file, header included.
std::vector<std::uint8_t> EncodeMapBytes(const ReferenceWindow& window,
                                         const std::vector<std::uint8_t>& header)
{
    std::vector<std::uint8_t> bytes(header);
    const std::size_t indexAt = bytes.size();
    bytes.resize(indexAt + 8 * window.cells.size(), 0);
    for (std::size_t c = 0; c < window.cells.size(); ++c)
    {
        // A cell without levels leaves its slot all zero, which the decoder reads as no ground and
        // no entries.
        if (window.cells[c].empty())
            continue;
        const StoredCell stored = StoreCell(window.cells[c]);
        // This pointer holds only until entries are appended, as that may move the buffer.
        std::uint8_t* slot = &bytes[indexAt + 8 * c];
        Put16(slot + 4, stored.slotGround[0]);
        Put16(slot + 6, stored.slotGround[1]);
        if (stored.entries.empty())
            continue;
        const std::size_t first = bytes.size();
        Put16(&bytes[indexAt + 8 * c], first & 0xFFFF);
        Put16(&bytes[indexAt + 8 * c + 2], first >> 16);
        for (std::size_t k = 0; k < stored.entries.size(); ++k)
        {
            Entry entry = stored.entries[k];
            if (k + 1 < stored.entries.size())
            {
                // Entries of a chain lie back to back, so the next one starts right after this
                // one. With no header and 2 cells the index ends at 16; a first chain of two
                // entries then sits at 16 and 40, and the entry at 40 keeps offset 0 as its end
                // mark.
                const std::size_t next = bytes.size() + 24;
                Put16(&entry[0], next & 0xFFFF);
                Put16(&entry[2], next >> 16);
            }
            bytes.insert(bytes.end(), entry.begin(), entry.end());
        }
    }
    return bytes;
}

// Throws MapBytesError when the bytes can't hold the index or when a chain points past the end.
// The caller must know the header size and the dimensions, as neither is read from the bytes.
ReferenceWindow DecodeMapBytes(const std::uint8_t* bytes, std::size_t length, std::size_t headerSize,
                               int width, int height)
{
    const std::size_t indexEnd = headerSize + 8 * static_cast<std::size_t>(width) * height;
    if (length == 0 && indexEnd != 0)
        throw MapBytesError("Map file is empty!");
    if (length < indexEnd)
        throw MapBytesError("Map file is too short. Corrupt file?");
    ReferenceWindow window(width, height);
    for (std::size_t c = 0; c < window.cells.size(); ++c)
    {
        const std::uint8_t* slot = bytes + headerSize + 8 * c;
        std::vector<Entry> entries;
        // Only the low 28 bits are the offset; the top four are masked off here and in each link.
        std::size_t at = Get32(slot) & 0x0FFFFFFF;
        // An offset that falls before the end of the index, such as 0, means there is no further
        // entry. The limit of 8 also ends a chain that loops back on itself.
        while (at >= indexEnd && entries.size() < 8)
        {
            if (at + 24 > length)
                throw MapBytesError("Map layer reference out of range. Corrupt file?");
            Entry entry;
            std::memcpy(entry.data(), bytes + at, 24);
            entries.push_back(entry);
            at = Get32(bytes + at) & 0x0FFFFFFF;
        }
        window.cells[c] = ReadCell(static_cast<std::uint16_t>(Get16(slot + 4)),
                                   static_cast<std::uint16_t>(Get16(slot + 6)), entries);
    }
    return window;
}

// Expects at least 16 x 16 cells. Slots for all cells come first, then the entries level by level,
// so that equal neighbours follow one another and shrink to a single byte. DecodeSectorPatch must
// read fields in exactly this order.
std::vector<std::uint8_t> EncodeSectorPatch(const ReferenceWindow& sector)
{
    static const std::string kKinds = "*LzyxHGsW";
    std::vector<std::uint8_t> out;
    std::vector<StoredCell> cells;
    // Cell c is taken from At(c >> 4, c & 15), so the second coordinate runs fastest: c = 18 is
    // At(1, 2).
    for (int c = 0; c < 256; ++c)
        cells.push_back(StoreCell(sector.At(c >> 4, c & 15)));

    // Starting from zero lets leading empty cells count as repeats: a wholly empty sector becomes
    // 256 bytes of 1.
    std::uint16_t previous[2] = {};
    bool previousHasEntries = false;
    for (const StoredCell& cell : cells)
    {
        const bool hasEntries = !cell.entries.empty();
        if (cell.slotGround[0] == previous[0] && cell.slotGround[1] == previous[1] &&
            hasEntries == previousHasEntries)
        {
            out.push_back(1);
            continue;
        }
        // Bit 1 announces ground 1 and bit 2 announces entries. Ground 0 of 0x0005 with entries
        // and no ground 1 is written as 4, 5, 0.
        out.push_back(static_cast<std::uint8_t>((cell.slotGround[1] != 0 ? 2 : 0) | (hasEntries ? 4 : 0)));
        out.push_back(cell.slotGround[0] & 0xFF);
        out.push_back(cell.slotGround[0] >> 8);
        if (cell.slotGround[1] != 0)
        {
            out.push_back(cell.slotGround[1] & 0xFF);
            out.push_back(cell.slotGround[1] >> 8);
        }
        previous[0] = cell.slotGround[0];
        previous[1] = cell.slotGround[1];
        previousHasEntries = hasEntries;
    }

    Entry last{};
    bool lastHasNext = false;
    for (std::size_t pass = 0; pass < 8; ++pass)
    {
        for (const StoredCell& cell : cells)
        {
            if (pass >= cell.entries.size())
                continue;
            Entry entry = cell.entries[pass];
            const bool hasNext = pass + 1 < cell.entries.size();
            // The next flag has to match as well, because the repeat byte carries no flags and the
            // decoder reuses the old one.
            if (entry == last && hasNext == lastHasNext)
            {
                out.push_back(1);
                continue;
            }
            std::uint8_t flags = hasNext ? 4 : 0;
            std::vector<std::uint8_t> fields;
            if (Get16(&entry[22]) != 0)
            {
                flags |= 2;
                fields.insert(fields.end(), {entry[22], entry[23]});
            }
            if (Get16(&entry[20]) != 0 || entry[19] != 0)
            {
                flags |= 16;
                fields.insert(fields.end(), {entry[20], entry[21]});
                // Values 0 to 3 fit in bits 6-7 of the flags, so 3 adds 0xC0. Values from 4 up
                // need bit 5 and a byte of their own.
                if (entry[19] < 4)
                    flags |= static_cast<std::uint8_t>(entry[19] << 6);
                else
                {
                    flags |= 32;
                    fields.push_back(entry[19]);
                }
            }
            // Zero bytes at the end are left out; the decoder starts from a cleared entry and so
            // gets them back.
            std::size_t payloadLength = 15;
            while (payloadLength > 0 && entry[4 + payloadLength - 1] == 0)
                --payloadLength;
            if (payloadLength != 0)
            {
                flags |= 8;
                const std::size_t textLength = payloadLength - 1;
                const std::size_t kind = kKinds.find(static_cast<char>(entry[4]));
                // A first byte found in kKinds is folded into the length byte as 7 to 15 in the
                // high half. "L12" has kind 1 and two more characters, giving 0x82, '1', '2'.
                // Other first bytes follow the length: '!' with ground 5 gives 1, '!', 5.
                if (kind != std::string::npos && entry[4] != 0)
                    fields.push_back(static_cast<std::uint8_t>(((kind + 7) << 4) | textLength));
                else
                    fields.insert(fields.end(), {static_cast<std::uint8_t>(textLength), entry[4]});
                fields.insert(fields.end(), entry.begin() + 5,
                              entry.begin() + 5 + static_cast<std::ptrdiff_t>(textLength));
            }
            out.push_back(flags);
            out.insert(out.end(), fields.begin(), fields.end());
            last = entry;
            std::fill(last.begin(), last.begin() + 4, 0);
            lastHasNext = hasNext;
        }
    }
    return out;
}

// Returns false and leaves sector untouched when the bytes run out early. Bytes left over after
// the last entry are ignored.
bool DecodeSectorPatch(const std::uint8_t* bytes, std::size_t length, ReferenceWindow& sector)
{
    static const std::string kKinds = "*LzyxHGsW";
    std::size_t at = 0;
    bool ended = false;
    // Past the end this yields zeros and sets ended, so the parsing below needs no check at each
    // read. It still stops, as both loops have fixed bounds.
    auto byte = [&]() -> std::uint8_t
    {
        if (at < length)
            return bytes[at++];
        ended = true;
        return 0;
    };

    // Slots: a flags byte, then (unless bit 0 repeats the slot before) ground 0, ground 1 when
    // bit 1 is set; bit 2 says the cell has entries.
    std::uint16_t slotGround[256][2] = {};
    bool hasEntries[256] = {};
    std::uint16_t previous[2] = {};
    bool previousHasEntries = false;
    for (int c = 0; c < 256; ++c)
    {
        const std::uint8_t flags = byte();
        if (!(flags & 1))
        {
            previous[0] = static_cast<std::uint16_t>(byte() | (byte() << 8));
            previous[1] = 0;
            if (flags & 2)
                previous[1] = static_cast<std::uint16_t>(byte() | (byte() << 8));
            previousHasEntries = (flags & 4) != 0;
        }
        slotGround[c][0] = previous[0];
        slotGround[c][1] = previous[1];
        hasEntries[c] = previousHasEntries;
    }

    // Entries, pass by pass: entry k of every cell whose chain reached it, in cell order. Bit 0
    // repeats the entry read last; bit 2 says the chain goes on.
    std::vector<std::vector<Entry>> entries(256);
    bool goesOn[256] = {};
    Entry last{};
    bool lastHasNext = false;
    for (std::size_t pass = 0; pass < 8; ++pass)
    {
        for (int c = 0; c < 256; ++c)
        {
            // A cell takes part only while its chain is unbroken: pass 0 asks the slot, later
            // passes ask whether the entry just before said that more follow.
            const bool takesPart = pass == 0 ? hasEntries[c] : entries[c].size() == pass && goesOn[c];
            if (!takesPart)
                continue;
            const std::uint8_t flags = byte();
            if (!(flags & 1))
            {
                // Fields missing from the stream must read as zero, not as what the previous entry
                // had.
                last = Entry{};
                if (flags & 2)
                {
                    last[22] = byte();
                    last[23] = byte();
                }
                if (flags & 16)
                {
                    last[20] = byte();
                    last[21] = byte();
                    last[19] = (flags & 32) ? byte() : static_cast<std::uint8_t>(flags >> 6);
                }
                if (flags & 8)
                {
                    const std::uint8_t lengthByte = byte();
                    // The length field can say 15, but only 14 bytes follow the first one; the cap
                    // keeps the text from running into byte 19, the wall bits.
                    const std::size_t textLength = std::min<std::size_t>(lengthByte & 15, 14);
                    const std::size_t kind = lengthByte >> 4;
                    // Undoes the folding of the encoder: 7 to 15 select a character of kKinds, and
                    // smaller values mean the first byte comes next in the stream.
                    last[4] = kind >= 7 ? static_cast<std::uint8_t>(kKinds[kind - 7]) : byte();
                    for (std::size_t i = 0; i < textLength; ++i)
                        last[5 + i] = byte();
                }
                lastHasNext = (flags & 4) != 0;
            }
            entries[c].push_back(last);
            goesOn[c] = lastHasNext;
        }
    }
    if (ended)
        return false;
    sector = ReferenceWindow(16, 16);
    for (int c = 0; c < 256; ++c)
        sector.At(c >> 4, c & 15) = ReadCell(slotGround[c][0], slotGround[c][1], entries[c]);
    return true;
}

// Returns 1024 patches in sector order and needs a map of at least 512 x 512 cells. Sector 33, for
// example, starts at column 16 and row 16.
std::vector<std::vector<std::uint8_t>> EncodeAllSectorPatches(const ReferenceWindow& map)
{
    std::vector<std::vector<std::uint8_t>> patches;
    for (int sector = 0; sector < 1024; ++sector)
    {
        // Sector s covers columns 16 * (s / 32) on and rows 16 * (s % 32) on.
        ReferenceWindow window(16, 16);
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 16; ++j)
                window.At(i, j) = map.At(sector / 32 * 16 + i, sector % 32 * 16 + j);
        patches.push_back(EncodeSectorPatch(window));
    }
    return patches;
}

} // namespace Corvanth::Testing
