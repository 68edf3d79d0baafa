#pragma once
// An open ZGF archive over a Stream, whose members open by name as read-only streams. Any thread
// may read members: one lock per archive keeps each seek and its read together.

#include "data/stream/Stream.h"
#include "Zgf.h"

#include <mutex>
#include <string>

namespace Corvanth
{

class ZgfEntryStream;

class ZgfArchive final : public RefCounted
{
public:
    // Built by MakeRef, since its entry streams hold references to it. Throws NullPointerException
    // for a null stream and BadImageFormatException "Unable to open ZGF archive." when the header
    // or tables are unreadable or invalid.
    ZgfArchive(HeapKey key, const RefPtr<Stream>& stream);
    ~ZgfArchive() override;

    // Null when the archive has no such member (the name's bytes exactly).
    RefPtr<ZgfEntryStream> OpenEntry(const std::string& name);
    void Preload();

    // Member reads of every entry stream of this archive hold this lock.
    std::mutex& GetLock() { return m_lock; }
    ZgfContext* GetContext() const { return m_context; }

private:
    static int ReadCallback(ZgfContext* context, void* buffer, std::uint32_t count);
    static int SeekCallback(ZgfContext* context, std::uint32_t offsetLow, std::uint32_t offsetHigh);
    static int TellCallback(ZgfContext* context, std::uint64_t* position);
    static int LengthCallback(ZgfContext* context, std::uint64_t* length);

    RefPtr<Stream> m_stream;
    ZgfContext* m_context = nullptr;
    std::mutex m_lock;
};

} // namespace Corvanth
