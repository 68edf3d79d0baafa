#pragma once
// Where the velocity and spawn offset of each new particle come from: constant vectors, vectors
// scaled by a random number, random directions and rotating directions. Main thread only.

#include "core/GCObject.h"
#include "core/Vector3f.h"

#include <cstddef>
#include <string_view>

namespace Corvanth
{

class VectorSource : public virtual GCObject
{
public:
    // A full turn in radians, as the single-precision value.
    static constexpr float kTwoPi = 6.2831855f;

    virtual void Update(float timeStep) = 0;
    virtual Vector3f Get() = 0;
    // What Get does to the random engines, without the vector: used for a particle that the pool
    // will drop, so later particles draw the same numbers as if it had been built.
    virtual void Skip() { Get(); }

protected:
    VectorSource() = default;
    ~VectorSource() override = default;
};

class ConstantVector : public VectorSource
{
public:
    ConstantVector() = default;
    ConstantVector(float x, float y, float z) : m_vector{x, y, z} {}

    void Update(float) override {}
    Vector3f Get() override { return m_vector; }
    void Skip() override {}

    const Vector3f& GetVector() const { return m_vector; }
    void SetVector(const Vector3f& vector) { m_vector = vector; }

    std::string_view GetTypeName() const override { return "Corvanth.ConstantVector"; }
    std::size_t GetSize() const override { return sizeof(ConstantVector); }

protected:
    ~ConstantVector() override = default;

private:
    Vector3f m_vector;
};

// The vector times one uniform random number in [0, 1) per call.
class ScaledRandomVector : public ConstantVector
{
public:
    ScaledRandomVector() = default;
    ScaledRandomVector(float x, float y, float z) : ConstantVector(x, y, z) {}

    Vector3f Get() override;
    void Skip() override;

    std::string_view GetTypeName() const override { return "Corvanth.ScaledRandomVector"; }
    std::size_t GetSize() const override { return sizeof(ScaledRandomVector); }

protected:
    ~ScaledRandomVector() override = default;
};

// A horizontal vector of a speed at an angle that a kind chooses.
class PolarVector : public VectorSource
{
public:
    // (cos a x speed, sin a x speed, 0 x speed) for a = GetAngle.
    Vector3f Get() override;
    // Radians.
    virtual float GetAngle() = 0;
    virtual float GetSpeed() const { return m_speed; }
    // A negative speed throws ArgumentOutOfRangeException "velocity: Must be non-negative.".
    void SetSpeed(float speed);

protected:
    PolarVector() = default;
    ~PolarVector() override = default;

private:
    float m_speed = 0.0f;
};

// A new angle on every call, uniform between two fractions of a turn.
class RandomDirection : public PolarVector
{
public:
    RandomDirection() = default;

    void Update(float) override {}
    float GetAngle() override;
    void Skip() override;

    float GetMinimum() const { return m_minimum; }
    float GetMaximum() const { return m_maximum; }
    // Fractions of a turn.
    void SetRange(float minimum, float maximum);

    std::string_view GetTypeName() const override { return "Corvanth.RandomDirection"; }
    std::size_t GetSize() const override { return sizeof(RandomDirection); }

protected:
    ~RandomDirection() override = default;

private:
    float m_minimum = 0.0f;
    float m_maximum = 1.0f;
};

// An angle that turns at a rate, kept in [0, 2 pi).
class RotatingDirection : public PolarVector
{
public:
    RotatingDirection() = default;

    void Update(float timeStep) override;
    float GetAngle() override { return m_angle; }
    void Skip() override {}

    // Turns per second.
    float GetRate() const { return m_rate; }
    void SetRate(float rate) { m_rate = rate; }
    // Takes a fraction of a turn, clamped to [0, 1] (anything not above 0, NaN included, is 0).
    void SetAngle(float fraction);

    std::string_view GetTypeName() const override { return "Corvanth.RotatingDirection"; }
    std::size_t GetSize() const override { return sizeof(RotatingDirection); }

protected:
    ~RotatingDirection() override = default;

private:
    float m_rate = 0.0f;
    float m_angle = 0.0f;
};

} // namespace Corvanth
