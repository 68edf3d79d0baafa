#include "world/GameContracts.h"

#include "core/Exceptions.h"
#include "core/GC.h"

#include <utility>

namespace Corvanth
{

TimeStepEventArgs::TimeStepEventArgs(float timeStep) : m_timeStep(timeStep)
{
    if (timeStep < 0.0f)
        throw ArgumentOutOfRangeException("timeStep: Must be non-negative.");
}

SoundEventArgs::SoundEventArgs(std::int32_t number, std::string soundName, std::string variant)
    : m_number(number), m_soundName(std::move(soundName)), m_variant(std::move(variant))
{
}

SpeechEventArgs::SpeechEventArgs(std::u16string text, std::uint8_t flag)
    : m_text(std::move(text)), m_flag(flag)
{
}

void Creature::Trace()
{
    Sprite::Trace();
    GC::TraceMember(m_speech);
}

} // namespace Corvanth
