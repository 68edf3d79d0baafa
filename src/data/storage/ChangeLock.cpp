#include "ChangeLock.h"

#include "core/Exceptions.h"
#include "StorageObject.h"

#include <exception>

namespace Corvanth
{

ChangeLock::ChangeLock(StorageObject* object) : m_object(object)
{
    if (object == nullptr)
        ThrowNullPointerException("object");
    object->Lock();
}

ChangeLock::~ChangeLock() noexcept(false)
{
    // While another exception unwinds the scope, a second one would end the process: the lock is
    // still released, and a listener's failure then stays with the pending change.
    if (std::uncaught_exceptions() > 0)
    {
        try
        {
            m_object->Unlock();
        }
        catch (...)
        {
        }
        return;
    }
    m_object->Unlock();
}

} // namespace Corvanth
