// The market listing of channel 100 and the purchase and sale requests that the recording
// server receives.

#include "core/GC.h"
#include "game/session/models/ClientMarketModel.h"
#include "game/session/requests/FeatureRequest.h"
#include "game/session/support/ItemSessionTest.h"
#include "net/wire/GameChannels.h"
#include "support/ExpectThrowText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Feeds market listings to the session and checks how the models read them and which requests they
// send back. Request opens a model for one category and so sends a request, Deliver plays the
// server's reply built from ListingRecord entries, and SentOn shows what the server received. A
// model has to be requested before its listing arrives, because the reply completes a model that
// is already waiting. ClearSent separates the packets of one stage from those of the next.
ScriptBytes ListingRecord(std::uint16_t number, std::uint32_t price, std::string_view seller)
{
    // The entry number goes out high part first: 300 becomes a compact 1 followed by the byte
    // 0x2C.
    return CompactShort(number >> 8) + Byte(static_cast<std::uint8_t>(number & 0xFF)) + Long(price) +
           Subpacket(Latin1(seller)) + ItemRecordBytes({.objectNumber = 5, .quantity = 4});
}

class MarketModelTest : public ItemSessionTest
{
protected:
    ClientMarketModel* Request(const char* category)
    {
        return dynamic_cast<ClientMarketModel*>(session->RequestMarket(category));
    }
};

TEST_F(MarketModelTest, ListingOfItsCategoryCompletesTheModelOnce)
{
    ClearSent();
    // Category names are case-sensitive. The failed request also sends nothing, as the list
    // checked below holds only the two valid ones.
    ExpectThrowText<RuntimeException>([&] { Request("weapons"); }, "Unknown market requested.");
    ClientMarketModel* spells = Request("Spells");
    ClientMarketModel* weapons = Request("Weapons");
    ASSERT_NE(spells, nullptr);
    EXPECT_EQ(SentOn(kChannelFeatureRequest), (std::vector<Bytes>{{32, 3}, {32, 1}}));

    // Category 2 belongs to neither waiting model, which asked for 3 and 1, so the weapons model
    // must stay open.
    Deliver(kChannelFeatureReply, Byte(32) + Byte(2) + ListingRecord(1, 150, "Ann"));
    EXPECT_FALSE(weapons->IsCompleted());
    Deliver(kChannelFeatureReply,
            Byte(32) + Byte(1) + ListingRecord(300, 150, "Ann") + ListingRecord(2, 7, "Bob"));
    EXPECT_TRUE(weapons->HasSucceeded());
    ASSERT_EQ(weapons->GetCount(), 2);
    EXPECT_EQ(weapons->GetName(0), u"Ann");
    EXPECT_NE(weapons->GetItem(1), nullptr);
    EXPECT_EQ(weapons->GetUnitPrice(0), 1.5f);
    // Prices arrive in hundredths, so 150 is 1.5 each. Three cost 4.5, which comes out as the
    // whole number 5.
    EXPECT_EQ(weapons->GetPrice(0, 3), 5);
    EXPECT_EQ(weapons->GetUnitPrice(1), 7.0f * 0.01f);
    ExpectThrowText<ArgumentOutOfRangeException>([&] { weapons->GetName(2); }, "index: Value out of range.");
    // It listens no more; the spells model still waits.
    Deliver(kChannelFeatureReply, Byte(32) + Byte(1) + ListingRecord(9, 1, "Cy"));
    EXPECT_EQ(weapons->GetCount(), 2);
    EXPECT_FALSE(spells->IsCompleted());

    ClearSent();
    auto* purchase = dynamic_cast<PurchaseRequest*>(weapons->Buy(0, 3));
    ASSERT_NE(purchase, nullptr);
    // Entry number 300 travels low byte first here, as 0x2C 0x01, unlike in the listing. The later
    // 3 is the amount bought.
    EXPECT_EQ(SentOn(kChannelFeatureRequest), (std::vector<Bytes>{{34, 1, 0, 0x2C, 0x01, 0, 3, 0}}));
    Deliver(kChannelFeatureReply, {34, 2});
    EXPECT_TRUE(purchase->HasSucceeded());
}

TEST_F(MarketModelTest, SalesSendHundredthsAndFeesFollowCitizenship)
{
    FillInventory({{0, 1, 0}});
    ClientMarketModel* market = Request("Armor");
    Object* carried = InventoryObject(0, 1);
    Object* ground = LooseObject(4);
    // Only the object in the inventory can be sold. The loose one is refused, has no listing tax
    // at this point and makes Sell throw.
    EXPECT_TRUE(market->CanSell(carried));
    EXPECT_FALSE(market->CanSell(ground));
    EXPECT_EQ(market->GetListingTax(carried), 25);
    EXPECT_EQ(market->GetListingTax(ground), 0);
    ExpectThrowText<std::invalid_argument>([&] { market->Sell(ground, 5.0); }, "object: Can't sell!");
    // NaN is the one price here that throws. The extreme but ordinary numbers below are brought
    // into range instead.
    ExpectThrowText<ArgumentOutOfRangeException>(
        [&] { market->Sell(carried, std::numeric_limits<double>::quiet_NaN()); }, "price: Out of range.");

    ClearSent();
    // Prices become hundredths, kept between 1 and 2,000,000,000. Zero and -3 both give 1, 12.345
    // is 1234.5 hundredths and rounds to 1235, 1e12 is cut to the upper limit, and 20,000,000
    // lands exactly on it.
    const double prices[] = {0.0, 12.345, -3.0, 1e12, 20'000'000.0};
    for (double price : prices)
        EXPECT_NE(dynamic_cast<SellRequest*>(market->Sell(carried, price)), nullptr);
    // Longs: a byte of 8,000,000s, then a medium.
    auto sale = [](std::uint32_t hundredths)
    { return Bytes{33, 2, 6} + Byte(static_cast<std::uint8_t>(hundredths / 8'000'000)) + Medium(hundredths % 8'000'000); };
    // The upper limit fits the wire form: 2,000,000,000 is 250 times 8,000,000 with nothing left
    // over, and 250 fits in a byte. 1235 goes out as 0 and then 1235.
    EXPECT_EQ(SentOn(kChannelFeatureRequest),
              (std::vector<Bytes>{sale(1), sale(1235), sale(1), sale(2'000'000'000), sale(2'000'000'000)}));

    // The tag has no payload; its arrival alone changes the tax on a model that is already open,
    // from 25 to 2 for the carried object and from 0 to 2 for the loose one.
    Deliver(kChannelCitizenTag, {});
    EXPECT_EQ(market->GetListingTax(carried), 2);
    EXPECT_EQ(market->GetListingTax(ground), 2);
}

} // namespace
} // namespace Corvanth
