/*
 * Passes the change event to the garbage collector's tracing.
 */
#include "ControlledSpritesSource.h"

#include "core/GC.h"

namespace Corvanth
{

void ControlledSpritesSource::Trace()
{
    GC::TraceMember(m_controlledSpritesChanged);
}

} // namespace Corvanth
