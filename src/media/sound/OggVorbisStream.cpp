/*
 * Decodes Ogg Vorbis data on demand through vorbisfile, which pulls its bytes through C callbacks
 * laid over a StdStreamAdapter. Open ties the decoder to a stream, ReadData decodes one block into
 * m_pcm and queues it, and Clear undoes Open. The Decoder is the callbacks' only context, so its
 * adapter and stream pointers must be set before ov_open_callbacks and stay valid until ov_clear
 * has run.
 */
#include "OggVorbisStream.h"

#include "core/Exceptions.h"
#include "data/stream/StdStreamAdapter.h"

#include <cstdio>
#include <cstring>
#include <vorbis/vorbisfile.h>

namespace Corvanth
{

struct OggVorbisStream::Decoder
{
    OggVorbis_File file;
    bool open = false;
    // The callbacks' data source: the adapter and the stream under it.
    StdStreamAdapter* adapter = nullptr;
    Stream* stream = nullptr;
};

namespace
{

StdStreamAdapter& AdapterOf(void* source)
{
    return *static_cast<OggVorbisStream::Decoder*>(source)->adapter;
}

// Follows fread: returns whole items read, not bytes. The request is cut to what the stream still
// holds, so the adapter is not asked to read past the end.
size_t ReadCallback(void* destination, size_t size, size_t count, void* source)
{
    if (size == 0)
        return 0;
    StdStreamAdapter& adapter = AdapterOf(source);
    const std::streamoff position = adapter.tellg();
    const std::int64_t length = static_cast<OggVorbisStream::Decoder*>(source)->stream->GetLength();
    // A failed adapter reports position -1, which ends the data just as reaching the length does.
    if (position < 0 || position >= length)
        return 0;
    const auto left = static_cast<std::uint64_t>(length - position);
    std::uint64_t bytes = std::uint64_t{size} * count;
    // Dividing back detects a product that wrapped around; such a request is larger than any
    // stream, so it becomes all that is left.
    if (count != 0 && bytes / count != size)
        bytes = left;
    if (bytes > left)
        bytes = left;
    // Drops a partial item: with size 4 and 10 bytes left, 8 bytes are read and 2 is returned.
    bytes -= bytes % size;
    adapter.read(static_cast<char*>(destination), static_cast<std::streamsize>(bytes));
    return static_cast<size_t>(adapter.gcount()) / size;
}

int SeekCallback(void* source, ogg_int64_t offset, int whence)
{
    auto& decoder = *static_cast<OggVorbisStream::Decoder*>(source);
    StdStreamAdapter& adapter = *decoder.adapter;
    const std::ios_base::seekdir direction = whence == SEEK_SET   ? std::ios_base::beg
                                             : whence == SEEK_CUR ? std::ios_base::cur
                                                                  : std::ios_base::end;
    // seekg does nothing while a failure flag is set, so an earlier failed read would otherwise
    // make this seek fail too.
    adapter.clear();
    adapter.seekg(static_cast<std::streamoff>(offset), direction);
    // Whatever the whence, tellg yields the offset from the start, which is what the stream's own
    // seek below takes.
    const std::streamoff target = adapter.fail() ? -1 : static_cast<std::streamoff>(adapter.tellg());
    // The adapter only moves its own position, so the stream itself is asked to go there:
    // vorbisfile must hear of a failed seek (it then takes the file as unseekable or gives up)
    // instead of decoding on from the wrong place.
    bool reached = false;
    if (target >= 0)
    {
        // An older error must not be taken for a failure of this seek.
        decoder.stream->ClearError();
        reached = decoder.stream->Seek(target, SeekOrigin::Begin) == target && !decoder.stream->HasError();
        decoder.stream->ClearError();
    }
    adapter.clear();
    return reached ? 0 : -1;
}

long TellCallback(void* source)
{
    StdStreamAdapter& adapter = AdapterOf(source);
    if (adapter.bad())
        return -1;
    return static_cast<long>(adapter.tellg());
}

// Closes nothing: the adapter belongs to m_adapter, which Clear and the failure path of Open reset
// themselves.
int CloseCallback(void*)
{
    return 0;
}

} // namespace

OggVorbisStream::OggVorbisStream() : DecodedStream(16, 8192), m_decoder(std::make_unique<Decoder>())
{
    std::memset(&m_decoder->file, 0, sizeof(m_decoder->file));
    m_pcm.resize(static_cast<std::size_t>(GetBufferLength()));
}

OggVorbisStream::~OggVorbisStream()
{
    Clear();
}

void OggVorbisStream::Clear()
{
    // Only a successfully opened file goes to ov_clear, so Clear can run repeatedly, as when Open
    // follows Clear or the destructor comes last.
    if (m_decoder->open)
        ov_clear(&m_decoder->file);
    std::memset(&m_decoder->file, 0, sizeof(m_decoder->file));
    m_decoder->open = false;
    m_decoder->adapter = nullptr;
    m_decoder->stream = nullptr;
    m_adapter.Reset();
}

void OggVorbisStream::Open(Stream* stream)
{
    Clear();
    if (!stream)
        return;
    m_adapter = MakeRef<StdStreamAdapter>(RefPtr<Stream>(stream));
    const ov_callbacks callbacks{ReadCallback, SeekCallback, CloseCallback, TellCallback};
    m_decoder->adapter = m_adapter.Get();
    m_decoder->stream = stream;
    if (ov_open_callbacks(m_decoder.get(), &m_decoder->file, nullptr, 0, callbacks) < 0)
    {
        // vorbisfile has already released what it built.
        std::memset(&m_decoder->file, 0, sizeof(m_decoder->file));
        m_decoder->adapter = nullptr;
        m_decoder->stream = nullptr;
        m_adapter.Reset();
        throw FileException("Couldn't open file with Ogg Vorbis.");
    }
    m_decoder->open = true;
}

void OggVorbisStream::ReadData(EventArgs& args)
{
    StreamedSound::ReadData(args);
    if (!m_decoder->open)
        return;
    int bitstream = 0;
    // Asks for little endian (0), 2-byte (2), signed (1) samples, matching format codes 1 and 3.
    // The count is in bytes and may be less than the buffer's size, so the count is what gets
    // queued.
    const long count =
        ov_read(&m_decoder->file, m_pcm.data(), static_cast<int>(m_pcm.size()), 0, 2, 1, &bitstream);
    if (count > 0)
    {
        const vorbis_info* info = ov_info(&m_decoder->file, bitstream);
        if (info && (info->channels == 1 || info->channels == 2))
            QueueData(static_cast<std::uint32_t>(info->rate), static_cast<std::uint32_t>(count), m_pcm.data(),
                      info->channels == 1 ? 1 : 3);
    }
    else if (count == 0 && IsLooping())
    {
        // Looping was tested before this switches it off, so a repeat-once stream still rewinds
        // here and stops at its next end.
        EndRepeat();
        // The total is negative for an unseekable file and 0 for an empty one; neither is rewound.
        // The rewinding call queues nothing itself.
        if (ov_time_total(&m_decoder->file, -1) > 0)
            ov_time_seek_lap(&m_decoder->file, 0.0);
    }
}

} // namespace Corvanth
