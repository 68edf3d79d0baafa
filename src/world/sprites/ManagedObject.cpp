/*
 * Binds an object to one SpriteManager and runs its start and stop hooks, with a null manager
 * pointer meaning unbound.
 */
#include "ManagedObject.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "SpriteManager.h"

namespace Corvanth
{

ManagedObject::~ManagedObject()
{
    m_manager = nullptr;
}

void ManagedObject::Initialize(SpriteManager* manager)
{
    if (!manager)
        ThrowNullPointerException("manager");
    if (m_manager)
        throw InvalidOperationException("Already initialized.");
    // Stored before the hooks run, so that they can already use GetManager.
    m_manager = manager;
    OnRegister();
    OnStart();
    OnInitializeParts();
}

void ManagedObject::Uninitialize()
{
    if (!m_manager)
        throw InvalidOperationException("Not initialized.");
    OnUnregister();
    OnStop();
    OnUninitializeParts();
    // After this the object may be initialized again.
    m_manager = nullptr;
}

void ManagedObject::Trace()
{
    GC::AddRoot(m_manager);
}

} // namespace Corvanth
