/*
 * Links effectors to the events of a PhysicalParticleSystem and supplies two that act on its
 * particles. Register stores the system and then calls OnRegistered, where a subclass picks its
 * event; the Handle methods pass that event's time step on to a virtual hook. GravityEffector adds
 * forces before the system integrates velocities. PlaneCollider corrects positions and velocities
 * after that integration but before the particles move.
 */
#include "world/ParticleEffector.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "world/ParticleSystem.h"

#include <cmath>

namespace Corvanth
{

void ParticleEffector::Register(PhysicalParticleSystem* system)
{
    // An effector takes one system only: a second call throws, even with the same system.
    if (m_system)
        throw InvalidOperationException("Effector already registered.");
    if (!system)
        ThrowNullPointerException("system");
    m_system = system;
    system->Keep(this);
    // Must come after m_system is set, because the Subscribe methods dereference it.
    OnRegistered();
}

void ParticleEffector::Register(ParticleEffector* effector, PhysicalParticleSystem* system)
{
    if (!effector)
        ThrowNullPointerException("effector");
    effector->Register(system);
}

void ParticleEffector::OnEmit(float, std::int32_t) {}

void ParticleEffector::OnApplyForces(float) {}

void ParticleEffector::OnConstrain(float) {}

void ParticleEffector::Trace()
{
    GC::AddRoot(m_system);
}

void ParticleEffector::SubscribeEmitting()
{
    m_system->Emitting().Subscribe<&ParticleEffector::HandleEmitting>(this);
}

void ParticleEffector::SubscribeUpdating()
{
    m_system->Updating().Subscribe<&ParticleEffector::HandleUpdating>(this);
}

void ParticleEffector::SubscribeUpdated()
{
    m_system->Updated().Subscribe<&ParticleEffector::HandleUpdated>(this);
}

void ParticleEffector::HandleEmitting(ParticleTimeStepEventArgs& args)
{
    OnEmit(args.GetTimeStep(), args.GetCount());
}

void ParticleEffector::HandleUpdating(TimeStepEventArgs& args)
{
    OnApplyForces(args.GetTimeStep());
}

void ParticleEffector::HandleUpdated(TimeStepEventArgs& args)
{
    OnConstrain(args.GetTimeStep());
}

void GravityEffector::OnApplyForces(float)
{
    PhysicalParticleSystem* system = GetSystem();
    const std::uint32_t count = system->GetLiveCount();
    Vector3f* forces = system->GetForces();
    const float* masses = system->GetMasses();
    const double gravity = m_gravity;
    // The force grows with mass and the system later divides by mass, so particles of positive
    // mass gain speed alike: mass 2 and gravity 9.8 take 19.6 off z, which becomes 9.8 per second
    // again.
    for (std::uint32_t index = 0; index < count; ++index)
        forces[index].z = static_cast<float>(forces[index].z - masses[index] * gravity);
}

void GravityEffector::OnRegistered()
{
    SubscribeUpdating();
}

void PlaneCollider::OnConstrain(float)
{
    PhysicalParticleSystem* system = GetSystem();
    const std::uint32_t count = system->GetLiveCount();
    Vector3f* positions = system->GetPositions();
    Vector3f* velocities = system->GetVelocities();
    const double nx = m_normal.x;
    const double ny = m_normal.y;
    const double nz = m_normal.z;
    // The 1 cancels the speed into the plane and the restitution adds the rebound: at 0.5, a speed
    // of -4 along the normal becomes -4 + 1.5 * 4 = 2.
    const double bounce = 1.0 + static_cast<double>(m_restitution);
    for (std::uint32_t index = 0; index < count; ++index)
    {
        Vector3f& position = positions[index];
        const double distance = nx * position.x + ny * position.y + nz * position.z + m_distance;
        if (distance > 0.0)
            continue;
        // The distance is zero or negative here, so subtracting it moves the particle along the
        // normal, back onto the plane.
        position.x = static_cast<float>(position.x - nx * distance);
        position.y = static_cast<float>(position.y - ny * distance);
        position.z = static_cast<float>(position.z - nz * distance);
        Vector3f& velocity = velocities[index];
        const double towards = nx * velocity.x + ny * velocity.y + nz * velocity.z;
        // A particle already leaving the plane keeps its velocity; reflecting it would drive it
        // back in.
        if (towards < 0.0)
        {
            velocity.x = static_cast<float>(velocity.x - nx * (bounce * towards));
            velocity.y = static_cast<float>(velocity.y - ny * (bounce * towards));
            velocity.z = static_cast<float>(velocity.z - nz * (bounce * towards));
        }
    }
}

void PlaneCollider::SetPlane(const Vector3f& normal, float distance)
{
    // OnConstrain needs a unit normal. Dividing the distance by the same length keeps the plane in
    // place: normal (0, 0, 2) with distance 4 becomes (0, 0, 1) with 2.
    const double length =
        std::sqrt(static_cast<double>(normal.x) * normal.x + static_cast<double>(normal.y) * normal.y +
                  static_cast<double>(normal.z) * normal.z);
    m_normal = {static_cast<float>(normal.x / length), static_cast<float>(normal.y / length),
                static_cast<float>(normal.z / length)};
    m_distance = static_cast<float>(distance / length);
}

void PlaneCollider::OnRegistered()
{
    SubscribeUpdated();
}

} // namespace Corvanth
