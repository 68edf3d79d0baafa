#pragma once
// A reference-counted resource that hands out a weak record: a holder of the record gets a new
// strong reference while the resource lives and none once it is gone. Any thread may use both.

#include "core/RefCounted.h"

#include <cstddef>
#include <mutex>

namespace Corvanth
{

class WeakRefCounted : public RefCounted
{
public:
    // Shared by every weak holder of one resource; the resource clears it when it is destroyed.
    class WeakRecord final : public RefCounted
    {
    public:
        WeakRecord(HeapKey, const WeakRefCounted* target) noexcept;

        // A new reference to the resource, or null once it is gone or on its way out.
        template <typename T = WeakRefCounted>
        RefPtr<T> Lock() const
        {
            std::lock_guard guard(m_mutex);
            if (!m_target || !m_target->TryAddRef())
                return nullptr;
            return RefPtr<T>(static_cast<T*>(const_cast<WeakRefCounted*>(m_target)), kAdoptReference);
        }
        bool IsAlive() const;

        std::size_t GetSize() const override;

    private:
        friend class WeakRefCounted;
        void Clear() noexcept;

        // Held while a holder turns the record into a reference, so the destructor waits for it.
        mutable std::mutex m_mutex;
        const WeakRefCounted* m_target;
    };

    WeakRefCounted() noexcept = default;
    ~WeakRefCounted() override;

    // Made on the first request and shared by all later ones.
    RefPtr<WeakRecord> GetWeakRecord() const;

    std::size_t GetSize() const override;

private:
    mutable std::mutex m_recordMutex;
    mutable RefPtr<WeakRecord> m_record;
};

} // namespace Corvanth
