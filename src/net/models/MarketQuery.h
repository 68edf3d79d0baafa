#pragma once
// The listings of one market category ("Weapons" 1, "Armor" 2, "Spells" 3, "Other" 4): the
// request writes channel 100 (byte 32, category code) and the reply with code 32 and the same
// category finishes it. Buying and selling create requests of the session. Main thread only.

#include "net/session/Query.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Corvanth
{

class MarketQuery : public Query<MarketQuery>
{
public:
    // The code of a category name; RuntimeException "Unknown market requested." for any other.
    static std::uint8_t GetCategoryCode(std::string_view category);

    virtual GCObject* GetItem(int index) const = 0;
    virtual int GetCount() const = 0;
    // The listing's price, kept in hundredths, times 0.01.
    virtual float GetUnitPrice(int index) const = 0;
    // The ceiling of unit price times quantity.
    virtual std::int64_t GetPrice(int index, std::int64_t quantity) const = 0;
    virtual std::u16string GetName(int index) const = 0;
    // Channel 100: byte 34, byte category, medium listing number, medium quantity.
    virtual GCObject* Buy(int index, std::int64_t quantity) = 0;
    // The object is an item that has a value.
    virtual bool CanSell(GCObject* object) const = 0;
    // 2 for a citizen; else 0 when CanSell refuses; else min(value / 20 + 25, 250,000).
    virtual std::int64_t GetListingTax(GCObject* object) const = 0;
    // Channel 100: byte 33, byte category, byte cell code, long price in hundredths;
    // "object: Can't sell!" for an object CanSell refuses.
    virtual GCObject* Sell(GCObject* object, double price) = 0;

protected:
    ~MarketQuery() override = default;
    MarketQuery* GetSender() override { return this; }
};

} // namespace Corvanth
