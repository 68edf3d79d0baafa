/*
 * Reads and writes ZGF archives through callbacks held in a ZgfContext; an archive written here is
 * a header, a filter, a hash slot table, an entry table and then the members. Reading runs
 * zgf_open, zgf_find to turn a name into an entry index, then zgf_member_open and zgf_member_read,
 * with zgf_preload as an optional switch to an in-memory copy. Writing runs zgf_write_begin, which
 * reserves room for the tables, one add per member, and zgf_write_finish, which fills them in.
 * Reader and writer state are separate blocks of the context but share its callbacks and stream
 * position.
 */
#include "Zgf.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace Corvanth
{

static_assert(std::endian::native == std::endian::little, "the tables are read in place as little-endian");

namespace
{

// Copied to and from the archive byte for byte, so field order and widths are the file format. The
// table offset is 48 bits, split into a 32-bit and a 16-bit part.
struct ZgfHeader
{
    std::uint32_t magic;
    std::uint8_t headerSize;
    std::uint8_t version;
    std::uint16_t filterSize;
    std::uint32_t slotCount;
    // The capacity given to zgf_write_begin, not the number of members added; entries left over
    // lack kEntryPresent.
    std::uint32_t entryCount;
    std::uint32_t tableOffsetLow;
    std::uint16_t tableOffsetHigh;
    std::uint8_t reserved[10];
};
static_assert(sizeof(ZgfHeader) == kZgfHeaderSize);

// One place in the open-addressed hash table. The name itself is not stored here: hash2 and hash3
// together stand for it in a lookup.
struct ZgfSlot
{
    std::uint32_t hash2;
    std::uint32_t hash3;
    std::uint32_t entryIndex;
    std::uint16_t flags;
    std::uint16_t reserved;
};
static_assert(sizeof(ZgfSlot) == kZgfSlotSize);

// Locates one member. Its metadata, which holds the name, starts directly after its data, so it
// needs no offset of its own.
struct ZgfEntry
{
    std::uint32_t dataSize;
    std::uint32_t dataOffsetLow;
    std::uint16_t dataOffsetHigh;
    std::uint16_t flags;
    std::uint16_t metadataSize;
    std::uint16_t reserved;
};
static_assert(sizeof(ZgfEntry) == kZgfEntrySize);

constexpr std::uint16_t kSlotOccupied = 1;
// Set on an occupied slot that a later insertion had to pass; without it a lookup may stop at that
// slot.
constexpr std::uint16_t kSlotContinue = 2;
constexpr std::uint16_t kEntryPresent = 1;
constexpr std::uint16_t kNameItem = 1;
// Callbacks move at most this many bytes at once, so tables above 4 GiB still go through.
constexpr std::uint64_t kTransferStep = 0x40000000u;
constexpr std::uint64_t kMaxOffset = 0xFFFFFFFFFFFFull; // 48 bits

std::uint64_t TableOffset(const ZgfHeader& header)
{
    // Widened before the shift, because shifting the promoted 16-bit value by 32 would be
    // undefined.
    return header.tableOffsetLow | (std::uint64_t{header.tableOffsetHigh} << 32);
}

std::uint64_t DataOffset(const ZgfEntry& entry)
{
    return entry.dataOffsetLow | (std::uint64_t{entry.dataOffsetHigh} << 32);
}

bool IsPowerOfTwoOrZero(std::uint32_t value)
{
    // Clearing the lowest set bit leaves nothing for a power of two: 16 & 15 is 0, while 12 & 11
    // is 8. Zero wraps to 0 & 0xFFFFFFFF and passes too.
    return (value & (value - 1)) == 0;
}

void* Allocate(ZgfContext* context, std::uint64_t count, std::uint64_t size)
{
    // Dividing keeps the test itself from overflowing; a product beyond size_t counts as a failed
    // allocation.
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    // Zero-sized tables still get a distinct block so that null always means failure.
    if (count == 0)
        count = 1;
    return context->alloc(static_cast<std::size_t>(count), static_cast<std::size_t>(size == 0 ? 1 : size));
}

void Release(ZgfContext* context, void* pointer)
{
    if (pointer)
        context->free(pointer);
}

// Hands the 64-bit offset to the callback in two halves: 0x123456789 goes as low 0x23456789 and
// high 1. A missing callback is an I/O error.
int Seek(ZgfContext* context, std::uint64_t offset)
{
    if (!context->seek)
        return kZgfIoError;
    return context->seek(context, static_cast<std::uint32_t>(offset),
                         static_cast<std::uint32_t>(offset >> 32)) < 0
               ? kZgfIoError
               : kZgfOk;
}

int ReadBytes(ZgfContext* context, void* buffer, std::uint64_t count)
{
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    // Continues from the current stream position. A count of 2.5 GiB takes steps of 1, 1 and 0.5
    // GiB, and a count of zero succeeds without touching the callback.
    while (count != 0)
    {
        const auto step = static_cast<std::uint32_t>(count < kTransferStep ? count : kTransferStep);
        if (!context->read || context->read(context, bytes, step) < 0)
            return kZgfIoError;
        bytes += step;
        count -= step;
    }
    return kZgfOk;
}

int WriteBytes(ZgfContext* context, const void* buffer, std::uint64_t count)
{
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    while (count != 0)
    {
        const auto step = static_cast<std::uint32_t>(count < kTransferStep ? count : kTransferStep);
        if (!context->write || context->write(context, bytes, step) < 0)
            return kZgfIoError;
        bytes += step;
        count -= step;
    }
    return kZgfOk;
}

void* DefaultAlloc(std::size_t count, std::size_t size)
{
    return std::calloc(count, size);
}

void DefaultFree(void* pointer)
{
    std::free(pointer);
}

int StdioRead(ZgfContext* context, void* buffer, std::uint32_t count)
{
    // Asks for one item of count bytes, so a short read is a failure and not a partial success. A
    // count of zero would also fail, but ReadBytes does not pass one.
    return std::fread(buffer, count, 1, static_cast<std::FILE*>(context->user)) == 1 ? 0 : -1;
}

int StdioWrite(ZgfContext* context, const void* buffer, std::uint32_t count)
{
    return std::fwrite(buffer, count, 1, static_cast<std::FILE*>(context->user)) == 1 ? 0 : -1;
}

int StdioSeek(ZgfContext* context, std::uint32_t offsetLow, std::uint32_t offsetHigh)
{
    // The full 64-bit offset: archives above 4 GiB must not wrap around to their start.
    const auto offset = static_cast<off_t>(offsetLow | (std::uint64_t{offsetHigh} << 32));
    return fseeko(static_cast<std::FILE*>(context->user), offset, SEEK_SET) == 0 ? 0 : -1;
}

int StdioTell(ZgfContext* context, std::uint64_t* position)
{
    const off_t where = ftello(static_cast<std::FILE*>(context->user));
    if (where < 0)
        return -1;
    *position = static_cast<std::uint64_t>(where);
    return 0;
}

int StdioLength(ZgfContext* context, std::uint64_t* length)
{
    auto* file = static_cast<std::FILE*>(context->user);
    // Measures by moving to the end and then back to the start, so the caller's position is lost
    // and it must seek before its next read.
    if (fseeko(file, 0, SEEK_END) != 0)
        return -1;
    const off_t end = ftello(file);
    if (end < 0 || fseeko(file, 0, SEEK_SET) != 0)
        return -1;
    *length = static_cast<std::uint64_t>(end);
    return 0;
}

void SetFilterBit(std::uint8_t* filter, std::uint32_t filterSize, std::uint32_t hash)
{
    // The hash picks a byte by its upper bits and a bit by its lowest three. With a 16-byte
    // filter, hash 1000 gives 125 % 16 = byte 13, bit 0. TestFilterBit must use the same formula.
    filter[(hash / 8) % filterSize] |= static_cast<std::uint8_t>(1u << (hash % 8));
}

bool TestFilterBit(const std::uint8_t* filter, std::uint32_t filterSize, std::uint32_t hash)
{
    // An empty filter answers no for every hash, which also avoids a division by zero.
    if (filterSize == 0)
        return false;
    return (filter[(hash / 8) % filterSize] & (1u << (hash % 8))) != 0;
}

std::uint32_t NameLength(const char* name)
{
    return static_cast<std::uint32_t>(std::strlen(name));
}

} // namespace

// State of the open archive, owned by the context and released by zgf_close. The tables are whole
// copies in memory; image stays null unless zgf_preload succeeds.
struct ZgfReader
{
    ZgfHeader header;
    std::uint8_t* filter;
    ZgfSlot* slots;
    ZgfEntry* entries;
    std::uint8_t* image;
    std::uint64_t imageSize;
    // The archive's length as its length callback reported it at open; members must lie inside.
    std::uint64_t archiveLength;
};

// State of the archive being written. The tables are built up in memory and reach the archive
// filled only in zgf_write_finish.
struct ZgfWriter
{
    ZgfHeader header;
    std::uint8_t* filter;
    ZgfSlot* slots;
    ZgfEntry* entries;
    // Counts the members entered so far and is also the index of the next free entry.
    std::uint32_t added;
    std::uint32_t collisions;
};

// A read cursor on one member, with its offset and size copied from the entry. The context keeps
// no list of these, so each must be closed by its holder.
struct ZgfMember
{
    std::uint32_t entryIndex;
    std::uint64_t dataOffset;
    std::uint32_t dataSize;
    // Stays within 0 to dataSize, so dataSize - position cannot wrap.
    std::uint32_t position;
};

std::uint32_t zgf_hash_one_at_a_time(const char* name, std::uint32_t length)
{
    std::uint32_t hash = 0;
    for (std::uint32_t i = 0; i < length; ++i)
    {
        // Taken as unsigned, so that bytes above 127 hash alike whether char is signed or not; the
        // other two hashes do the same.
        hash += static_cast<unsigned char>(name[i]);
        hash += hash << 10;
        hash ^= hash >> 6;
    }
    hash += hash << 3;
    hash ^= hash >> 11;
    hash += hash << 15;
    return hash;
}

std::uint32_t zgf_hash_sdbm(const char* name, std::uint32_t length)
{
    std::uint32_t hash = 0;
    // Arithmetic wraps at 32 bits. "ab" gives 97 * 65599 + 98 = 6363201.
    for (std::uint32_t i = 0; i < length && name[i] != '\0'; ++i)
        hash = hash * 65599u + static_cast<unsigned char>(name[i]);
    return hash;
}

std::uint32_t zgf_hash_djb2(const char* name, std::uint32_t length)
{
    std::uint32_t hash = 5381;
    // Starts from 5381, so "a" gives 5381 * 33 + 97 = 177670.
    for (std::uint32_t i = 0; i < length && name[i] != '\0'; ++i)
        hash = hash * 33u + static_cast<unsigned char>(name[i]);
    return hash;
}

int zgf_create(ZgfContext** context)
{
    return zgf_create_with_allocator(context, DefaultAlloc, DefaultFree);
}

// The allocator must return zeroed memory, as calloc does: the context's reader, writer and
// callbacks, and later the reader's image, are tested for null before anything sets them. Both
// functions are kept and serve every later allocation of this context.
int zgf_create_with_allocator(ZgfContext** context, ZgfAllocFunction alloc, ZgfFreeFunction free)
{
    if (!context)
        return kZgfIoError;
    *context = nullptr;
    if (!alloc || !free)
        return kZgfNoMemory;
    auto* created = static_cast<ZgfContext*>(alloc(1, sizeof(ZgfContext)));
    if (!created)
        return kZgfNoMemory;
    created->alloc = alloc;
    created->free = free;
    created->hash1 = zgf_hash_one_at_a_time;
    created->hash2 = zgf_hash_sdbm;
    created->hash3 = zgf_hash_djb2;
    *context = created;
    return kZgfOk;
}

namespace
{

// Also clears up after a zgf_write_begin that failed halfway, since Release skips tables that were
// not allocated.
void FreeWriter(ZgfContext* context)
{
    if (ZgfWriter* writer = context->writer)
    {
        Release(context, writer->filter);
        Release(context, writer->slots);
        Release(context, writer->entries);
        Release(context, writer);
        context->writer = nullptr;
    }
}

} // namespace

// Drops a writer without finishing it, so zgf_write_finish has to come first if the archive is to
// be kept. Open members and names are not released here and need the context's free function, so
// they go before it.
void zgf_destroy(ZgfContext** context)
{
    if (!context || !*context)
        return;
    ZgfContext* doomed = *context;
    zgf_close(doomed);
    FreeWriter(doomed);
    // Last, because the releases above go through the context's own free function.
    doomed->free(doomed);
    *context = nullptr;
}

// Replaces all five callbacks at once. Each may be null: operations that need a missing one fail,
// except that without length zgf_open skips its size checks and zgf_preload does nothing.
void zgf_set_io(ZgfContext* context, ZgfReadFunction read, ZgfWriteFunction write, ZgfSeekFunction seek,
                ZgfTellFunction tell, ZgfLengthFunction length)
{
    context->read = read;
    context->write = write;
    context->seek = seek;
    context->tell = tell;
    context->length = length;
}

// The header written here does not record which hashes were used, so an archive must be searched
// with the same three that wrote it. Set them before the first add or find.
void zgf_set_hashes(ZgfContext* context, ZgfHashFunction hash1, ZgfHashFunction hash2, ZgfHashFunction hash3)
{
    context->hash1 = hash1;
    context->hash2 = hash2;
    context->hash3 = hash3;
}

void zgf_set_user(ZgfContext* context, void* user)
{
    context->user = user;
}

void* zgf_get_user(const ZgfContext* context)
{
    return context->user;
}

// The caller keeps ownership of the file: nothing here closes or flushes it, not even zgf_destroy.
void zgf_use_stdio(ZgfContext* context, std::FILE* file)
{
    zgf_set_io(context, StdioRead, StdioWrite, StdioSeek, StdioTell, StdioLength);
    context->user = file;
}

int zgf_open(ZgfContext* context)
{
    // Tried before the old reader is closed, so a failed seek leaves the archive that was open
    // still open.
    if (Seek(context, 0) != kZgfOk)
        return kZgfIoError;
    zgf_close(context);
    auto* reader = static_cast<ZgfReader*>(Allocate(context, 1, sizeof(ZgfReader)));
    if (!reader)
        return kZgfNoMemory;
    // Attached before anything is read, so that zgf_close can release whatever a failed open
    // leaves behind.
    context->reader = reader;
    // Stands for an unknown length; without a length callback the later bounds checks then let any
    // 48-bit offset through.
    reader->archiveLength = UINT64_MAX;
    if (ReadBytes(context, &reader->header, sizeof(ZgfHeader)) != kZgfOk)
        return kZgfIoError;
    const ZgfHeader& header = reader->header;
    if (header.magic != kZgfMagic)
        return kZgfNotZgf;
    if (header.version != kZgfVersion)
        return kZgfBadVersion;
    // zgf_find wraps slot indices with slotCount - 1 as a mask, which reaches every slot only for
    // a power of two. Zero passes and gives an archive in which no name is found.
    if (header.headerSize != kZgfHeaderSize || !IsPowerOfTwoOrZero(header.filterSize) ||
        !IsPowerOfTwoOrZero(header.slotCount))
        return kZgfNotZgf;

    const std::uint64_t tableOffset = TableOffset(header);
    // Widened before multiplying: 0x10000000 slots of 16 bytes are 4 GiB, which would wrap to 0 in
    // 32 bits.
    const std::uint64_t slotBytes = std::uint64_t{header.slotCount} * kZgfSlotSize;
    const std::uint64_t entryBytes = std::uint64_t{header.entryCount} * kZgfEntrySize;
    // Sizes come from the file: tables that cannot fit in it fail as the short read they would
    // be, before anything of their size is allocated.
    std::uint64_t length = 0;
    if (context->length && context->length(context, &length) >= 0)
    {
        reader->archiveLength = length;
        // The offset is tested first so that the subtraction cannot wrap.
        if (tableOffset > length || header.filterSize + slotBytes + entryBytes > length - tableOffset)
            return kZgfIoError;
    }

    reader->filter = static_cast<std::uint8_t*>(Allocate(context, header.filterSize, 1));
    reader->slots = static_cast<ZgfSlot*>(Allocate(context, header.slotCount, sizeof(ZgfSlot)));
    reader->entries = static_cast<ZgfEntry*>(Allocate(context, header.entryCount, sizeof(ZgfEntry)));
    if (!reader->filter || !reader->slots || !reader->entries)
        return kZgfNoMemory;
    // One seek is enough, because the filter, slots and entries lie back to back in this order.
    if (Seek(context, tableOffset) != kZgfOk ||
        ReadBytes(context, reader->filter, header.filterSize) != kZgfOk ||
        ReadBytes(context, reader->slots, slotBytes) != kZgfOk ||
        ReadBytes(context, reader->entries, entryBytes) != kZgfOk)
        return kZgfIoError;
    return kZgfOk;
}

// May be called with nothing open. Members opened earlier are not freed, and reading from them
// fails while no archive is open.
void zgf_close(ZgfContext* context)
{
    ZgfReader* reader = context->reader;
    if (!reader)
        return;
    Release(context, reader->filter);
    Release(context, reader->slots);
    Release(context, reader->entries);
    Release(context, reader->image);
    Release(context, reader);
    context->reader = nullptr;
}

// Copies the whole archive into memory, after which member reads no longer use the stream. It is
// an optimisation: with no archive open, an image already loaded, no usable length or 4 GiB and
// more, it returns success and changes nothing.
int zgf_preload(ZgfContext* context)
{
    ZgfReader* reader = context->reader;
    if (!reader || reader->image || !context->length)
        return kZgfOk;
    std::uint64_t length = 0;
    if (context->length(context, &length) < 0 || length >= 0x100000000ull)
        return kZgfOk;
    if (Seek(context, 0) != kZgfOk)
        return kZgfIoError;
    auto* image = static_cast<std::uint8_t*>(Allocate(context, length, 1));
    if (!image)
        return kZgfNoMemory;
    if (ReadBytes(context, image, length) != kZgfOk)
    {
        // The image is attached only once it is complete, so after a failure reads go on through
        // the stream.
        Release(context, image);
        return kZgfIoError;
    }
    reader->image = image;
    reader->imageSize = length;
    return kZgfOk;
}

// Looks a name up by its hashes alone. Each hash must first find its bit in the filter, which
// turns away most absent names without touching the slots; the probe then starts at hash1. A name
// that is not there gives kZgfIoError, the same code as having no open archive.
int zgf_find(ZgfContext* context, const char* name, std::uint32_t* index)
{
    const ZgfReader* reader = context->reader;
    if (!reader || !name)
        return kZgfIoError;
    const std::uint32_t filterSize = reader->header.filterSize;
    const std::uint32_t length = NameLength(name);
    const std::uint32_t hash1 = context->hash1(name, length);
    if (!TestFilterBit(reader->filter, filterSize, hash1))
        return kZgfIoError;
    const std::uint32_t hash2 = context->hash2(name, length);
    if (!TestFilterBit(reader->filter, filterSize, hash2))
        return kZgfIoError;
    const std::uint32_t hash3 = context->hash3(name, length);
    if (!TestFilterBit(reader->filter, filterSize, hash3))
        return kZgfIoError;
    const std::uint32_t slotCount = reader->header.slotCount;
    if (slotCount == 0)
        return kZgfIoError;
    std::uint32_t i = hash1 & (slotCount - 1);
    // Bounded by the slot count, so a table whose slots all carry kSlotContinue cannot keep the
    // loop going for ever.
    for (std::uint32_t visited = 0; visited < slotCount; ++visited)
    {
        const ZgfSlot& slot = reader->slots[i];
        if ((slot.flags & kSlotOccupied) == 0)
            return kZgfIoError;
        if (slot.hash2 == hash2 && slot.hash3 == hash3)
        {
            // The index comes from the file, so it is checked here before callers use it on the
            // entry table.
            if (slot.entryIndex >= reader->header.entryCount)
                return kZgfInconsistent;
            if (index)
                *index = slot.entryIndex;
            return kZgfOk;
        }
        if ((slot.flags & kSlotContinue) == 0)
            return kZgfIoError;
        // Wraps at the end of the table: with 16 slots, slot 15 is followed by slot 0.
        i = (i + 1) & (slotCount - 1);
    }
    return kZgfIoError;
}

std::uint32_t zgf_entry_count(const ZgfContext* context)
{
    return context->reader ? context->reader->header.entryCount : 0;
}

int zgf_entry_present(const ZgfContext* context, std::uint32_t index)
{
    const ZgfReader* reader = context->reader;
    if (!reader || index >= reader->header.entryCount || (reader->entries[index].flags & kEntryPresent) == 0)
        return kZgfIoError;
    return kZgfOk;
}

int zgf_entry_size(const ZgfContext* context, std::uint32_t index, std::uint32_t* size)
{
    if (zgf_entry_present(context, index) != kZgfOk)
        return kZgfIoError;
    if (size)
        *size = context->reader->entries[index].dataSize;
    return kZgfOk;
}

std::uint64_t zgf_entry_offset(const ZgfContext* context, std::uint32_t index)
{
    // Out-of-range indices are the caller's to avoid; answer 0 rather than read past the table.
    const ZgfReader* reader = context->reader;
    if (!reader || index >= reader->header.entryCount)
        return 0;
    return DataOffset(reader->entries[index]);
}

// Reads the metadata behind the member's data and returns its first name item as a new terminated
// string, which the caller releases with zgf_free_name. Metadata without a name item gives
// kZgfIoError. It moves the stream position.
int zgf_entry_name(ZgfContext* context, std::uint32_t index, char** name)
{
    if (!name)
        return kZgfIoError;
    *name = nullptr;
    if (zgf_entry_present(context, index) != kZgfOk)
        return kZgfIoError;
    const ZgfReader* reader = context->reader;
    const ZgfEntry& entry = reader->entries[index];
    const std::uint64_t metadataOffset = DataOffset(entry) + entry.dataSize;
    if (metadataOffset + entry.metadataSize > reader->archiveLength)
        return kZgfInconsistent;
    if (Seek(context, metadataOffset) != kZgfOk)
        return kZgfIoError;
    auto* metadata = static_cast<std::uint8_t*>(Allocate(context, entry.metadataSize, 1));
    if (!metadata)
        return kZgfNoMemory;
    int result = kZgfIoError;
    if (ReadBytes(context, metadata, entry.metadataSize) == kZgfOk)
    {
        std::uint32_t at = 0;
        // Each item is a 16-bit type, a 16-bit length and that many bytes. For "ab.c" the metadata
        // is 8 bytes: type 1, length 4, then the text. The steps below keep at within
        // metadataSize, so the unsigned subtraction cannot wrap.
        while (entry.metadataSize - at >= 4)
        {
            std::uint16_t type = 0;
            std::uint16_t length = 0;
            std::memcpy(&type, metadata + at, 2);
            std::memcpy(&length, metadata + at + 2, 2);
            at += 4;
            if (type == kNameItem)
            {
                if (length > entry.metadataSize - at)
                {
                    result = kZgfInconsistent;
                    break;
                }
                auto* text = static_cast<char*>(Allocate(context, std::uint64_t{length} + 1, 1));
                if (!text)
                {
                    result = kZgfNoMemory;
                    break;
                }
                std::memcpy(text, metadata + at, length);
                text[length] = '\0';
                *name = text;
                result = kZgfOk;
                break;
            }
            // An item of another type is skipped by its length; one that runs past the end stops
            // the search.
            if (length > entry.metadataSize - at)
                break;
            at += length;
        }
    }
    Release(context, metadata);
    return result;
}

void zgf_free_name(ZgfContext* context, char** name)
{
    if (!name || !*name)
        return;
    context->free(*name);
    *name = nullptr;
}

// Several members may be open at once, even on the same entry, since each handle keeps its own
// position.
int zgf_member_open(ZgfContext* context, std::uint32_t index, ZgfMember** member)
{
    if (!member)
        return kZgfIoError;
    *member = nullptr;
    if (zgf_entry_present(context, index) != kZgfOk)
        return kZgfIoError;
    const ZgfReader* reader = context->reader;
    const ZgfEntry& entry = reader->entries[index];
    // A member that claims bytes beyond the archive would read past an in-memory image.
    if (DataOffset(entry) + entry.dataSize > reader->archiveLength)
        return kZgfInconsistent;
    auto* handle = static_cast<ZgfMember*>(Allocate(context, 1, sizeof(ZgfMember)));
    if (!handle)
        return kZgfNoMemory;
    handle->entryIndex = index;
    handle->dataOffset = DataOffset(entry);
    handle->dataSize = entry.dataSize;
    handle->position = 0;
    *member = handle;
    return kZgfOk;
}

// Reads up to count bytes and advances the member only on success. The end of the member is not an
// error: the call succeeds with bytesRead at 0.
int zgf_member_read(ZgfContext* context, ZgfMember* member, void* buffer, std::uint32_t count,
                    std::uint32_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (count == 0)
        return kZgfOk;
    if (!member || !buffer || !context->reader)
        return kZgfIoError;
    if (member->position >= member->dataSize)
        return kZgfOk;
    // With 10 bytes of data and position 8, a request for 5 is cut to 2.
    if (count > member->dataSize - member->position)
        count = member->dataSize - member->position;
    const std::uint64_t at = member->dataOffset + member->position;
    const ZgfReader* reader = context->reader;
    if (reader->image)
    {
        if (at > reader->imageSize || count > reader->imageSize - at)
            return kZgfIoError;
        std::memcpy(buffer, reader->image + at, count);
    }
    else if (Seek(context, at) != kZgfOk || ReadBytes(context, buffer, count) != kZgfOk)
    {
        return kZgfIoError;
    }
    member->position += count;
    if (bytesRead)
        *bytesRead = count;
    return kZgfOk;
}

int zgf_member_seek(ZgfContext*, ZgfMember* member, std::uint32_t position)
{
    // A position equal to dataSize is allowed, and the next read there returns no bytes.
    if (!member || position > member->dataSize)
        return kZgfIoError;
    member->position = position;
    return kZgfOk;
}

std::uint32_t zgf_member_tell(const ZgfContext*, const ZgfMember* member)
{
    return member ? member->position : 0;
}

int zgf_member_close(ZgfContext* context, ZgfMember** member)
{
    if (!member || !*member)
        return kZgfOk;
    context->free(*member);
    *member = nullptr;
    return kZgfOk;
}

// Starts a new archive at offset 0, discarding any unfinished writer. It sizes the tables for
// maximumMembers and writes them out empty; the filled ones must later occupy exactly the same
// space.
int zgf_write_begin(ZgfContext* context, std::uint32_t maximumMembers)
{
    if (Seek(context, 0) != kZgfOk)
        return kZgfIoError;
    FreeWriter(context);
    // Beyond this the slot count (at least twice the members) no longer fits 32 bits.
    if (maximumMembers > 0x40000000u)
        return kZgfNoMemory;
    auto* writer = static_cast<ZgfWriter*>(Allocate(context, 1, sizeof(ZgfWriter)));
    if (!writer)
        return kZgfNoMemory;
    context->writer = writer;

    // Rounds up to a power of two with a floor of 16 bytes: 1000 members get 1024, 5 members get 8
    // and then 16.
    std::uint32_t filterSize = 1;
    while (filterSize < maximumMembers)
        filterSize *= 2;
    // The field is 16 bits wide: a power of two above 32,768 does not fit and becomes 0.
    filterSize = filterSize > 0x8000u ? 0 : filterSize;
    if (filterSize < 16)
        filterSize = 16;
    std::uint64_t slotCount = 1;
    // Ends at the first power of two that is at least twice the members, so the table is at most
    // half full: 5 members get 16 slots. The signed comparison makes 0 members compare with -1 and
    // keep one slot.
    while (static_cast<std::int64_t>(slotCount) <= 2 * static_cast<std::int64_t>(maximumMembers) - 1)
        slotCount *= 2;

    ZgfHeader& header = writer->header;
    header.magic = kZgfMagic;
    header.headerSize = kZgfHeaderSize;
    header.version = kZgfVersion;
    header.filterSize = static_cast<std::uint16_t>(filterSize);
    header.slotCount = static_cast<std::uint32_t>(slotCount);
    header.entryCount = maximumMembers;
    header.tableOffsetLow = kZgfHeaderSize;

    writer->filter = static_cast<std::uint8_t*>(Allocate(context, filterSize, 1));
    writer->slots = static_cast<ZgfSlot*>(Allocate(context, slotCount, sizeof(ZgfSlot)));
    writer->entries = static_cast<ZgfEntry*>(Allocate(context, maximumMembers, sizeof(ZgfEntry)));
    if (!writer->filter || !writer->slots || !writer->entries)
        return kZgfNoMemory;
    // Leaves the stream where the first member's data goes. For 5 members that is 32 + 16 + 256 +
    // 80 = offset 384.
    if (WriteBytes(context, &header, sizeof(header)) != kZgfOk ||
        WriteBytes(context, writer->filter, filterSize) != kZgfOk ||
        WriteBytes(context, writer->slots, slotCount * sizeof(ZgfSlot)) != kZgfOk ||
        WriteBytes(context, writer->entries, std::uint64_t{maximumMembers} * sizeof(ZgfEntry)) != kZgfOk)
        return kZgfIoError;
    return kZgfOk;
}

namespace
{

// Writes one member: its data through writeData (at the current position), then its name item,
// then enters it in the tables.
template <typename DataWriter>
int AddMember(ZgfContext* context, const char* name, std::uint32_t size, DataWriter writeData)
{
    ZgfWriter* writer = context->writer;
    // The entry table was sized at the start and does not grow, so an add beyond maximumMembers
    // fails.
    if (!writer || !name || writer->added >= writer->header.entryCount)
        return kZgfIoError;
    const std::uint32_t nameLength = NameLength(name);
    if (nameLength > kZgfMaxNameLength)
        return kZgfIoError;
    // Taken before the data is written, because this position becomes the member's offset. The end
    // of the data must still fit the 48-bit offset range.
    std::uint64_t dataOffset = 0;
    if (!context->tell || context->tell(context, &dataOffset) < 0 || dataOffset + size > kMaxOffset)
        return kZgfIoError;
    const std::uint16_t item[2] = {kNameItem, static_cast<std::uint16_t>(nameLength)};
    // On failure the tables stay untouched, so the member does not exist, although bytes already
    // written remain in the stream.
    if (const int written = size != 0 ? writeData() : kZgfOk; written != kZgfOk)
        return written;
    if (WriteBytes(context, item, sizeof(item)) != kZgfOk || WriteBytes(context, name, nameLength) != kZgfOk)
        return kZgfIoError;

    const std::uint32_t index = writer->added;
    ZgfEntry& entry = writer->entries[index];
    entry.dataSize = size;
    entry.dataOffsetLow = static_cast<std::uint32_t>(dataOffset);
    entry.dataOffsetHigh = static_cast<std::uint16_t>(dataOffset >> 32);
    entry.flags = kEntryPresent;
    // The 4 bytes are the name item's type and length, so "ab.c" gives 8.
    entry.metadataSize = static_cast<std::uint16_t>(nameLength + 4);

    const std::uint32_t hash1 = context->hash1(name, nameLength);
    const std::uint32_t hash2 = context->hash2(name, nameLength);
    const std::uint32_t hash3 = context->hash3(name, nameLength);
    const std::uint32_t filterSize = writer->header.filterSize;
    SetFilterBit(writer->filter, filterSize, hash1);
    SetFilterBit(writer->filter, filterSize, hash2);
    SetFilterBit(writer->filter, filterSize, hash3);

    const std::uint32_t slotCount = writer->header.slotCount;
    // Equals the mask in zgf_find, because slotCount is a power of two; both must start at the
    // same slot.
    std::uint32_t i = hash1 % slotCount;
    // Counts members whose first slot was taken, not the number of slots passed.
    if (writer->slots[i].flags & kSlotOccupied)
        ++writer->collisions;
    for (std::uint32_t visited = 0; visited < slotCount; ++visited)
    {
        ZgfSlot& slot = writer->slots[i];
        if ((slot.flags & kSlotOccupied) == 0)
        {
            slot.hash2 = hash2;
            slot.hash3 = hash3;
            slot.entryIndex = index;
            slot.flags = kSlotOccupied;
            break;
        }
        // Marks the passed slot so that a lookup goes on beyond it. If two names both start at
        // slot 5, the second marks slot 5 and settles in slot 6. When a name is added twice,
        // zgf_find meets the first one.
        slot.flags |= kSlotContinue;
        i = (i + 1) % slotCount;
    }
    ++writer->added;
    return kZgfOk;
}

} // namespace

int zgf_write_add(ZgfContext* context, const char* name, const void* data, std::uint32_t size)
{
    if (size != 0 && !data)
        return kZgfIoError;
    return AddMember(context, name, size, [&] { return WriteBytes(context, data, size); });
}

// Adds a member without holding it whole in memory. The source must supply exactly size bytes in
// all.
int zgf_write_add_from(ZgfContext* context, const char* name, std::uint32_t size, ZgfSourceFunction read,
                       void* source)
{
    if (size != 0 && !read)
        return kZgfIoError;
    return AddMember(
        context, name, size,
        [&]
        {
            void* block = Allocate(context, size < kZgfCopyBlockSize ? size : kZgfCopyBlockSize, 1);
            if (!block)
                return kZgfNoMemory;
            int result = kZgfOk;
            for (std::uint32_t left = size; left != 0 && result == kZgfOk;)
            {
                const std::uint32_t step = left < kZgfCopyBlockSize ? left : kZgfCopyBlockSize;
                // Only a negative result counts as failure, so the source has to fill the whole
                // step or report an error; a short count would go unnoticed.
                result = read(source, block, step) < 0 ? kZgfIoError : WriteBytes(context, block, step);
                left -= step;
            }
            Release(context, block);
            return result;
        });
}

// Writes the filled tables over the empty ones; the header is already final. It leaves the stream
// at the start of the member data, so every add must come before it.
int zgf_write_finish(ZgfContext* context)
{
    const ZgfWriter* writer = context->writer;
    if (!writer)
        return kZgfIoError;
    const ZgfHeader& header = writer->header;
    if (Seek(context, header.headerSize) != kZgfOk ||
        WriteBytes(context, writer->filter, header.filterSize) != kZgfOk ||
        WriteBytes(context, writer->slots, std::uint64_t{header.slotCount} * sizeof(ZgfSlot)) != kZgfOk ||
        WriteBytes(context, writer->entries, std::uint64_t{header.entryCount} * sizeof(ZgfEntry)) != kZgfOk)
        return kZgfIoError;
    return kZgfOk;
}

// Available from zgf_write_begin on, also after zgf_write_finish, until the writer is discarded.
int zgf_write_collisions(const ZgfContext* context, std::uint32_t* count)
{
    if (!context->writer || !count)
        return kZgfIoError;
    *count = context->writer->collisions;
    return kZgfOk;
}

} // namespace Corvanth
