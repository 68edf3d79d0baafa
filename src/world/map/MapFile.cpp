#include "MapFile.h"

#include "core/Exceptions.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr std::uint32_t kOffsetMask = 0x0FFFFFFF;
constexpr std::uint32_t kPayloadOffset = 4;
constexpr std::uint8_t kGroundPayload = '!';
constexpr std::uint8_t kWallPayload = '&';

std::uint16_t Load16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t Load32(const std::uint8_t* bytes)
{
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
}

void Store16(std::uint8_t* bytes, std::uint32_t value)
{
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

void Store32(std::uint8_t* bytes, std::uint32_t value)
{
    Store16(bytes, value);
    Store16(bytes + 2, value >> 16);
}

// Ground words on disk keep bits 13-14 of the word in bits 14-15; bit 15 is lost.
inline std::uint16_t GroundToStoredWord(std::uint16_t word)
{
    return static_cast<std::uint16_t>((((word & 0xE000) << 1) | (word & 0x1FFF)) & 0xFFFF);
}

inline std::uint16_t GroundFromStoredWord(std::uint16_t stored)
{
    return static_cast<std::uint16_t>(((stored >> 1) & 0x6000) | (stored & 0x1FFF));
}

// A code field of zeros holds no code (most levels have none).
bool IsZeroField(const std::uint8_t* field)
{
    static_assert(TileCode::kFieldSize == 15);
    std::uint64_t low;
    std::uint64_t high;
    std::memcpy(&low, field, 8);
    std::memcpy(&high, field + 7, 8);
    return (low | high) == 0;
}

std::uint16_t TileOf(std::uint16_t word)
{
    return word & MapCellLevel::kTileMask;
}

// Counts what the stored form of one level cannot hold (see MapFileImage).
class DropCounter
{
public:
    void CountLevel(const MapCellLevel& level, std::uint32_t k, bool entryWritten)
    {
        // Most levels: no codes, no wall 1, no ground word with bit 15, within the first eight.
        // Then only a ground 2 above level 0 and an unwritten wall 0 are lost.
        if (!level.codes && level.wall[1] == 0 &&
            ((level.ground[0] | level.ground[1] | level.ground[2]) & 0x8000) == 0 && k < MapFile::kMaxEntries)
        {
            m_count += (k != 0 && level.ground[2] != 0) + (!entryWritten && level.wall[0] != 0);
            return;
        }
        CountLevelSlowly(level, k, entryWritten);
    }

    std::uint64_t GetCount() const { return m_count; }

private:
    void CountLevelSlowly(const MapCellLevel& level, std::uint32_t k, bool entryWritten)
    {
        const std::uint32_t codeCount = level.codes ? level.codes->GetCodes().GetCount() : 0;
        if (k > MapFile::kMaxEntries)
        {
            for (std::uint16_t word :
                 {level.ground[0], level.ground[1], level.ground[2], level.wall[0], level.wall[1]})
                m_count += word != 0;
            m_count += codeCount;
            return;
        }
        CountGround(level.ground[0]);
        if (k == MapFile::kMaxEntries)
        {
            for (std::uint16_t word : {level.ground[1], level.ground[2], level.wall[0], level.wall[1]})
                m_count += word != 0;
            m_count += codeCount;
            return;
        }
        if (k == 0)
            CountGround(level.ground[1]);
        else
            m_count += level.ground[2] != 0;

        const std::uint16_t ground = k == 0 ? level.ground[2] : level.ground[1];
        const bool groundStored = GroundToStoredWord(ground) != 0;
        const bool keepCode = codeCount != 0;
        const bool keepGround = !keepCode && groundStored;
        const bool keepWall = !keepCode && !keepGround && TileOf(level.wall[1]) != 0;
        if (keepGround)
            CountGround(ground);
        else
            m_count += ground != 0;
        m_count += level.wall[1] != 0 && !keepWall;
        m_count += keepCode ? codeCount - 1 : 0;
        m_count += !entryWritten && level.wall[0] != 0;
    }

    // A ground word that is written loses its bit 15.
    void CountGround(std::uint16_t word) { m_count += (word & 0x8000) != 0; }

    std::uint64_t m_count = 0;
};

// The shared lists of the code fields one decoding meets, by field bytes: a map holds few
// distinct codes many times over. Each list is held until the decoding ends, so the table keeps
// it and a lookup would give the same list; then every list is let go, and only the slots' memory
// stays with the thread for its next decoding. The references handed out are taken a batch at a
// time: one atomic step per reference, among the stores of a whole map's levels, costs several
// times the rest of the look-up.
class FieldCodes
{
public:
    FieldCodes() : m_store(t_inUse ? m_own : t_store), m_shared(!t_inUse) { t_inUse = t_inUse || m_shared; }
    ~FieldCodes()
    {
        for (std::uint32_t at : m_store.usedAt)
        {
            Slot& slot = m_store.slots[at];
            // The slot's own reference is still there, so this never ends the list.
            slot.stock.GiveBack(slot.list.Get());
            slot.list.Reset();
            slot.used = false;
        }
        m_store.usedAt.clear();
        if (m_shared)
            t_inUse = false;
    }
    FieldCodes(const FieldCodes&) = delete;
    FieldCodes& operator=(const FieldCodes&) = delete;

    TileCodeRef Get(const std::uint8_t* field)
    {
        static_assert(TileCode::kFieldSize == 15);
        std::uint64_t low;
        std::uint64_t high;
        std::memcpy(&low, field, 8);
        std::memcpy(&high, field + 7, 8);
        std::vector<Slot>& slots = m_store.slots;
        if (slots.empty())
            slots.resize(kFirstSize);
        const std::size_t mask = slots.size() - 1;
        std::size_t at = CodeFieldKey{low, high}.Hash();
        for (;; ++at)
        {
            Slot& slot = slots[at & mask];
            if (!slot.used)
                break;
            if (slot.low == low && slot.high == high)
                return slot.stock.HandOut(slot.list.Get());
        }
        TileCodeRef list = TileCodeList::FromField(field);
        if (!list)
            return list;
        Slot& slot = slots[at & mask];
        slot.low = low;
        slot.high = high;
        slot.used = true;
        slot.list = std::move(list);
        m_store.usedAt.push_back(static_cast<std::uint32_t>(at & mask));
        TileCodeRef handed = slot.stock.HandOut(slot.list.Get());
        if (m_store.usedAt.size() * 2 > slots.size())
            Rehash();
        return handed;
    }

private:
    static constexpr std::size_t kFirstSize = 128;
    struct Slot
    {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        bool used = false;
        // References taken for handing out, beyond the slot's own.
        ReferenceStock stock;
        TileCodeRef list;
    };
    struct Store
    {
        std::vector<Slot> slots;
        // The slots in use, for letting them go without a walk over every slot.
        std::vector<std::uint32_t> usedAt;
    };

    void Rehash()
    {
        std::vector<Slot> old(m_store.slots.size() * 2);
        old.swap(m_store.slots);
        const std::size_t mask = m_store.slots.size() - 1;
        for (std::uint32_t& from : m_store.usedAt)
        {
            std::size_t at = CodeFieldKey{old[from].low, old[from].high}.Hash();
            while (m_store.slots[at & mask].used)
                ++at;
            m_store.slots[at & mask] = std::move(old[from]);
            from = static_cast<std::uint32_t>(at & mask);
        }
    }

    // The thread's store, or for a decoding inside another one on the same thread its own.
    static thread_local Store t_store;
    static thread_local bool t_inUse;
    Store m_own;
    Store& m_store;
    bool m_shared;
};

thread_local FieldCodes::Store FieldCodes::t_store;
thread_local bool FieldCodes::t_inUse = false;

// Decodes a cell into records made in the raw storage at levels (room for the entries and one
// more, at most 16; next fields none); returns how many it made: at least level 0, up to the
// highest non-empty one. The entries are given by address, in chain order (at most 16 are read).
// (Always inlined: a call per cell cost a load of a whole map a few per cent.)
[[gnu::always_inline]] inline std::uint32_t DecodeCell(std::uint16_t slotGround0, std::uint16_t slotGround1,
                         const std::uint8_t* const* entries, std::uint32_t entryCount, MapCellLevel* levels,
                         FieldCodes& codes)
{
    const std::uint32_t read = std::min(entryCount, LevelChain::kMaxLevels);
    // Level k takes its ground 0 from the entry below it (the slot for level 0), the rest from
    // entry k; level 0 also has the slot's second word.
    std::uint16_t ground0 = GroundFromStoredWord(slotGround0);
    std::uint16_t ground1 = GroundFromStoredWord(slotGround1);
    std::uint32_t used = 1;
    for (std::uint32_t k = 0; k < read; ++k)
    {
        const std::uint8_t* entry = entries[k];
        const std::uint8_t* payload = entry + kPayloadOffset;
        MapCellLevel* level = new (levels + k) MapCellLevel;
        std::uint16_t ground[3] = {ground0, ground1, 0};
        std::uint16_t wall1 = 0;
        const std::uint16_t wall0 =
            static_cast<std::uint16_t>((Load16(entry + 20) & 0x1FFF) | (entry[19] << 13));
        if (payload[0] == kGroundPayload)
            ground[k == 0 ? 2 : 1] = GroundFromStoredWord(Load16(payload + 1));
        else if (payload[0] == kWallPayload)
            wall1 = static_cast<std::uint16_t>((Load16(payload + 1) & 0x1FFF) | (payload[3] << 13));
        else if (!IsZeroField(payload))
            level->codes = codes.Get(payload);
        level->ground[0] = ground[0];
        level->ground[1] = ground[1];
        level->ground[2] = ground[2];
        level->wall[0] = wall0;
        level->wall[1] = wall1;
        if ((ground[0] | ground[1] | ground[2] | wall0 | wall1) != 0 || level->codes)
            used = k + 1;
        ground0 = GroundFromStoredWord(Load16(entry + 22));
        ground1 = 0;
    }
    // The level above the last entry has only its ground 0 (and level 0 of a cell without
    // entries the slot's second word).
    if (read < LevelChain::kMaxLevels && (ground0 | ground1) != 0)
    {
        MapCellLevel* top = new (levels + read) MapCellLevel;
        top->ground[0] = ground0;
        top->ground[1] = ground1;
        used = read + 1;
    }
    else if (read == 0)
        new (levels) MapCellLevel;
    // Empty levels above the last kept one hold no codes: ending them is nothing to do.
    for (std::uint32_t k = used; k < read; ++k)
        levels[k].~MapCellLevel();
    return used;
}

// Raw storage for the records of one cell.
struct CellStorage
{
    alignas(MapCellLevel) std::byte bytes[LevelChain::kMaxLevels * sizeof(MapCellLevel)];
    MapCellLevel* Get() { return reinterpret_cast<MapCellLevel*>(bytes); }
    static void End(MapCellLevel* levels, std::uint32_t count)
    {
        for (std::uint32_t k = 0; k < count; ++k)
            levels[k].~MapCellLevel();
    }
};

// The bytes of the map file that this thread reads. A map file is larger than the size from which
// the allocator maps fresh pages for every block, so a new buffer per load would cost a page fault
// per 4 KiB; each thread keeps its buffer for the next map.
MemoryBuffer& FileImageBuffer()
{
    thread_local const RefPtr<MemoryBuffer> buffer = MakeRef<MemoryBuffer>();
    return *buffer;
}

// First characters of a sector-patch payload by the high nibble of its length byte (7 to 15).
constexpr char kPayloadKinds[9] = {'*', 'L', 'z', 'y', 'x', 'H', 'G', 's', 'W'};

// How far past its start reading a sector-patch record may look: an entry's flags, ground word,
// wall word and its variant byte, payload length byte, payload kind byte, then 16 bytes for the
// text (at most 14). A cell header needs less.
constexpr std::uint64_t kPatchRecordReach = 1 + 2 + 2 + 1 + 1 + 1 + 16;

std::uint64_t Load64(const std::uint8_t* bytes)
{
    std::uint64_t value;
    std::memcpy(&value, bytes, 8);
    return value; // little-endian machines only, like the file format
}

// The low count bytes of a 64-bit word (all of it for a count of 8 or more).
std::uint64_t LowBytes(std::uint64_t value, std::uint32_t count)
{
    return count >= 8 ? value : value & ~(~std::uint64_t{0} << (8 * count));
}

// Two ground words in stored form (bits 0-15 and 16-31) in memory form.
std::uint64_t GroundPairFromStored(std::uint32_t stored)
{
    return ((stored >> 1) & 0x60006000u) | (stored & 0x1FFF1FFFu);
}

// A sector patch is read front to back without a check per field: near its end, from a copy of
// the rest padded with zeros, so that every record may look kPatchRecordReach bytes ahead. A record
// that needed bytes past the end leaves the position past it: the stream is short, and what was
// read from the padding is never used.
struct PatchTail
{
    // The rest (under kPatchRecordReach bytes), then room for the reach of its last record.
    std::uint8_t bytes[2 * kPatchRecordReach];

    // Moves the position and the end into the copy; returns the new position.
    const std::uint8_t* Enter(const std::uint8_t* next, const std::uint8_t*& end)
    {
        const std::size_t left = static_cast<std::size_t>(end - next);
        std::memset(bytes, 0, sizeof bytes);
        if (left != 0)
            std::memcpy(bytes, next, left);
        end = bytes + left;
        return bytes;
    }
};

// A sector-patch entry as it applies to the levels: to its own level the wall 0 (in bits 48-63
// of a staged level's words) and its payload, to the level above it the ground 0.
struct PatchEntry
{
    std::uint64_t wall0Bits = 0;
    std::uint64_t nextGround = 0;
    bool hasNext = false;
};

// What an entry's payload gives its level: a "!" word, a "&" word or a code field.
struct PatchPayload
{
    std::uint64_t groundWord = 0;
    std::uint32_t wall1 = 0;
    std::uint32_t hasCode = 0;
    CodeFieldKey code{};
};

// Where an entry record's fields before its payload lie, by its flags byte: bit 1 a ground word,
// bit 4 a wall word, bit 5 with it a variant byte after the wall word (without it, bits 6-7 are
// the variant). Patches mix these at random, so the fields are read through the table, without a
// branch per field.
struct EntryShape
{
    // Where the wall word and the variant byte start after the flags byte.
    std::uint8_t wallAt = 0;
    std::uint8_t variantAt = 0;
    std::uint16_t groundMask = 0;
    std::uint16_t wallMask = 0;
    // The variant bits a wall's word keeps (three, at bit 13) when the byte is there, or else the
    // variant from the flags, in place.
    std::uint16_t variantMask = 0;
    std::uint16_t flagsVariant = 0;
};

constexpr std::array<EntryShape, 256> MakeEntryShapes()
{
    std::array<EntryShape, 256> shapes{};
    for (std::uint32_t flags = 0; flags < 256; ++flags)
    {
        const bool hasGround = (flags & 2) != 0;
        const bool hasWall = (flags & 16) != 0;
        const bool hasVariant = hasWall && (flags & 32) != 0;
        const std::uint32_t wallAt = hasGround ? 2 : 0;
        const std::uint32_t variantAt = wallAt + (hasWall ? 2 : 0);
        EntryShape& shape = shapes[flags];
        shape.wallAt = static_cast<std::uint8_t>(wallAt);
        shape.variantAt = static_cast<std::uint8_t>(variantAt);
        shape.groundMask = hasGround ? 0xFFFF : 0;
        shape.wallMask = hasWall ? MapCellLevel::kTileMask : 0;
        shape.variantMask = hasVariant ? 7 : 0;
        shape.flagsVariant = static_cast<std::uint16_t>(hasWall && !hasVariant ? (flags >> 6) << 13 : 0);
    }
    return shapes;
}

constexpr std::array<EntryShape, 256> kEntryShapes = MakeEntryShapes();

// Reads the fields of an entry record (not a repeat: its flags' bit 0 clear) that come before its
// payload; kPatchRecordReach bytes must be readable. Returns where the payload, or else the next
// record, starts.
inline const std::uint8_t* ReadPatchEntryWords(const std::uint8_t* p, std::uint32_t flags, PatchEntry& entry)
{
    const EntryShape& shape = kEntryShapes[flags];
    const std::uint32_t ground = Load16(p + 1) & shape.groundMask;
    const std::uint32_t wall = Load16(p + 1 + shape.wallAt) & shape.wallMask;
    const std::uint32_t variant = p[1 + shape.variantAt] & shape.variantMask;
    entry.wall0Bits = std::uint64_t{static_cast<std::uint16_t>(wall | (variant << 13) | shape.flagsVariant)}
                      << 48;
    entry.nextGround = GroundFromStoredWord(static_cast<std::uint16_t>(ground));
    entry.hasNext = (flags & 4) != 0;
    // The length from the flags alone: it is on the way from one record to the next, where a look-up
    // in the table would take longer.
    return p + 1 + (flags & 2) + ((flags >> 3) & 2) + ((flags >> 4) & (flags >> 5) & 1);
}

// Reads an entry's payload from its length byte on (kPatchRecordReach bytes from the record's
// start must be readable); returns its end.
const std::uint8_t* ReadPatchPayload(const std::uint8_t* p, PatchPayload& entry)
{
    const std::uint32_t lengthByte = p[0];
    std::uint32_t textLength = lengthByte & 15;
    textLength -= textLength == 15;
    const std::uint32_t kind = lengthByte >> 4;
    const std::uint32_t first = kind >= 7 ? static_cast<std::uint8_t>(kPayloadKinds[kind - 7]) : p[1];
    const std::uint8_t* text = p + 1 + (kind < 7);
    const std::uint64_t textLow = LowBytes(Load64(text), textLength);
    const std::uint64_t textHigh = textLength > 8 ? LowBytes(Load64(text + 8), textLength - 8) : 0;

    entry.code.low = first | (textLow << 8);
    entry.code.high = (textLow >> 56) | (textHigh << 8);
    const bool isGround = first == kGroundPayload;
    const bool isWall = first == kWallPayload;
    entry.groundWord = isGround ? GroundFromStoredWord(static_cast<std::uint16_t>(textLow)) : 0;
    entry.wall1 =
        isWall ? static_cast<std::uint16_t>((textLow & 0x1FFF) | (((textLow >> 16) & 0xFF) << 13)) : 0;
    entry.hasCode = !isGround && !isWall && (entry.code.low | entry.code.high) != 0;
    return text + textLength;
}

// One level of a sector-patch cell while the patch is read: the five words (ground 0 to 2 and
// wall 0 in words, wall 1 in bits 0-15 of extra), and in extra's bits 16-30 the code's number
// among the patch's codes (1 on; 0 for none, or a cell outside the grid) and in bit 31 whether the
// level has a code at all.
struct StagedLevel
{
    std::uint64_t words;
    std::uint32_t extra;
};

// Forgets the grid's held codes unless the decoding stored every list it noted.
class HeldCodesGuard
{
public:
    explicit HeldCodesGuard(MapGrid& grid) : m_grid(grid) {}
    ~HeldCodesGuard()
    {
        if (!m_stored)
            m_grid.ForgetHeldCodes();
    }
    HeldCodesGuard(const HeldCodesGuard&) = delete;
    HeldCodesGuard& operator=(const HeldCodesGuard&) = delete;
    void Stored() { m_stored = true; }

private:
    MapGrid& m_grid;
    bool m_stored = false;
};

void CheckWindow(std::int32_t width, std::int32_t height)
{
    if (width < 0 || height < 0)
        ThrowArgumentOutOfRangeException(width < 0 ? "width" : "height");
}

[[noreturn]] void ThrowWriteError(const std::string& path)
{
    throw FileException("Error writing '" + path + "'.");
}

// Room the encoder asks for before it makes the entries of one cell: eight of them at most.
constexpr std::uint32_t kCellEntryRoom = MapFile::kMaxEntries * MapFile::kEntrySize;
// How many cells ahead the encoder asks for the records it will read.
constexpr std::int32_t kPrefetchCells = 8;

// Encodes the window's cells in order into an image: the index through Slot, and each cell's
// entries, at the offset EntryOffset gives, into the room Entries gives, kept by Commit.
// Returns the dropped-item count (see MapFileImage).
template <typename Image>
std::uint64_t EncodeWindow(Image& image, const MapGrid& grid, std::int32_t width, std::int32_t height,
                           std::int32_t x0, std::int32_t y0)
{
    DropCounter dropped;
    const MapCellLevel* levels[LevelChain::kMaxLevels];
    std::uint64_t cell = 0;
    for (std::int32_t i = 0; i < width; ++i)
    {
        for (std::int32_t j = 0; j < height; ++j, ++cell)
        {
            // The records of a cell a few ahead, which are not where the processor's own
            // prefetching looks: waiting for each cell's first record was a sixth of the time.
            if (const MapCellLevel* ahead = grid.GetHead(x0 + i, y0 + j + kPrefetchCells))
            {
                __builtin_prefetch(ahead);
                __builtin_prefetch(reinterpret_cast<const std::uint8_t*>(ahead) + 64);
            }
            std::uint32_t levelCount = 0;
            for (const MapCellLevel* level = grid.GetHead(x0 + i, y0 + j);
                 level && levelCount < LevelChain::kMaxLevels; level = level->next)
                levels[levelCount++] = level;
            if (levelCount == 0)
                continue;

            // Only the entries up to the last non-empty one are kept.
            const std::uint64_t first = image.EntryOffset();
            std::uint8_t* const entries = image.Entries();
            std::uint32_t written = 0;
            const std::uint32_t entryLevels = std::min(levelCount, MapFile::kMaxEntries);
            for (std::uint32_t k = 0; k < entryLevels; ++k)
            {
                const MapCellLevel& level = *levels[k];
                std::uint8_t* entry = entries + k * MapFile::kEntrySize;
                std::uint8_t* payload = entry + kPayloadOffset;
                std::memset(entry, 0, MapFile::kEntrySize);
                const std::uint16_t ground = GroundToStoredWord(k == 0 ? level.ground[2] : level.ground[1]);
                const std::uint16_t wall1 = TileOf(level.wall[1]);
                bool payloadSet = false;
                // The first code replaces any word; a code of zero bytes leaves the field empty.
                std::uint8_t field[16] = {};
                if (level.codes && TileCodeList::ToField(level.codes, field))
                {
                    std::memcpy(payload, field, TileCode::kFieldSize);
                    payloadSet = !IsZeroField(field);
                }
                else if (ground != 0)
                {
                    payload[0] = kGroundPayload;
                    Store16(payload + 1, ground);
                    payloadSet = true;
                }
                else if (wall1 != 0)
                {
                    payload[0] = kWallPayload;
                    Store16(payload + 1, wall1);
                    payload[3] = static_cast<std::uint8_t>(level.wall[1] >> 13);
                    payloadSet = true;
                }
                const std::uint16_t wall0 = TileOf(level.wall[0]);
                entry[19] = static_cast<std::uint8_t>(level.wall[0] >> 13);
                Store16(entry + 20, wall0);
                const std::uint16_t nextGround =
                    k + 1 < levelCount ? GroundToStoredWord(levels[k + 1]->ground[0]) : 0;
                Store16(entry + 22, nextGround);
                if (wall0 != 0 || nextGround != 0 || payloadSet)
                    written = k + 1;
            }
            for (std::uint32_t k = 0; k < levelCount; ++k)
                dropped.CountLevel(*levels[k], k, k < written);
            if (written != 0)
            {
                if (first + std::uint64_t{written} * MapFile::kEntrySize > kOffsetMask + std::uint64_t{1})
                    throw std::length_error("Map file is too big for its offsets.");
                for (std::uint32_t k = 0; k + 1 < written; ++k)
                    Store32(entries + k * MapFile::kEntrySize,
                            static_cast<std::uint32_t>(first + (k + 1) * MapFile::kEntrySize));
                image.Commit(written * MapFile::kEntrySize);
            }
            // After the commit, which may move the image.
            std::uint8_t* slot = image.Slot(cell);
            Store32(slot, written != 0 ? static_cast<std::uint32_t>(first) : 0);
            Store16(slot + 4, GroundToStoredWord(levels[0]->ground[0]));
            Store16(slot + 6, GroundToStoredWord(levels[0]->ground[1]));
        }
    }
    return dropped.GetCount();
}

// The header, the index and the entries of a window in one memory buffer.
class BufferImage
{
public:
    BufferImage(MemoryBuffer& buffer, std::uint32_t headerSize, const std::uint8_t* header,
                const MapGrid& grid, std::int32_t width, std::int32_t height)
        : m_buffer(buffer), m_headerSize(headerSize)
    {
        const std::uint64_t cells = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
        const std::uint64_t indexEnd = headerSize + std::uint64_t{MapFile::kSlotSize} * cells;
        buffer.SetLength(0);
        // Room for every entry the window can have (a cell writes at most one per level, eight
        // at most), so the image is never moved while it grows.
        buffer.Reserve(
            std::min(MemoryBuffer::kMaxCapacity,
                     indexEnd + std::min<std::uint64_t>(grid.GetPoolUsed(), cells * MapFile::kMaxEntries) *
                                    MapFile::kEntrySize));
        buffer.SetLength(indexEnd);
        if (headerSize != 0)
            std::memcpy(buffer.GetData(), header, headerSize);
        if (indexEnd != headerSize)
            std::memset(buffer.GetData() + headerSize, 0, indexEnd - headerSize);
    }

    std::uint8_t* Slot(std::uint64_t cell)
    {
        return m_buffer.GetData() + m_headerSize + cell * MapFile::kSlotSize;
    }
    std::uint64_t EntryOffset() const { return m_buffer.GetLength(); }
    // In place when the buffer has room for a whole cell's entries, else in a local copy.
    std::uint8_t* Entries()
    {
        m_inPlace = m_buffer.GetCapacity() - m_buffer.GetLength() >= kCellEntryRoom;
        return m_inPlace ? m_buffer.GetData() + m_buffer.GetLength() : m_local;
    }
    void Commit(std::uint32_t count)
    {
        const std::uint64_t first = m_buffer.GetLength();
        m_buffer.SetLength(first + count);
        if (!m_inPlace)
            std::memcpy(m_buffer.GetData() + first, m_local, count);
    }

private:
    MemoryBuffer& m_buffer;
    std::uint32_t m_headerSize;
    bool m_inPlace = false;
    std::uint8_t m_local[kCellEntryRoom];
};

// The entries of a header-less window written to a stream while the encoder goes on, a chunk at a
// time, so that the writing (and the disk) start long before the image is complete; the index,
// which the last cell completes, goes in front at the end. The chunks are written by a thread of
// the image's own, which copying them into the file system keeps as busy as the encoder is; the
// stream is used only by that thread until it has ended.
class StreamImage
{
public:
    StreamImage(Stream& stream, const std::string& path, std::int32_t width, std::int32_t height)
        : m_stream(stream), m_path(path), m_chunks(ChunkBuffers()), m_index(IndexBuffer())
    {
        const std::uint64_t indexSize = std::uint64_t{MapFile::kSlotSize} *
                                        static_cast<std::uint64_t>(width) *
                                        static_cast<std::uint64_t>(height);
        if (indexSize > MemoryBuffer::kMaxCapacity)
            throw std::bad_alloc();
        m_index.SetLength(0);
        m_index.SetLength(indexSize);
        std::memset(m_index.GetData(), 0, indexSize);
        for (const RefPtr<MemoryBuffer>& chunk : m_chunks)
            chunk->Reserve(kChunkSize + kCellEntryRoom);
        if (m_stream.Seek(static_cast<std::int64_t>(indexSize), SeekOrigin::Begin) !=
                static_cast<std::int64_t>(indexSize) ||
            m_stream.HasError())
            ThrowWriteError(m_path);
        m_written = indexSize;
        m_entries = m_chunks[0]->GetData();
        try
        {
            m_writer = std::thread([this] { WriteChunks(); });
        }
        catch (const std::system_error&)
        {
            // Without a thread the encoder writes each chunk itself.
        }
    }
    ~StreamImage()
    {
        if (!m_writer.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_ending = true;
        }
        m_changed.notify_all();
        m_writer.join();
    }
    StreamImage(const StreamImage&) = delete;
    StreamImage& operator=(const StreamImage&) = delete;

    std::uint8_t* Slot(std::uint64_t cell) { return m_index.GetData() + cell * MapFile::kSlotSize; }
    std::uint64_t EntryOffset() const { return m_written + m_used; }
    std::uint8_t* Entries() { return m_entries + m_used; }
    void Commit(std::uint32_t count)
    {
        if ((m_used += count) >= kChunkSize)
            SubmitChunk();
    }
    // The last entries, then the index in front of them.
    void Finish()
    {
        SubmitChunk();
        if (m_writer.joinable())
        {
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_ending = true;
            }
            m_changed.notify_all();
            m_writer.join();
            if (m_failed)
                ThrowWriteError(m_path);
        }
        if (m_stream.Seek(0, SeekOrigin::Begin) != 0 || m_stream.HasError() ||
            !Put(m_index.GetData(), m_index.GetLength()))
            ThrowWriteError(m_path);
    }

private:
    // Small enough to stay in the processor's cache between the encoder and the write.
    static constexpr std::uint32_t kChunkSize = 256u << 10;
    static constexpr std::size_t kChunkCount = 16;
    using Chunks = std::array<RefPtr<MemoryBuffer>, kChunkCount>;

    // Each thread keeps its buffers for the next save: fresh ones would cost a page fault per
    // 4 KiB.
    static const Chunks& ChunkBuffers()
    {
        thread_local const Chunks chunks = []
        {
            Chunks made;
            for (RefPtr<MemoryBuffer>& chunk : made)
                chunk = MakeRef<MemoryBuffer>();
            return made;
        }();
        return chunks;
    }
    static MemoryBuffer& IndexBuffer()
    {
        thread_local const RefPtr<MemoryBuffer> buffer = MakeRef<MemoryBuffer>();
        return *buffer;
    }

    bool Put(const std::uint8_t* bytes, std::uint32_t count)
    {
        return m_stream.Write(bytes, count) == count && !m_stream.HasError();
    }

    // Hands the filled chunk to the writer and takes the next one, once the writer is done with it.
    void SubmitChunk()
    {
        if (m_used == 0)
            return;
        if (!m_writer.joinable())
        {
            if (!Put(m_entries, m_used))
                ThrowWriteError(m_path);
        }
        else
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_sizes[m_submitted % kChunkCount] = m_used;
            ++m_submitted;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_failed || m_submitted - m_done < kChunkCount; });
            if (m_failed)
                ThrowWriteError(m_path);
        }
        m_written += m_used;
        m_used = 0;
        m_entries = m_chunks[m_submitted % kChunkCount]->GetData();
    }

    // The writer's thread: writes the chunks in order until the encoder ends, or a write fails.
    void WriteChunks()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;)
        {
            m_changed.wait(lock, [this] { return m_ending || m_done != m_submitted; });
            if (m_done == m_submitted)
                return;
            const std::size_t chunk = m_done % kChunkCount;
            const std::uint32_t size = m_sizes[chunk];
            lock.unlock();
            bool written = false;
            try
            {
                written = Put(m_chunks[chunk]->GetData(), size);
            }
            catch (...)
            {
            }
            lock.lock();
            ++m_done;
            m_failed = m_failed || !written;
            m_changed.notify_all();
            if (m_failed)
                return;
        }
    }

    Stream& m_stream;
    const std::string& m_path;
    const Chunks& m_chunks;
    MemoryBuffer& m_index;
    // Bytes before the current chunk (the index, then the entries submitted) and in it.
    std::uint64_t m_written = 0;
    std::uint32_t m_used = 0;
    std::uint8_t* m_entries = nullptr;

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::array<std::uint32_t, kChunkCount> m_sizes{};
    std::uint64_t m_submitted = 0;
    std::uint64_t m_done = 0;
    bool m_failed = false;
    bool m_ending = false;
    std::thread m_writer;
};

} // namespace

std::uint16_t MapFile::GroundToStored(std::uint16_t word)
{
    return GroundToStoredWord(word);
}

std::uint16_t MapFile::GroundFromStored(std::uint16_t stored)
{
    return GroundFromStoredWord(stored);
}

void MapFile::DecodeLevels(std::uint16_t slotGround0, std::uint16_t slotGround1, const std::uint8_t* entries,
                           std::uint32_t entryCount, LevelChain& levels)
{
    const std::uint8_t* addresses[LevelChain::kMaxLevels];
    for (std::uint32_t k = 0; k < entryCount && k < LevelChain::kMaxLevels; ++k)
        addresses[k] = entries + k * kEntrySize;
    FieldCodes codes;
    CellStorage storage;
    MapCellLevel* decoded = storage.Get();
    const std::uint32_t used = DecodeCell(slotGround0, slotGround1, addresses, entryCount, decoded, codes);
    levels.SetCount(used);
    for (std::uint32_t k = 0; k < used; ++k)
    {
        levels[k].Copy(decoded[k]);
        levels[k].codes = std::move(decoded[k].codes);
    }
    CellStorage::End(decoded, used);
}

void MapFile::DecodeCells(MapGrid& grid, std::uint32_t headerSize, const std::uint8_t* bytes,
                          std::uint64_t length, std::int32_t width, std::int32_t height, std::int32_t x0,
                          std::int32_t y0)
{
    if (width < 0 || height < 0)
        ThrowArgumentOutOfRangeException(width < 0 ? "width" : "height");
    const std::uint64_t indexEnd = headerSize + std::uint64_t{kSlotSize} * static_cast<std::uint64_t>(width) *
                                                    static_cast<std::uint64_t>(height);
    if (length < indexEnd)
        throw BadImageFormatException(length == 0 ? "Map file is empty!"
                                                  : "Map file is too short. Corrupt file?");
    if (!bytes)
        ThrowNullPointerException("bytes");

    // Every cell has at most one level more than its entries, so the pool can be sized once.
    const std::uint64_t cells = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    grid.ReserveRecords(static_cast<std::size_t>(
        std::min(cells * LevelChain::kMaxLevels, cells + (length - indexEnd) / kEntrySize)));

    const std::uint8_t* entries[kMaxEntries];
    CellStorage storage;
    FieldCodes codes;
    const std::uint64_t lastEntry = length < kEntrySize ? 0 : length - kEntrySize;
    const std::uint8_t* slot = bytes + headerSize;
    for (std::int32_t i = 0; i < width; ++i)
    {
        for (std::int32_t j = 0; j < height; ++j, slot += kSlotSize)
        {
            std::uint32_t count = 0;
            std::uint64_t offset = Load32(slot) & kOffsetMask;
            while (offset >= indexEnd && count < kMaxEntries)
            {
                if (length < kEntrySize || offset > lastEntry)
                    throw BadImageFormatException("Map layer reference out of range. Corrupt file?");
                entries[count++] = bytes + offset;
                offset = Load32(bytes + offset) & kOffsetMask;
            }
            // Straight into the grid's pool where it has room, else by way of a local copy.
            if (MapCellLevel* area = grid.GetAppendArea(count + 1))
            {
                const std::uint32_t used =
                    DecodeCell(Load16(slot + 4), Load16(slot + 6), entries, count, area, codes);
                grid.AdoptCellLevels(x0 + i, y0 + j, used);
                continue;
            }
            MapCellLevel* levels = storage.Get();
            const std::uint32_t used =
                DecodeCell(Load16(slot + 4), Load16(slot + 6), entries, count, levels, codes);
            grid.MoveCellLevels(x0 + i, y0 + j, levels, used);
            CellStorage::End(levels, used);
        }
    }
}

MapFileImage MapFile::EncodeCells(std::uint32_t headerSize, const std::uint8_t* header, const MapGrid& grid,
                                  std::int32_t width, std::int32_t height, std::int32_t x0, std::int32_t y0)
{
    if (headerSize != 0 && !header)
        ThrowNullPointerException("header");
    CheckWindow(width, height);
    MapFileImage image;
    image.bytes = MakeRef<MemoryBuffer>();
    BufferImage out(*image.bytes, headerSize, header, grid, width, height);
    image.droppedItems = EncodeWindow(out, grid, width, height, x0, y0);
    return image;
}

void MapFile::Read(MapGrid& grid, VirtualFileSystem& fileSystem, const std::string& path,
                   std::uint32_t headerSize, std::int32_t width, std::int32_t height, std::int32_t x0,
                   std::int32_t y0)
{
    MemoryBuffer& buffer = FileImageBuffer();
    {
        RefPtr<Stream> stream = fileSystem.Open(path, FileAccess::Read | FileAccess::Sequential);
        Stream::ReadAll(*stream, buffer);
    }
    DecodeCells(grid, headerSize, buffer.GetData(), buffer.GetLength(), width, height, x0, y0);
}

std::uint64_t MapFile::Write(const MapGrid& grid, VirtualFileSystem& fileSystem, const std::string& path,
                             std::int32_t x0, std::int32_t y0)
{
    // A temporary file beside the target, renamed over it only after a complete, flushed write;
    // a stream released without its Close (any throw below) leaves the old file.
    RefPtr<Stream> stream = fileSystem.Open(path, FileAccess::CreateOrTruncate | FileAccess::Sequential);
    StreamImage out(*stream, path, kMapSize, kMapSize);
    const std::uint64_t dropped = EncodeWindow(out, grid, kMapSize, kMapSize, x0, y0);
    out.Finish();
    // Closing commits the replacement; a failed commit keeps the old file and is reported here.
    stream->Close();
    if (stream->HasError())
        ThrowWriteError(path);
    return dropped;
}

bool MapFile::DecodeSector(MapGrid& grid, const std::uint8_t* bytes, std::uint64_t length, std::int32_t x0,
                           std::int32_t y0)
{
    if (!bytes)
        ThrowNullPointerException("bytes");
    constexpr std::uint32_t kCells = 256;
    grid.PrefetchCells(x0, y0, 16, 16);
    // A patch is a few kilobytes, too short for the processor's own prefetching to get ahead of
    // the reads: all of it is asked for at once.
    for (std::uint64_t at = 0; at < length; at += 64)
        __builtin_prefetch(bytes + at);
    const std::uint8_t* next = bytes;
    const std::uint8_t* end = bytes + length;
    // Where the reads move to the padded copy of the rest.
    const std::uint8_t* checkFrom = length > kPatchRecordReach ? end - kPatchRecordReach : bytes;
    PatchTail tail;
    // In the copy, every record takes the way that checks the end.
    auto reachable = [&next, &end, &checkFrom, &tail]
    {
        if (next >= checkFrom && checkFrom != tail.bytes) [[unlikely]]
        {
            next = tail.Enter(next, end);
            checkFrom = tail.bytes;
        }
    };

    // Each cell's levels as the entries reach them: level k gets its ground 0 from entry k - 1 (or
    // the header), the rest from entry k.
    StagedLevel staged[kMaxEntries + 1][kCells];
    // The cells whose chains go on into the next pass, in cell order.
    std::array<std::uint8_t, kCells> taking;
    std::uint32_t takingCount = 0;
    std::uint64_t slotWords = 0;
    bool slotHasEntries = false;
    for (std::uint32_t c = 0; c < kCells; ++c)
    {
        reachable();
        const std::uint32_t flags = next[0];
        if (!(flags & 1))
        {
            const std::uint32_t words = Load32(next + 1) & ((flags & 2) ? 0xFFFFFFFFu : 0xFFFFu);
            slotWords = GroundPairFromStored(words);
            slotHasEntries = (flags & 4) != 0;
            next += 3 + (flags & 2);
        }
        else
            ++next;
        if (next > end)
            return false;
        staged[0][c] = {slotWords, 0};
        taking[takingCount] = static_cast<std::uint8_t>(c);
        takingCount += slotHasEntries;
    }

    // Which cells the grid holds: codes are looked up only for those.
    std::array<std::uint8_t, kCells> inside;
    const bool allInside = grid.Contains(x0, y0) && grid.Contains(x0 + 15, y0 + 15);
    inside.fill(1);
    if (!allInside)
        for (std::uint32_t c = 0; c < kCells; ++c)
            inside[c] = grid.Contains(x0 + static_cast<std::int32_t>(c >> 4), y0 + static_cast<std::int32_t>(c & 15));

    // Each cell's levels: at least level 0, up to the highest non-empty one so far.
    std::array<std::uint8_t, kCells> levelCounts;
    levelCounts.fill(1);
    CodeFieldKey codeFields[kCells * kMaxEntries];
    std::uint32_t codeCount = 0;
    PatchEntry last;
    PatchPayload lastPayload;
    bool lastHasPayload = false;
    // Pass k reads entry k of every chain that reached it; an entry flagged as a repeat is the
    // one read last, in any cell.
    for (std::uint32_t pass = 0; pass < kMaxEntries && takingCount != 0; ++pass)
    {
        // A "!" word is ground 2 of level 0, ground 1 above it.
        const std::uint32_t groundShift = pass == 0 ? 32 : 16;
        StagedLevel* const levels = staged[pass];
        StagedLevel* const above = staged[pass + 1];
        std::uint32_t goingOn = 0;
        // Level pass of cell c is complete with its entry, and level pass + 1 has its ground 0.
        auto stage = [&](std::uint32_t c, std::uint64_t words, std::uint32_t extra)
        {
            levels[c] = {words, extra};
            above[c] = {last.nextGround, 0};
            std::uint32_t levelCount = levelCounts[c];
            levelCount = (words | extra) != 0 ? pass + 1 : levelCount;
            levelCount = last.nextGround != 0 ? pass + 2 : levelCount;
            levelCounts[c] = static_cast<std::uint8_t>(levelCount);
            taking[goingOn] = static_cast<std::uint8_t>(c);
            goingOn += last.hasNext;
        };
        for (std::uint32_t t = 0; t < takingCount; ++t)
        {
            const std::uint32_t c = taking[t];
            // Most entries are neither repeats nor carry a payload, and lie before the tail (in
            // the tail, flags 1 takes the way that checks the end).
            std::uint32_t flags = 1;
            if (next < checkFrom) [[likely]]
                flags = *next;
            if (!(flags & 9)) [[likely]]
            {
                next = ReadPatchEntryWords(next, flags, last);
                lastHasPayload = false;
                stage(c, levels[c].words | last.wall0Bits, 0);
                continue;
            }
            reachable();
            flags = *next;
            // A repeat is the entry read last, its payload too.
            if (!(flags & 1))
            {
                next = ReadPatchEntryWords(next, flags, last);
                lastHasPayload = (flags & 8) != 0;
                if (lastHasPayload)
                    next = ReadPatchPayload(next, lastPayload);
            }
            else
                ++next;
            if (next > end)
                return false;
            // The level's extra is still 0: only its own entry sets it.
            std::uint64_t words = levels[c].words | last.wall0Bits;
            std::uint32_t extra = 0;
            if (lastHasPayload)
            {
                words |= lastPayload.groundWord << groundShift;
                const std::uint32_t counted = lastPayload.hasCode & inside[c];
                codeFields[codeCount] = lastPayload.code;
                extra = lastPayload.wall1 | (lastPayload.hasCode << 31) | ((counted * (codeCount + 1)) << 16);
                codeCount += counted;
            }
            stage(c, words, extra);
        }
        takingCount = goingOn;
    }

    // The patch is whole: its codes, each with a reference of its own for the level it goes to.
    HeldCodesGuard guard(grid);
    std::vector<TileCodeRef> codes(codeCount);
    for (std::uint32_t k = 0; k < codeCount; ++k)
    {
        codes[k] = grid.TakeHeldCodes(codeFields[k]);
        if (codes[k])
            continue;
        std::uint8_t field[16];
        std::memcpy(field, &codeFields[k].low, 8);
        std::memcpy(field + 8, &codeFields[k].high, 8);
        codes[k] = TileCodeList::FromField(field);
        grid.NoteHeldCodes(codeFields[k], codes[k].Get());
    }

    std::size_t total = 0;
    for (const std::uint8_t levelCount : levelCounts)
        total += levelCount;
    // Makes the levels of cell c in the raw storage at levels, linked; returns the record after
    // them.
    auto makeLevels = [&staged, &levelCounts, &codes](std::uint32_t c, MapCellLevel* levels)
    {
        const std::uint32_t used = levelCounts[c];
        for (std::uint32_t k = 0; k < used; ++k)
        {
            MapCellLevel* level = new (levels + k) MapCellLevel;
            const std::uint64_t words = staged[k][c].words;
            const std::uint32_t extra = staged[k][c].extra;
            level->next = k + 1 < used ? levels + k + 1 : nullptr;
            level->ground[0] = static_cast<std::uint16_t>(words);
            level->ground[1] = static_cast<std::uint16_t>(words >> 16);
            level->ground[2] = static_cast<std::uint16_t>(words >> 32);
            level->wall[0] = static_cast<std::uint16_t>(words >> 48);
            level->wall[1] = static_cast<std::uint16_t>(extra);
            if (const std::uint32_t code = (extra >> 16) & 0x7FFF)
                level->codes = std::move(codes[code - 1]);
        }
        return levels + used;
    };

    // The whole sector in one run at the end of the pool where it can go there.
    if (MapCellLevel* area = grid.GetWindowArea(x0, y0, 16, 16, total))
    {
        MapCellLevel* levels = area;
        for (std::uint32_t c = 0; c < kCells; ++c)
            levels = makeLevels(c, levels);
        grid.AdoptWindowLevels(x0, y0, 16, 16, levelCounts.data(), total);
        guard.Stored();
        return true;
    }
    CellStorage storage;
    for (std::uint32_t c = 0; c < kCells; ++c)
    {
        const std::uint32_t used = levelCounts[c];
        const std::int32_t x = x0 + static_cast<std::int32_t>(c >> 4);
        const std::int32_t y = y0 + static_cast<std::int32_t>(c & 15);
        if (MapCellLevel* area = grid.GetAppendArea(used))
        {
            makeLevels(c, area);
            grid.AdoptCellLevels(x, y, used);
            continue;
        }
        MapCellLevel* levels = storage.Get();
        makeLevels(c, levels);
        grid.MoveCellLevels(x, y, levels, used);
        CellStorage::End(levels, used);
    }
    guard.Stored();
    return true;
}


namespace
{

// The sector patch's stream while it is written.
class SectorPatchWriter
{
public:
    void Byte(std::uint32_t value) { m_bytes.push_back(static_cast<std::uint8_t>(value)); }
    void Word(std::uint32_t value)
    {
        Byte(value);
        Byte(value >> 8);
    }
    void Bytes(const std::uint8_t* bytes, std::uint32_t count) { m_bytes.insert(m_bytes.end(), bytes, bytes + count); }
    RefPtr<MemoryBuffer> Finish() const
    {
        return MakeRef<MemoryBuffer>(m_bytes.data(), static_cast<std::uint32_t>(m_bytes.size()));
    }

private:
    std::vector<std::uint8_t> m_bytes;
};

// One file entry as the patch compares it: the 20 bytes after the offset, and whether it has a
// next entry (the offset itself differs from cell to cell).
struct SectorPatchEntry
{
    std::array<std::uint8_t, MapFile::kEntrySize - 4> fields{};
    bool hasNext = false;

    friend bool operator==(const SectorPatchEntry&, const SectorPatchEntry&) = default;
};

// The payload's length byte and text: the first character goes into the high half of the length
// byte when it is one of the common kinds, else it follows as a byte of its own.
void WritePatchPayload(SectorPatchWriter& out, const std::uint8_t* payload)
{
    constexpr std::uint32_t kTextSize = TileCode::kFieldSize - 1;
    const std::uint8_t* text = payload + 1;
    std::uint32_t textLength = kTextSize;
    while (textLength != 0 && text[textLength - 1] == 0)
        --textLength;
    const char* kind = std::find(std::begin(kPayloadKinds), std::end(kPayloadKinds), static_cast<char>(payload[0]));
    if (kind != std::end(kPayloadKinds))
        out.Byte(static_cast<std::uint32_t>(kind - std::begin(kPayloadKinds) + 7) << 4 | textLength);
    else
    {
        out.Byte(textLength);
        out.Byte(payload[0]);
    }
    out.Bytes(text, textLength);
}

void WritePatchEntry(SectorPatchWriter& out, const SectorPatchEntry& entry)
{
    // Field offsets in the file entry, less the 4 bytes of its offset.
    constexpr std::uint32_t kPayloadAt = 0;
    constexpr std::uint32_t kVariantAt = 15;
    constexpr std::uint32_t kWallAt = 16;
    constexpr std::uint32_t kGroundAt = 18;
    const std::uint8_t* fields = entry.fields.data();
    const std::uint32_t ground = Load16(fields + kGroundAt);
    const std::uint32_t wall = Load16(fields + kWallAt);
    const std::uint32_t variant = fields[kVariantAt];
    const bool hasPayload = !IsZeroField(fields + kPayloadAt);
    std::uint32_t flags = (ground != 0 ? 2 : 0) | (entry.hasNext ? 4 : 0) | (hasPayload ? 8 : 0);
    if (wall != 0 || variant != 0)
        flags |= 16 | (variant > 3 ? 32 : variant << 6);
    out.Byte(flags);
    if (flags & 2)
        out.Word(ground);
    if (flags & 16)
    {
        out.Word(wall);
        if (flags & 32)
            out.Byte(variant);
    }
    if (hasPayload)
        WritePatchPayload(out, fields + kPayloadAt);
}

} // namespace

MapFileImage MapFile::EncodeSector(const MapGrid& grid, std::int32_t x0, std::int32_t y0)
{
    constexpr std::uint32_t kCells = 256;
    constexpr std::uint64_t kIndexSize = kCells * kSlotSize;
    // The map file's form of the window holds exactly what the patch carries; the patch only packs
    // it tighter.
    MapFileImage image = EncodeCells(0, nullptr, grid, 16, 16, x0, y0);
    const std::uint8_t* file = image.bytes->GetData();
    const std::uint64_t fileLength = image.bytes->GetLength();
    SectorPatchWriter out;

    // Where each cell's chain of entries goes on; 0 when it has ended.
    std::array<std::uint32_t, kCells> chains{};
    std::uint32_t lastGround0 = 0;
    std::uint32_t lastGround1 = 0;
    bool lastHasEntries = false;
    for (std::uint32_t c = 0; c < kCells; ++c)
    {
        const std::uint8_t* slot = file + c * kSlotSize;
        const std::uint32_t offset = Load32(slot) & kOffsetMask;
        const bool hasEntries = offset >= kIndexSize && offset + kEntrySize <= fileLength;
        const std::uint32_t ground0 = Load16(slot + 4);
        const std::uint32_t ground1 = Load16(slot + 6);
        chains[c] = hasEntries ? offset : 0;
        if (ground0 == lastGround0 && ground1 == lastGround1 && hasEntries == lastHasEntries)
        {
            out.Byte(1);
            continue;
        }
        out.Byte((ground1 != 0 ? 2 : 0) | (hasEntries ? 4 : 0));
        out.Word(ground0);
        if (ground1 != 0)
            out.Word(ground1);
        lastGround0 = ground0;
        lastGround1 = ground1;
        lastHasEntries = hasEntries;
    }

    SectorPatchEntry last;
    for (std::uint32_t pass = 0; pass < kMaxEntries; ++pass)
        for (std::uint32_t c = 0; c < kCells; ++c)
        {
            if (chains[c] == 0)
                continue;
            const std::uint8_t* record = file + chains[c];
            const std::uint32_t next = Load32(record) & kOffsetMask;
            SectorPatchEntry entry;
            std::memcpy(entry.fields.data(), record + 4, entry.fields.size());
            // The reader takes at most eight entries a cell, so the eighth never goes on.
            entry.hasNext = next != 0 && pass + 1 < kMaxEntries && next + kEntrySize <= fileLength;
            chains[c] = entry.hasNext ? next : 0;
            if (entry == last)
            {
                out.Byte(1);
                continue;
            }
            WritePatchEntry(out, entry);
            last = entry;
        }
    image.bytes = out.Finish();
    return image;
}

} // namespace Corvanth
