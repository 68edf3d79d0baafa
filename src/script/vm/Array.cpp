/*
 * Makes script arrays, marks their items for the collector and drops them, releasing the values
 * only once the array is empty.
 */
#include "script/vm/Array.h"

namespace Corvanth::Script
{

Array* Array::Create(VmState* vm, std::size_t size)
{
    return new Array(vm, size);
}

void Array::Mark(CollectionMarker& marker)
{
    for (const Value& item : m_items)
        marker.Mark(item);
}

void Array::ClearReferences()
{
    std::vector<Value> items = std::move(m_items);
    m_items.clear();
}

} // namespace Corvanth::Script
