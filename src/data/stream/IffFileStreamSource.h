#pragma once
// A chunk source over a Stream, read through a standard-stream adapter. Used by one thread.

#include "IffSource.h"
#include "StdStreamAdapter.h"

namespace Corvanth
{

class IffFileStreamSource final : public IffSource
{
public:
    // Built by MakeRef. Throws NullPointerException for a null stream.
    IffFileStreamSource(HeapKey key, const RefPtr<Stream>& stream);

    // Throws RuntimeException "IffFileStreamSource stream read failed." on a failure or early end.
    void Read(void* buffer, std::uint64_t start, std::uint32_t count) override;
    std::uint64_t GetLength() override;

private:
    RefPtr<Stream> m_stream;
    RefPtr<StdStreamAdapter> m_adapter;
};

} // namespace Corvanth
