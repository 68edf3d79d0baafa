#pragma once
// A view onto an array of embedded objects under one key: the length under
// "embed-array:<key>.Length" and the elements under "<key>[i]", both read through the parent
// chain. Holds no state beyond its key; main thread only.

#include "KeyRef.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Corvanth
{

class EmbedArray : public KeyRef
{
public:
    EmbedArray(StorageObject* object, std::string_view key);

    // A stored length above this is malformed data: the array reads as empty (one stderr line).
    static constexpr std::uint32_t kMaxCount = 65'535;

    std::string LengthKey() const;
    std::uint32_t Count() const;
    StorageObject* At(std::uint32_t index) const;
    std::vector<StorageObject*> ToList() const;

    // The object itself holds the length key.
    bool IsOwn() const;
    bool IsEmpty() const { return Count() == 0; }
    // Fails with "The array must be overridden before changing that." unless the array is own.
    void EnsureOwn() const;
    void SetAt(std::uint32_t index, StorageObject* element) const;
    void Append(StorageObject* element) const;
    void AppendAll(const std::vector<StorageObject*>& elements) const;
    void Override(bool copyElements) const;
    void Clear(bool keepOwnEmptyArray) const;

private:
    std::string ElementKey(std::uint32_t index) const;
};

} // namespace Corvanth
