// The trading window in the whole client, through the harness against the test game server: the
// server's trade states open and drive it, offers go out on channel 16 as the player drops and
// clicks items, agreement follows only the server, and only the server's close removes it.

#include "LoginTestSupport.h"
#include "client/GuiNamedObjects.h"
#include "client/forms/WindowAnchor.h"
#include "client/forms/social/TradingForm.h"
#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "game/model/creatures/Creature.h"
#include "game/session/models/ClientTradeModel.h"
#include "game/session/models/ItemCells.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/view/controls/ItemAreaBase.h"
#include "game/view/controls/ItemQuickAccessItem.h"
#include "game/view/controls/ObjectQuickAccessItem.h"
#include "game/view/controls/PortraitView.h"
#include "gui/GuiManager.h"
#include "gui/controls/ItemDragObject.h"
#include "gui/controls/Label.h"
#include "gui/controls/QuickAccessTarget.h"
#include "gui/controls/SButton.h"
#include "gui/controls/SForm.h"
#include "net/models/TradeModel.h"
#include "net/session/GameSession.h"
#include "net/session/SessionSpriteManager.h"
#include "net/stages/NetService.h"
#include "net/wire/GameChannels.h"
#include "world/sprites/Object.h"
#include "world/sprites/SpriteManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Testing;

// Each test enters the world with a fresh client and server, sends a trade state, and waits until
// the window is up before it reads controls or acts on them. What the player does is judged by the
// packets the server received, what the server says by the window's texts, buttons and slots. The
// packet log grows through a test and is read by index, so the order of actions is part of each
// expectation: an action added in between shifts the later indices. Controls are looked up again
// by name for each check, because the window comes and goes with the trade.
constexpr std::uint8_t kTrade = 7;
constexpr int kTradeChannel = kChannelTrade;
// Requests checked here start with 0x2B, an action byte and the trade's number. The actions are 0
// for asking the state, 1 for the offer, 2 for agreeing, 3 for withdrawing and 4 for cancelling.
constexpr int kRequestChannel = kChannelUseSkill;
constexpr int kInventoryChannel = kChannelInventory;
const ItemFields kSword{.objectNumber = 1};

// With flags 0 the partner opened the trade, with 1 the player did; 2 and 4 together mean that
// both agree. The stamp is the revision that an agreement must send back. An empty appearance
// leaves the trade without a partner.
ScriptBytes State(std::uint8_t flags, std::uint32_t stamp, const ScriptBytes& appearance,
                  const std::vector<ItemFields>& partnerItems = {})
{
    return TradeStateRecord(kTrade, flags, stamp, partnerItems, appearance);
}

// Null when the session is no GameSession. The callers use the result unchecked, so they depend on
// SetUp having entered the world.
GameSession* SessionOf(GuiManager* manager)
{
    return dynamic_cast<GameSession*>(GetNetService(manager)->FindGameSession());
}

// A missing label gives a text no expectation matches, so a wait keeps polling and a comparison
// fails with a readable value instead of following a null pointer.
std::u16string Text(GuiManager* manager, const std::string& name)
{
    auto* label = dynamic_cast<Label*>(ClientHarness::FindControl(manager, name));
    return label != nullptr ? label->GetText() : u"<none>";
}

// Takes the first match in the manager's order, so the result stands for the sword only while the
// inventory holds no other item.
Object* InventoryItem(GuiManager* manager)
{
    for (Sprite* sprite : dynamic_cast<SpriteManager*>(SessionOf(manager)->GetSpriteManager())->GetSprites())
        if (auto* object = dynamic_cast<Object*>(sprite); ItemCells::IsInInventory(object))
            return object;
    return nullptr;
}

// Null both when no control has the name and when the control is of another type.
template <typename T>
T* Control(GuiManager* manager, const std::string& name)
{
    return dynamic_cast<T*>(ClientHarness::FindControl(manager, name));
}

// Drops a drag of the item on the named offer slot; whether the slot took it.
bool DropOn(GuiManager* manager, const std::string& slotName, QuickAccessItem* item)
{
    // The slot's handler is called directly, without mouse movement. The result tells only whether
    // the slot holds something afterwards, so the slot must be empty before the call for the
    // answer to mean that the drop was taken.
    auto* slot = Control<QuickAccessTarget>(manager, slotName);
    DragEventArgs drop(PointF{2.0f, 2.0f}, GC::New<ItemDragObject>(item));
    slot->OnDragDrop(drop);
    return slot->GetItem() != nullptr;
}

// The trading window's form, found from its agree button.
SForm* TradeForm(GuiManager* manager)
{
    // The climb starts at the button, so without an "Agree" control the result is null. The tests
    // use that as the sign that the window has gone.
    for (Element* element = ClientHarness::FindControl(manager, "Agree"); element != nullptr;
         element = element->GetParent())
        if (auto* form = dynamic_cast<SForm*>(element))
            return form;
    return nullptr;
}

class TradingDisplayTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests need not check the
    // session again.
    void SetUp() override { ASSERT_TRUE(harness.EnterWorld()) << harness.GetStandardError(); }

    void Send(int channel, const ScriptBytes& payload)
    {
        harness.CallServer([&](TestGameServer& server) { server.SendToGame(channel, payload); });
    }
    // The requests since the client entered the world, in order of arrival; reading does not clear
    // them. The filter keeps the indices independent of how long a test takes.
    std::vector<ScriptBytes> Requests()
    {
        std::vector<ScriptBytes> packets;
        harness.CallServer([&](TestGameServer& server) { packets = server.GetReceivedOn(kRequestChannel); });
        // The once-a-second state requests of an open trade come and go with time.
        std::erase_if(packets, [](const ScriptBytes& packet)
                      { return packet == ScriptBytes{0x2B, 0x00, kTrade}; });
        return packets;
    }
    // The count is the total since the start of the test, not the number of new requests. More
    // than expected also ends the wait, so the index checks after it decide which packets came.
    bool WaitForRequests(std::size_t count)
    {
        return harness.RunUntil([&](GuiManager*) { return Requests().size() >= count; });
    }
    bool WindowShown()
    {
        return harness.Call([](GuiManager* manager) { return ClientHarness::FindControl(manager, "Agree") != nullptr; });
    }

    ClientHarness harness;
};

TEST_F(TradingDisplayTest, TradeWithAnnFollowsTheServer)
{
    // The 8 is the sword's inventory cell code; the same value appears as a slot byte in the
    // offers below.
    Send(kInventoryChannel, InventoryRecord(8, kSword));
    Send(kTradeChannel, State(0, 0x0102, HumanoidAppearance("Ann", true), {kSword}));
    // The item and the trade travel on different channels, so both are awaited before anything is
    // dropped.
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return ClientHarness::FindControl(manager, "Trade Message 1") != nullptr &&
                                          InventoryItem(manager) != nullptr; }));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_EQ(Text(manager, "Trade Message 1"), u"Ann wants to trade with you.");
            EXPECT_EQ(Text(manager, "Trade Message 2"), u"You are offering her:");
            EXPECT_EQ(Text(manager, "Trade Message 3"), u"In exchange, she is offering:");
            EXPECT_EQ(Text(manager, "Trade Message 4"), u"Ann does not agree yet.");
            EXPECT_EQ(Text(manager, "Trade Message 5"), u"You do not agree yet.");
            auto* agree = Control<SButton>(manager, "Agree");
            EXPECT_EQ(agree->GetText(), u"Agree");
            EXPECT_EQ(agree->GetIconImage(), manager->GetImage("icons:thumbs-up@4x.png"));
            auto* partnerItem = dynamic_cast<ItemQuickAccessItem*>(Control<QuickAccessZone>(manager, "Remote Slot 1")->GetItem());
            // A fatal assertion inside a lambda leaves only the lambda. The rest of the test still
            // runs, and would then report missing requests as well.
            ASSERT_NE(partnerItem, nullptr);
            EXPECT_NE(partnerItem->GetItem(), nullptr);
            EXPECT_EQ(Control<QuickAccessZone>(manager, "Remote Slot 2")->GetItem(), nullptr);
            // The paperdoll is bound to Ann.
            auto* window = dynamic_cast<TradingForm*>(GetFormController(TradeForm(manager)));
            ASSERT_NE(window, nullptr);
            const auto& parts = window->GetPortraitView()->GetParts();
            EXPECT_TRUE(std::any_of(parts.begin(), parts.end(),
                                    [](const auto& part) { return part.second->GetContainer() != nullptr; }));

            // The inventory item (row 1, column 2) may sit in two slots; the partner's item, no
            // inventory object, is refused.
            Object* sword = InventoryItem(manager);
            // Each accepted drop sends one request, the refused one none. That is why two requests
            // are awaited next and the agreement is found at index 2.
            EXPECT_TRUE(DropOn(manager, "Local Slot 1", GC::New<ObjectQuickAccessItem>(manager, sword)));
            EXPECT_TRUE(DropOn(manager, "Local Slot 2", GC::New<ObjectQuickAccessItem>(manager, sword)));
            EXPECT_FALSE(DropOn(manager, "Local Slot 3",
                                GC::New<ItemQuickAccessItem>(manager, partnerItem->GetItem())));
        });
    ASSERT_TRUE(WaitForRequests(2));
    // The last four bytes are the local slots in order, zero for an empty one. Each request
    // carries the whole offer: after the first drop 8, 0, 0, 0, after the second 8, 8, 0, 0.
    EXPECT_EQ(Requests()[0], (ScriptBytes{0x2B, 0x01, kTrade, 0x08, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Requests()[1], (ScriptBytes{0x2B, 0x01, kTrade, 0x08, 0x08, 0x00, 0x00}));

    // Agree sends agreement with the revision seen; the texts wait for the server's next state.
    harness.Click("Agree");
    ASSERT_TRUE(WaitForRequests(3));
    EXPECT_EQ(Requests()[2], (ScriptBytes{0x2B, 0x02, kTrade} + Medium(0x0102)));
    // A state request follows the agreement.
    EXPECT_TRUE(harness.RunUntil(
        [this](GuiManager*)
        {
            // The unfiltered list is read here, since Requests() would drop the very state request
            // that is looked for.
            std::vector<ScriptBytes> all;
            harness.CallServer([&](TestGameServer& server) { all = server.GetReceivedOn(kRequestChannel); });
            const auto agreed = std::find(all.begin(), all.end(), ScriptBytes{0x2B, 0x02, kTrade} + Medium(0x0102));
            return agreed != all.end() && agreed + 1 != all.end() && *(agreed + 1) == ScriptBytes{0x2B, 0x00, kTrade};
        }));
    // No state has arrived since the click, so a changed text would mean that the client had
    // decided on its own.
    harness.Call([](GuiManager* manager)
                 { EXPECT_EQ(Text(manager, "Trade Message 5"), u"You do not agree yet."); });
    // Both agreement flags are set, 2 | 4 = 6, and the revision moves on by one.
    Send(kTradeChannel, State(2 | 4, 0x0103, HumanoidAppearance("Ann", true), {kSword}));
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return Text(manager, "Trade Message 5") == u"You agree to the trade."; }));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_EQ(Text(manager, "Trade Message 4"), u"Ann agrees to the trade.");
            auto* agree = Control<SButton>(manager, "Agree");
            EXPECT_EQ(agree->GetText(), u"Disagree");
            EXPECT_EQ(agree->GetIconImage(), manager->GetImage("icons:thumbs-down@4x.png"));
        });
    harness.RunPasses(30);
    harness.SaveFrame("forms-trade");

    // Agree again withdraws; a click on an offered item takes it out of the offer.
    harness.Click("Agree");
    ASSERT_TRUE(WaitForRequests(4));

    // A withdrawal carries no revision, unlike the agreement.
    EXPECT_EQ(Requests()[3], (ScriptBytes{0x2B, 0x03, kTrade}));
    // The sword's own cell as the client now holds it goes with the rest of the offer.
    const std::uint8_t swordCode =
        harness.Call([](GuiManager* manager) { return ItemCells::InventoryCodeOf(InventoryItem(manager)); });
    // Zero marks an empty slot in an offer, so with a zero code the next check could not tell the
    // remaining sword from no sword.
    ASSERT_NE(swordCode, 0);
    harness.Click("Local Slot 1");
    ASSERT_TRUE(WaitForRequests(5));
    // Slot 1 is now zero while slot 2 still offers the same item: removal goes by slot, not by
    // item.
    EXPECT_EQ(Requests()[4], (ScriptBytes{0x2B, 0x01, kTrade, 0x00, swordCode, 0x00, 0x00}));
    // The slot empties without waiting for a server state, unlike the agreement texts.
    harness.Call([](GuiManager* manager)
                 { EXPECT_EQ(Control<QuickAccessZone>(manager, "Local Slot 1")->GetItem(), nullptr); });

    // Only "Female" exactly selects the female forms.
    harness.Call(
        [](GuiManager* manager)
        {
            TradeModel* trade = dynamic_cast<ClientGameSession*>(SessionOf(manager))->GetTrade();
            ASSERT_NE(trade, nullptr);
            auto* partner = dynamic_cast<Model::Creature*>(trade->GetPartner());
            ASSERT_NE(partner, nullptr);
            // The partner's data is changed in place and the update raised by hand. The texts are
            // read right after it in the same call, so they must be rebuilt while the event is
            // handled.
            partner->GetStorageObject()->SetString("Sex", "female");
            EventArgs updated;
            trade->RaiseUpdated(updated);
            EXPECT_EQ(Text(manager, "Trade Message 2"), u"You are offering him:");
            EXPECT_EQ(Text(manager, "Trade Message 3"), u"In exchange, he is offering:");
        });

    // The close control asks for the cancel; the window stays until the server's close.
    harness.Call(
        [](GuiManager* manager)
        {
            EventArgs close;
            // RequestClose takes the path of the close control; Close, used in the next test,
            // removes the window at once.
            TradeForm(manager)->RequestClose(close);
        });
    ASSERT_TRUE(WaitForRequests(6));
    EXPECT_EQ(Requests()[5], (ScriptBytes{0x2B, 0x04, kTrade}));
    // These passes give a window that closed by itself the time to disappear before the check.
    harness.RunPasses(5);
    ASSERT_TRUE(WindowShown());
    // The single byte 4 on the trade channel is the server's close. It comes without a trade
    // number.
    Send(kTradeChannel, Byte(4));
    EXPECT_TRUE(harness.RunUntil([](GuiManager* manager) { return TradeForm(manager) == nullptr; }));
}

TEST_F(TradingDisplayTest, WithoutPartnerTheTextsSayUnknown)
{
    // Flag 1 makes the player the one who asks. Without a partner there is no name and no sex to
    // read, so the texts fall back to "Unknown" and the male forms.
    Send(kTradeChannel, State(1, 5, {}));
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return TradeForm(manager) != nullptr; }));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_EQ(Text(manager, "Trade Message 1"), u"You want to trade with Unknown.");
            EXPECT_EQ(Text(manager, "Trade Message 2"), u"You are offering him:");
            EXPECT_EQ(Text(manager, "Trade Message 4"), u"Unknown does not agree yet.");
            auto* window = dynamic_cast<TradingForm*>(GetFormController(TradeForm(manager)));
            ASSERT_NE(window, nullptr);
            // The paperdoll shows nobody.
            for (const auto& [name, part] : window->GetPortraitView()->GetParts())
                EXPECT_EQ(part->GetContainer(), nullptr) << name;
            // The state listed no partner items, so all four remote slots must be empty.
            for (std::size_t slot = 1; slot <= 4; ++slot)
                EXPECT_EQ(Control<QuickAccessZone>(manager, "Remote Slot " + std::to_string(slot))->GetItem(), nullptr);
        });

    // A window closed in another way ends the trade in the client only: no cancel goes out.
    harness.Call(
        [](GuiManager* manager)
        {
            // The trade is fetched before the close, so that its own closed state can be asked
            // afterwards without going through the session.
            TradeModel* trade = dynamic_cast<ClientGameSession*>(SessionOf(manager))->GetTrade();
            ASSERT_NE(trade, nullptr);
            TradeForm(manager)->Close();
            EXPECT_TRUE(trade->IsClosed());
            EXPECT_EQ(TradeForm(manager), nullptr);
        });
    harness.RunPasses(5);
    // State requests are filtered out, so an empty list means that neither a cancel nor an offer
    // was sent.
    EXPECT_TRUE(Requests().empty());
}

// The caption's close button is the skinned frame's own (GetFrameCloseButton); Form's
// GetCloseButton is the dialog button a layout names with "CloseButton", which this one has not.
TEST_F(TradingDisplayTest, TheCaptionCloseButtonAsksTheServerToCancel)
{
    Send(kTradeChannel, State(0, 9, HumanoidAppearance("Ann", true)));
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return TradeForm(manager) != nullptr; }));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_EQ(TradeForm(manager)->GetCloseButton(), nullptr);
            EXPECT_NE(TradeForm(manager)->GetFrameCloseButton(), nullptr);
        });
    harness.RunPasses(30);
    // The button is reached through the form and not by a control name, so the click takes a
    // function that finds it.
    harness.ClickElement([](GuiManager* manager) -> Element* { return TradeForm(manager)->GetFrameCloseButton(); });
    ASSERT_TRUE(WaitForRequests(1));
    // Nothing was offered or agreed before, so the cancel is the first request, with the same
    // bytes as the one from RequestClose.
    EXPECT_EQ(Requests()[0], (ScriptBytes{0x2B, 0x04, kTrade}));
    harness.RunPasses(5);
    EXPECT_TRUE(WindowShown());
    Send(kTradeChannel, Byte(4));
    EXPECT_TRUE(harness.RunUntil([](GuiManager* manager) { return TradeForm(manager) == nullptr; }));
}

} // namespace
} // namespace Corvanth
