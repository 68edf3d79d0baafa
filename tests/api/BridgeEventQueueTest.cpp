#include "api/BridgeEventQueue.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

void AppendNumbered(BridgeEventQueue& queue, int number)
{
    BridgeEvent* event = queue.Append();
    ASSERT_NE(event, nullptr);
    ASSERT_TRUE(event->SetChat('S', std::to_string(number), "", 0));
}

TEST(BridgeEventQueue, HandsOutEventsOldestFirstAcrossWrapAndGrowth)
{
    BridgeEventQueue queue;
    EXPECT_EQ(queue.Pop(), nullptr);
    int pushed = 0;
    int popped = 0;
    // Interleaved appends and pops move the head around the ring before and after it grows.
    for (int round = 0; round < 40; ++round)
    {
        for (int i = 0; i < round % 7 + 3; ++i)
            AppendNumbered(queue, pushed++);
        for (int i = 0; i < round % 5 + 1 && !queue.IsEmpty(); ++i)
        {
            const BridgeEvent* event = queue.Pop();
            ASSERT_NE(event, nullptr);
            EXPECT_EQ(event->text, std::to_string(popped++));
        }
        EXPECT_EQ(queue.GetCount(), static_cast<std::size_t>(pushed - popped));
    }
    while (const BridgeEvent* event = queue.Pop())
        EXPECT_EQ(event->text, std::to_string(popped++));
    EXPECT_EQ(popped, pushed);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(BridgeEventQueue, CapacityDoublesAndIsKeptWhenEmptied)
{
    BridgeEventQueue queue;
    for (int i = 0; i < 1000; ++i)
        AppendNumbered(queue, i);
    EXPECT_EQ(queue.GetCapacity(), 1024u);
    queue.Clear();
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.GetCapacity(), 1024u);
    AppendNumbered(queue, 7);
    EXPECT_EQ(queue.Pop()->text, "7");
}

TEST(BridgeEventQueue, PoppedEventStaysIntactUntilTheNextAppend)
{
    BridgeEventQueue queue;
    AppendNumbered(queue, 1);
    AppendNumbered(queue, 2);
    const BridgeEvent* first = queue.Pop();
    const BridgeEvent* second = queue.Pop();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->text, "1");
    EXPECT_EQ(second->text, "2");
    // A record that could not be filled is taken back and never handed out.
    ASSERT_NE(queue.Append(), nullptr);
    queue.RemoveNewest();
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.Pop(), nullptr);
}

TEST(BridgeEvent, ReusedRecordTakesEveryFieldOfItsNewKind)
{
    using namespace std::string_view_literals;
    BridgeEvent event;
    ASSERT_TRUE(event.SetChat(0xC8, "ab\0cd"sv, "Tom\0"sv, 0x7FFF));
    EXPECT_EQ(event.kind, BridgeEventKind::Chat);
    EXPECT_EQ(event.text, "ab");
    EXPECT_EQ(event.sender, "Tom");
    EXPECT_EQ(event.type, 0xC8);
    EXPECT_EQ(event.flags, 0x7FFF);
    ASSERT_TRUE(event.SetPlayer(2, "Ann", 0x0108));
    EXPECT_EQ(event.kind, BridgeEventKind::Player);
    EXPECT_EQ(event.text, "Ann");
    EXPECT_EQ(event.sender, "");
    EXPECT_EQ(event.type, 2);
    EXPECT_EQ(event.flags, 0x0108);
    event.SetConnect(true);
    EXPECT_EQ(event.kind, BridgeEventKind::Connect);
    EXPECT_EQ(event.failed, 1);
    EXPECT_EQ(event.text, "");
    EXPECT_EQ(event.flags, 0);
    event.SetDisconnect();
    EXPECT_EQ(event.kind, BridgeEventKind::Disconnect);
    EXPECT_EQ(event.failed, 0);
}

} // namespace
} // namespace Corvanth
