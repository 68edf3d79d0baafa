/*
 * Computes an item's fee from its recommended price, with a base amount and a cap.
 */
#include "ItemFees.h"

#include "game/model/items/ItemData.h"
#include "world/sprites/Object.h"

#include <algorithm>

namespace Corvanth
{

std::int64_t ItemFees::GetFee(const Object* object)
{
    auto* item = object != nullptr ? dynamic_cast<Model::ItemData*>(object->GetItemData()) : nullptr;
    if (item == nullptr)
        return 0;
    // Whole-number division: 1,000 gives 75, and the cap is reached at 4,999,500.
    return std::min(item->GetRecommendedPrice() / 20 + 25, kFeeLimit);
}

} // namespace Corvanth
