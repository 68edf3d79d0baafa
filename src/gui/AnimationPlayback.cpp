/*
 * Moves an animation's position step by step and tells the caller when a run is over. Create picks
 * the class by name; each Advance then changes that object's own position and returns the progress
 * for the tween. The position outlives a change of direction, so a reversed run continues from
 * where the last call left it.
 */
#include "gui/AnimationPlayback.h"

#include "core/GC.h"

#include <cmath>
#include <stdexcept>

namespace Corvanth
{

namespace
{

float Add(float position, float delta)
{
    return static_cast<float>(static_cast<double>(position) + delta);
}

float Subtract(float position, float delta)
{
    return static_cast<float>(static_cast<double>(position) - delta);
}

// The remainder that subtracting period over and over would leave (each such subtraction is
// exact), taken at once so that a huge step cannot stall the frame.
float Wrap(float position, double period)
{
    // fmod keeps the sign of position, so the result lies in [0, period) only for input that is
    // not negative.
    return static_cast<float>(std::fmod(static_cast<double>(position), period));
}

} // namespace

float AnimationTrack::Advance(bool forward, float delta, bool& finished)
{
    if (forward)
    {
        m_position = Add(m_position, delta);
        if (m_position >= 1.0f)
        {
            m_position = 1.0f;
            finished = true;
        }
    }
    else
    {
        m_position = Subtract(m_position, delta);
        if (m_position <= 0.0f)
        {
            m_position = 0.0f;
            finished = true;
        }
    }
    return m_position;
}

float AnimationPart2::Advance(bool forward, float delta, bool& finished)
{
    if (!forward)
    {
        m_position = 0.0f;
        finished = true;
        return m_position;
    }
    // finished stays untouched, so a forward run has no end: 0.75 plus 0.5 is 1.25 and goes on at
    // 0.25.
    m_position = Wrap(Add(m_position, delta), 1.0);
    return m_position;
}

float AnimationPart::Advance(bool forward, float delta, bool& finished)
{
    if (forward)
    {
        m_position = Add(m_position, delta);
        if (m_position >= 2.0f)
        {
            if (m_once)
            {
                // Position 0 also gives output 0, so the next forward call begins a new pulse
                // without Reset.
                m_position = 0.0f;
                finished = true;
            }
            else
                m_position = Wrap(m_position, 2.0);
        }
    }
    else if (m_position < 1.0f)
    {
        m_position = Subtract(m_position, delta);
        if (m_position <= 0.0f)
        {
            m_position = 0.0f;
            finished = true;
        }
    }
    else
    {
        // Past the peak the output falls as the position grows, so going back means moving on: 1.5
        // plus 0.25 is 1.75, and the output drops from 0.5 to 0.25.
        m_position = Add(m_position, delta);
        if (m_position >= 2.0f)
        {
            m_position = 0.0f;
            finished = true;
        }
    }
    return m_position >= 1.0f ? Subtract(2.0f, m_position) : m_position;
}

AnimationPlayback* AnimationPlayback::Create(std::string_view name)
{
    if (name == "Normal")
        return GC::New<AnimationTrack>();
    if (name == "Alert")
        return GC::New<AnimationPart2>();
    if (name == "Pulse")
        return GC::New<AnimationPart>(false);
    if (name == "PulseOnce")
        return GC::New<AnimationPart>(true);
    throw std::invalid_argument("name: Unknown playback type (Normal, Alert, Pulse, PulseOnce).");
}

} // namespace Corvanth
