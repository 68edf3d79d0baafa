// The trade of channel 57 as the session keeps it, and the trade requests of channel 16 that
// the recording server receives.

#include "core/GC.h"
#include "game/session/models/ClientTradeModel.h"
#include "game/session/support/ItemSessionTest.h"
#include "net/wire/GameChannels.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Feeds trade records to a client session and checks three results: the state of the trade model,
// the events it raises and the requests that reach the recording server. The session announces a
// new trade to the recorder, while closing, updates and item changes come from the trade handed to
// Watch. OpenTrade delivers the first state record, starts watching and then clears the sent
// packets, so a test's counts and requests begin after the opening. Requests are compared as
// complete lists in sending order, so an extra one fails a test just as a missing one does.
class TradeRecorder : public virtual GCObject
{
public:
    // Subscribes to one trade. Openings are not among these events, because a trade must exist
    // before it can be watched; they come from the session instead.
    void Watch(TradeModel* trade)
    {
        trade->Closed().Subscribe<&TradeRecorder::OnClosed>(this);
        trade->Updated().Subscribe<&TradeRecorder::OnUpdated>(this);
        trade->ItemsChanged().Subscribe<&TradeRecorder::OnItemsChanged>(this);
    }
    void OnOpened(ModelEventArgs& args) { opened.push_back(args.GetModel()); }
    void OnClosed() { ++closed; }
    void OnUpdated() { ++updated; }
    void OnItemsChanged() { ++itemsChanged; }

    std::vector<GCObject*> opened;
    int closed = 0;
    int updated = 0;
    int itemsChanged = 0;
};

class TradeModelTest : public ItemSessionTest
{
protected:
    // The base creates the session, so it has to run first. TradeOpened is subscribed before a
    // test delivers its first record, so that no opening is missed.
    void SetUp() override
    {
        ItemSessionTest::SetUp();
        recorder = GC::New<TradeRecorder>();
        session->TradeOpened().Subscribe<&TradeRecorder::OnOpened>(recorder);
    }

    // The trade after a first state record, with the recorder watching it.
    ClientTradeModel* OpenTrade(std::uint8_t number = 7, std::uint8_t flags = 0, std::uint32_t stamp = 0)
    {
        Deliver(kChannelTrade, TradeStateRecord(number, flags, stamp));
        ClientTradeModel* trade = session->GetTrade();
        if (trade != nullptr)
            recorder->Watch(trade);
        // Drops what the server received up to here, so that a later SentOn lists what the test
        // itself caused.
        ClearSent();
        return trade;
    }

    TradeRecorder* recorder = nullptr;
};

TEST_F(TradeModelTest, StateRecordGivesFlagsPartnerItemsAndAnnouncesTheTradeOnce)
{
    Deliver(kChannelTrade, TradeStateRecord(7, 0b110, 1234, {{.objectNumber = 5, .quantity = 2}}));
    ClientTradeModel* trade = session->GetTrade();
    ASSERT_NE(trade, nullptr);
    ASSERT_EQ(recorder->opened, (std::vector<GCObject*>{trade}));
    // Flags 0b110 set both acceptances and leave the status false; 0b001 in the second record
    // turns the status on and clears the acceptance asked for with true. The lowest bit is
    // therefore the status.
    EXPECT_TRUE(trade->IsAccepted(true));
    EXPECT_TRUE(trade->IsAccepted(false));
    EXPECT_FALSE(trade->GetStatus());
    EXPECT_NE(trade->GetPartnerItem(0), nullptr);
    EXPECT_EQ(trade->GetPartnerItem(3), nullptr);
    EXPECT_EQ(trade->GetPartnerSlotCount(), 4);
    EXPECT_EQ(trade->GetOwnSlotCount(), 4);

    // Watching starts after the first record, so the counts of 1 below belong to the second record
    // alone.
    recorder->Watch(trade);
    Deliver(kChannelTrade, TradeStateRecord(7, 0b001, 1235));
    EXPECT_EQ(recorder->opened.size(), 1u);
    EXPECT_EQ(recorder->updated, 1);
    EXPECT_EQ(recorder->itemsChanged, 1);
    EXPECT_TRUE(trade->GetStatus());
    EXPECT_FALSE(trade->IsAccepted(true));
    // The second record lists no items and slot 0 is empty afterwards: a record replaces the
    // partner's items and does not add to them.
    EXPECT_EQ(trade->GetPartnerItem(0), nullptr);
}

// A request carries the whole offer: 43, 1, the trade number, then a cell code for each of the
// four own slots, with 0 for an empty one. The code is x + 5 * y + 1, so cell (0, 0) gives 1, (1,
// 1) gives 7 and (4, 2) gives 15.
TEST_F(TradeModelTest, OfferSendsOneRequestPerChangeWithTheInventoryCellCodes)
{
    FillInventory({{0, 0, 0}, {4, 2, 0}, {1, 1, 0}});
    ClientTradeModel* trade = OpenTrade(7);
    Object* first = InventoryObject(0, 0);
    Object* last = InventoryObject(4, 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(trade->CanTrade(first));

    trade->SetOwnItem(2, InventoryObject(1, 1));
    // Setting the object that the slot already holds is no change: it raises no second event and
    // sends no second request.
    trade->SetOwnItem(2, InventoryObject(1, 1));
    EXPECT_EQ(recorder->itemsChanged, 1);
    EXPECT_EQ(SentOn(kChannelUseSkill), (std::vector<Bytes>{{43, 1, 7, 0, 0, 7, 0}}));
    EXPECT_EQ(trade->GetOwnItem(2), InventoryObject(1, 1)->GetItemData());

    ClearSent();
    // Emptying a slot is a change too and sends four zeros. The next two requests build on each
    // other: the last one still carries code 1 in slot 0 beside the new 15 in slot 3.
    trade->SetOwnItem(2, nullptr);
    trade->SetOwnItem(0, first);
    trade->SetOwnItem(3, last);
    EXPECT_EQ(SentOn(kChannelUseSkill),
              (std::vector<Bytes>{{43, 1, 7, 0, 0, 0, 0}, {43, 1, 7, 1, 0, 0, 0}, {43, 1, 7, 1, 0, 0, 15}}));
    EXPECT_EQ(trade->GetOwnItem(1), nullptr);
}

TEST_F(TradeModelTest, RefusedOffersChangeNothingAndSendNothing)
{
    FillInventory({{0, 0, 0}});
    ClientTradeModel* trade = OpenTrade(7);
    // A loose object lies in no item space, so it has no inventory cell that a request could name.
    Object* ground = LooseObject(3);
    EXPECT_FALSE(trade->CanTrade(ground));
    ExpectThrowText<std::invalid_argument>([&] { trade->SetOwnItem(1, ground); }, "object: Can't trade!");
    ExpectThrowText<NullPointerException>([&] { trade->CanTrade(nullptr); }, "object: Must not be null.");
    // With four slots the valid indices are 0 to 3; -1 and 4 are the nearest values outside.
    for (int index : {-1, 4})
    {
        ExpectThrowText<ArgumentOutOfRangeException>([&] { trade->SetOwnItem(index, InventoryObject(0, 0)); },
                                                     "index: Value out of range.");
        ExpectThrowText<ArgumentOutOfRangeException>([&] { trade->GetPartnerItem(index); },
                                                     "index: Value out of range.");
    }
    EXPECT_EQ(trade->GetOwnItem(1), nullptr);
    EXPECT_EQ(recorder->itemsChanged, 0);

    Deliver(kChannelTrade, {4});
    // The index is checked before the closed state: on the closed trade, index 4 still gives the
    // range error, while the valid index 0 gets as far as the message about closing.
    ExpectThrowText<ArgumentOutOfRangeException>([&] { trade->SetOwnItem(4, InventoryObject(0, 0)); },
                                                 "index: Value out of range.");
    ExpectThrowText<std::invalid_argument>([&] { trade->SetOwnItem(0, InventoryObject(0, 0)); },
                                           "Trading is closed.");
    EXPECT_TRUE(SentOn(kChannelUseSkill).empty());
}

TEST_F(TradeModelTest, AgreementCarriesTheLastStampAndIsFollowedByARefresh)
{
    // Before any state record the trade has no number: nothing goes out.
    Deliver(kChannelTrade, {5, 33});
    // A text record is enough to create the model, but TradeOpened waits for the state record that
    // brings the number.
    ClientTradeModel* trade = session->GetTrade();
    ASSERT_NE(trade, nullptr);
    trade->Accept(true);
    trade->Cancel();
    EXPECT_TRUE(SentOn(kChannelUseSkill).empty());
    EXPECT_TRUE(recorder->opened.empty());

    // Its first state record announces it all the same.
    Deliver(kChannelTrade, TradeStateRecord(9, 0, 300'000));
    EXPECT_EQ(recorder->opened, (std::vector<GCObject*>{trade}));
    ClearSent();
    trade->Accept(true);
    trade->Accept(false);
    trade->Cancel();
    // The stamp follows the trade number as a high part and two low bytes, the lower byte first:
    // 300000 = 9 * 32768 + 5088, and 5088 is 0x13E0, hence 9, 0xE0, 0x13. Both answers of Accept
    // are followed by a refresh (43, 0, 9); Cancel is not.
    EXPECT_EQ(
        SentOn(kChannelUseSkill),
        (std::vector<Bytes>{{43, 2, 9, 9, 0xE0, 0x13}, {43, 0, 9}, {43, 3, 9}, {43, 0, 9}, {43, 4, 9}}));
}

TEST_F(TradeModelTest, EndClosesOnceAndTheNextPacketMakesANewTrade)
{
    ClientTradeModel* trade = OpenTrade(7);
    ASSERT_NE(trade, nullptr);
    Deliver(kChannelTrade, {4});
    EXPECT_EQ(recorder->closed, 1);
    EXPECT_TRUE(trade->IsClosed());
    EXPECT_EQ(session->GetTrade(), nullptr);
    // A window still holding the closed trade sends nothing more.
    trade->Refresh();
    trade->Cancel();
    EXPECT_TRUE(SentOn(kChannelUseSkill).empty());

    Deliver(kChannelTrade, {4});
    // An end record that arrives when no trade is open leaves none behind.
    ClientTradeModel* next = session->GetTrade();
    EXPECT_EQ(next, nullptr);
    EXPECT_EQ(recorder->closed, 1);

    Deliver(kChannelTrade, TradeStateRecord(8, 0, 1));
    next = session->GetTrade();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, trade);
    EXPECT_EQ(recorder->opened, (std::vector<GCObject*>{trade, next}));
}

// Reads the packet on the model directly, because the session lets go of a trade at its end and
// would not pass it a second end record.
TEST_F(TradeModelTest, EndTwiceOnOneModelRaisesClosedOnce)
{
    ClientTradeModel* trade = OpenTrade(7);
    ipacket end(kChannelTrade, "\x04", 1);
    EXPECT_FALSE(trade->ReadPacket(end));
    // The first read consumed the record; rewinding lets the same packet be read again from its
    // start.
    end.Rewind();
    EXPECT_FALSE(trade->ReadPacket(end));
    EXPECT_EQ(recorder->closed, 1);
    EXPECT_EQ(trade->GetPartner(), nullptr);
}

TEST_F(TradeModelTest, TextRecordsGoToTheStatusLineExceptCode33)
{
    OpenTrade(7);
    Deliver(kChannelTrade, Byte(5) + Byte(33) + Latin1("hidden"));
    Deliver(kChannelTrade, Byte(5) + Byte(1) + Latin1("Bob accepts the trade."));
    EXPECT_EQ(hooks.statusTexts, (std::vector<std::u16string>{u"Bob accepts the trade."}));
    EXPECT_EQ(recorder->closed, 0);
}

TEST_F(TradeModelTest, AnOpenTradeIsRefreshedEverySecond)
{
    Start();
    OpenTrade(7);
    // The clock moves only through Frame, so 600 + 400 reaches exactly the 1000 ms of a refresh.
    Frame(600);
    EXPECT_TRUE(SentOn(kChannelUseSkill).empty());
    Frame(400);
    EXPECT_EQ(SentOn(kChannelUseSkill), (std::vector<Bytes>{{43, 0, 7}}));
    ClearSent();
    // A state record restarts the second.
    Frame(900);
    Deliver(kChannelTrade, TradeStateRecord(7, 0, 2));
    // By now 1800 ms have passed since the last refresh but only 900 since the state record, so
    // nothing is due until the next 100.
    Frame(900);
    EXPECT_TRUE(SentOn(kChannelUseSkill).empty());
    Frame(100);
    EXPECT_EQ(SentOn(kChannelUseSkill), (std::vector<Bytes>{{43, 0, 7}}));
}

} // namespace
} // namespace Corvanth
