/*
 * Owns one OpenAL buffer, and holds the sound system for as long as it lives. The loaders decode a
 * whole file into PcmData and pass it to SetData, which checks the arguments before OpenAL sees
 * them.
 */
#include "SoundBuffer.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "OpenAl.h"
#include "SoundSystem.h"

#include <stdexcept>

namespace Corvanth
{

SoundBuffer::SoundBuffer()
{
    SoundSystem::Initialize();
    if (!SoundSystem::HasContext())
    {
        // Balances Initialize by hand, because a throwing constructor gets no destructor call.
        SoundSystem::Release();
        throw InvalidOperationException("No sound card. Buffers cannot be created.");
    }
    m_name = OpenAl::GenBuffer();
    GC::RegisterNativeDestructor(this);
}

SoundBuffer::~SoundBuffer()
{
    // Must precede Release: deleting the buffer needs the context.
    OpenAl::DeleteBuffer(m_name);
    SoundSystem::Release();
}

void SoundBuffer::SetData(const void* data, std::uint32_t length, int formatCode, std::uint32_t frequency)
{
    if (!data)
        ThrowNullPointerException("##variable");
    // Also guards the format name table in OpenAl, which is indexed without a check.
    if (formatCode < 0 || formatCode > 3)
        throw std::invalid_argument("format: Unrecognized format.");
    if (length == 0)
        throw std::invalid_argument("length: Out of range.");
    if (frequency == 0)
        throw std::invalid_argument("frequency: Out of range.");
    OpenAl::BufferData(m_name, formatCode, data, length, frequency);
}

SoundBuffer::Info SoundBuffer::GetInfo() const
{
    // Starts as zeros, which remain if the query fails.
    Info info;
    OpenAl::GetBufferInfo(m_name, info.frequency, info.bits, info.channels, info.size);
    return info;
}

void SoundBuffer::LoadWave(Stream* stream, SoundBuffer* buffer)
{
    if (!stream || !buffer)
        ThrowNullPointerException("##variable");
    const PcmData pcm = ReadWave(*stream);
    // An empty vector may give a null pointer, so the address of pcm stands in; it is never read,
    // as SetData then throws for the length of 0.
    buffer->SetData(pcm.bytes.empty() ? &pcm : static_cast<const void*>(pcm.bytes.data()),
                    static_cast<std::uint32_t>(pcm.bytes.size()), pcm.formatCode, pcm.frequency);
}

void SoundBuffer::LoadFlac(Stream* stream, SoundBuffer* buffer)
{
    if (!stream || !buffer)
        ThrowNullPointerException("##variable");
    const PcmData pcm = DecodeFlac(*stream);
    buffer->SetData(pcm.bytes.empty() ? &pcm : static_cast<const void*>(pcm.bytes.data()),
                    static_cast<std::uint32_t>(pcm.bytes.size()), pcm.formatCode, pcm.frequency);
}

std::uint32_t BytesPerFrame(int formatCode)
{
    // Channels times bytes per sample: code 3 is 2 * 2 = 4, so a second at 44100 Hz takes 176400
    // bytes. The code must be 0 to 3.
    static constexpr std::uint32_t kBytes[] = {1, 2, 2, 4};
    return kBytes[formatCode];
}

} // namespace Corvanth
