#pragma once
// A script array: a growable list of values.

#include "script/vm/Collectable.h"

#include <vector>

namespace Corvanth::Script
{

class Array : public Collectable
{
public:
    static Array* Create(VmState* vm, std::size_t size = 0);

    std::vector<Value>& Items() { return m_items; }

    void Mark(CollectionMarker& marker) override;
    void ClearReferences() override;

private:
    Array(VmState* vm, std::size_t size) : Collectable(OT_ARRAY, vm), m_items(size) {}

    std::vector<Value> m_items;
};

} // namespace Corvanth::Script
