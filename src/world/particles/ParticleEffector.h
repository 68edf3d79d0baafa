#pragma once
// Components that work on one physical particle system, each driven by one of its events:
// emitters on Emitting, forces such as gravity on Updating, constraints such as the ground plane
// on Updated. Main thread only.

#include "core/GCObject.h"
#include "core/Vector3f.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Corvanth
{

class ParticleTimeStepEventArgs;
class PhysicalParticleSystem;
class TimeStepEventArgs;

class ParticleEffector : public virtual GCObject
{
public:
    // A registered effector throws InvalidOperationException "Effector already registered.", a
    // null system the argument-null error; otherwise stores the system and subscribes.
    void Register(PhysicalParticleSystem* system);
    // The same; a null effector also throws the argument-null error.
    static void Register(ParticleEffector* effector, PhysicalParticleSystem* system);

    PhysicalParticleSystem* GetSystem() const { return m_system; }

    virtual void OnEmit(float timeStep, std::int32_t count);
    virtual void OnApplyForces(float timeStep);
    virtual void OnConstrain(float timeStep);

    void Trace() override;

protected:
    ParticleEffector() = default;
    ~ParticleEffector() override = default;

    // Subscribes to the system event that drives the effector.
    virtual void OnRegistered() = 0;
    void SubscribeEmitting();
    void SubscribeUpdating();
    void SubscribeUpdated();

private:
    void HandleEmitting(ParticleTimeStepEventArgs& args);
    void HandleUpdating(TimeStepEventArgs& args);
    void HandleUpdated(TimeStepEventArgs& args);

    PhysicalParticleSystem* m_system = nullptr;
};

// Pulls the particles down by mass x gravity.
class GravityEffector : public ParticleEffector
{
public:
    // Tiles per second squared.
    static constexpr float kDefaultGravity = 5.14403f;

    GravityEffector() = default;

    void OnApplyForces(float timeStep) override;

    float GetGravity() const { return m_gravity; }
    void SetGravity(float gravity) { m_gravity = gravity; }

    std::string_view GetTypeName() const override { return "Corvanth.GravityEffector"; }
    std::size_t GetSize() const override { return sizeof(GravityEffector); }

protected:
    ~GravityEffector() override = default;
    void OnRegistered() override;

private:
    float m_gravity = kDefaultGravity;
};

// Keeps the particles on the side of a plane where normal . p + distance is positive: a particle
// that crossed it is put back onto it and its speed towards it reflected (removed at restitution
// 0). The default plane is the ground, z = 0.
class PlaneCollider : public ParticleEffector
{
public:
    PlaneCollider() = default;

    void OnConstrain(float timeStep) override;

    float GetRestitution() const { return m_restitution; }
    void SetRestitution(float restitution) { m_restitution = restitution; }
    const Vector3f& GetNormal() const { return m_normal; }
    float GetDistance() const { return m_distance; }
    // Normal and distance are divided by the length of the normal.
    void SetPlane(const Vector3f& normal, float distance);

    std::string_view GetTypeName() const override { return "Corvanth.PlaneCollider"; }
    std::size_t GetSize() const override { return sizeof(PlaneCollider); }

protected:
    ~PlaneCollider() override = default;
    void OnRegistered() override;

private:
    float m_restitution = 0.0f;
    Vector3f m_normal{0.0f, 0.0f, 1.0f};
    float m_distance = 0.0f;
};

} // namespace Corvanth
