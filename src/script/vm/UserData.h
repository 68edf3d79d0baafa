#pragma once
// A block of native bytes owned by the VM, with a type tag and a release hook run when freed.

#include "script/vm/Collectable.h"
#include "script/vm/Instance.h"

#include <memory>

namespace Corvanth::Script
{

class UserData : public Collectable
{
public:
    static UserData* Create(VmState* vm, std::size_t size);
    ~UserData() override;

    SQUserPointer Data() { return m_data.get(); }
    std::size_t Size() const { return m_size; }

    SQUserPointer m_typeTag = nullptr;
    SQRELEASEHOOK m_releaseHook = nullptr;

    void Mark(CollectionMarker&) override {}
    void ClearReferences() override {}

private:
    UserData(VmState* vm, std::size_t size);

    std::size_t m_size;
    std::unique_ptr<std::max_align_t[]> m_data;
};

} // namespace Corvanth::Script
