#pragma once
// The shared, immutable lists of tile codes that map cell levels refer to, and the process-wide
// table that makes every list of equal codes one object. The table may be used from any thread:
// each of its 256 buckets has its own recursive lock, and no operation holds two of them.

#include "core/RefCounted.h"
#include "TileCode.h"

#include <cstdint>
#include <memory>

namespace Corvanth
{

class TileCodeList;
// A cell level's codes: one counted reference to a shared list, or none.
using TileCodeRef = RefPtr<TileCodeList>;

// A plain value: codes in increasing order, without duplicates and without empty codes.
class TileCodeArray
{
public:
    TileCodeArray() = default;
    TileCodeArray(const TileCodeArray& other);
    TileCodeArray& operator=(const TileCodeArray& other);
    TileCodeArray(TileCodeArray&& other) noexcept = default;
    TileCodeArray& operator=(TileCodeArray&& other) noexcept = default;

    // An empty code throws "Requirement not met."; a code already present changes nothing.
    void Insert(const TileCode& code);
    void Clear() noexcept;
    void Assign(const TileCodeArray& other);
    // The codes of a shared list; none gives an empty array.
    void CopyFrom(const TileCodeRef& reference);

    std::uint32_t GetCount() const { return m_count; }
    const TileCode& operator[](std::uint32_t index) const { return m_codes[index]; }
    // 32-bit FNV-1a over the bytes of every code in order; the lengths do not enter it.
    std::uint32_t Hash() const;

    friend bool operator==(const TileCodeArray& a, const TileCodeArray& b);

private:
    std::unique_ptr<TileCode[]> m_codes;
    std::uint32_t m_count = 0;
};

class TileCodeList : public RefCounted
{
public:
    const TileCodeArray& GetCodes() const { return m_codes; }
    std::uint32_t GetHash() const { return m_hash; }

    // 0 for a none reference.
    static std::uint32_t GetCount(const TileCodeRef& reference);
    // The shared empty code for a none reference or an index past the end.
    static const TileCode& GetCode(const TileCodeRef& reference, std::uint32_t index);
    // The shared list of the single code in the field; none for a field of zeros.
    static TileCodeRef FromField(const std::uint8_t* field);
    // Writes the first code into the field and returns true; false, field untouched, when there
    // is none.
    static bool ToField(const TileCodeRef& reference, std::uint8_t* field);

    static const TileCode& EmptyCode();

protected:
    // Removes the list from its bucket.
    ~TileCodeList() override;

private:
    friend class TileCodeTable;
    TileCodeList(const TileCodeArray& codes, std::uint32_t hash);

    TileCodeArray m_codes;
    std::uint32_t m_hash;
};

class TileCodeTable
{
public:
    static constexpr int kBucketCount = 256;

    // Points the reference to the shared list of the array's codes, creating it when there is
    // none; an empty array makes the reference none. The previous list is released afterwards.
    static void Store(TileCodeRef& reference, const TileCodeArray& array);

    // The number of lists in a bucket.
    static std::size_t GetBucketSize(int bucket);
    // Takes a list out of its bucket without destroying it. Its destruction then reports
    // "This should be in the storage table!"; for diagnosing a damaged table.
    static void Unlist(const TileCodeList& list);
    // How often a thread took a bucket lock while it held another one (always 0 here: the lists
    // are released outside the locks).
    static std::uint64_t GetNestedLockCount();
};

} // namespace Corvanth
