/*
 * Connects effectors to the events of one particle system and implements gravity and the plane
 * constraint. Register stores the system and calls OnRegistered, where a subclass subscribes to
 * the event it needs; the private handlers then unpack the event arguments and call the matching
 * virtual method. Gravity and the collider work in place on the system's arrays, over the live
 * particles only. The subscribe helpers use the stored system, so they must not be called before
 * Register has set it.
 */
#include "ParticleEffector.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "ParticleSystem.h"
#include "VectorLoops.h"

#include <cmath>

namespace Corvanth
{

namespace
{

// The loops have no branches inside, so that the compiler can run them over several particles
// at once.

// The vertical force loses mass x gravity.
VELMOR_VECTOR_LOOP void Pull(std::uint32_t count, float gravity, const float* masses, ParticleVectors& forces)
{
    const double pull = gravity;
    // Subtracts from the force already present instead of replacing it, so the pulls of several
    // force effectors add up.
    for (std::uint32_t index = 0; index < count; ++index)
        forces.z[index] = static_cast<float>(forces.z[index] - masses[index] * pull);
}

// A particle on or below the plane normal . p + distance = 0 is moved onto it and its speed
// towards it reflected with the restitution.
VELMOR_VECTOR_LOOP void KeepAbove(std::uint32_t count, const Vector3f& normal, float planeDistance,
                                  float restitution, ParticleVectors& positions, ParticleVectors& velocities)
{
    const double nx = normal.x;
    const double ny = normal.y;
    const double nz = normal.z;
    // Taking away (1 + restitution) times the speed towards the plane first stops that part, then
    // gives back a share of it. With restitution 0.5 and a speed of -4 along the normal, 1.5 x -4
    // is removed and +2 remains; motion along the plane is untouched.
    const double bounce = 1.0 + static_cast<double>(restitution);
    for (std::uint32_t index = 0; index < count; ++index)
    {
        const float px = positions.x[index];
        const float py = positions.y[index];
        const float pz = positions.z[index];
        // This is a true distance only for a normal of length 1, which SetPlane provides;
        // otherwise the correction below would miss the plane.
        const double distance = nx * px + ny * py + nz * pz + planeDistance;
        const bool below = distance <= 0.0;
        positions.x[index] = below ? static_cast<float>(px - nx * distance) : px;
        positions.y[index] = below ? static_cast<float>(py - ny * distance) : py;
        positions.z[index] = below ? static_cast<float>(pz - nz * distance) : pz;
        const float vx = velocities.x[index];
        const float vy = velocities.y[index];
        const float vz = velocities.z[index];
        const double towards = nx * vx + ny * vy + nz * vz;
        // A particle on the plane that already moves away keeps its velocity; without the second
        // test its speed would be turned back into the plane.
        const bool reflect = below && towards < 0.0;
        velocities.x[index] = reflect ? static_cast<float>(vx - nx * (bounce * towards)) : vx;
        velocities.y[index] = reflect ? static_cast<float>(vy - ny * (bounce * towards)) : vy;
        velocities.z[index] = reflect ? static_cast<float>(vz - nz * (bounce * towards)) : vz;
    }
}

// The same for a level plane (the ground), with the zero terms left out.
VELMOR_VECTOR_LOOP void KeepAboveLevel(std::uint32_t count, float planeDistance, float restitution,
                                       ParticleVectors& positions, ParticleVectors& velocities)
{
    const double bounce = 1.0 + static_cast<double>(restitution);
    for (std::uint32_t index = 0; index < count; ++index)
    {
        const float z = positions.z[index];
        // The plane lies at z = -planeDistance. With planeDistance 0, a particle at z = -0.2 has
        // distance -0.2 and is lifted to 0.
        const double distance = static_cast<double>(z) + planeDistance;
        const bool below = distance <= 0.0;
        positions.z[index] = below ? static_cast<float>(z - distance) : z;
        const float vz = velocities.z[index];
        velocities.z[index] = below && vz < 0.0f ? static_cast<float>(vz - bounce * vz) : vz;
    }
}

} // namespace

void ParticleEffector::Register(PhysicalParticleSystem* system)
{
    // Checked before the null test, so a registered effector reports this error even for a null
    // system. Nothing here clears the system again: an effector serves one system for good.
    if (m_system)
        throw InvalidOperationException("Effector already registered.");
    if (!system)
        ThrowNullPointerException("system");
    // Must come before OnRegistered, whose subscription goes through this pointer.
    m_system = system;
    system->Keep(this);
    OnRegistered();
}

void ParticleEffector::Register(ParticleEffector* effector, PhysicalParticleSystem* system)
{
    if (!effector)
        ThrowNullPointerException("effector");
    effector->Register(system);
}

// The three hooks do nothing by default; a subclass overrides the one whose event it subscribes
// to.
void ParticleEffector::OnEmit(float, std::int32_t) {}

void ParticleEffector::OnApplyForces(float) {}

void ParticleEffector::OnConstrain(float) {}

void ParticleEffector::Trace()
{
    GC::AddRoot(m_system);
}

void ParticleEffector::SubscribeEmitting()
{
    // Subscribes the base handler, which reaches the subclass through the virtual call, so
    // subclasses need no handler of their own.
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
    Pull(system->GetLiveCount(), m_gravity, system->GetMasses(), system->GetForces());
}

void GravityEffector::OnRegistered()
{
    SubscribeUpdating();
}

void PlaneCollider::OnConstrain(float)
{
    PhysicalParticleSystem* system = GetSystem();
    const std::uint32_t count = system->GetLiveCount();
    // An exact comparison is enough: the default normal matches, and SetPlane turns a normal such
    // as (0, 0, 2) into exactly (0, 0, 1). Any other normal takes the general loop, which follows
    // the same rule.
    if (m_normal.x == 0.0f && m_normal.y == 0.0f && m_normal.z == 1.0f)
        KeepAboveLevel(count, m_distance, m_restitution, system->GetPositions(), system->GetVelocities());
    else
        KeepAbove(count, m_normal, m_distance, m_restitution, system->GetPositions(),
                  system->GetVelocities());
}

void PlaneCollider::SetPlane(const Vector3f& normal, float distance)
{
    // The normal must have a length above 0, as everything is divided by it. Dividing the distance
    // too keeps the plane in place: (0, 0, 2) with distance 4 becomes (0, 0, 1) with 2, still z =
    // -2.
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
