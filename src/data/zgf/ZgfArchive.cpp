/*
 * Routes the ZGF library's input through callbacks onto one Stream and turns member names into
 * entry streams. The context carries the raw stream pointer, which StreamOf recovers inside each
 * callback. All members share that stream's position, and the callbacks take no lock themselves,
 * so member reads hold the archive's lock around the library call.
 */
#include "ZgfArchive.h"

#include "core/Exceptions.h"
#include "ZgfEntryStream.h"

#include <new>

namespace Corvanth
{

namespace
{

Stream& StreamOf(ZgfContext* context)
{
    return *static_cast<Stream*>(zgf_get_user(context));
}

} // namespace

ZgfArchive::ZgfArchive(HeapKey, const RefPtr<Stream>& stream) : m_stream(stream)
{
    if (!m_stream)
        ThrowNullPointerException("stream");
    if (zgf_create(&m_context) != kZgfOk)
        throw std::bad_alloc();
    // The callbacks need only the stream; the archive keeps it alive as long as the context.
    zgf_set_user(m_context, m_stream.Get());
    zgf_set_io(m_context, ReadCallback, nullptr, SeekCallback, TellCallback, LengthCallback);
    if (zgf_open(m_context) < 0)
    {
        // The destructor does not run when the constructor throws, so the context is released
        // here.
        zgf_destroy(&m_context);
        throw BadImageFormatException("Unable to open ZGF archive.");
    }
}

ZgfArchive::~ZgfArchive()
{
    zgf_destroy(&m_context);
}

RefPtr<ZgfEntryStream> ZgfArchive::OpenEntry(const std::string& name)
{
    std::uint32_t index = 0;
    if (zgf_find(m_context, name.c_str(), &index) < 0)
        return nullptr;
    ZgfMember* member = nullptr;
    if (zgf_member_open(m_context, index, &member) < 0)
        return nullptr;
    std::uint32_t size = 0;
    zgf_entry_size(m_context, index, &size);
    // The new stream takes over the member handle; its reference to this archive keeps the context
    // valid until the handle is closed.
    return MakeRef<ZgfEntryStream>(RefPtr<ZgfArchive>(this), member, size);
}

void ZgfArchive::Preload()
{
    std::lock_guard guard(m_lock);
    zgf_preload(m_context);
}

int ZgfArchive::ReadCallback(ZgfContext* context, void* buffer, std::uint32_t count)
{
    Stream& stream = StreamOf(context);
    const std::uint32_t got = stream.Read(buffer, count);
    // A short read is a failure: 16 bytes asked and 10 delivered gives -1.
    return got != count || stream.HasError() ? -1 : 0;
}

int ZgfArchive::SeekCallback(ZgfContext* context, std::uint32_t offsetLow, std::uint32_t offsetHigh)
{
    Stream& stream = StreamOf(context);
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined; low 0x10 with high 1 gives 0x100000010.
    const std::uint64_t offset = offsetLow | (std::uint64_t{offsetHigh} << 32);
    stream.Seek(static_cast<std::int64_t>(offset), SeekOrigin::Begin);
    return stream.HasError() ? -1 : 0;
}

int ZgfArchive::TellCallback(ZgfContext* context, std::uint64_t* position)
{
    Stream& stream = StreamOf(context);
    const std::int64_t where = stream.GetPosition();
    if (stream.HasError() || where < 0)
        return -1;
    *position = static_cast<std::uint64_t>(where);
    return 0;
}

int ZgfArchive::LengthCallback(ZgfContext* context, std::uint64_t* length)
{
    Stream& stream = StreamOf(context);
    const std::int64_t size = stream.GetLength();
    if (stream.HasError() || size < 0)
        return -1;
    *length = static_cast<std::uint64_t>(size);
    return 0;
}

} // namespace Corvanth
