#include "api/BridgeEventQueue.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

std::unique_ptr<BridgeEvent> Numbered(int number)
{
    return BridgeEvent::MakeChat('S', std::to_string(number), "", 0);
}

TEST(BridgeEventQueue, HandsOutEventsOldestFirstAcrossWrapAndGrowth)
{
    BridgeEventQueue queue;
    EXPECT_EQ(queue.Pop(), nullptr);
    int pushed = 0;
    int popped = 0;
    // Interleaved pushes and pops move the head around the ring before and after it grows.
    for (int round = 0; round < 40; ++round)
    {
        for (int i = 0; i < round % 7 + 3; ++i)
            ASSERT_TRUE(queue.Push(Numbered(pushed++)));
        for (int i = 0; i < round % 5 + 1 && !queue.IsEmpty(); ++i)
        {
            auto event = queue.Pop();
            ASSERT_NE(event, nullptr);
            EXPECT_EQ(event->text, std::to_string(popped++));
        }
        EXPECT_EQ(queue.GetCount(), static_cast<std::size_t>(pushed - popped));
    }
    while (auto event = queue.Pop())
        EXPECT_EQ(event->text, std::to_string(popped++));
    EXPECT_EQ(popped, pushed);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(BridgeEventQueue, CapacityDoublesAndIsKeptWhenEmptied)
{
    BridgeEventQueue queue;
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(queue.Push(Numbered(i)));
    EXPECT_EQ(queue.GetCapacity(), 1024u);
    queue.Clear();
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.GetCapacity(), 1024u);
    ASSERT_TRUE(queue.Push(Numbered(7)));
    EXPECT_EQ(queue.Pop()->text, "7");
}

TEST(BridgeEvent, TextsEndAtTheirFirstZeroByte)
{
    using namespace std::string_view_literals;
    auto chat = BridgeEvent::MakeChat(0xC8, "ab\0cd"sv, "Tom\0"sv, 0x7FFF);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->kind, BridgeEventKind::Chat);
    EXPECT_EQ(chat->text, "ab");
    EXPECT_EQ(chat->sender, "Tom");
    EXPECT_EQ(chat->type, 0xC8);
    EXPECT_EQ(chat->flags, 0x7FFF);
    auto player = BridgeEvent::MakePlayer(2, "Ann", 0x0108);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->kind, BridgeEventKind::Player);
    EXPECT_EQ(player->text, "Ann");
    EXPECT_EQ(player->flags, 0x0108);
}

} // namespace
} // namespace Corvanth
