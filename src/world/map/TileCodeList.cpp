#include "TileCodeList.h"

#include "core/Console.h"
#include "core/Exceptions.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <mutex>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr std::uint32_t kFnvOffsetBasis = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;

struct alignas(64) Bucket
{
    std::recursive_mutex lock;
    std::vector<TileCodeList*> lists;
};

struct Table
{
    Bucket buckets[TileCodeTable::kBucketCount];
};

// Never destroyed: code lists held by other static objects may still be released during exit.
Table& GetTable()
{
    static Table* table = new Table;
    return *table;
}

Bucket& GetBucket(std::uint32_t hash)
{
    return GetTable().buckets[hash & 0xFF];
}

std::atomic<std::uint64_t> s_nestedLocks{0};
thread_local int t_heldLocks = 0;

// Holds one bucket's lock and counts any second lock that a thread takes meanwhile.
class BucketGuard
{
public:
    explicit BucketGuard(Bucket& bucket) : m_lock(bucket.lock)
    {
        if (t_heldLocks++ > 0)
            s_nestedLocks.fetch_add(1, std::memory_order_relaxed);
    }
    ~BucketGuard() { --t_heldLocks; }
    BucketGuard(const BucketGuard&) = delete;
    BucketGuard& operator=(const BucketGuard&) = delete;

private:
    std::lock_guard<std::recursive_mutex> m_lock;
};

// The listed list of the hash whose codes match, with a new reference, or none; the caller holds
// the bucket's lock. A list whose last reference is going waits in its destructor for that lock:
// it must not come back to life, so it counts as absent.
template <typename Matches>
TileCodeRef FindListedLocked(Bucket& bucket, std::uint32_t hash, Matches matches)
{
    for (TileCodeList* list : bucket.lists)
        if (list->GetHash() == hash && matches(list->GetCodes()) && list->TryAddRef())
            return TileCodeRef(list, kAdoptReference);
    return {};
}

template <typename Matches>
TileCodeRef FindListed(std::uint32_t hash, Matches matches)
{
    Bucket& bucket = GetBucket(hash);
    BucketGuard guard(bucket);
    return FindListedLocked(bucket, hash, matches);
}

} // namespace

TileCodeArray::TileCodeArray(const TileCodeArray& other)
{
    Assign(other);
}

TileCodeArray& TileCodeArray::operator=(const TileCodeArray& other)
{
    Assign(other);
    return *this;
}

void TileCodeArray::Insert(const TileCode& code)
{
    if (code.IsEmpty())
        ThrowRequirementNotMet();
    std::uint32_t place = 0;
    while (place < m_count && m_codes[place] < code)
        ++place;
    if (place < m_count && m_codes[place] == code)
        return;
    auto codes = std::make_unique<TileCode[]>(m_count + 1);
    for (std::uint32_t i = 0; i < place; ++i)
        codes[i] = m_codes[i];
    codes[place] = code;
    for (std::uint32_t i = place; i < m_count; ++i)
        codes[i + 1] = m_codes[i];
    m_codes = std::move(codes);
    ++m_count;
}

void TileCodeArray::Clear() noexcept
{
    m_codes.reset();
    m_count = 0;
}

void TileCodeArray::Assign(const TileCodeArray& other)
{
    if (this == &other)
        return;
    std::unique_ptr<TileCode[]> codes;
    if (other.m_count != 0)
    {
        codes = std::make_unique<TileCode[]>(other.m_count);
        for (std::uint32_t i = 0; i < other.m_count; ++i)
            codes[i] = other.m_codes[i];
    }
    m_codes = std::move(codes);
    m_count = other.m_count;
}

void TileCodeArray::CopyFrom(const TileCodeRef& reference)
{
    if (reference)
        Assign(reference->GetCodes());
    else
        Clear();
}

std::uint32_t TileCodeArray::Hash() const
{
    std::uint32_t hash = kFnvOffsetBasis;
    for (std::uint32_t i = 0; i < m_count; ++i)
    {
        const std::uint8_t* bytes = m_codes[i].GetBytes();
        for (std::uint32_t k = 0; k < m_codes[i].GetLength(); ++k)
            hash = (hash ^ bytes[k]) * kFnvPrime;
    }
    return hash;
}

bool operator==(const TileCodeArray& a, const TileCodeArray& b)
{
    if (a.m_count != b.m_count)
        return false;
    for (std::uint32_t i = 0; i < a.m_count; ++i)
        if (!(a.m_codes[i] == b.m_codes[i]))
            return false;
    return true;
}

TileCodeList::TileCodeList(const TileCodeArray& codes, std::uint32_t hash) : m_codes(codes), m_hash(hash) {}

TileCodeList::~TileCodeList()
{
    Bucket& bucket = GetBucket(m_hash);
    bool found = false;
    {
        BucketGuard guard(bucket);
        auto place = std::find(bucket.lists.begin(), bucket.lists.end(), this);
        if (place != bucket.lists.end())
        {
            bucket.lists.erase(place);
            found = true;
        }
    }
    if (!found)
    {
        // A destructor must not throw: the fault is recorded as the last error and reported.
        const InvalidOperationException failure("This should be in the storage table!");
        Console::WriteLine(failure.what());
#ifdef VELMOR_WORLD_DEBUG_CHECKS
        assert(!"This should be in the storage table!");
#endif
    }
}

std::uint32_t TileCodeList::GetCount(const TileCodeRef& reference)
{
    return reference ? reference->m_codes.GetCount() : 0;
}

const TileCode& TileCodeList::EmptyCode()
{
    static const TileCode empty{};
    return empty;
}

const TileCode& TileCodeList::GetCode(const TileCodeRef& reference, std::uint32_t index)
{
    if (!reference || index >= reference->m_codes.GetCount())
        return EmptyCode();
    return reference->m_codes[index];
}

TileCodeRef TileCodeList::FromField(const std::uint8_t* field)
{
    TileCodeRef reference;
    std::uint32_t length = TileCode::kFieldSize;
    while (length > 0 && field[length - 1] == 0)
        --length;
    if (length == 0)
        return reference;
    // Map loads ask for the same few codes again and again: a list that exists is found without
    // building a code or an array first.
    std::uint32_t hash = kFnvOffsetBasis;
    for (std::uint32_t k = 0; k < length; ++k)
        hash = (hash ^ field[k]) * kFnvPrime;
    const std::string_view bytes(reinterpret_cast<const char*>(field), length);
    reference = FindListed(hash, [bytes](const TileCodeArray& codes)
                           { return codes.GetCount() == 1 && codes[0].GetView() == bytes; });
    if (reference)
        return reference;
    TileCodeArray array;
    array.Insert(TileCode::FromField(field));
    TileCodeTable::Store(reference, array);
    return reference;
}

bool TileCodeList::ToField(const TileCodeRef& reference, std::uint8_t* field)
{
    const TileCode& first = GetCode(reference, 0);
    if (first.IsEmpty())
        return false;
    first.ToField(field);
    return true;
}

void TileCodeTable::Store(TileCodeRef& reference, const TileCodeArray& array)
{
    if (array.GetCount() == 0)
    {
        reference.Reset();
        return;
    }
    const std::uint32_t hash = array.Hash();
    Bucket& bucket = GetBucket(hash);
    TileCodeRef result;
    {
        BucketGuard guard(bucket);
        result =
            FindListedLocked(bucket, hash, [&array](const TileCodeArray& codes) { return codes == array; });
        if (!result)
        {
            bucket.lists.reserve(bucket.lists.size() + 1);
            auto* list = new TileCodeList(array, hash);
            bucket.lists.push_back(list);
            result = TileCodeRef(list);
        }
    }
    // The previous list is released outside the lock, so its destructor never waits for a second
    // bucket while this one is held.
    reference = std::move(result);
}

std::size_t TileCodeTable::GetBucketSize(int bucket)
{
    Bucket& entry = GetTable().buckets[bucket & 0xFF];
    BucketGuard guard(entry);
    return entry.lists.size();
}

void TileCodeTable::Unlist(const TileCodeList& list)
{
    Bucket& bucket = GetBucket(list.m_hash);
    BucketGuard guard(bucket);
    auto place = std::find(bucket.lists.begin(), bucket.lists.end(), &list);
    if (place != bucket.lists.end())
        bucket.lists.erase(place);
}

std::uint64_t TileCodeTable::GetNestedLockCount()
{
    return s_nestedLocks.load(std::memory_order_relaxed);
}

} // namespace Corvanth
