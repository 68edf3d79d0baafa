/*
 * Allocates zeroed, maximally aligned blocks for native data and hands each to its release hook,
 * if one is set, before the memory is freed.
 */
#include "script/vm/UserData.h"

namespace Corvanth::Script
{

UserData::UserData(VmState* vm, std::size_t size)
    : Collectable(OT_USERDATA, vm), m_size(size),
      m_data(std::make_unique<std::max_align_t[]>((size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t) + 1))
{
}

UserData* UserData::Create(VmState* vm, std::size_t size)
{
    return new UserData(vm, size);
}

UserData::~UserData()
{
    if (m_releaseHook)
        m_releaseHook(m_data.get(), static_cast<SQInteger>(m_size));
}

} // namespace Corvanth::Script
