/*
 * Plays one whole buffer on an OpenAL source, started at construction and stopped at destruction;
 * without a source the playback calls are skipped. Update compares successive play offsets to
 * notice a wrap.
 */
#include "BufferedSound.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "OpenAl.h"
#include "SoundBuffer.h"

namespace Corvanth
{

BufferedSound::BufferedSound(SoundBuffer* buffer, bool looping) : m_buffer(buffer), m_looping(looping)
{
    if (!buffer)
        ThrowNullPointerException("##variable");
    if (!HasSource())
        return;
    OpenAl::SetLooping(GetSource(), looping);
    OpenAl::SetBuffer(GetSource(), buffer->GetName());
    OpenAl::Play(GetSource());
}

BufferedSound::~BufferedSound()
{
    if (HasSource())
    {
        OpenAl::Stop(GetSource());
        // OpenAL refuses to delete a buffer that is still attached to a source.
        OpenAl::SetBuffer(GetSource(), 0);
    }
}

void BufferedSound::SetLooping(bool looping)
{
    m_looping = looping;
    if (HasSource())
        OpenAl::SetLooping(GetSource(), looping);
}

void BufferedSound::Update(float)
{
    if (!HasSource())
        return;
    const std::int32_t offset = OpenAl::GetSampleOffset(GetSource());
    // An offset below the last one, say 300 after 44000, counts as a wrap to the start.
    if (offset < m_lastOffset && IsRepeatOnce())
        EndRepeat();
    m_lastOffset = offset;
}

void BufferedSound::Trace()
{
    GC::AddRoot(m_buffer);
    Sound::Trace();
}

void BufferedSound::KeepNativesAlive()
{
    GC::KeepAlive(m_buffer);
}

} // namespace Corvanth
