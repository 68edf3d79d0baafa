// The bank window in the whole client against the test game server: the server's bank opens it,
// the balance and grid follow the bank's contents, Deposit and Withdraw send what the amount box
// holds, and the window and the bank close together.

#include "MarketTestSupport.h"
#include "client/GuiNamedObjects.h"
#include "client/forms/character/DropQuantityForm.h"
#include "client/forms/market/BankForm.h"
#include "game/session/models/ItemCells.h"
#include "game/view/controls/ItemDropEventArgs.h"
#include "net/session/GameSession.h"
#include "net/session/SessionSpriteManager.h"
#include "net/stages/NetService.h"
#include "net/wire/GameChannels.h"
#include "world/sprites/Object.h"
#include "world/sprites/SpriteManager.h"
#include "game/view/controls/ItemAreaKinds.h"
#include "gui/controls/Form.h"
#include "gui/controls/ScrollableControl.h"
#include "gui/controls/VScrollBar.h"
#include "net/models/BankModel.h"
#include "platform/input/InputEventArgs.h"
#include "world/spaces/SpriteSpace.h"

namespace Corvanth
{
namespace
{

using namespace Testing;

constexpr int kGoldChannel = TestMarketplace::kGoldChannel;

class BankDisplayTest : public MarketDisplayTestBase
{
protected:
    void OpenBank(std::uint8_t bank, std::int64_t balance)
    {
        Server([&](TestMarketplace& marketplace)
               { marketplace.OpenBank(bank, balance, {{0, {.objectNumber = 1}}, {5, {.objectNumber = 3}}}); });
    }
    bool WaitForBalance(const std::u16string& text)
    {
        return harness.RunUntil([&](GuiManager* manager) { return LabelText(manager, "Balance") == text; });
    }
    // Types the amount and presses the button.
    void Press(const std::u16string& amount, const std::string& button)
    {
        harness.Call([&](GuiManager* manager) { Find<TextBox>(manager, "Amount")->SetText(amount); });
        harness.Click(button);
        harness.RunPasses(3);
    }
    std::u16string AmountText()
    {
        return harness.Call([](GuiManager* manager) { return Find<TextBox>(manager, "Amount")->GetText(); });
    }
};

TEST_F(BankDisplayTest, BalanceGridAndGoldFollowTheServer)
{
    OpenBank(1, 1'234'567);
    ASSERT_TRUE(WaitForBalance(u"1,234,567"));
    harness.Call(
        [](GuiManager* manager)
        {
            auto* window = FindWindow<BankForm>(manager);
            ASSERT_NE(window, nullptr);
            // The grid shows the bank's container, two items in it.
            EXPECT_EQ(window->GetArea()->GetContainer(), dynamic_cast<SpriteSpace*>(window->GetModel()->GetItems()));
            EXPECT_EQ(window->GetArea()->GetChildCount(), 2u);
            VScrollBar* bar = window->GetItems()->GetVBar();
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->GetSmallChange(), 38);
            EXPECT_EQ(bar->GetLargeChange(), 76);
            EXPECT_EQ(bar->GetStepping(), 38);
            EXPECT_EQ(window->GetItems()->GetHBar(), nullptr);
        });
    harness.RunPasses(10);
    harness.Call(
        [](GuiManager* manager)
        {
            ScrollableControl* items = FindWindow<BankForm>(manager)->GetItems();
            ASSERT_GT(items->GetVBar()->GetMaximum(), 76.0f) << "twelve rows of 38 exceed the view";
            MouseWheelEventArgs wheel(0.0f, 0.0f, 1);
            items->OnMouseWheel(wheel);
            EXPECT_EQ(items->GetVBar()->GetValue(), 76.0f);
        });

    // The number that leads the text is deposited, and the box is emptied.
    Press(u"500abc", "Deposit");
    ASSERT_TRUE(WaitForPackets(kGoldChannel, 1));
    EXPECT_EQ(ReceivedOn(kGoldChannel)[0], (ScriptBytes{0x44, 0x01, 0x00, 0xF4, 0x01}));
    EXPECT_EQ(AmountText(), u"");
    EXPECT_TRUE(harness.Call([](GuiManager* manager) { return Focused(manager, Find<TextBox>(manager, "Amount")); }));
    // The server's new contents change the balance.
    ASSERT_TRUE(WaitForBalance(u"1,235,067"));

    // A negative amount keeps its text and sends nothing; 0 sends nothing and empties the box.
    Press(u"-5", "Deposit");
    EXPECT_EQ(AmountText(), u"-5");
    Press(u"0", "Withdraw");
    EXPECT_EQ(AmountText(), u"");
    // Past 8,000,000 the model sends its limit; Withdraw uses its own code.
    Press(u"9000000", "Deposit");
    Press(u"7", "Withdraw");
    ASSERT_TRUE(WaitForPackets(kGoldChannel, 3));
    const std::vector<ScriptBytes> sent = ReceivedOn(kGoldChannel);
    ASSERT_EQ(sent.size(), 3u) << "neither -5 nor 0 went out";
    EXPECT_EQ(sent[1], (ScriptBytes{0x44, 0x01, 0xF4, 0x00, 0x12}));
    EXPECT_EQ(sent[2], (ScriptBytes{0x57, 0x01, 0x00, 0x07, 0x00}));
    ASSERT_TRUE(WaitForBalance(u"9,235,060"));

    // Closing the window closes the bank and sends nothing.
    harness.Call(
        [](GuiManager* manager)
        {
            BankForm* window = FindWindow<BankForm>(manager);
            BankModel* model = window->GetModel();
            window->GetForm()->Close();
            EXPECT_TRUE(model->IsClosed());
            EXPECT_EQ(FindWindow<BankForm>(manager), nullptr);
        });
    harness.RunPasses(5);
    EXPECT_EQ(ReceivedOn(kGoldChannel).size(), 3u);
}

TEST_F(BankDisplayTest, AnItemDroppedOnTheGridAsksHowManyToMove)
{
    harness.CallServer(
        [](TestGameServer& server)
        { server.SendToGame(kChannelInventory, InventoryRecord(2, {.objectNumber = 4, .quantity = 300})); });
    OpenBank(1, 0);
    ASSERT_TRUE(WaitForBalance(u"0"));
    harness.Call(
        [](GuiManager* manager)
        {
            BankForm* window = FindWindow<BankForm>(manager);
            auto* bank = dynamic_cast<SpriteSpace*>(window->GetModel()->GetItems());
            Object* coins = nullptr;
            for (Sprite* sprite : dynamic_cast<SpriteManager*>(dynamic_cast<GameSession*>(GetNetService(manager)->FindGameSession())->GetSpriteManager())->GetSprites())
                if (auto* object = dynamic_cast<Object*>(sprite); ItemCells::IsInInventory(object))
                    coins = object;
            ASSERT_NE(coins, nullptr);
            // The toolbar hands the bank grid's drop to the drop-quantity dialog.
            ItemDropEventArgs drop(coins, bank, ItemCell{1, 0, 0});
            window->GetArea()->OnItemDropped(drop);
            DropQuantityForm* dialog = FindWindow<DropQuantityForm>(manager);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->GetMaximum(), 300);
        });
}

TEST_F(BankDisplayTest, ABankWithAnotherIdReplacesTheWindow)
{
    OpenBank(1, 10);
    ASSERT_TRUE(WaitForBalance(u"10"));
    BankModel* first = harness.Call([](GuiManager* manager) { return FindWindow<BankForm>(manager)->GetModel(); });
    // The same bank again refreshes the open window.
    OpenBank(1, 20);
    ASSERT_TRUE(WaitForBalance(u"20"));
    harness.Call(
        [first](GuiManager* manager)
        {
            EXPECT_EQ(CountWindows<BankForm>(manager), 1u);
            EXPECT_EQ(FindWindow<BankForm>(manager)->GetModel(), first);
        });
    OpenBank(2, 30);
    ASSERT_TRUE(WaitForBalance(u"30"));
    harness.Call(
        [first](GuiManager* manager)
        {
            EXPECT_EQ(CountWindows<BankForm>(manager), 1u);
            EXPECT_NE(FindWindow<BankForm>(manager)->GetModel(), first) << "the first window closed with its bank";
        });
}

} // namespace
} // namespace Corvanth
