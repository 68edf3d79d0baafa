#pragma once
// An instance of a script class: its own field values, a user pointer for native code, and the
// hooks native code installs (release when freed, mark when the collection reaches it).

#include "script/vm/Collectable.h"

#include <vector>

namespace Corvanth::Script
{

using SQRELEASEHOOK = SQInteger (*)(SQUserPointer pointer, SQInteger size);
using SQMARKHOOK = SQInteger (*)(SQUserPointer pointer);

class Instance : public Collectable
{
public:
    static Instance* Create(VmState* vm, Class* type);
    ~Instance() override;

    Class* GetClass() const { return m_class.AsClass(); }
    std::vector<Value>& Fields() { return m_fields; }
    Instance* Clone() const;

    SQUserPointer m_userPointer = nullptr;
    SQRELEASEHOOK m_releaseHook = nullptr;
    SQMARKHOOK m_markHook = nullptr;

    void Mark(CollectionMarker& marker) override;
    void ClearReferences() override;

private:
    Instance(VmState* vm, Class* type);

    Value m_class;
    std::vector<Value> m_fields;
};

} // namespace Corvanth::Script
