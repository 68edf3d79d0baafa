// The player market in the whole client against the test game server: the list window asks for
// each category once and shows it sorted, and the buy and sell dialogs send their requests and
// answer the server's results.

#include "MarketTestSupport.h"
#include "client/GuiNamedObjects.h"
#include "client/forms/game/GameWindowSlots.h"
#include "client/forms/market/BankForm.h"
#include "client/forms/market/MarketBuyItemForm.h"
#include "client/forms/market/MarketForm.h"
#include "client/forms/market/MarketListItemsForm.h"
#include "client/forms/market/MarketSellItemForm.h"
#include "core/GC.h"
#include "game/model/items/ItemData.h"
#include "game/view/controls/ItemQuickAccessItem.h"
#include "game/session/models/ItemCells.h"
#include "game/view/controls/ObjectQuickAccessItem.h"
#include "gui/controls/Form.h"
#include "gui/controls/SForm.h"
#include "gui/controls/ItemDragObject.h"
#include "gui/controls/QuickAccessTarget.h"
#include "net/models/MarketQuery.h"
#include "net/session/GameSession.h"
#include "net/session/SessionSpriteManager.h"
#include "net/stages/NetService.h"
#include "net/wire/GameChannels.h"
#include "world/sprites/Object.h"
#include "world/sprites/SpriteManager.h"

#include <stdexcept>

namespace Corvanth
{
namespace
{

using namespace Testing;

// Two worlds meet in these tests: code passed to harness.Call reads and drives the client's
// windows, while code passed to Server or CallServer sets what the test server will answer and
// reads what it has received. A test sets the server's answer first, then acts on a window, then
// waits with RunUntil for the effect, and last compares the recorded packets byte for byte. The
// fixture fills the marketplace before a window opens, because opening the list already sends a
// request. Packet records and request counts grow over a whole test, so the expected numbers build
// on the earlier steps of the same test.
constexpr int kMarketChannel = TestMarketplace::kMarketChannel;
constexpr int kInventoryChannel = kChannelInventory;
constexpr std::uint8_t kWeapons = 1;
constexpr std::uint8_t kArmor = 2;
constexpr std::uint16_t kSword = 1;
constexpr std::uint16_t kBow = 2;
constexpr std::uint16_t kShield = 3;
constexpr std::uint16_t kGold = 4;

// The controller of the open list window, or null while the window is closed. Tests that wait for
// the window check for null before they touch its lists.
MarketListItemsForm* ListWindow(GuiManager* manager)
{
    auto* monitor = GetMarketListItemsMonitor(manager);
    return monitor->GetController();
}

// The texts of one shown row in the order CollectTexts finds them, which for a listing is its name
// and then its price. The row counts in the sorted list, not in the server's order.
std::vector<std::u16string> RowTexts(ListBox* list, std::size_t row)
{
    std::vector<std::u16string> texts;
    CollectTexts(list->GetItem(row), texts);
    return texts;
}

// Null when the net service has no game session. The callers below use the result without a check,
// so call them only in tests that have entered the world.
GameSession* SessionOf(GuiManager* manager)
{
    return dynamic_cast<GameSession*>(GetNetService(manager)->FindGameSession());
}

// The inventory object whose item has that singular name, or null.
Object* InventoryObject(GuiManager* manager, const std::u16string& name)
{
    // Takes the first sprite that passes all tests, so with two objects of the same name the
    // result depends on the sprite manager's order. The tests here give each item name to one
    // inventory object.
    for (Sprite* sprite : dynamic_cast<SpriteManager*>(SessionOf(manager)->GetSpriteManager())->GetSprites())
        if (auto* object = dynamic_cast<Object*>(sprite); ItemCells::IsInInventory(object))
            if (auto* item = dynamic_cast<Model::ItemData*>(object->GetItemData()); item != nullptr && item->GetName(false) == name)
                return object;
    // Null lets a test poll this function in RunUntil until the client has handled the inventory
    // packet.
    return nullptr;
}

// Drops the item on the sell slot; whether the slot took it.
bool DropOnSlot(GuiManager* manager, QuickAccessItem* item)
{
    // Calls the slot's drop handler directly, with no pointer movement, and compares the slot's
    // item before and after. Dropping the very item that already lies there would therefore count
    // as not taken.
    auto* slot = Find<QuickAccessTarget>(manager, "Item Icon");
    QuickAccessItem* before = slot->GetItem();
    DragEventArgs drop(PointF{2.0f, 2.0f}, GC::New<ItemDragObject>(item));
    slot->OnDragDrop(drop);
    return slot->GetItem() != before;
}

// Every test of this fixture starts with three weapons and three shields on sale and no market
// window open.
class MarketDisplayTest : public MarketDisplayTestBase
{
protected:
    void SetUp() override
    {
        // A fatal failure inside the base's SetUp leaves only that function, so the check after it
        // is needed to keep the listings from being set up on a harness that did not start
        // properly.
        MarketDisplayTestBase::SetUp();
        if (HasFatalFailure())
            return;
        // The listing ids differ from the listings' places: the sword has id 9 but place 0. The
        // tests can so tell a packet that carries the id from one that carries the place or the
        // shown row.
        Server(
            [](TestMarketplace& marketplace)
            {
                // Server order: the sword (12.40), the coins (12.40 each), the bow.
                marketplace.SetListings(kWeapons, {{.id = 9, .price = 1240, .seller = "Ann", .item = {.objectNumber = kSword}},
                                                   {.id = 4, .price = 1240, .item = {.objectNumber = kGold, .quantity = 50}},
                                                   {.id = 5, .price = 300, .seller = "Bo", .item = {.objectNumber = kBow}}});
                // Three shields of the same name leave only price and server order to sort by. The
                // two at 200 check that equal prices keep their order.
                marketplace.SetListings(kArmor, {{.id = 1, .price = 500, .item = {.objectNumber = kShield}},
                                                 {.id = 2, .price = 200, .item = {.objectNumber = kShield}},
                                                 {.id = 3, .price = 200, .item = {.objectNumber = kShield}}});
            });
    }
    // Opens the market list through the game window's key slot and waits for the first list.
    void OpenMarket()
    {
        // Returns when the rows are there, which says nothing about the manager's wait; tests that
        // need the wait to be over check that themselves. The ASSERT leaves only this helper, so
        // callers wrap it in ASSERT_NO_FATAL_FAILURE.
        harness.Call([](GuiManager* manager) { GameWindowSlots::Process().openMarketList(manager); });
        ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                     { return ListWindow(manager) != nullptr &&
                                              ListWindow(manager)->GetList("Weapons")->GetItemCount() == 3; }));
    }
    // Counts from the server's side, including the request sent when the window opens. A count of
    // 2 for Weapons thus means one refresh after opening.
    int Requests(std::uint8_t category)
    {
        int count = 0;
        Server([&](TestMarketplace& marketplace) { count = marketplace.GetListingRequests(category); });
        return count;
    }
    // All packets of one kind received so far, told apart by their first byte: 32 (0x20) asks for
    // a listing, 33 (0x21) offers an item for sale, 34 (0x22) buys. Empty packets are dropped
    // first, since packet[0] must not be read on them.
    std::vector<ScriptBytes> MarketPackets(std::uint8_t code)
    {
        std::vector<ScriptBytes> packets = ReceivedOn(kMarketChannel);
        std::erase_if(packets, [code](const ScriptBytes& packet) { return packet.empty() || packet[0] != code; });
        return packets;
    }
    // The row is the shown one: with the weapons above, row 2 is the sword although the server
    // lists it first. The list takes a signed index because -1 stands for no selection.
    void SelectRow(const std::string& category, std::size_t row)
    {
        harness.Call([&](GuiManager* manager)
                     { ListWindow(manager)->GetList(category)->SetSelectedIndex(static_cast<std::int32_t>(row)); });
    }
    std::u16string BoxText(const std::string& name)
    {
        return harness.Call([&](GuiManager* manager) { return Find<TextBox>(manager, name)->GetText(); });
    }
    // Types over the box's whole text, as a player does.
    void TypeInto(const std::string& name, const std::string& text)
    {
        harness.Call(
            [&](GuiManager* manager)
            {
                auto* box = Find<TextBox>(manager, name);
                // Typing an empty text sends no key that could replace the selection, so the box
                // has to be emptied here.
                if (text.empty())
                    box->Clear();
                // With everything selected, the first typed character replaces the old text
                // instead of adding to it. The focus must be set before Type below, which names no
                // box and so depends on it.
                box->SelectAll();
                Element::FocusChild(box->GetParentElement(), box);
            });
        harness.Type(text);
        // Gives the client a few passes to take in the typed text before a test reads the box or
        // the labels that depend on it.
        harness.RunPasses(3);
    }
    // Waits for the text anywhere on the desktop and returns false if it does not come up in time.
    // A text still standing there from an earlier step would satisfy it at once, so the failure
    // tables below use a different text in each row.
    bool ShowsMessage(const std::u16string& text)
    {
        return harness.RunUntil([&](GuiManager* manager) { return ShowsText(manager->GetDesktop(), text); });
    }
};

TEST_F(MarketDisplayTest, EachCategoryIsAskedOnceAndShownSorted)
{
    // The first request goes out with the window and makes the manager wait until the listing.
    const bool waitedAtOnce = harness.Call(
        [](GuiManager* manager)
        {
            // The waiting state is read in the same call that opens the window, before the harness
            // goes on to wait for the server's answer.
            GameWindowSlots::Process().openMarketList(manager);
            return manager->IsWaiting();
        });
    EXPECT_TRUE(waitedAtOnce);
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return ListWindow(manager) != nullptr &&
                                          ListWindow(manager)->GetList("Weapons")->GetItemCount() == 3; }));
    // One request in all: the code 0x20 and category 1, Weapons.
    EXPECT_EQ(MarketPackets(32), (std::vector<ScriptBytes>{{0x20, 0x01}}));
    harness.Call(
        [](GuiManager* manager)
        {
            // The arrived listing must end the wait that opening the window began.
            EXPECT_FALSE(manager->IsWaiting());
            ListBox* list = ListWindow(manager)->GetList("Weapons");
            // By name: bow, gold coin, sword; a price that does not stack is rounded up.
            EXPECT_EQ(RowTexts(list, 0), (std::vector<std::u16string>{u"Bow", u"3 gp"}));
            // Both prices are 1240 hundredths. The coins stack, so they show the exact 12.40 for
            // each piece, while the sword's 12.40 becomes 13.
            EXPECT_EQ(RowTexts(list, 1), (std::vector<std::u16string>{u"50 Gold coins", u"12.40 gp ea."}));
            EXPECT_EQ(RowTexts(list, 2), (std::vector<std::u16string>{u"Sword", u"13 gp"}));
            // Maps each shown row back to its place in the server's list: the bow was sent third
            // (2), the coins second (1), the sword first (0). Buying and selecting depend on this
            // mapping once the rows are sorted.
            EXPECT_EQ(ListingIndexOf(list, 0), 2u);
            EXPECT_EQ(ListingIndexOf(list, 1), 1u);
            EXPECT_EQ(ListingIndexOf(list, 2), 0u);
        });

    // Selecting the shown tab again asks nothing; another tab asks for its category once.
    harness.ClickElement([](GuiManager* manager) { return ListWindow(manager)->GetTab("Weapons"); });
    harness.ClickElement([](GuiManager* manager) { return ListWindow(manager)->GetTab("Armor"); });
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return ListWindow(manager)->GetList("Armor")->GetItemCount() == 3; }));
    // Going back and forth between two loaded tabs must send nothing more.
    harness.ClickElement([](GuiManager* manager) { return ListWindow(manager)->GetTab("Weapons"); });
    harness.ClickElement([](GuiManager* manager) { return ListWindow(manager)->GetTab("Armor"); });
    // Leaves time for a repeated request to reach the server, so that the count below would show
    // it.
    harness.RunPasses(5);
    EXPECT_EQ(MarketPackets(32), (std::vector<ScriptBytes>{{0x20, 0x01}, {0x20, 0x02}}));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_EQ(ListWindow(manager)->GetCurrent(), "Armor");
            // Equal names and titles: the lower price first, equal prices in the server's order.
            ListBox* list = ListWindow(manager)->GetList("Armor");
            // The server sent prices 500, 200, 200 at places 0, 1, 2. Sorted, the two cheaper
            // shields come first as 1 and 2, then the dearer one as 0.
            EXPECT_EQ(ListingIndexOf(list, 0), 1u);
            EXPECT_EQ(ListingIndexOf(list, 1), 2u);
            EXPECT_EQ(ListingIndexOf(list, 2), 0u);
            EXPECT_EQ(RowTexts(list, 0), (std::vector<std::u16string>{u"Shield", u"2 gp"}));
        });

    // A category the market does not know fails before anything is sent or awaited.
    harness.Call(
        [](GuiManager* manager)
        {
            try
            {
                // The exception is caught inside the call, on the spot, so that the state it
                // leaves behind can be checked right after it.
                ListWindow(manager)->SelectCategory("Foo", false);
                ADD_FAILURE() << "no error";
            }
            catch (const std::exception& error)
            {
                EXPECT_STREQ(error.what(), "Unknown market requested.");
            }
            // A wait begun before the category was checked would have no answer coming to end it.
            EXPECT_FALSE(manager->IsWaiting());
        });
    EXPECT_EQ(MarketPackets(32).size(), 2u);

    // A second open brings the same window forward.
    harness.Call(
        [](GuiManager* manager)
        {
            // Comparing the controller's address before and after shows that the second open built
            // no new window.
            MarketListItemsForm* window = ListWindow(manager);
            GameWindowSlots::Process().openMarketList(manager);
            EXPECT_EQ(ListWindow(manager), window);
        });
}

TEST_F(MarketDisplayTest, BuyingSendsTheListingAndFollowsTheResult)
{
    ASSERT_NO_FATAL_FAILURE(OpenMarket());
    // Buy Item without a selection opens nothing.
    harness.Call([](GuiManager* manager) { ListWindow(manager)->GetList("Weapons")->SetSelectedIndex(-1); });
    harness.Click("Buy Item");
    // Time for a dialog to appear, so that finding none below means something.
    harness.RunPasses(3);
    EXPECT_EQ(harness.Call([](GuiManager* manager) { return FindWindow<MarketBuyItemForm>(manager); }), nullptr);

    // The sword does not stack: one, read-only, at 13.
    Server([](TestMarketplace& marketplace) { marketplace.SetPurchaseResult(1); });
    // Row 2 is the sword. The server was told above to answer with result 1, which the dialog
    // shows as too little money.
    SelectRow("Weapons", 2);
    harness.Click("Buy Item");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return FindWindow<MarketBuyItemForm>(manager) != nullptr; }));
    EXPECT_EQ(BoxText("Quantity"), u"1");
    EXPECT_EQ(harness.Call([](GuiManager* manager) { return LabelText(manager, "Cost"); }), u"13");
    EXPECT_FALSE(harness.Call([](GuiManager* manager) { return Find<TextBox>(manager, "Quantity")->IsEditable(); }));
    EXPECT_NE(BoxText("Description").find(u"Sold by Ann"), std::u16string::npos);
    // Tries to type into the read-only box; the quantity must still be 1 afterwards.
    TypeInto("Quantity", "5");
    EXPECT_EQ(BoxText("Quantity"), u"1");
    // Mended: a second OK while the purchase is pending is ignored.
    harness.Call(
        [](GuiManager* manager)
        {
            MarketBuyItemForm* dialog = FindWindow<MarketBuyItemForm>(manager);
            // Both OKs run in one call, so the server's answer cannot come between them and the
            // second one meets a purchase still pending.
            dialog->OnOK();
            dialog->OnOK();
            EXPECT_TRUE(manager->IsWaiting());
        });
    ASSERT_TRUE(ShowsMessage(u"You do not have enough money."));
    // Exactly one purchase went out: category 1, listing id 9 and quantity 1. The id comes from
    // the listing, not from its row 2 or its place 0.
    EXPECT_EQ(MarketPackets(34), (std::vector<ScriptBytes>{ScriptBytes{0x22, 0x01} + Medium(9) + Medium(1)}));
    harness.Call(
        [](GuiManager* manager)
        {
            // A failure has to end both the manager's wait and the dialog's pending state, or the
            // next OK would be ignored.
            EXPECT_FALSE(manager->IsWaiting());
            ASSERT_NE(FindWindow<MarketBuyItemForm>(manager), nullptr) << "a failure keeps the dialog";
            EXPECT_FALSE(FindWindow<MarketBuyItemForm>(manager)->IsPending());
        });

    // After the failure OK works again; success closes the dialog and asks for Weapons again.
    Server([](TestMarketplace& marketplace) { marketplace.SetPurchaseResult(2); });
    harness.Call([](GuiManager* manager) { FindWindow<MarketBuyItemForm>(manager)->OnOK(); });
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return FindWindow<MarketBuyItemForm>(manager) == nullptr; }));
    // One request from opening the window and one from the successful purchase. The failed
    // purchase before it caused none, or the count would have gone past 2.
    ASSERT_TRUE(harness.RunUntil([this](GuiManager*) { return Requests(kWeapons) == 2; }));
    // The Armor tab was not opened in this test, so a refresh must not fetch it either.
    EXPECT_EQ(Requests(kArmor), 0);
    EXPECT_EQ(MarketPackets(34).size(), 2u);

    // The coins stack: the quantity starts at the listing's, is kept within 0 and it.
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return ListWindow(manager)->GetList("Weapons")->GetItemCount() == 3 && !manager->IsWaiting(); }));
    // Row 1 is the stack of 50 coins, listing id 4. The wait above makes sure the refreshed rows
    // are in place before one is selected.
    SelectRow("Weapons", 1);
    harness.Click("Buy Item");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return FindWindow<MarketBuyItemForm>(manager) != nullptr; }));
    EXPECT_EQ(BoxText("Quantity"), u"50");
    // Cost is quantity times 12.40, rounded up: 2 gives 24.80, shown as 25. 80 is cut to the 50 on
    // sale and gives 620. -5 is raised to 0, and a text that is no number counts as 0, so both
    // cost 0.
    const struct
    {
        std::string typed;
        std::u16string cost;
    } costs[] = {{"-5", u"0"}, {"2", u"25"}, {"80", u"620"}, {"abc", u"0"}};
    for (const auto& c : costs)
    {
        TypeInto("Quantity", c.typed);
        EXPECT_EQ(harness.Call([](GuiManager* manager) { return LabelText(manager, "Cost"); }), c.cost) << c.typed;
    }
    // Mended: a quantity of 0 sends nothing.
    TypeInto("Quantity", "-5");
    harness.Call([](GuiManager* manager) { FindWindow<MarketBuyItemForm>(manager)->OnOK(); });
    harness.RunPasses(5);
    // Still the two sword purchases; the coins have sent nothing yet.
    EXPECT_EQ(MarketPackets(34).size(), 2u);

    // The results the purchase fails with.
    TypeInto("Quantity", "80");
    // Result codes and the message each must bring up. The dialog stays open after each of them,
    // so the loop can press OK again without typing the quantity anew.
    const struct
    {
        std::uint8_t result;
        std::u16string text;
    } failures[] = {{0, u"You have no room for that in your inventory."},
                    {3, u"That item is no longer for sale."},
                    {9, u"Completion failed."}};
    // Starts at the two sword purchases, because the packet record covers the whole test.
    std::size_t sent = 2;
    for (const auto& failure : failures)
    {
        Server([&](TestMarketplace& marketplace) { marketplace.SetPurchaseResult(failure.result); });
        harness.Call([](GuiManager* manager) { FindWindow<MarketBuyItemForm>(manager)->OnOK(); });
        EXPECT_TRUE(ShowsMessage(failure.text)) << int(failure.result);
        EXPECT_EQ(MarketPackets(34).size(), ++sent);
        // The quantity is 50, not the typed 80: the limit applies to what is sent as well as to
        // the cost shown.
        EXPECT_EQ(MarketPackets(34).back(), (ScriptBytes{0x22, 0x01} + Medium(4) + Medium(50)));
        EXPECT_FALSE(harness.Call([](GuiManager* manager) { return manager->IsWaiting(); }));
    }

    // Kept: a dialog closed while waiting still has the list ask again when the purchase succeeds.
    Server([](TestMarketplace& marketplace) { marketplace.SetPurchaseResult(2); });
    harness.Call(
        [](GuiManager* manager)
        {
            MarketBuyItemForm* dialog = FindWindow<MarketBuyItemForm>(manager);
            // OK and Close run in one call, so the server's answer arrives when the dialog is
            // already gone.
            dialog->OnOK();
            dialog->GetForm()->Close();
            EXPECT_FALSE(manager->IsWaiting()) << "the closed dialog ends its wait";
        });
    // The third request: one from opening the list, one after the sword, and one for this purchase
    // although its dialog was closed.
    EXPECT_TRUE(harness.RunUntil([this](GuiManager*) { return Requests(kWeapons) == 3; }));
}

TEST_F(MarketDisplayTest, SellingOffersTheDroppedItemAtThePriceTyped)
{
    // Sent before the market opens; the wait further down covers both the inventory objects and
    // the listing.
    harness.CallServer(
        [](TestGameServer& server)
        {
            // One packet holds the whole inventory.
            server.SendToGame(kInventoryChannel, InventoryRecord(3, {.objectNumber = kSword}) +
                                                     InventoryRecord(8, {.objectNumber = kGold, .quantity = 1000}));
        });
    ASSERT_NO_FATAL_FAILURE(OpenMarket());
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return InventoryObject(manager, u"Gold coin") != nullptr &&
                                          InventoryObject(manager, u"Sword") != nullptr && !manager->IsWaiting(); }));
    // Sell Item opens the dialog whether or not a row is selected.
    harness.Call([](GuiManager* manager) { ListWindow(manager)->GetList("Weapons")->SetSelectedIndex(-1); });
    harness.Click("Sell Item");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return FindWindow<MarketSellItemForm>(manager) != nullptr; }));
    // Looks the dialog up anew on each press, as it is closed and opened again during the test. It
    // must be open when this is called.
    auto okPressed = [this] { harness.Call([](GuiManager* manager) { FindWindow<MarketSellItemForm>(manager)->OnOK(); }); };

    // Neither an empty slot nor an empty price sends anything.
    TypeInto("Price per Item", "5");
    // The slot is still empty here, so a valid price alone must not be enough.
    okPressed();
    TypeInto("Price per Item", "");
    harness.Call(
        [](GuiManager* manager)
        {
            // Fills the slot while the price box is empty, the opposite case to the one before.
            // Tax and quantity must show already without a price.
            EXPECT_TRUE(DropOnSlot(manager, GC::New<ObjectQuickAccessItem>(manager, InventoryObject(manager, u"Gold coin"))));
            EXPECT_EQ(LabelText(manager, "Tax"), u"75");
            EXPECT_EQ(LabelText(manager, "Quantity"), u"1000");
            // Found at position 0, which means the description begins with the count and name;
            // more text may follow.
            EXPECT_EQ(Find<TextBox>(manager, "Description")->GetText().find(u"1,000 Gold coins"), 0u);
            // An item that lies in no inventory is refused.
            auto* listed = dynamic_cast<Model::ItemData*>(ListWindow(manager)->GetRequest("Weapons")->GetItem(0));
            // This item comes from the market's listing and is no object the player holds. The
            // slot must keep the coins, since the sales below offer them.
            EXPECT_FALSE(DropOnSlot(manager, GC::New<ItemQuickAccessItem>(manager, listed)));
        });
    okPressed();
    harness.RunPasses(5);
    EXPECT_TRUE(MarketPackets(33).empty());

    // Mended: a price that does not parse whole, or lies outside 0 .. 20,000,000, sends nothing and
    // is selected for typing again.
    for (const char* bad : {"abc", "1.5x", "0", "-3", "20000001"})
    {
        // "1.5x" starts with a valid number and must still be refused as a whole. 0 is refused
        // although it parses, and 20000001 is one above the limit.
        TypeInto("Price per Item", bad);
        okPressed();
        harness.Call(
            [bad](GuiManager* manager)
            {
                auto* price = Find<TextBox>(manager, "Price per Item");
                // The selected text equals the whole text, so the next key typed replaces the bad
                // price.
                EXPECT_EQ(price->GetSelectedText(), price->GetText()) << bad;
                EXPECT_TRUE(Focused(manager, price)) << bad;
            });
    }
    harness.RunPasses(5);
    EXPECT_TRUE(MarketPackets(33).empty());

    // The inventory code the client gave the coins' cell, read here because the expected packets
    // below must contain it.
    const std::uint8_t goldCell =
        harness.Call([](GuiManager* manager) { return ItemCells::InventoryCodeOf(InventoryObject(manager, u"Gold coin")); });
    ASSERT_NE(goldCell, 0);
    // The price per item goes in hundredths, rounded up; each failure keeps the dialog.
    const struct
    {
        std::uint8_t result;
        // Text sent along with the result. Just the row with 120 has one, and it must be shown as
        // it came, with its "@lang:" prefix.
        std::string serverText;
        std::u16string shown;
    } failures[] = {{1, "", u"You cannot afford the listing tax."},
                    {111, "", u"You cannot afford the citizen tax."},
                    {120, "@lang:Buy is closed", u"@lang:Buy is closed"},
                    {7, "", u"Completion failed."}};
    // None of the refused tries above sent a sale, so the count starts at 0.
    std::size_t sent = 0;
    for (const auto& failure : failures)
    {
        Server([&](TestMarketplace& marketplace) { marketplace.SetSaleResult(failure.result, failure.serverText); });
        // The spaces around the number are allowed, unlike the trailing letter refused above.
        TypeInto("Price per Item", " 1.234 ");
        // Mended: a second OK while the sale is pending is ignored.
        harness.Call(
            [](GuiManager* manager)
            {
                FindWindow<MarketSellItemForm>(manager)->OnOK();
                FindWindow<MarketSellItemForm>(manager)->OnOK();
            });
        EXPECT_TRUE(ShowsMessage(failure.shown)) << int(failure.result);
        // Fatal, because the next line reads the last packet and needs one to exist.
        ASSERT_EQ(MarketPackets(33).size(), ++sent);
        // 1.234 is 123.4 hundredths, rounded up to 124, which is 0x7C. The packet holds the code
        // 0x21, category 1, the coins' cell and the price in four bytes.
        EXPECT_EQ(MarketPackets(33).back(), (ScriptBytes{0x21, 0x01, goldCell, 0x00, 0x00, 0x7C, 0x00}));
        EXPECT_NE(harness.Call([](GuiManager* manager) { return FindWindow<MarketSellItemForm>(manager); }), nullptr);
    }

    // Success closes the dialog and has the list ask for its category again.
    Server([](TestMarketplace& marketplace) { marketplace.SetSaleResult(3); });
    // 0.001 is a tenth of a hundredth and is rounded up to 1, so a very small price does not turn
    // into the forbidden 0.
    TypeInto("Price per Item", "0.001");
    okPressed();
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return FindWindow<MarketSellItemForm>(manager) == nullptr; }));
    EXPECT_EQ(MarketPackets(33).back(), (ScriptBytes{0x21, 0x01, goldCell} + Long(1)));
    // Two requests: one from opening the list and one after this sale. The failed sales asked for
    // nothing.
    EXPECT_TRUE(harness.RunUntil([this](GuiManager*) { return Requests(kWeapons) == 2; }));

    // A citizen pays the flat tax; a click on the slot's item takes it out again.
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return !manager->IsWaiting(); }));
    harness.Click("Sell Item");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return FindWindow<MarketSellItemForm>(manager) != nullptr; }));
    harness.Call(
        [](GuiManager* manager)
        {
            // Set before the drop, so that the tag is in place when the slot takes the sword and
            // the tax label is read.
            SessionOf(manager)->AddTag("Citizen");
            EXPECT_TRUE(DropOnSlot(manager, GC::New<ObjectQuickAccessItem>(manager, InventoryObject(manager, u"Sword"))));
            EXPECT_EQ(LabelText(manager, "Tax"), u"2");
            EXPECT_EQ(LabelText(manager, "Quantity"), u"1");
        });
    harness.Click("Item Icon");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return Find<QuickAccessTarget>(manager, "Item Icon")->GetItem() == nullptr; }));
    harness.Call(
        [](GuiManager* manager)
        {
            // Taking the item out clears tax and quantity, while the description keeps the last
            // item's text.
            EXPECT_EQ(LabelText(manager, "Tax"), u"");
            EXPECT_EQ(LabelText(manager, "Quantity"), u"");
            EXPECT_EQ(Find<TextBox>(manager, "Description")->GetText().find(u"Sword"), 0u) << "the description stays";
            SessionOf(manager)->RemoveTag("Citizen");
        });
}

// The market list on Weapons, the sell dialog with the coins' tax, the bank and a merchant, side
// by side in one frame.
TEST_F(MarketDisplayTest, TheOpenListSelectsAListingByItsEntry)
{
    harness.Call([](GuiManager* manager) { OpenMarketListItems(manager); });
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return ListWindow(manager) != nullptr &&
                                          ListWindow(manager)->GetList("Weapons")->GetItemCount() == 3 &&
                                          !manager->IsWaiting(); }));
    // Lets the list be drawn in its settled state before the first frame is taken.
    harness.RunPasses(5);
    const std::vector<std::uint32_t> before = harness.SaveFrame("forms-market-unselected");
    // The list opens on its first row, the bow; the sword is the server's first entry and the
    // list's last row. Each point lies between a row's name and its price.
    struct Rows
    {
        PointI bow;
        PointI sword;
    };
    const Rows rows = harness.Call(
        [](GuiManager* manager)
        {
            MarketListItemsMonitor* monitor = GetMarketListItemsMonitor(manager);
            ListBox* list = ListWindow(manager)->GetList("Weapons");
            // Remembered so that the call with an unknown entry can be shown to leave the
            // selection alone. Entry 99 lies far beyond the three listings.
            const std::int32_t first = list->GetSelectedIndex();
            monitor->SelectItem(99);
            EXPECT_EQ(list->GetSelectedIndex(), first) << "no such entry";
            // SelectItem takes the place in the server's list: entry 0 is the sword, which sorting
            // has put in row 2.
            monitor->SelectItem(0);
            EXPECT_EQ(list->GetSelectedIndex(), 2);
            auto middle = [list](std::size_t row)
            {
                // Takes a point 45% across the row and halfway down, in screen coordinates. A row
                // from 100 to 300 gives x = 190.
                Element* item = list->GetItem(row);
                const RectF screen = item->ClientRectToScreen(item->GetClientRectangle());
                return PointI{int(screen.left + (screen.right - screen.left) * 0.45f),
                              int((screen.top + screen.bottom) * 0.5f)};
            };
            return Rows{middle(0), middle(2)};
        });
    harness.RunPasses(5);
    const std::vector<std::uint32_t> after = harness.SaveFrame("forms-market-selected");
    // Both frames are read at the same indexes below, so a difference in size has to stop the test
    // first.
    ASSERT_EQ(before.size(), after.size());
    const int width = harness.GetFrameWidth();
    // The frame is stored row by row: with a width of 800, the point (10, 2) is at index 2 * 800 +
    // 10 = 1610.
    auto at = [width](const std::vector<std::uint32_t>& frame, PointI point)
    { return frame[std::size_t(point.y) * std::size_t(width) + std::size_t(point.x)]; };
    // The highlight moved from the bow's row to the sword's.
    EXPECT_NE(at(before, rows.bow), at(before, rows.sword));
    // The two rows must have swapped colours. The check above, that they differ in the first
    // frame, keeps these two from passing when no highlight is drawn at all.
    EXPECT_EQ(at(after, rows.sword), at(before, rows.bow));
    EXPECT_EQ(at(after, rows.bow), at(before, rows.sword));

    // Closed, the monitor selects nothing and keeps no controller.
    harness.Call(
        [](GuiManager* manager)
        {
            MarketListItemsMonitor* monitor = GetMarketListItemsMonitor(manager);
            monitor->Close();
            EXPECT_FALSE(monitor->IsOpen());
            // Selecting on a closed monitor must neither fail nor open the window again, which the
            // null controller below confirms.
            monitor->SelectItem(0);
            EXPECT_EQ(monitor->GetController(), nullptr);
        });
}

TEST_F(MarketDisplayTest, FrameShowsTheTradeWindows)
{
    harness.CallServer([](TestGameServer& server)
                       { server.SendToGame(kInventoryChannel, InventoryRecord(8, {.objectNumber = kGold, .quantity = 1000})); });
    ASSERT_NO_FATAL_FAILURE(OpenMarket());
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return InventoryObject(manager, u"Gold coin") != nullptr && !manager->IsWaiting(); }));
    harness.Click("Sell Item");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return FindWindow<MarketSellItemForm>(manager) != nullptr; }));
    // The result of the drop is not checked here; the tax label read further down shows that the
    // slot took the coins.
    harness.Call([](GuiManager* manager)
                 { DropOnSlot(manager, GC::New<ObjectQuickAccessItem>(manager, InventoryObject(manager, u"Gold coin"))); });
    TypeInto("Price per Item", "1.25");
    // The balance is 1234567 so that the label, awaited below as 1,234,567, also shows the
    // grouping of digits.
    Server([](TestMarketplace& marketplace) { marketplace.OpenBank(1, 1'234'567, {{0, {.objectNumber = kSword}}, {5, {.objectNumber = kShield}}}); });
    ScriptBytes looks;
    {
        // The merchant's looks are put together from the inside out: two runs of zero shorts,
        // eight and four long, are each wrapped as a subpacket before they join the name and the
        // colours.
        ScriptBytes equipment;
        for (int part = 0; part < 8; ++part)
            equipment = equipment + Short(0);
        ScriptBytes head;
        for (int part = 0; part < 4; ++part)
            head = head + Short(0);
        looks = Subpacket(Subpacket(Latin1("Bram")) + Byte(0)) + Byte(1) + Subpacket(equipment) + Subpacket(head) +
                ColorizationBytes({});
    }
    Server([&](TestMarketplace& marketplace)
           { marketplace.OpenShop(3, 0, looks, {{.id = 7, .objectNumber = kSword, .price = 1500}, {.id = 9, .objectNumber = kBow, .price = 20}}); });
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return LabelText(manager, "Balance") == u"1,234,567" && FindWindow<MarketForm>(manager) != nullptr; }));
    // Lets the new windows settle before they are moved.
    harness.RunPasses(5);
    harness.Call(
        [](GuiManager* manager)
        {
            const float width = manager->GetDesktop()->GetClientWidth();
            ListWindow(manager)->GetForm()->SetLocation(PointF{8.0f, 8.0f});
            FindWindow<MarketSellItemForm>(manager)->GetForm()->SetLocation(PointF{476.0f, 8.0f});
            // Placed from the right edge, unlike the others: on a desktop 1024 wide it starts at
            // 776.
            FindWindow<BankForm>(manager)->GetForm()->SetLocation(PointF{width - 248.0f, 8.0f});
            FindWindow<MarketForm>(manager)->GetForm()->SetLocation(PointF{470.0f, 364.0f});
            // The same 75 that the selling test reads for these 1000 coins with the price box
            // empty; here the price is 1.25.
            EXPECT_EQ(LabelText(manager, "Tax"), u"75");
        });
    // Draws the windows at their new places before the frame is saved. The frame is not compared
    // with anything; the checks after it read the texts from the controls.
    harness.RunPasses(30);
    harness.SaveFrame("forms-market");
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_TRUE(ShowsText(ListWindow(manager)->GetList("Weapons"), u"12.40 gp ea."));
            EXPECT_TRUE(ShowsText(ListWindow(manager)->GetList("Weapons"), u"13 gp"));
            EXPECT_EQ(LabelText(manager, "Balance"), u"1,234,567");
        });
}

// Mended: outside a game the list window opens but asks nobody and does not wait.
TEST(MarketOutsideGameDisplayTest, TheListAsksNothingWithoutAGameSession)
{
    // Uses a harness of its own instead of the fixture, which would bring a game session with it.
    // Start alone stops at the login screen.
    ClientHarness harness;
    harness.Start();
    // The login screen's own wait for the server list is over first.
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return manager->GetDesktop()->GetChildCount() > 0 && !manager->IsWaiting(); }));
    harness.Call(
        [](GuiManager* manager)
        {
            // Opens the window through its monitor. Without a session there is nobody to ask, so
            // the window must come up with no request for its first category.
            GetMarketListItemsMonitor(manager)->Open();
            MarketListItemsForm* window = ListWindow(manager);
            ASSERT_NE(window, nullptr);
            EXPECT_FALSE(manager->IsWaiting());
            EXPECT_EQ(window->GetRequest("Weapons"), nullptr);
            ListBox* armor = window->GetList("Armor");
            // Calls the tab's handler directly, the second way a category gets asked for besides
            // opening the window. It too must create no request, add no rows and start no wait, as
            // no answer could end one.
            window->OnTabSelected(window->GetTab("Armor"));
            EXPECT_EQ(window->GetRequest("Armor"), nullptr);
            EXPECT_EQ(armor->GetItemCount(), 0u);
            EXPECT_FALSE(manager->IsWaiting());
        });
}

} // namespace
} // namespace Corvanth
