/*
 * Rejects a null owner at construction, so GetOwner never returns null, and traces it afterwards.
 */
#include "OwnerReference.h"

#include "core/Exceptions.h"
#include "core/GC.h"

namespace Corvanth
{

OwnerReference::OwnerReference(GCObject* owner) : m_owner(owner)
{
    if (owner == nullptr)
        ThrowNullPointerException("owner");
}

void OwnerReference::Trace()
{
    GC::AddRoot(m_owner);
}

} // namespace Corvanth
