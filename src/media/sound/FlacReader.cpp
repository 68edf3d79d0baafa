// The decoding step of SoundBuffer::LoadFlac: native FLAC files with 8- or 16-bit samples in one or two
// channels and a sample rate, decoded whole through libFLAC.

#include "core/Console.h"
#include "core/Exceptions.h"
#include "data/stream/Stream.h"
#include "SoundBuffer.h"

#include <FLAC/stream_decoder.h>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

namespace Corvanth
{
namespace
{

// Reaches each callback through libFLAC's client data pointer. It lives on the stack of
// DecodeFlac, so the pointer holds only during that call.
struct FlacDecoding
{
    Stream* stream = nullptr;
    PcmData pcm;
    // Set once Metadata has accepted the stream's format; until then Write aborts.
    bool formatKnown = false;
};

FlacDecoding& StateOf(void* clientData)
{
    return *static_cast<FlacDecoding*>(clientData);
}

FLAC__StreamDecoderReadStatus ReadBytes(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                        void* clientData)
{
    FlacDecoding& state = StateOf(clientData);
    // A read of nothing would return 0 and pass for the end of the stream.
    if (*bytes == 0)
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    // size_t may be wider than the 32-bit count that Read takes, so a larger request is clamped;
    // libFLAC accepts a short read.
    const auto wanted =
        static_cast<std::uint32_t>(std::min<size_t>(*bytes, std::numeric_limits<std::uint32_t>::max()));
    const std::uint32_t read = state.stream->Read(buffer, wanted);
    *bytes = read;
    // Tested before the zero count, so that a failed read without bytes is not taken for a normal
    // end.
    if (state.stream->HasError())
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    return read == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                     : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus SeekTo(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* clientData)
{
    FlacDecoding& state = StateOf(clientData);
    // A larger offset would turn negative in the signed cast below.
    if (offset > static_cast<FLAC__uint64>(std::numeric_limits<std::int64_t>::max()))
        return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    state.stream->Seek(static_cast<std::int64_t>(offset), SeekOrigin::Begin);
    return state.stream->HasError() ? FLAC__STREAM_DECODER_SEEK_STATUS_ERROR
                                    : FLAC__STREAM_DECODER_SEEK_STATUS_OK;
}

FLAC__StreamDecoderTellStatus Tell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* clientData)
{
    FlacDecoding& state = StateOf(clientData);
    *offset = static_cast<FLAC__uint64>(state.stream->GetPosition());
    return state.stream->HasError() ? FLAC__STREAM_DECODER_TELL_STATUS_ERROR
                                    : FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus Length(const FLAC__StreamDecoder*, FLAC__uint64* length, void* clientData)
{
    FlacDecoding& state = StateOf(clientData);
    *length = static_cast<FLAC__uint64>(state.stream->GetLength());
    return state.stream->HasError() ? FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR
                                    : FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool AtEnd(const FLAC__StreamDecoder*, void* clientData)
{
    return !StateOf(clientData).stream->HasMore();
}

void Metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* clientData)
{
    FlacDecoding& state = StateOf(clientData);
    // STREAMINFO comes before the audio frames, so the format is settled before the first Write.
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;
    const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
    // libFLAC takes a rate of 0; OpenAL does not, so such a stream is of no format we take.
    if (info.sample_rate == 0)
        return;
    // Codes 0 and 1 are mono with 8 and 16 bits, 2 and 3 the same in stereo; Write relies on this
    // numbering. Any other layout leaves formatKnown false.
    if (info.channels == 1 && info.bits_per_sample == 8)
        state.pcm.formatCode = 0;
    else if (info.channels == 1 && info.bits_per_sample == 16)
        state.pcm.formatCode = 1;
    else if (info.channels == 2 && info.bits_per_sample == 8)
        state.pcm.formatCode = 2;
    else if (info.channels == 2 && info.bits_per_sample == 16)
        state.pcm.formatCode = 3;
    else
        return;
    state.pcm.frequency = info.sample_rate;
    state.formatKnown = true;
}

FLAC__StreamDecoderWriteStatus Write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                     const FLAC__int32* const buffer[], void* clientData)
{
    FlacDecoding& state = StateOf(clientData);
    if (!state.formatKnown)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    // Undoes the mapping made in Metadata: code 3 gives two channels and wide samples, code 2 two
    // channels and narrow ones.
    const int channels = state.pcm.formatCode >= 2 ? 2 : 1;
    const bool wide = state.pcm.formatCode == 1 || state.pcm.formatCode == 3;
    const std::uint32_t frames = frame->header.blocksize;
    // A frame that disagrees with the stream information would read past the decoder's arrays.
    if (static_cast<int>(frame->header.channels) < channels)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    // The bytes this block adds: 4096 frames of 16-bit stereo make 4096 * 2 * 2 = 16384. The
    // product is formed in 64 bits so that it cannot wrap.
    const std::uint64_t added = std::uint64_t{frames} * channels * (wide ? 2 : 1);
    // Keeps the whole sound's byte count within 32 bits; a longer one ends the load with an
    // exception from DecodeFlac.
    if (state.pcm.bytes.size() + added > std::numeric_limits<std::uint32_t>::max())
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    const std::size_t start = state.pcm.bytes.size();
    state.pcm.bytes.resize(start + added);
    std::uint8_t* out = state.pcm.bytes.data() + start;
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        // libFLAC gives one array per channel, while the output is interleaved: both channels of
        // frame 0, then both of frame 1.
        for (int channel = 0; channel < channels; ++channel)
        {
            const FLAC__int32 sample = buffer[channel][i];
            // Wide samples go out low byte first: 0x1234 becomes 0x34, 0x12, and -2 becomes 0xFE,
            // 0xFF.
            if (wide)
            {
                *out++ = static_cast<std::uint8_t>(sample & 0xFF);
                *out++ = static_cast<std::uint8_t>((sample >> 8) & 0xFF);
            }
            else
            {
                // libFLAC gives 8-bit samples signed; OpenAL takes them unsigned.
                *out++ = static_cast<std::uint8_t>((sample + 128) & 0xFF);
            }
        }
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void Error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void*)
{
    // Only reports the error: libFLAC then looks for the next frame, so one damaged frame does not
    // by itself end the load.
    Console::WriteLine(FLAC__StreamDecoderErrorStatusString[status]);
}

// Deletes the decoder when the load leaves, also by an exception.
struct DecoderHolder
{
    FLAC__StreamDecoder* decoder;
    ~DecoderHolder() { FLAC__stream_decoder_delete(decoder); }
};

} // namespace

// One libFLAC call drives the whole decode, pulling input through ReadBytes and delivering the
// format to Metadata and the samples to Write, which gathers them in memory.
PcmData DecodeFlac(Stream& stream)
{
    FlacDecoding state;
    state.stream = &stream;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (!decoder)
        throw std::bad_alloc();
    // Declared after the state, so the decoder is deleted first, while the state its callbacks use
    // still exists.
    DecoderHolder holder{decoder};
    const FLAC__StreamDecoderInitStatus init = FLAC__stream_decoder_init_stream(
        decoder, ReadBytes, SeekTo, Tell, Length, AtEnd, Write, Metadata, Error, &state);
    if (init != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        throw FileException(FLAC__StreamDecoderInitStatusString[init]);
    // An abort returned by ReadBytes or Write makes this call fail; the exception text is the name
    // of the decoder's state.
    if (!FLAC__stream_decoder_process_until_end_of_stream(decoder))
        throw FileException(FLAC__StreamDecoderStateString[FLAC__stream_decoder_get_state(decoder)]);
    // Frames of another format have aborted above; a stream without frames ends here.
    if (!state.formatKnown)
        throw FileException("FLAC stream of an unsupported format.");
    // A member of a local is not moved implicitly; without the move all the decoded samples would
    // be copied.
    return std::move(state.pcm);
}

} // namespace Corvanth
