// The merchant's shop window in the whole client against the test game server: the server's
// merchant lists open it (or, when empty, a message with the merchant's name), each list
// replaces the window of the one before, and a choice goes out on channel 57.

#include "MarketTestSupport.h"
#include "client/forms/market/MarketForm.h"
#include "gui/Desktop.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/SButton.h"
#include "gui/controls/SForm.h"
#include "gui/controls/TextBox.h"
#include "net/wire/GameChannels.h"

namespace Corvanth
{
namespace
{

using namespace Testing;

constexpr int kChoiceChannel = kChannelNpcShopBuy;
constexpr std::uint16_t kSword = 1;
constexpr std::uint16_t kBow = 2;

std::vector<std::u16string> RowTexts(ListBox* list, std::size_t row)
{
    std::vector<std::u16string> texts;
    CollectTexts(list->GetItem(row), texts);
    return texts;
}

class MerchantDisplayTest : public MarketDisplayTestBase
{
protected:
    void OpenShop(std::uint8_t kind, const ScriptBytes& looks, const std::vector<TestShopLine>& lines)
    {
        Server([&](TestMarketplace& marketplace) { marketplace.OpenShop(3, kind, looks, lines); });
    }
};

TEST_F(MerchantDisplayTest, AnEmptyListShowsTheMessageWithTheMerchantsName)
{
    OpenShop(0, MerchantLooks("Bram"), {});
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return ShowsText(manager->GetDesktop(), u"Bram has nothing for sale."); }));
    EXPECT_EQ(harness.Call([](GuiManager* manager) { return FindWindow<MarketForm>(manager); }), nullptr);
}

TEST_F(MerchantDisplayTest, TheGoodsAreListedAndAChoiceGoesToTheServer)
{
    OpenShop(0, MerchantLooks("Bram"), {{.id = 7, .objectNumber = kSword, .price = 1500}, {.id = 9, .objectNumber = kBow, .price = 20}});
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return FindWindow<MarketForm>(manager) != nullptr; }));
    harness.RunPasses(5);
    harness.Call(
        [](GuiManager* manager)
        {
            MarketForm* window = FindWindow<MarketForm>(manager);
            EXPECT_TRUE(window->IsBuying());
            EXPECT_EQ(window->GetForm()->GetText(), u"Bram") << "the merchant's name replaces the caption";
            EXPECT_EQ(window->GetForm()->GetIconImage(), manager->GetImage("minicons:buy@4x.png"));
            EXPECT_EQ(window->GetButton()->GetText(), u"Buy");
            EXPECT_EQ(window->GetButton()->GetIconImage(), manager->GetImage("icons:buy@4x.png"));
            ListBox* list = window->GetList();
            ASSERT_EQ(list->GetItemCount(), 2u);
            // The display titles keep the model's order; the prices have no currency.
            EXPECT_EQ(RowTexts(list, 0), (std::vector<std::u16string>{u"1 Sword", u"1,500"}));
            EXPECT_EQ(RowTexts(list, 1), (std::vector<std::u16string>{u"1 Bow", u"20"}));
            EXPECT_EQ(list->GetWidth(), 340.0f);
            EXPECT_EQ(list->GetHeight(), 135.0f);
            EXPECT_EQ(window->GetDescription()->GetWidth(), 340.0f);
            EXPECT_EQ(window->GetDescription()->GetHeight(), 90.0f);
            EXPECT_FALSE(window->GetDescription()->IsEditable());
            EXPECT_EQ(window->GetButton()->GetWidth(), 130.0f);
            EXPECT_EQ(list->GetTabIndex(), 1u);
            EXPECT_EQ(window->GetButton()->GetTabIndex(), 2u);
            EXPECT_EQ(window->GetDescription()->GetTabIndex(), 3u);
            EXPECT_TRUE(Focused(manager, list));
            // A humanoid merchant has a body to draw.
            EXPECT_NE(window->GetPortrait(), nullptr);
            // The list starts on its first row, whose good is described.
            EXPECT_EQ(list->GetSelectedIndex(), 0);
            EXPECT_EQ(window->GetDescription()->GetText().find(u"1 Sword\n"), 0u);
            list->SetSelectedIndex(-1);
            EXPECT_EQ(window->GetDescription()->GetText(), u"");
        });
    // Without a selection the button chooses nothing.
    harness.ClickElement([](GuiManager* manager) { return FindWindow<MarketForm>(manager)->GetButton(); });
    harness.RunPasses(5);
    EXPECT_TRUE(ReceivedOn(kChoiceChannel).empty());

    harness.ClickElement([](GuiManager* manager) { return FindWindow<MarketForm>(manager)->GetList()->GetItem(0); });
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return !FindWindow<MarketForm>(manager)->GetDescription()->GetText().empty(); }));
    EXPECT_TRUE(harness.Call([](GuiManager* manager)
                             { return FindWindow<MarketForm>(manager)->GetDescription()->GetText().find(u"1 Sword") == 0; }));
    // Each press chooses again; the window stays.
    harness.ClickElement([](GuiManager* manager) { return FindWindow<MarketForm>(manager)->GetButton(); });
    harness.ClickElement([](GuiManager* manager) { return FindWindow<MarketForm>(manager)->GetButton(); });
    ASSERT_TRUE(WaitForPackets(kChoiceChannel, 2));
    EXPECT_EQ(ReceivedOn(kChoiceChannel), (std::vector<ScriptBytes>{{0x07, 0x00}, {0x07, 0x00}}));
    EXPECT_NE(harness.Call([](GuiManager* manager) { return FindWindow<MarketForm>(manager); }), nullptr);

    // The next list, a sell list of a merchant without a name, replaces the window.
    OpenShop(1, {}, {{.id = 4, .objectNumber = kBow, .price = 3}});
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return FindWindow<MarketForm>(manager) != nullptr && !FindWindow<MarketForm>(manager)->IsBuying(); }));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_EQ(CountWindows<MarketForm>(manager), 1u);
            MarketForm* window = FindWindow<MarketForm>(manager);
            EXPECT_EQ(window->GetForm()->GetText(), u"Sell");
            // A merchant without "Body" and "Art (portrait)" gets no portrait.
            EXPECT_EQ(window->GetPortrait(), nullptr);
            EXPECT_EQ(window->GetButton()->GetText(), u"Sell");
            EXPECT_EQ(window->GetButton()->GetIconImage(), manager->GetImage("icons:sell@4x.png"));
        });
}

} // namespace
} // namespace Corvanth
