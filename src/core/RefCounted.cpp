/*
 * Implements the atomic count behind shared ownership. Single-reference calls forward to the batch
 * versions, so the first-reference rule and the deletion each live in one place.
 */
#include "core/RefCounted.h"

namespace Corvanth
{

RefCounted::RefCounted() noexcept
{
    m_count.store(-1, std::memory_order_release);
}

RefCounted::~RefCounted() = default;

std::size_t RefCounted::GetSize() const
{
    return sizeof(RefCounted);
}

std::size_t RefCounted::GetExternalSize() const
{
    return 0;
}

void RefCounted::AddRef() const noexcept
{
    AddRefs(1);
}

void RefCounted::AddRefs(std::int32_t added) const noexcept
{
    // The starting -1 is replaced, not added to: a batch of 64 on a new object gives 64, not 63.
    std::int32_t count = m_count.load(std::memory_order_relaxed);
    // Two threads taking the first reference at once must not both see -1.
    while (!m_count.compare_exchange_weak(count, count == -1 ? added : count + added, std::memory_order_acq_rel,
                                          std::memory_order_relaxed))
    {
    }
}

bool RefCounted::TryAddRef() const noexcept
{
    std::int32_t count = m_count.load(std::memory_order_relaxed);
    // A failed exchange reloads count, so the test runs again on the fresh value and stops if the
    // last holder has gone meanwhile.
    while (count > 0)
    {
        if (m_count.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel,
                                          std::memory_order_relaxed))
            return true;
    }
    return false;
}

void RefCounted::Release() const noexcept
{
    ReleaseRefs(1);
}

void RefCounted::ReleaseRefs(std::int32_t released) const noexcept
{
    // fetch_sub returns the count from before the subtraction, so equality means it just reached
    // zero: releasing 3 of 3 deletes, 3 of 5 leaves 2.
    if (m_count.fetch_sub(released, std::memory_order_acq_rel) == released)
        delete this;
}

} // namespace Corvanth
