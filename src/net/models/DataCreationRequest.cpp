/*
 * Ties creation data to a creation request, refusing null at construction and reporting the
 * pointer to the collector after the base's members.
 */
#include "DataCreationRequest.h"

#include "core/Exceptions.h"
#include "core/GC.h"

namespace Corvanth
{

DataCreationRequest::DataCreationRequest(GameSession* session, GCObject* creationData)
    : CreationRequest(session), m_creationData(creationData)
{
    if (creationData == nullptr)
        ThrowNullPointerException("creationData");
}

void DataCreationRequest::Trace()
{
    CreationRequest::Trace();
    GC::AddRoot(m_creationData);
}

} // namespace Corvanth
