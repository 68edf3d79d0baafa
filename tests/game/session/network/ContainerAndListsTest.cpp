// The bank container of channel 38 with its requests on channel 17, and the who's-online (56)
// and item (49) lists.

#include "core/GC.h"
#include "game/model/creatures/ContainerSpace.h"
#include "game/session/models/ClientContainerModel.h"
#include "game/session/models/ItemListModel.h"
#include "game/session/models/OnlinePlayerListModel.h"
#include "game/session/support/ItemSessionTest.h"
#include "net/wire/GameChannels.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// The casts give null for a model of another type, so a wrong model shows up as a null entry
// instead of passing as the expected one.
class ModelRecorder : public virtual GCObject
{
public:
    void OnBank(ModelEventArgs& args) { banks.push_back(dynamic_cast<ClientContainerModel*>(args.GetModel())); }
    void OnWho(ModelEventArgs& args) { who.push_back(dynamic_cast<OnlinePlayerListModel*>(args.GetModel())); }
    void OnItems(ModelEventArgs& args) { items.push_back(dynamic_cast<ItemListModel*>(args.GetModel())); }
    void OnClosed() { ++closed; }
    void OnChanged() { ++changed; }

    std::vector<ClientContainerModel*> banks;
    std::vector<OnlinePlayerListModel*> who;
    std::vector<ItemListModel*> items;
    int closed = 0;
    int changed = 0;
};

ScriptBytes BankRecord(std::uint8_t cell)
{
    return Byte(cell) + ItemRecordBytes({.objectNumber = 5, .quantity = 1});
}

class ContainerAndListsTest : public ItemSessionTest
{
protected:
    // The subscriptions are made before any delivery, because the tests reach the models only
    // through these events.
    void SetUp() override
    {
        ItemSessionTest::SetUp();
        recorder = GC::New<ModelRecorder>();
        session->BankOpened().Subscribe<&ModelRecorder::OnBank>(recorder);
        session->WhoListReceived().Subscribe<&ModelRecorder::OnWho>(recorder);
        session->SnoopingOpened().Subscribe<&ModelRecorder::OnItems>(recorder);
    }
    // Cells are numbered row by row, four to a row, over 16 rows. Cell 5 is column 1, row 1, and
    // cell 47 is column 3, row 11. The result is in ascending order.
    std::vector<int> OccupiedCells(ClientContainerModel* bank) const
    {
        std::vector<int> cells;
        for (int index = 0; index < 64; ++index)
            if (GridSpace::FindSpriteAt(bank->GetSpace(), "Object", TilePosition{index % 4, index / 4, 0}) != nullptr)
                cells.push_back(index);
        return cells;
    }

    ModelRecorder* recorder = nullptr;
};

// Four deliveries build on each other: the first opens the bank, the next two refresh it because
// they name the same container 3, and the last names container 4 and replaces it.
TEST_F(ContainerAndListsTest, BankContentsCoverTheFirst48CellsAndRefreshesEmptyTheRest)
{
    Deliver(kChannelContainer,
            Byte(3) + Long(1'234'567) + BankRecord(0) + BankRecord(5) + BankRecord(47) + BankRecord(50));
    ASSERT_EQ(recorder->banks.size(), 1u);
    ClientContainerModel* bank = recorder->banks[0];
    bank->Changed().Subscribe<&ModelRecorder::OnChanged>(recorder);
    bank->Closed().Subscribe<&ModelRecorder::OnClosed>(recorder);
    EXPECT_EQ(bank->GetGold(), 1'234'567);
    EXPECT_EQ(bank->GetItems(), bank->GetSpace());
    EXPECT_EQ(OccupiedCells(bank), (std::vector<int>{0, 5, 47, 50}));
    EXPECT_NE(GridSpace::FindSpriteAt(bank->GetSpace(), "Object", TilePosition{1, 1, 0}), nullptr);
    EXPECT_NE(GridSpace::FindSpriteAt(bank->GetSpace(), "Object", TilePosition{3, 11, 0}), nullptr);
    // Remembered to show below that a refresh leaves the sprite of a cell listed again in place
    // rather than making a new one.
    Sprite* kept = GridSpace::FindSpriteAt(bank->GetSpace(), "Object", TilePosition{1, 1, 0});

    // A refresh lists cells 2 and 5; the rows past the contents are left alone.
    Deliver(kChannelContainer, Byte(3) + Long(10) + BankRecord(2) + BankRecord(5) + BankRecord(4));
    EXPECT_EQ(recorder->banks.size(), 1u);
    EXPECT_EQ(recorder->changed, 1);
    // Cells 0 and 47 were not listed again and are emptied, while 50 lies past the first 48 and
    // keeps its item. The record for cell 4 comes after the one for 5 and leaves no item.
    EXPECT_EQ(OccupiedCells(bank), (std::vector<int>{2, 5, 50}));
    EXPECT_EQ(GridSpace::FindSpriteAt(bank->GetSpace(), "Object", TilePosition{1, 1, 0}), kept);
    EXPECT_EQ(bank->GetGold(), 10);

    // Records past the space are dropped with one line.
    testing::internal::CaptureStderr();
    // The space ends at cell 63, so both 64 and 200 are outside it, and the single line covers the
    // two of them. The record for cell 1 is still applied.
    Deliver(kChannelContainer, Byte(3) + Long(10) + BankRecord(1) + BankRecord(64) + BankRecord(200));
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
    EXPECT_EQ(OccupiedCells(bank), (std::vector<int>{1, 50}));

    // Another container closes this one once and opens its own.
    Deliver(kChannelContainer, Byte(4) + Long(0));
    // A different container number makes a new model, whereas the refreshes above only raised
    // Changed on the old one.
    ASSERT_EQ(recorder->banks.size(), 2u);
    EXPECT_TRUE(bank->IsClosed());
    EXPECT_EQ(recorder->closed, 1);
    EXPECT_EQ(recorder->banks[1]->GetNumber(), 4);
    EXPECT_TRUE(OccupiedCells(recorder->banks[1]).empty());
}

TEST_F(ContainerAndListsTest, DepositAndWithdrawalAmountsAreClamped)
{
    Deliver(kChannelContainer, Byte(3) + Long(0));
    ClientContainerModel* bank = recorder->banks.at(0);
    ClearSent();
    bank->Deposit(9'000'000);
    bank->Withdraw(-1);
    bank->Deposit(40'000);
    // Each command holds a letter code, the container number and the amount as a count of 32768s
    // followed by the remainder, low byte first. 40,000 is 1 * 32768 + 0x1C40. The 9,000,000 is
    // cut to 244 * 32768 + 0x1200 = 8,000,000, and -1 becomes 0.
    EXPECT_EQ(SentOn(kChannelContainerCommand),
              (std::vector<Bytes>{{68, 3, 244, 0x00, 0x12}, {87, 3, 0, 0, 0}, {68, 3, 1, 0x40, 0x1C}}));
}

// Capitals have lower code units than small letters, so "Bob" sorts before "bob". The flags tell
// the two equal names apart: the one sent first with 0x08 must stay ahead of the one with 0x02.
TEST_F(ContainerAndListsTest, WhoListIsSortedByCodeUnitsAndKeepsEqualNamesInOrder)
{
    Deliver(kChannelWhoList, Byte(0x01) + Subpacket(Latin1("bob")) + Byte(0x08) + Subpacket(Latin1("Bob")) +
                                 Byte(0x30) + Subpacket(Latin1("Al")) + Byte(0x02) +
                                 Subpacket(Latin1("Bob")));
    ASSERT_EQ(recorder->who.size(), 1u);
    OnlinePlayerListModel* who = recorder->who[0];
    ASSERT_EQ(who->GetCount(), 4);
    EXPECT_EQ(who->GetName(0), u"Al");
    EXPECT_EQ(who->GetName(1), u"Bob");
    EXPECT_EQ(who->GetName(2), u"Bob");
    EXPECT_EQ(who->GetName(3), u"bob");
    EXPECT_TRUE(who->IsBlocked(0));
    EXPECT_TRUE(who->HasMCrown(0));
    EXPECT_TRUE(who->IsGameMaster(1));
    EXPECT_TRUE(who->GetFlag1(2));
    EXPECT_FALSE(who->IsGameMaster(2));
    EXPECT_TRUE(who->IsCitizen(3));
    EXPECT_FALSE(who->GetFlag2(3));
    // The index equals the count, the first value past the end.
    ExpectThrowText<ArgumentOutOfRangeException>([&] { who->GetName(4); }, "index: Value out of range.");
}

// The middle record is empty and takes no place in the list, so index 1 is the third record sent
// and index 2 is already out of range.
TEST_F(ContainerAndListsTest, ItemListLeavesEmptyRecordsOut)
{
    Deliver(kChannelItemList, ItemRecordBytes({.objectNumber = 5, .quantity = 2}) + ItemRecordBytes({}) +
                                  ItemRecordBytes({.objectNumber = 5, .quantity = 7}));
    ASSERT_EQ(recorder->items.size(), 1u);
    ItemListModel* items = recorder->items[0];
    ASSERT_EQ(items->GetCount(), 2);
    EXPECT_NE(items->GetItem(0), nullptr);
    EXPECT_NE(items->GetItem(1), nullptr);
    ExpectThrowText<ArgumentOutOfRangeException>([&] { items->GetItem(2); }, "index: Value out of range.");
}

} // namespace
} // namespace Corvanth
