#pragma once
// The ZGF archive library: plain functions over one context whose callbacks supply memory, all
// input/output and the three name hashes. It never throws; every call returns 0 on success, -1 on
// an input/output failure or "not found", -2 on allocation failure, -3 on inconsistent archive
// data, -4 for data that is not a ZGF archive and -5 for an unsupported version. A context and its
// member handles are used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace Corvanth
{

struct ZgfContext;
struct ZgfReader;
struct ZgfWriter;
struct ZgfMember;

using ZgfAllocFunction = void* (*)(std::size_t count, std::size_t size);
using ZgfFreeFunction = void (*)(void* pointer);
using ZgfReadFunction = int (*)(ZgfContext* context, void* buffer, std::uint32_t count);
using ZgfWriteFunction = int (*)(ZgfContext* context, const void* buffer, std::uint32_t count);
using ZgfSeekFunction = int (*)(ZgfContext* context, std::uint32_t offsetLow, std::uint32_t offsetHigh);
using ZgfLengthFunction = int (*)(ZgfContext* context, std::uint64_t* length);
using ZgfTellFunction = int (*)(ZgfContext* context, std::uint64_t* position);
using ZgfHashFunction = std::uint32_t (*)(const char* name, std::uint32_t length);
// Supplies the next count bytes of a member's data; 0 on success, negative on failure.
using ZgfSourceFunction = int (*)(void* source, void* buffer, std::uint32_t count);

constexpr int kZgfOk = 0;
constexpr int kZgfIoError = -1;
constexpr int kZgfNoMemory = -2;
constexpr int kZgfInconsistent = -3;
constexpr int kZgfNotZgf = -4;
constexpr int kZgfBadVersion = -5;

constexpr std::uint32_t kZgfMagic = 0x3146475A; // "ZGF1"
constexpr std::uint32_t kZgfHeaderSize = 32;
constexpr std::uint32_t kZgfVersion = 2;
constexpr std::uint32_t kZgfSlotSize = 16;
constexpr std::uint32_t kZgfEntrySize = 16;
// The largest member: the entry's data size is a 32-bit field.
constexpr std::uint64_t kZgfMaxMemberSize = 0xFFFFFFFFu;
// The longest member name: the metadata size (the name and its 4-byte item header) is 16 bits.
constexpr std::uint32_t kZgfMaxNameLength = 0xFFFFu - 4;
// zgf_write_add_from moves member data in blocks of at most this many bytes.
constexpr std::uint32_t kZgfCopyBlockSize = 0x10000;

struct ZgfContext
{
    ZgfAllocFunction alloc;
    ZgfFreeFunction free;
    ZgfReadFunction read;
    ZgfWriteFunction write;
    ZgfSeekFunction seek;
    ZgfLengthFunction length;
    ZgfTellFunction tell;
    ZgfHashFunction hash1;
    ZgfHashFunction hash2;
    ZgfHashFunction hash3;
    ZgfReader* reader;
    ZgfWriter* writer;
    void* user;
};

// The default name hashes: one-at-a-time over length bytes; sdbm and additive djb2 up to the
// terminating zero (and never past length).
std::uint32_t zgf_hash_one_at_a_time(const char* name, std::uint32_t length);
std::uint32_t zgf_hash_sdbm(const char* name, std::uint32_t length);
std::uint32_t zgf_hash_djb2(const char* name, std::uint32_t length);

int zgf_create(ZgfContext** context);
int zgf_create_with_allocator(ZgfContext** context, ZgfAllocFunction alloc, ZgfFreeFunction free);
void zgf_destroy(ZgfContext** context);
void zgf_set_io(ZgfContext* context, ZgfReadFunction read, ZgfWriteFunction write, ZgfSeekFunction seek,
                ZgfTellFunction tell, ZgfLengthFunction length);
void zgf_set_hashes(ZgfContext* context, ZgfHashFunction hash1, ZgfHashFunction hash2, ZgfHashFunction hash3);
void zgf_set_user(ZgfContext* context, void* user);
void* zgf_get_user(const ZgfContext* context);
void zgf_use_stdio(ZgfContext* context, std::FILE* file);

int zgf_open(ZgfContext* context);
void zgf_close(ZgfContext* context);
int zgf_preload(ZgfContext* context);
int zgf_find(ZgfContext* context, const char* name, std::uint32_t* index);
std::uint32_t zgf_entry_count(const ZgfContext* context);
int zgf_entry_present(const ZgfContext* context, std::uint32_t index);
int zgf_entry_size(const ZgfContext* context, std::uint32_t index, std::uint32_t* size);
std::uint64_t zgf_entry_offset(const ZgfContext* context, std::uint32_t index);
int zgf_entry_name(ZgfContext* context, std::uint32_t index, char** name);
void zgf_free_name(ZgfContext* context, char** name);

int zgf_member_open(ZgfContext* context, std::uint32_t index, ZgfMember** member);
int zgf_member_read(ZgfContext* context, ZgfMember* member, void* buffer, std::uint32_t count,
                    std::uint32_t* bytesRead);
int zgf_member_seek(ZgfContext* context, ZgfMember* member, std::uint32_t position);
std::uint32_t zgf_member_tell(const ZgfContext* context, const ZgfMember* member);
int zgf_member_close(ZgfContext* context, ZgfMember** member);

int zgf_write_begin(ZgfContext* context, std::uint32_t maximumMembers);
int zgf_write_add(ZgfContext* context, const char* name, const void* data, std::uint32_t size);
// As zgf_write_add, with the size bytes of data asked from the source block by block, so that a
// member of any size is written with one block of memory; a failing source gives -1, a block that
// cannot be allocated -2.
int zgf_write_add_from(ZgfContext* context, const char* name, std::uint32_t size, ZgfSourceFunction read,
                       void* source);
int zgf_write_finish(ZgfContext* context);
int zgf_write_collisions(const ZgfContext* context, std::uint32_t* count);

} // namespace Corvanth
