// A bank deposit, a market purchase, a letter and the taking of an attachment with the test
// game server over the encrypted loopback connection, byte for byte.

#include "game/session/models/ClientContainerModel.h"
#include "game/session/models/ClientMailComposeModel.h"
#include "game/session/models/ClientMarketModel.h"
#include "game/session/models/ClientNpcDialogueModel.h"
#include "game/session/models/ClientNpcShopModel.h"
#include "game/session/models/ItemListModel.h"
#include "game/session/models/OnlinePlayerListModel.h"
#include "game/session/requests/FeatureRequest.h"
#include "game/session/support/GameServerSession.h"
#include "net/wire/GameChannels.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Plays bank, market, mail, shop and dialogue exchanges against a scripted server. Step turns a
// command, a channel and a payload into one script line, and LogIn receives the joined lines. The
// tests then call the session and its models in the order the script expects, pumping until each
// answer has taken effect. ScriptDone confirms that the script ran to its end, and the server's
// record of received packets gives the exact bytes. A change to the order of calls needs the same
// change in the script.
std::string Step(const char* command, int channel, const ScriptBytes& payload = {})
{
    return std::string(command) + " " + std::to_string(channel) + " " + Hex(payload) + "\n";
}

// Each model call below has its expect line in the script, and the reply that completes it follows
// that line, so the calls cannot be reordered on their own.
TEST_F(GameServerSessionTest, BankMarketAndMailRoundTrips)
{
    // The three texts run on without separators and are cut by the lengths before them: 2 for
    // "Hi", 3 for "Bob", and 5, 0 for "Hello" as a low-byte-first short. The subject comes before
    // the recipient.
    const ScriptBytes letter = ScriptBytes{3, 0, 0, 0, 0, 2, 3, 5, 0} + Latin1("HiBobHello") + Byte(0);
    // Numbers sent here return in later steps: the container's 3 is in the deposit {68, 3, 0, 100,
    // 0}, and the offer's 9 is in the purchase, followed by the quantity 2.
    LogIn(Step("expect", 100, {68}) + Step("send", 38, Byte(3) + Long(500)) + Step("expect", 17, {68, 3, 0, 100, 0}) +
          Step("expect", 100, {32, 1}) +
          Step("send", 100, Byte(32) + Byte(1) + CompactShort(0) + Byte(9) + Long(250) + Subpacket(Latin1("Ann")) +
                                ItemRecordBytes({})) +
          Step("expect", 100, {34, 1, 0, 9, 0, 0, 2, 0}) + Step("send", 100, {34, 2}) + Step("expect", 100, letter) +
          Step("send", 100, {5}) + Step("expect", 100, {2, 0, 7, 0, 1}) + Step("send", 100, {4, 1}));
    // The container does not exist until the packet on channel 38 has been handled, so it must not
    // be used earlier.
    ASSERT_TRUE(PumpUntil([&] { return session->GetContainer() != nullptr; }));
    EXPECT_EQ(session->GetContainer()->GetGold(), 500);
    session->GetContainer()->Deposit(100);

    // The model is returned before its offers are there; the completion has to be awaited before
    // any row is read.
    auto* market = dynamic_cast<ClientMarketModel*>(session->RequestMarket("Weapons"));
    ASSERT_NE(market, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return market->IsCompleted(); }));
    ASSERT_EQ(market->GetCount(), 1);
    EXPECT_EQ(market->GetName(0), u"Ann");
    // Buys two of offer 0, which becomes the 2, 0 at the end of the purchase packet.
    auto* purchase = dynamic_cast<PurchaseRequest*>(market->Buy(0, 2));
    ASSERT_TRUE(PumpUntil([&] { return purchase->IsCompleted(); }));
    EXPECT_TRUE(purchase->HasSucceeded());

    auto* compose = dynamic_cast<ClientMailComposeModel*>(session->OpenPostOffice());
    compose->SetRecipient(u"Bob");
    compose->SetSubject(u"Hi");
    compose->SetMessage(u"Hello");
    std::string error;
    auto* sent = dynamic_cast<SendMailRequest*>(compose->Send(error));
    // Checked before pumping, because the condition below uses the pointer.
    ASSERT_NE(sent, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return sent->IsCompleted(); }));
    EXPECT_TRUE(sent->HasSucceeded());

    // Number 7 and item 1 make {2, 0, 7, 0, 1}; the reply {4, 1} names the same item and so
    // completes the request.
    auto* take = GC::New<TakeAttachmentRequest>(session, 7, 1);
    ASSERT_TRUE(PumpUntil([&] { return take->IsCompleted(); }));
    EXPECT_TRUE(take->HasSucceeded());
    ASSERT_TRUE(ScriptDone());
    // Comparing the whole list also proves that the deposit was sent just once.
    EXPECT_EQ(server->GetReceivedOn(kChannelContainerCommand),
              (std::vector<ScriptBytes>{{68, 3, 0, 100, 0}}));
}

// Keeps the model that each event hands over. The cast yields null for a model of another class,
// so a non-null member shows both that the event came and that its model has the right type.
class OpenedModels : public virtual GCObject
{
public:
    void OnShop(ModelEventArgs& args) { shop = dynamic_cast<ClientNpcShopModel*>(args.GetModel()); }
    void OnDialogue(ModelEventArgs& args) { dialogue = dynamic_cast<ClientNpcDialogueModel*>(args.GetModel()); }
    void OnWho(ModelEventArgs& args) { who = dynamic_cast<OnlinePlayerListModel*>(args.GetModel()); }
    void OnItems(ModelEventArgs& args) { items = dynamic_cast<ItemListModel*>(args.GetModel()); }
    ClientNpcShopModel* shop = nullptr;
    ClientNpcDialogueModel* dialogue = nullptr;
    OnlinePlayerListModel* who = nullptr;
    ItemListModel* items = nullptr;
};

TEST_F(GameServerSessionTest, ListsShopAndDialogueRoundTrips)
{
    // The page starts with 40, which comes back low byte first in the answer {40, 0, 1}. The 3
    // before "Hi!" is the length of that text.
    const ScriptBytes page = Short(40) + Byte(0) + Short(3) + Latin1("Hi!") + Byte(1) + Byte(0) + Short(0) +
                             Short(0) + Short(0) + Short(0) + Short(4) + Latin1("Bye") + Byte(0) + Byte(0x81) +
                             Subpacket({});
    folder.WriteFile("Data/Objects/5.xml", "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>"
                                           "<Strings><String Key=\"Name (singular)\" Value=\"Sword\"/></Strings></Object>\n");
    // The server answers the player's "who" with the list and the rest.
    LogIn(Step("expect", 100, {68}) + Step("expect", 1) + Step("send", 56, Byte(1) + Subpacket(Latin1("bob")) + Byte(0) + Subpacket(Latin1("Al"))) +
          Step("send", 49, ItemRecordBytes({}) + ItemRecordBytes({})) +
          Step("send-scrambled", 79, Byte(0) + Short(0) + Byte(0) + Subpacket({}) + Byte(200) + Short(5) + Byte(0) +
                                         Byte(0) + Long(1) + Long(99)) +
          Step("send-scrambled", 78, page) + Step("expect", 57, {200, 0}) + Step("expect", 56, {40, 0, 1}));
    auto* opened = GC::New<OpenedModels>();
    // Subscribed before the who request, because the server sends its four packets only after
    // receiving it, and an event without a subscriber would be missed.
    session->BuyMarketOpened().Subscribe<&OpenedModels::OnShop>(opened);
    session->ConversationOpened().Subscribe<&OpenedModels::OnDialogue>(opened);
    session->WhoListReceived().Subscribe<&OpenedModels::OnWho>(opened);
    session->SnoopingOpened().Subscribe<&OpenedModels::OnItems>(opened);
    session->RequestWhoList();
    // The dialogue packet is the last one sent, so once its model is there the other three have
    // been handled and need no wait of their own.
    ASSERT_TRUE(PumpUntil([&] { return opened->dialogue != nullptr; }));
    ASSERT_NE(opened->who, nullptr);
    ASSERT_EQ(opened->who->GetCount(), 2);
    // "bob" was sent first, yet row 0 is "Al": rows do not follow the order of arrival.
    EXPECT_EQ(opened->who->GetName(0), u"Al");
    ASSERT_NE(opened->items, nullptr);
    // Two records without an item came in, and neither makes a row.
    EXPECT_EQ(opened->items->GetCount(), 0);
    ASSERT_NE(opened->shop, nullptr);
    ASSERT_EQ(opened->shop->GetCount(), 1);
    EXPECT_EQ(opened->shop->GetPrice(0), 99);
    EXPECT_EQ(opened->dialogue->GetAnswerText(0), u"Bye");
    // The shop purchase has to come before the answer, as the script expects channel 57 and then
    // channel 56. The 200 in {200, 0} is the byte that began the shop's record.
    opened->shop->Buy(0);
    opened->dialogue->Answer(0);
    ASSERT_TRUE(ScriptDone());
    EXPECT_EQ(server->GetReceivedOn(kChannelNpcShopBuy), (std::vector<ScriptBytes>{{200, 0}}));
    EXPECT_EQ(server->GetReceivedOn(kChannelNpcDialogueAnswer), (std::vector<ScriptBytes>{{40, 0, 1}}));
}

} // namespace
} // namespace Corvanth
