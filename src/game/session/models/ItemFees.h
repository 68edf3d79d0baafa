#pragma once
// What the post office and the market charge for an item: its recommended price / 20 + 25,
// at most 250,000 (nothing for no item). Main thread only.

#include <cstdint>

namespace Corvanth
{

class Object;

class ItemFees
{
public:
    static constexpr std::int64_t kFeeLimit = 250'000;

    ItemFees() = delete;

    // 0 for null or an object without item data.
    static std::int64_t GetFee(const Object* object);
};

} // namespace Corvanth
