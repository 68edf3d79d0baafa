/*
 * Hands the manager pointer, null until SetManager runs, to the collector.
 */
#include "platform/RenderOperation.h"

#include "core/GC.h"
#include "platform/BlitManager.h"

namespace Corvanth
{

void RenderOperation::Trace()
{
    GC::AddRoot(m_manager);
}

} // namespace Corvanth
