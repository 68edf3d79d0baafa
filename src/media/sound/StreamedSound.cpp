/*
 * Plays endless or long audio through a fixed set of buffers that circulate between m_free and
 * m_queued. Update takes played buffers back and calls ReadData, whose producer answers through
 * QueueData, which fills the oldest free buffer and hands it to OpenAL. m_queued mirrors the
 * source's own queue in order, so a change to one needs the same change to the other.
 */
#include "StreamedSound.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "OpenAl.h"
#include "SoundBuffer.h"

#include <stdexcept>

namespace Corvanth
{

StreamedSound::StreamedSound(std::int32_t bufferCount, std::int32_t bufferLength)
    : m_bufferLength(bufferLength)
{
    if (bufferCount < 2 || bufferCount > 32)
        throw std::invalid_argument("bufferCount: Out of range [2, 32].");
    if (bufferLength < 64 || bufferLength > 32767)
        throw std::invalid_argument("bufferLength: Out of range [64, 32768).");
    // A looping source would repeat its queue and never report a buffer as processed, so none
    // would come back for refilling.
    if (HasSource())
        OpenAl::SetLooping(GetSource(), false);
    for (std::int32_t i = 0; i < bufferCount; ++i)
        m_free.push_back(GC::New<SoundBuffer>());
}

StreamedSound::~StreamedSound()
{
    if (HasSource())
    {
        // Stopping marks the queued buffers as processed; OpenAL refuses to unqueue one that is
        // still pending.
        OpenAl::Stop(GetSource());
        for (std::size_t i = 0; i < m_queued.size(); ++i)
            OpenAl::UnqueueBuffer(GetSource());
    }
    m_queued.clear();
    m_free.clear();
}

void StreamedSound::QueueData(std::uint32_t frequency, std::uint32_t length, const void* data, int formatCode)
{
    if (!data)
        ThrowNullPointerException("##variable");
    if (m_finished || m_free.empty())
        throw InvalidOperationException("No data was requested.");
    // Subtracts the playing time of the data: 17640 bytes of 16-bit stereo at 44100 Hz are 17640 /
    // (4 * 44100) = 0.1 s. The check also prevents a division by a zero frequency.
    if (frequency > 0 && formatCode >= 0 && formatCode <= 3)
        m_budget -= static_cast<float>(static_cast<double>(length) /
                                       (static_cast<double>(BytesPerFrame(formatCode)) * frequency));
    // Stays at the front of m_free until the end, so it is not lost if SetData throws.
    SoundBuffer* buffer = m_free.front();
    buffer->SetData(data, length, formatCode, frequency);
    const bool wasEmpty = m_queued.empty();
    if (HasSource())
    {
        OpenAl::QueueBuffer(GetSource(), buffer->GetName());
        // Also restarts a stream that ran dry.
        if (wasEmpty)
            OpenAl::Play(GetSource());
    }
    m_free.pop_front();
    m_queued.push_back(buffer);
}

void StreamedSound::Update(float timeStep)
{
    if (!HasSource())
        return;
    const std::int32_t processed = OpenAl::GetBuffersProcessed(GetSource());
    for (std::int32_t i = 0; i < processed && !m_queued.empty(); ++i)
    {
        OpenAl::UnqueueBuffer(GetSource());
        m_free.push_back(m_queued.front());
        m_queued.pop_front();
    }
    // With a time step of 0.1 s the budget is 0.15 s; buffers of 0.1 s bring it to 0.05 and then
    // -0.05, which ends the loop after two.
    m_budget = timeStep + 0.05f;
    while (!m_finished && !m_free.empty())
    {
        const std::size_t freeBefore = m_free.size();
        EventArgs args;
        ReadData(args);
        // An unchanged free count means the producer queued nothing; asking again could loop
        // forever.
        if (m_free.size() == freeBefore || m_budget < 0.0f)
            break;
    }
}

void StreamedSound::ReadData(EventArgs& args)
{
    DataRequested.Raise(this, args);
}

void StreamedSound::Trace()
{
    GC::TraceMember(DataRequested);
    // A buffer is in exactly one of the two queues, so both must be walked to reach them all.
    for (SoundBuffer* buffer : m_queued)
        GC::AddRoot(buffer);
    for (SoundBuffer* buffer : m_free)
        GC::AddRoot(buffer);
    Sound::Trace();
}

void StreamedSound::KeepNativesAlive()
{
    for (SoundBuffer* buffer : m_queued)
        GC::KeepAlive(buffer);
    for (SoundBuffer* buffer : m_free)
        GC::KeepAlive(buffer);
}

} // namespace Corvanth
