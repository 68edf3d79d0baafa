/*
 * Reports the stored objects to the collector, null entries from lookups included.
 */
#include "gui/NamedObjectMap.h"

#include "core/GC.h"

namespace Corvanth
{

void NamedObjectMap::Trace()
{
    for (auto& [name, object] : m_namedObjects)
        GC::AddRoot(object);
}

} // namespace Corvanth
