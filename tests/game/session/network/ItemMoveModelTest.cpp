// Item moves between the world, the inventory, the equipment slots and an open container, and
// the chat notification categories, as requests that the recording server receives.

#include "core/GC.h"
#include "game/model/creatures/ContainerSpace.h"
#include "game/model/creatures/EquipmentSlotSpace.h"
#include "game/session/models/ClientChatNotificationModel.h"
#include "game/session/models/ItemCells.h"
#include "game/session/models/ItemMover.h"
#include "game/session/support/ItemSessionTest.h"
#include "net/wire/GameChannels.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

using MoveList = std::vector<std::pair<int, Bytes>>;

// Drives an ItemMover with objects in each kind of place and compares the bytes the server
// records. The pair of source and target picks the channel and the first byte of the request, and
// a null target means the world. A move only asks the server and leaves the object where it is, so
// one object can serve several cases. TakeMoves separates the cases by emptying the recorder after
// each.
class ItemMoveModelTest : public ItemSessionTest
{
protected:
    void SetUp() override
    {
        ItemSessionTest::SetUp();
        mover = dynamic_cast<ItemMover*>(session->CreateEquipmentModel());
        ASSERT_NE(mover, nullptr);
        container = GC::New<Model::ContainerSpace>();
        container->Initialize(session->GetSprites());
    }

    // What the server received on channels 11 and 39 since the last call, in order.
    std::vector<std::pair<int, Bytes>> TakeMoves()
    {
        // Flush comes first, so that requests still under way are in the recorder before it is
        // read. Clearing it afterwards drops packets of other channels too, so a call whose result
        // is ignored discards what the preparations sent.
        Flush();
        std::vector<std::pair<int, Bytes>> moves;
        for (const HostRecorder::Packet& packet : recorder.packets)
            if (packet.channel == kChannelItemCommand || packet.channel == kChannelItemToContainer)
                moves.emplace_back(packet.channel, packet.payload);
        recorder.packets.clear();
        return moves;
    }

    ItemMover* mover = nullptr;
    Model::ContainerSpace* container = nullptr;
};

TEST_F(ItemMoveModelTest, EachGestureSendsTheRequestOfItsSourceAndTarget)
{
    FillInventory({{2, 1, 0}});
    Object* carried = InventoryObject(2, 1);
    ASSERT_NE(carried, nullptr);
    Object* quiver = Wear("Quiver");
    ASSERT_NE(quiver, nullptr);
    Object* boxed = InContainer(3, 2);
    Object* ground = LooseObject(300);
    SpriteLocation* inventory = player->GetInventory();
    SpriteLocation* slot = player->FindEquipmentSlot("Weapon");
    TakeMoves();

    // Inventory cells count from 1 in rows of five: column 2, row 1 is 1 * 5 + 2 + 1 = 8, and the
    // target {0, 0, 0} is 1. Container cells count from 0 in rows of four: column 3, row 2 is 2 *
    // 4 + 3 = 11. An object on the ground goes by its number, 300 as 2C 01, and a worn one by its
    // slot code, 250 for the quiver.
    const struct
    {
        Object* object;
        SpriteLocation* target;
        TilePosition cell;
        MoveList sent;
    } cases[] = {
        {carried, inventory, {0, 0, 0}, {{kChannelItemCommand, {89, 8, 1}}}},
        {carried, nullptr, {}, {{kChannelItemCommand, {66, 8}}}},
        {carried, slot, {}, {{kChannelItemCommand, {67, 8}}}},
        {carried, container, {}, {{kChannelItemToContainer, {68, 8}}}},
        {ground, inventory, {}, {{kChannelItemCommand, {122, 0x2C, 0x01}}}},
        {quiver, inventory, {}, {{kChannelItemCommand, {68, 250}}}},
        {boxed, inventory, {}, {{kChannelItemToContainer, {87, 11}}}},
        // No row: the world to a slot, a container to the world, a slot to a slot.
        {ground, slot, {}, {}},
        {boxed, nullptr, {}, {}},
        {quiver, slot, {}, {}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        mover->Move(cases[i].object, cases[i].target, cases[i].cell);
        EXPECT_EQ(TakeMoves(), cases[i].sent);
    }
}

TEST_F(ItemMoveModelTest, ObjectsWithoutANumberOrASlotCodeSendNothing)
{
    FillInventory({});
    mover->Move(LooseObject(-1), player->GetInventory(), {});
    // An object in a slot space that no controlled creature wears.
    Object* unworn = Wear("Weapon");
    ASSERT_NE(unworn, nullptr);
    Wear("Boots");
    EXPECT_EQ(ItemCells::EquipmentCodeOf(*session->GetSprites(), unworn), ItemCells::kNotWorn);
    // Nothing was discarded before this, so the empty list covers the preparations as well as the
    // move.
    EXPECT_EQ(TakeMoves(), MoveList{});
}

TEST_F(ItemMoveModelTest, QuantitiesAreClampedAndUseNeedsTheInventory)
{
    FillInventory({{1, 0, 0}});
    Object* carried = InventoryObject(1, 0);
    Object* boxed = InContainer(0, 0);
    // A quantity can be moved only out of the inventory, and only to the world or a container.
    EXPECT_TRUE(mover->CanMoveQuantity(carried, nullptr));
    EXPECT_TRUE(mover->CanMoveQuantity(carried, container));
    EXPECT_FALSE(mover->CanMoveQuantity(carried, player->GetInventory()));
    EXPECT_FALSE(mover->CanMoveQuantity(boxed, player->GetInventory()));
    TakeMoves();

    mover->MoveQuantity(carried, 10'000'000, nullptr);
    mover->MoveQuantity(carried, -5, container);
    mover->MoveQuantity(carried, 7, player->GetInventory());
    mover->MoveQuantity(boxed, 7, nullptr);
    mover->Use(carried);
    mover->Use(boxed);
    // Three of the six calls send something. The 10,000,000 is cut to 8,000,000, which is 244 *
    // 32768 + 4608 and goes out as 244 and then 4608 low byte first, 00 12. The -5 becomes 0. The
    // 2 in each request is the inventory cell of column 1, row 0.
    EXPECT_EQ(TakeMoves(), (MoveList{{kChannelItemCommand, {69, 2, 244, 0x00, 0x12}},
                                     {kChannelItemToContainer, {68, 2, 0, 0, 0}},
                                     {kChannelItemCommand, {67, 2}}}));
}

class ChatNotificationTest : public ClientSessionTest
{
};

TEST_F(ChatNotificationTest, ChangesSendTheWholeRequestedMaskAndConfirmationsRaiseOnChange)
{
    auto* model = dynamic_cast<ClientChatNotificationModel*>(session->GetChatNotifications());
    ASSERT_NE(model, nullptr);
    // The position of a name is also its bit in the mask, so this order is part of what the server
    // sees.
    const char* names[] = {"Messages/Broadcast", "Messages/Yell",    "Players/Peasants",
                           "Players/Citizens",   "Messages/Ally",    "Messages/Guild",
                           "Messages/Whisper",   "Messages/Emote",   "Messages/Tell",
                           "Notifications/Login&Logout", "Notifications/Death"};
    ASSERT_EQ(model->GetCategoryCount(), 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(model->GetCategoryName(i), names[i]);
    ExpectThrowText<ArgumentOutOfRangeException>([&] { model->IsCategoryEnabled(11); },
                                                 "index: Value out of range.");
    ExpectThrowText<ArgumentOutOfRangeException>([&] { model->SetCategoryEnabled(-1, true); },
                                                 "index: Value out of range.");

    struct Counter : public virtual GCObject
    {
        void OnChanged() { ++changes; }
        int changes = 0;
    };
    auto* counter = GC::New<Counter>();
    model->Changed().Subscribe<&Counter::OnChanged>(counter);
    ClearSent();
    model->SetCategoryEnabled(3, true);
    model->SetCategoryEnabled(5, true);
    // Category 3 is bit 8 and category 5 is bit 32. The second request holds both, 40, although
    // the first is not confirmed yet, and each mask is followed by a separate {68}.
    EXPECT_EQ(SentOn(kChannelFeatureRequest), (std::vector<Bytes>{{67, 8, 0}, {68}, {67, 40, 0}, {68}}));
    // The getter shows the confirmed mask, not the requested one, so the category stays off until
    // the reply arrives.
    EXPECT_FALSE(model->IsCategoryEnabled(3));

    Deliver(kChannelFeatureReply, {65, 40, 0});
    EXPECT_EQ(counter->changes, 1);
    EXPECT_TRUE(model->IsCategoryEnabled(3));
    EXPECT_EQ(session->GetChatNotificationMask(), 40);
    model->SetCategoryEnabled(0, true);
    // The request builds on the confirmed 40 and adds bit 1 for category 0.
    EXPECT_EQ(model->GetRequestedMask(), 41);
    // The same mask again changes nothing the window sees, but the request follows it.
    Deliver(kChannelFeatureReply, {65, 40, 0});
    EXPECT_EQ(counter->changes, 1);
    // The unconfirmed 41 is given up for the server's 40, so the next change starts from there: 40
    // without bit 8 is 32.
    EXPECT_EQ(model->GetRequestedMask(), 40);
    model->SetCategoryEnabled(3, false);
    EXPECT_EQ(model->GetRequestedMask(), 32);
}

} // namespace
} // namespace Corvanth
