/*
 * Marks a caller-owned byte while a guarded method runs and clears it on leaving, also when an
 * exception unwinds the guard.
 */
#include "core/ReentryGuard.h"

#include "core/Exceptions.h"

namespace Corvanth
{

void ReentryGuard::Enter(char* flag)
{
    if (flag == nullptr)
        ThrowNullPointerException("flag");
    if (*flag != 0)
        throw InvalidOperationException("Reentry is not allowed in this method.");
    *flag = 1;
    // Set only after the check passed, so a refused guard's destructor leaves the outer entry's
    // byte alone.
    m_flag = flag;
}

void ReentryGuard::Leave()
{
    if (m_flag != nullptr)
    {
        *m_flag = 0;
        m_flag = nullptr;
    }
}

char* ClearCharBuffer(char* buffer)
{
    buffer[0] = 0;
    return buffer;
}

} // namespace Corvanth
