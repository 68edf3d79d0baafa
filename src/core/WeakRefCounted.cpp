/*
 * Makes one weak record per resource on first request and empties it in the destructor, so a
 * record can outlive its target. The record holds a plain pointer, never a reference.
 */
#include "core/WeakRefCounted.h"

namespace Corvanth
{

WeakRefCounted::WeakRecord::WeakRecord(HeapKey, const WeakRefCounted* target) noexcept : m_target(target) {}

bool WeakRefCounted::WeakRecord::IsAlive() const
{
    std::lock_guard guard(m_mutex);
    // The count can reach zero before the destructor clears the pointer, so both are tested.
    return m_target && m_target->GetRefCount() > 0;
}

std::size_t WeakRefCounted::WeakRecord::GetSize() const
{
    return sizeof(WeakRecord);
}

void WeakRefCounted::WeakRecord::Clear() noexcept
{
    std::lock_guard guard(m_mutex);
    m_target = nullptr;
}

WeakRefCounted::~WeakRefCounted()
{
    if (m_record)
        m_record->Clear();
}

RefPtr<WeakRefCounted::WeakRecord> WeakRefCounted::GetWeakRecord() const
{
    std::lock_guard guard(m_recordMutex);
    if (!m_record)
        m_record = MakeRef<WeakRecord>(this);
    return m_record;
}

std::size_t WeakRefCounted::GetSize() const
{
    return sizeof(WeakRefCounted);
}

} // namespace Corvanth
