#include "world/MapFile.h"

#include "core/Exceptions.h"
#include "data/FileOperations.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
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

    std::uint64_t GetCount() const { return m_count; }

private:
    // A ground word that is written loses its bit 15.
    void CountGround(std::uint16_t word) { m_count += (word & 0x8000) != 0; }

    std::uint64_t m_count = 0;
};

// Reads a byte stream, giving zeros past its end and remembering that it ran short (what is
// read after that is never used).
class PatchReader
{
public:
    PatchReader(const std::uint8_t* bytes, std::uint64_t length) : m_next(bytes), m_end(bytes + length) {}

    std::uint8_t ReadByte()
    {
        if (m_next != m_end)
            return *m_next++;
        m_short = true;
        return 0;
    }
    // Two bytes as they lie, low byte first.
    std::uint16_t Read16()
    {
        if (m_end - m_next >= 2)
        {
            const std::uint16_t value = Load16(m_next);
            m_next += 2;
            return value;
        }
        m_next = m_end;
        m_short = true;
        return 0;
    }
    void Read(std::uint8_t* out, std::uint32_t count)
    {
        if (static_cast<std::uint64_t>(m_end - m_next) >= count)
        {
            for (std::uint32_t k = 0; k < count; ++k)
                out[k] = m_next[k];
            m_next += count;
            return;
        }
        std::memset(out, 0, count);
        m_next = m_end;
        m_short = true;
    }
    bool IsShort() const { return m_short; }
    // The stream itself, for reading a record that cannot run past its end without checks.
    std::uint64_t GetLeft() const { return static_cast<std::uint64_t>(m_end - m_next); }
    const std::uint8_t*& Next() { return m_next; }

private:
    const std::uint8_t* m_next;
    const std::uint8_t* m_end;
    bool m_short = false;
};

// The shared lists of the code fields one decoding meets, by field bytes: a map holds few
// distinct codes many times over. Each list is held until the decoding ends, so the table keeps
// it and a lookup would give the same list.
class FieldCodes
{
public:
    TileCodeRef Get(const std::uint8_t* field)
    {
        static_assert(TileCode::kFieldSize == 15);
        std::uint64_t low;
        std::uint64_t high;
        std::memcpy(&low, field, 8);
        std::memcpy(&high, field + 7, 8);
        if (m_slots.empty())
            m_slots.resize(kFirstSize);
        const std::size_t mask = m_slots.size() - 1;
        std::size_t at =
            static_cast<std::size_t>(((low * 0x9E3779B97F4A7C15u) ^ (high * 0xC2B2AE3D27D4EB4Fu)) >> 32);
        for (;; ++at)
        {
            Slot& slot = m_slots[at & mask];
            if (!slot.used)
                break;
            if (slot.low == low && slot.high == high)
                return slot.list;
        }
        TileCodeRef list = TileCodeList::FromField(field);
        Slot& slot = m_slots[at & mask];
        slot.low = low;
        slot.high = high;
        slot.used = true;
        slot.list = list;
        if (++m_count * 2 > m_slots.size())
            Rehash();
        return list;
    }

private:
    static constexpr std::size_t kFirstSize = 128;
    struct Slot
    {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        bool used = false;
        TileCodeRef list;
    };

    void Rehash()
    {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        const std::size_t mask = m_slots.size() - 1;
        for (Slot& from : old)
        {
            if (!from.used)
                continue;
            std::size_t at = static_cast<std::size_t>(
                ((from.low * 0x9E3779B97F4A7C15u) ^ (from.high * 0xC2B2AE3D27D4EB4Fu)) >> 32);
            while (m_slots[at & mask].used)
                ++at;
            m_slots[at & mask] = std::move(from);
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};

// Decodes a cell into records made in the raw storage at levels (room for the entries and one
// more, at most 16; next fields none); returns how many it made: at least level 0, up to the
// highest non-empty one. The entries are given by address, in chain order (at most 16 are read).
std::uint32_t DecodeCell(std::uint16_t slotGround0, std::uint16_t slotGround1,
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

// The bytes of the map file that this thread reads or writes. A map file is larger than the size
// from which the allocator maps fresh pages for every block, so a new buffer per load or save would
// cost a page fault per 4 KiB; each thread keeps its buffer for the next map.
MemoryBuffer& FileImageBuffer()
{
    thread_local const RefPtr<MemoryBuffer> buffer = MakeRef<MemoryBuffer>();
    return *buffer;
}

// First characters of a sector-patch payload by the high nibble of its length byte (7 to 15).
constexpr char kPayloadKinds[9] = {'*', 'L', 'z', 'y', 'x', 'H', 'G', 's', 'W'};

// How far past its start reading a sector-patch entry record may look: flags, ground word, wall
// word and its variant byte, payload length byte, payload kind byte, then 16 bytes for the text
// (at most 14).
constexpr std::uint64_t kEntryRecordReach = 1 + 2 + 2 + 1 + 1 + 1 + 16;

std::uint64_t Load64(const std::uint8_t* bytes)
{
    std::uint64_t value;
    std::memcpy(&value, bytes, 8);
    return value; // little-endian machines only, like the file format
}

// The low count bytes of a 64-bit word (count 0 to 8).
std::uint64_t LowBytes(std::uint64_t value, std::uint32_t count)
{
    return count >= 8 ? value : value & ((std::uint64_t{1} << (8 * count)) - 1);
}

// Reads one entry record that is not a repeat (its flags' bit 0 clear) into the 24-byte entry,
// without branching on the flags; kEntryRecordReach bytes must be readable.
void ReadEntryRecord(const std::uint8_t*& next, std::uint8_t* entry)
{
    const std::uint8_t* p = next;
    const std::uint32_t flags = *p++;
    const std::uint32_t hasGround = (flags >> 1) & 1;
    const std::uint32_t hasWall = (flags >> 4) & 1;
    const std::uint32_t hasVariant = hasWall & (flags >> 5);
    const std::uint32_t hasPayload = (flags >> 3) & 1;
    const std::uint16_t ground = static_cast<std::uint16_t>(Load16(p) & (0u - hasGround));
    p += 2 * hasGround;
    const std::uint16_t wall = static_cast<std::uint16_t>(Load16(p) & (0u - hasWall));
    p += 2 * hasWall;
    const std::uint8_t variant = static_cast<std::uint8_t>((hasVariant ? *p : flags >> 6) & (0u - hasWall));
    p += hasVariant;
    const std::uint32_t lengthByte = *p & (0u - hasPayload);
    p += hasPayload;
    std::uint32_t textLength = lengthByte & 15;
    textLength -= textLength == 15;
    const std::uint32_t kind = lengthByte >> 4;
    const std::uint32_t kindByte = (kind < 7) & hasPayload;
    const std::uint8_t first = static_cast<std::uint8_t>(
        (kind >= 7 ? static_cast<std::uint8_t>(kPayloadKinds[kind - 7]) : *p) & (0u - hasPayload));
    p += kindByte;
    const std::uint64_t textLow = LowBytes(Load64(p), textLength);
    const std::uint64_t textHigh = textLength > 8 ? LowBytes(Load64(p + 8), textLength - 8) : 0;
    p += textLength;

    std::memset(entry, 0, MapFile::kEntrySize);
    entry[kPayloadOffset] = first;
    std::memcpy(entry + kPayloadOffset + 1, &textLow, 8);
    std::memcpy(entry + kPayloadOffset + 9, &textHigh, 6);
    entry[19] = variant;
    Store16(entry + 20, wall);
    Store16(entry + 22, ground);
    next = p;
}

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
    MapFileImage image;
    image.bytes = MakeRef<MemoryBuffer>();
    image.droppedItems = EncodeCellsInto(*image.bytes, headerSize, header, grid, width, height, x0, y0);
    return image;
}

std::uint64_t MapFile::EncodeCellsInto(MemoryBuffer& buffer, std::uint32_t headerSize,
                                       const std::uint8_t* header, const MapGrid& grid, std::int32_t width,
                                       std::int32_t height, std::int32_t x0, std::int32_t y0)
{
    if (headerSize != 0 && !header)
        ThrowNullPointerException("header");
    if (width < 0 || height < 0)
        ThrowArgumentOutOfRangeException(width < 0 ? "width" : "height");
    const std::uint64_t indexSize =
        std::uint64_t{kSlotSize} * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    const std::uint64_t indexEnd = headerSize + indexSize;

    buffer.SetLength(0);
    // Room for every entry the window can have (a cell writes at most one per level, eight at
    // most), so the image is never moved while it grows.
    const std::uint64_t cells = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    buffer.Reserve(
        std::min(MemoryBuffer::kMaxCapacity,
                 indexEnd + std::min<std::uint64_t>(grid.GetPoolUsed(), cells * kMaxEntries) * kEntrySize));
    buffer.SetLength(indexEnd);
    std::uint8_t* out = buffer.GetData();
    if (headerSize != 0)
        std::memcpy(out, header, headerSize);
    if (indexSize != 0)
        std::memset(out + headerSize, 0, indexSize);

    DropCounter dropped;
    const MapCellLevel* levels[LevelChain::kMaxLevels];
    std::uint8_t local[kMaxEntries * kEntrySize];
    // The index is written in place; the slot is found again after the image grows.
    std::uint64_t slotOffset = headerSize;
    for (std::int32_t i = 0; i < width; ++i)
    {
        for (std::int32_t j = 0; j < height; ++j, slotOffset += kSlotSize)
        {
            std::uint32_t levelCount = 0;
            for (const MapCellLevel* level = grid.GetHead(x0 + i, y0 + j);
                 level && levelCount < LevelChain::kMaxLevels; level = level->next)
                levels[levelCount++] = level;
            if (levelCount == 0)
                continue;
            std::uint8_t* slot = buffer.GetData() + slotOffset;
            Store16(slot + 4, GroundToStoredWord(levels[0]->ground[0]));
            Store16(slot + 6, GroundToStoredWord(levels[0]->ground[1]));

            // The entries are made where they will stay when the image has room for eight more,
            // and only the ones up to the last non-empty one are kept.
            const std::uint64_t first = buffer.GetLength();
            std::uint8_t* const entries =
                buffer.GetCapacity() - first >= sizeof(local) ? buffer.GetData() + first : local;
            std::uint32_t written = 0;
            const std::uint32_t entryLevels = std::min(levelCount, kMaxEntries);
            for (std::uint32_t k = 0; k < entryLevels; ++k)
            {
                const MapCellLevel& level = *levels[k];
                std::uint8_t* entry = entries + k * kEntrySize;
                std::uint8_t* payload = entry + kPayloadOffset;
                std::memset(entry, 0, kEntrySize);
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
            if (written == 0)
                continue;

            if (first + std::uint64_t{written} * kEntrySize > kOffsetMask + std::uint64_t{1})
                throw std::length_error("Map file is too big for its offsets.");
            buffer.SetLength(first + std::uint64_t{written} * kEntrySize);
            std::uint8_t* out = buffer.GetData() + first;
            if (entries == local)
                std::memcpy(out, local, std::size_t{written} * kEntrySize);
            for (std::uint32_t k = 0; k + 1 < written; ++k)
                Store32(out + k * kEntrySize, static_cast<std::uint32_t>(first + (k + 1) * kEntrySize));
            Store32(buffer.GetData() + slotOffset, static_cast<std::uint32_t>(first));
        }
    }
    return dropped.GetCount();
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
    MemoryBuffer& buffer = FileImageBuffer();
    const std::uint64_t dropped = EncodeCellsInto(buffer, 0, nullptr, grid, kMapSize, kMapSize, x0, y0);
    // The file system writes a temporary file beside the target and renames it over the target
    // only after a complete, flushed write.
    WriteAllBytes(buffer.GetData(), fileSystem, path, buffer.GetLength());
    return dropped;
}

bool MapFile::DecodeSector(MapGrid& grid, const std::uint8_t* bytes, std::uint64_t length, std::int32_t x0,
                           std::int32_t y0)
{
    if (!bytes)
        ThrowNullPointerException("bytes");
    constexpr std::uint32_t kCells = 256;
    struct Slot
    {
        std::uint16_t ground0 = 0;
        std::uint16_t ground1 = 0;
        bool hasEntries = false;
    };
    PatchReader reader(bytes, length);
    std::array<Slot, kCells> slots;
    Slot previous;
    grid.PrefetchCells(x0, y0, 16, 16);
    // The cells whose chains go on into the next pass, in cell order.
    std::array<std::uint8_t, kCells> taking;
    std::uint32_t takingCount = 0;
    for (std::uint32_t c = 0; c < kCells; ++c)
    {
        const std::uint8_t flags = reader.ReadByte();
        if (!(flags & 1))
        {
            previous.ground0 = reader.Read16();
            previous.ground1 = (flags & 2) ? reader.Read16() : 0;
            previous.hasEntries = (flags & 4) != 0;
        }
        slots[c] = previous;
        if (previous.hasEntries)
            taking[takingCount++] = static_cast<std::uint8_t>(c);
    }

    // Pass k reads entry k of every chain that reached it; an entry flagged as a repeat is the
    // one read last, in any cell, and is kept only once.
    std::array<std::uint8_t, kCells> entryCounts{};
    std::array<std::array<const std::uint8_t*, kMaxEntries>, kCells> cellEntries;
    const std::unique_ptr<std::uint8_t[]> entries(new std::uint8_t[kCells * kMaxEntries * kEntrySize]);
    static constexpr std::uint8_t kNoEntry[kEntrySize] = {};
    std::uint8_t* spare = entries.get();
    const std::uint8_t* last = kNoEntry;
    bool lastHasNext = false;
    for (std::uint32_t pass = 0; pass < kMaxEntries && takingCount != 0; ++pass)
    {
        std::uint32_t goingOn = 0;
        for (std::uint32_t t = 0; t < takingCount; ++t)
        {
            const std::uint32_t c = taking[t];
            if (reader.GetLeft() >= kEntryRecordReach && !(*reader.Next() & 1))
            {
                // Far enough from the end for the longest record: read without a check or a
                // branch per field, since patches mix their fields at random.
                lastHasNext = (*reader.Next() & 4) != 0;
                last = spare;
                ReadEntryRecord(reader.Next(), spare);
                spare += kEntrySize;
            }
            else if (const std::uint8_t flags = reader.ReadByte(); !(flags & 1))
            {
                std::uint8_t* entry = spare;
                spare += kEntrySize;
                std::memset(entry, 0, kEntrySize);
                if (flags & 2)
                    Store16(entry + 22, reader.Read16());
                if (flags & 16)
                {
                    Store16(entry + 20, reader.Read16());
                    entry[19] = (flags & 32) ? reader.ReadByte() : static_cast<std::uint8_t>(flags >> 6);
                }
                if (flags & 8)
                {
                    const std::uint8_t lengthByte = reader.ReadByte();
                    std::uint32_t textLength = lengthByte & 15;
                    if (textLength == 15)
                        textLength = 14;
                    const std::uint32_t kind = lengthByte >> 4;
                    std::uint8_t* payload = entry + kPayloadOffset;
                    payload[0] =
                        kind >= 7 ? static_cast<std::uint8_t>(kPayloadKinds[kind - 7]) : reader.ReadByte();
                    reader.Read(payload + 1, textLength);
                }
                last = entry;
                lastHasNext = (flags & 4) != 0;
            }
            cellEntries[c][pass] = last;
            entryCounts[c] = static_cast<std::uint8_t>(pass + 1);
            if (lastHasNext)
                taking[goingOn++] = static_cast<std::uint8_t>(c);
        }
        takingCount = goingOn;
    }
    if (reader.IsShort())
        return false;

    FieldCodes codes;
    CellStorage storage;
    for (std::uint32_t c = 0; c < kCells; ++c)
    {
        const std::uint32_t count = entryCounts[c];
        const std::uint8_t* const* addresses = cellEntries[c].data();
        const std::int32_t x = x0 + static_cast<std::int32_t>(c >> 4);
        const std::int32_t y = y0 + static_cast<std::int32_t>(c & 15);
        if (MapCellLevel* area = grid.GetAppendArea(count + 1))
        {
            grid.AdoptCellLevels(
                x, y, DecodeCell(slots[c].ground0, slots[c].ground1, addresses, count, area, codes));
            continue;
        }
        MapCellLevel* levels = storage.Get();
        const std::uint32_t used =
            DecodeCell(slots[c].ground0, slots[c].ground1, addresses, count, levels, codes);
        grid.MoveCellLevels(x, y, levels, used);
        CellStorage::End(levels, used);
    }
    return true;
}

} // namespace Corvanth
