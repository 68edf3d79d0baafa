/*
 * Creates, clones and marks script tables. A clone is shallow: it shares nested objects and the
 * delegate. ClearReferences drops both slots and delegate.
 */
#include "script/vm/Table.h"

namespace Corvanth::Script
{

Table* Table::Create(VmState* vm)
{
    return new Table(vm);
}

Table* Table::Clone() const
{
    Table* copy = Create(GetVm());
    copy->m_slots = m_slots;
    copy->m_delegate = m_delegate;
    return copy;
}

void Table::Mark(CollectionMarker& marker)
{
    m_slots.MarkAll(marker);
    marker.Mark(m_delegate);
}

void Table::ClearReferences()
{
    m_slots.Clear();
    m_delegate.SetNull();
}

} // namespace Corvanth::Script
