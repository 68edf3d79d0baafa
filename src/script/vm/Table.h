#pragma once
// A script table: a hash map with an optional delegate table consulted for missing keys.

#include "script/vm/Collectable.h"
#include "script/vm/ValueMap.h"

namespace Corvanth::Script
{

class Table : public Collectable
{
public:
    static Table* Create(VmState* vm);

    ValueMap& Slots() { return m_slots; }
    const Value& GetDelegate() const { return m_delegate; }
    void SetDelegate(const Value& delegate) { m_delegate = delegate; }
    Table* Clone() const;

    void Mark(CollectionMarker& marker) override;
    void ClearReferences() override;

private:
    explicit Table(VmState* vm) : Collectable(OT_TABLE, vm) {}

    ValueMap m_slots;
    Value m_delegate;
};

} // namespace Corvanth::Script
