// The display creatures and item objects that the session's window models put into the sprite
// manager leave it again: trade partners on every state record and at the trade's end, shop
// merchants and conversation speakers when the next one comes, and bank items when the bank is
// replaced or closed. The display creatures come from the game view's own hooks.

#include "core/GC.h"
#include "game/model/catalog/CatalogPaths.h"
#include "game/model/creatures/Creature.h"
#include "game/session/models/ClientContainerModel.h"
#include "game/session/models/ClientNpcShopModel.h"
#include "game/session/models/ClientTradeModel.h"
#include "game/session/support/ItemSessionTest.h"
#include "game/view/frame/ClientViewHooks.h"
#include "gameserver/SocialWorld.h"
#include "net/wire/GameChannels.h"
#include "world/sprites/Object.h"

#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

class ShownModels : public virtual GCObject
{
public:
    void OnBank(ModelEventArgs& args) { bank = dynamic_cast<ClientContainerModel*>(args.GetModel()); }
    void OnShop(ModelEventArgs& args) { shop = dynamic_cast<ClientNpcShopModel*>(args.GetModel()); }
    void Trace() override
    {
        GC::AddRoot(bank);
        GC::AddRoot(shop);
    }

    ClientContainerModel* bank = nullptr;
    ClientNpcShopModel* shop = nullptr;
};

class SessionSpriteCountsTest : public ItemSessionTest
{
protected:
    void SetUp() override
    {
        // The display creatures wear the record's parts in the player's slots.
        std::string slots = "<Integers><Integer Key=\"string-array:Equipment Slots.Length\" Value=\"16\"/>"
                            "</Integers><Strings>";
        for (int index = 0; index < 16; ++index)
            slots += "<String Key=\"Equipment Slots[" + std::to_string(index) + "]\" Value=\"" + kSlots[index] +
                     "\"/>";
        folder.WriteFile(Model::CreatureTemplatePath(),
                         "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>" + slots +
                             "</Strings></Object>\n");
        hooks.appearances = &m_viewHooks;
        ItemSessionTest::SetUp();
        shown = GC::New<ShownModels>();
        session->BankOpened().Subscribe<&ShownModels::OnBank>(shown);
        session->BuyMarketOpened().Subscribe<&ShownModels::OnShop>(shown);
    }
    void TearDown() override
    {
        hooks.appearances = nullptr;
        ItemSessionTest::TearDown();
    }

    // A humanoid holding object 5 (the sword) as its weapon and wearing nothing else.
    static ScriptBytes ArmedAppearance(const std::string& name) { return HumanoidAppearance(name, false, 5); }
    std::size_t Count() const { return session->GetSprites()->GetSpriteCount(); }
    bool Holds(Sprite* sprite) const { return sprite != nullptr && session->GetSprites()->Contains(sprite); }
    static Sprite* Weapon(Model::Creature* creature)
    {
        return creature != nullptr ? creature->GetEquippedObject("Weapon") : nullptr;
    }

    ShownModels* shown = nullptr;

private:
    ClientViewHooks m_viewHooks;
};

TEST_F(SessionSpriteCountsTest, TradePartnersStayOneCreatureAndLeaveWithTheTrade)
{
    const std::size_t before = Count();
    Deliver(kChannelTrade, TradeStateRecord(7, 0, 1, {}, ArmedAppearance("Bram")));
    ClientTradeModel* trade = session->GetTrade();
    ASSERT_NE(trade, nullptr);
    auto* first = dynamic_cast<Model::Creature*>(trade->GetPartner());
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(Holds(Weapon(first)));
    EXPECT_EQ(Count(), before + 2) << "the partner and the sword it holds";

    // The trade's tick brings the same looks again and again.
    for (std::uint32_t stamp = 2; stamp < 7; ++stamp)
        Deliver(kChannelTrade, TradeStateRecord(7, 0, stamp, {}, ArmedAppearance("Bram")));
    EXPECT_EQ(trade->GetPartner(), first);
    EXPECT_EQ(Count(), before + 2);

    // Other looks make another partner, and the first one leaves with its sword.
    Sprite* firstWeapon = Weapon(first);
    Deliver(kChannelTrade, TradeStateRecord(7, 0, 8, {}, ArmedAppearance("Bram the Bold")));
    auto* second = dynamic_cast<Model::Creature*>(trade->GetPartner());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(Holds(first));
    EXPECT_FALSE(Holds(firstWeapon));
    EXPECT_EQ(Count(), before + 2);

    Deliver(kChannelTrade, Byte(4));
    EXPECT_EQ(session->GetTrade(), nullptr);
    EXPECT_FALSE(Holds(second));
    EXPECT_EQ(Count(), before);
}

TEST_F(SessionSpriteCountsTest, MerchantsAndSpeakersLeaveWhenTheNextOneComes)
{
    const std::size_t before = Count();
    Model::Creature* last = nullptr;
    for (int shop = 0; shop < 5; ++shop)
    {
        Deliver(kChannelNpcShopScrambled,
                Scrambled(Byte(1) + Short(2) + Byte(0) + Subpacket(ArmedAppearance("Tilda"))));
        ASSERT_NE(shown->shop, nullptr);
        Model::Creature* merchant = shown->shop->GetMerchant();
        ASSERT_TRUE(Holds(merchant));
        EXPECT_FALSE(Holds(last)) << shop;
        last = merchant;
    }
    EXPECT_EQ(Count(), before + 2);

    std::size_t withShop = Count();
    for (std::uint16_t page = 300; page < 305; ++page)
        Deliver(kChannelNpcDialogueScrambled,
                Scrambled(ConversationRecord(page, "Well met.", {{"Bye", 1}}, ArmedAppearance("Old Mara"))));
    EXPECT_EQ(Count(), withShop + 2) << "one speaker with its sword";
    Deliver(kChannelServerSignal, {});
    EXPECT_EQ(Count(), withShop);
}

TEST_F(SessionSpriteCountsTest, BankItemsLeaveWithTheBankThatHeldThem)
{
    const auto bankOf = [](std::uint8_t number)
    {
        ScriptBytes bytes = Byte(number) + Long(0);
        for (std::uint8_t cell : {0, 1, 2})
            bytes = bytes + Byte(cell) + ItemRecordBytes({.objectNumber = 5, .quantity = 1});
        return bytes;
    };
    const std::size_t before = Count();
    // Each bank number replaces the open bank.
    for (std::uint8_t number = 1; number <= 5; ++number)
        Deliver(kChannelContainer, bankOf(number));
    EXPECT_EQ(Count(), before + 3);
    // A refresh of the same bank keeps its three items.
    Deliver(kChannelContainer, bankOf(5));
    EXPECT_EQ(Count(), before + 3);

    ASSERT_NE(shown->bank, nullptr);
    shown->bank->Close();
    EXPECT_EQ(Count(), before);
}

} // namespace
} // namespace Corvanth
