// A hostile server's packets full of item records: the session reads the first 256 item records
// of a packet, drops the rest with one line on standard error, and the next packet has its own.

#include "core/GC.h"
#include "game/session/models/ItemListModel.h"
#include "game/session/support/ItemSessionTest.h"
#include "game/session/world/SpriteBudget.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

constexpr std::size_t kBound = SpriteBudget::kItems;
constexpr std::uint16_t kRecords = 300;

class ListRecorder : public virtual GCObject
{
public:
    void OnItems(ModelEventArgs& args) { items.push_back(dynamic_cast<ItemListModel*>(args.GetModel())); }
    std::vector<ItemListModel*> items;
};

class PacketBudgetTest : public ItemSessionTest
{
protected:
    // The lines the delivery wrote that say a packet's records were cut.
    int CutLines(std::uint8_t channel, ScriptBytes payload)
    {
        testing::internal::CaptureStderr();
        Deliver(channel, std::move(payload));
        const std::string errors = testing::internal::GetCapturedStderr();
        int lines = 0;
        for (std::size_t at = errors.find("new sprites dropped."); at != std::string::npos;
             at = errors.find("new sprites dropped.", at + 1))
            ++lines;
        return lines;
    }
};

// Item records of the lists and the inventory: the list keeps 256, the inventory reads no
// record past the bound (a cell named after it stays empty); a packet within the bound writes
// no line.
TEST_F(PacketBudgetTest, ItemRecordsPastTheBoundAreNotRead)
{
    auto* recorder = GC::New<ListRecorder>();
    session->SnoopingOpened().Subscribe<&ListRecorder::OnItems>(recorder);
    ScriptBytes items;
    for (std::uint16_t i = 0; i < kRecords; ++i)
        items = items + ItemRecordBytes({.objectNumber = 5, .quantity = 1});
    EXPECT_EQ(CutLines(49, items), 1);
    ASSERT_EQ(recorder->items.size(), 1u);
    EXPECT_EQ(recorder->items[0]->GetCount(), static_cast<int>(kBound));

    // Cell 1, then records of cell 1 again (ignored, but read) up to the bound, then cell 2.
    const auto inventory = [](std::size_t repeats)
    {
        ScriptBytes bytes;
        for (std::size_t i = 0; i < repeats; ++i)
            bytes = bytes + InventoryRecord(1, {.objectNumber = 5, .quantity = 1});
        return bytes + InventoryRecord(2, {.objectNumber = 5, .quantity = 1});
    };
    EXPECT_EQ(CutLines(150, inventory(kBound - 1)), 0);
    EXPECT_NE(InventoryObject(1, 0), nullptr);
    EXPECT_EQ(CutLines(150, inventory(kBound)), 1);
    EXPECT_NE(InventoryObject(0, 0), nullptr);
    EXPECT_EQ(InventoryObject(1, 0), nullptr);
}

} // namespace
} // namespace Corvanth
