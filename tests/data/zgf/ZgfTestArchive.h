/*
 * Connects the ZGF library's C callbacks to the Stream class, so that archives can be written to
 * and read from memory. ZgfUseStream stores the stream as the context's user pointer, and each
 * callback fetches it from there and turns the stream's results into 0 or -1. BuildZgfImage runs a
 * complete write over such a stream and returns the bytes, and StreamOver makes bytes readable
 * again.
 */
#pragma once
// Builds ZGF archive images in memory with the library's writer, for tests, benchmarks and fuzzers.

#include "data/stream/MemoryStream.h"
#include "data/zgf/Zgf.h"

#include <string>
#include <utility>
#include <vector>

namespace Corvanth::Testing
{

using ZgfMembers = std::vector<std::pair<std::string, std::string>>;

inline int ZgfStreamWrite(ZgfContext* context, const void* buffer, std::uint32_t count)
{
    auto* stream = static_cast<Stream*>(zgf_get_user(context));
    // The library knows only success or failure, so a partial write counts as a failure.
    return stream->Write(buffer, count) == count ? 0 : -1;
}

inline int ZgfStreamRead(ZgfContext* context, void* buffer, std::uint32_t count)
{
    auto* stream = static_cast<Stream*>(zgf_get_user(context));
    return stream->Read(buffer, count) == count && !stream->HasError() ? 0 : -1;
}

inline int ZgfStreamSeek(ZgfContext* context, std::uint32_t low, std::uint32_t high)
{
    auto* stream = static_cast<Stream*>(zgf_get_user(context));
    // The high half is widened to 64 bits before the shift, as shifting a 32-bit value by 32 is
    // undefined. With low 0x10 and high 1 the position is 0x100000010.
    stream->Seek(static_cast<std::int64_t>(low | (std::uint64_t{high} << 32)), SeekOrigin::Begin);
    return stream->HasError() ? -1 : 0;
}

inline int ZgfStreamTell(ZgfContext* context, std::uint64_t* position)
{
    *position = static_cast<std::uint64_t>(static_cast<Stream*>(zgf_get_user(context))->GetPosition());
    return 0;
}

inline int ZgfStreamLength(ZgfContext* context, std::uint64_t* length)
{
    *length = static_cast<std::uint64_t>(static_cast<Stream*>(zgf_get_user(context))->GetLength());
    return 0;
}

// Installs callbacks over a stream (reads and writes both).
inline void ZgfUseStream(ZgfContext* context, Stream& stream)
{
    // The context gets only the address of the stream, so the stream must outlive its use. One
    // stream serves both directions and has a single position.
    zgf_set_io(context, ZgfStreamRead, ZgfStreamWrite, ZgfStreamSeek, ZgfStreamTell, ZgfStreamLength);
    zgf_set_user(context, &stream);
}

// The archive image of the members, written for maximum members (at least the member count).
inline std::string BuildZgfImage(const ZgfMembers& members, std::uint32_t maximum = 0,
                                 std::uint32_t* collisions = nullptr)
{
    auto buffer = MakeRef<MemoryBuffer>();
    MemoryStream stream(buffer, true);
    ZgfContext* context = nullptr;
    zgf_create(&context);
    ZgfUseStream(context, stream);
    // The tables are sized here, before any member is known, so the maximum is raised to the
    // member count if the caller gave less.
    zgf_write_begin(context, std::max<std::uint32_t>(maximum, static_cast<std::uint32_t>(members.size())));
    for (const auto& [name, data] : members)
        zgf_write_add(context, name.c_str(), data.data(), static_cast<std::uint32_t>(data.size()));
    zgf_write_finish(context);
    // The count belongs to the context, so it has to be fetched before the context is destroyed.
    if (collisions)
        zgf_write_collisions(context, collisions);
    zgf_destroy(&context);
    return std::string(reinterpret_cast<const char*>(buffer->GetData()), buffer->GetLength());
}

inline RefPtr<MemoryStream> StreamOver(const std::string& bytes)
{
    return MakeRef<MemoryStream>(
        MakeRef<MemoryBuffer>(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
}

} // namespace Corvanth::Testing
