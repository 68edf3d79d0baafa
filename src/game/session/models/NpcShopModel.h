#pragma once
// A merchant's offer as the shop window reads it: the goods (the item list's two operations),
// the merchant and its name, the prices and the purchase of one line. Main thread only.

#include "ItemListModel.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

namespace Model
{
class Creature;
}

class NpcShopModel : public ItemListModel
{
public:
    virtual Model::Creature* GetMerchant() const = 0;
    virtual std::u16string GetMerchantName() const = 0;
    // "index: Value out of range." when the index is not below the count.
    virtual std::int64_t GetPrice(int index) const = 0;
    virtual void Buy(int index) = 0;

protected:
    ~NpcShopModel() override = default;
};

} // namespace Corvanth
