#pragma once
// How a layout animation turns elapsed time into progress and when a run ends: once between the
// two ends ("Normal"), a repeating saw ("Alert"), or a triangle up and down again ("Pulse",
// "PulseOnce"). Positions are kept as floats, each step added in double precision. Collectable;
// main thread.

#include "core/GCObject.h"

#include <cstddef>
#include <string_view>

namespace Corvanth
{

class AnimationPlayback : public virtual GCObject
{
public:
    // Moves by delta (a fraction of the duration) towards the end when forward, towards the start
    // otherwise; returns the progress for the tween. Sets finished when this run has ended and
    // never clears it.
    virtual float Advance(bool forward, float delta, bool& finished) = 0;
    virtual void Reset() = 0;

    // By the exact layout name: "Normal", "Alert", "Pulse", "PulseOnce"; std::invalid_argument for
    // any other.
    static AnimationPlayback* Create(std::string_view name);

protected:
    ~AnimationPlayback() override = default;
};

// "Normal": from 0 to 1 and stops there; played back, to 0 and stops.
class AnimationTrack final : public AnimationPlayback
{
public:
    float Advance(bool forward, float delta, bool& finished) override;
    void Reset() override { m_position = 0.0f; }

    std::string_view GetTypeName() const override { return "AnimationTrack"; }
    std::size_t GetSize() const override { return sizeof(AnimationTrack); }

protected:
    ~AnimationTrack() override = default;

private:
    float m_position = 0.0f;
};

// "Alert": 0 to 1 over and over; played back, back to 0 at once.
class AnimationPart2 final : public AnimationPlayback
{
public:
    float Advance(bool forward, float delta, bool& finished) override;
    void Reset() override { m_position = 0.0f; }

    std::string_view GetTypeName() const override { return "AnimationPart2"; }
    std::size_t GetSize() const override { return sizeof(AnimationPart2); }

protected:
    ~AnimationPart2() override = default;

private:
    float m_position = 0.0f;
};

// "Pulse" and "PulseOnce": the position runs over [0, 2), the output rises over the first half
// and falls over the second. Played back, it returns to 0 the way it is already going.
class AnimationPart final : public AnimationPlayback
{
public:
    explicit AnimationPart(bool once) : m_once(once) {}

    float Advance(bool forward, float delta, bool& finished) override;
    void Reset() override { m_position = 0.0f; }
    bool IsOnce() const { return m_once; }

    std::string_view GetTypeName() const override { return "AnimationPart"; }
    std::size_t GetSize() const override { return sizeof(AnimationPart); }

protected:
    ~AnimationPart() override = default;

private:
    bool m_once;
    float m_position = 0.0f;
};

} // namespace Corvanth
