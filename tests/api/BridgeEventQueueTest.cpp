/*
 * Exercises a BridgeEventQueue directly, with no socket or library around it. Events go in through
 * the Append calls and come out of Pop as pointers to records the queue still owns, with their
 * texts in storage it keeps until ReleaseTexts. The tests cover the order across growth of the
 * ring, how long popped texts stay readable, the cut at a zero byte, and the refilling of used
 * records. A popped event has to be read before its texts are released.
 */
#include "api/BridgeEventQueue.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace std::string_view_literals;

void AppendNumbered(BridgeEventQueue& queue, int number)
{
    // ASSERT_TRUE in a helper leaves just the helper, so after a refused append the calling test
    // goes on and fails at its later checks.
    ASSERT_TRUE(queue.AppendChat('S', std::to_string(number), "", 0));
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
        // Rounds append 3 to 9 events and take 1 to 5, so the backlog grows: 235 go in over the 40
        // rounds, 120 come out, and 115 are left for the last loop. The texts are running numbers,
        // so a lost, repeated or swapped event shows as a wrong text.
        for (int i = 0; i < round % 7 + 3; ++i)
            AppendNumbered(queue, pushed++);
        for (int i = 0; i < round % 5 + 1 && !queue.IsEmpty(); ++i)
        {
            const BridgeEvent* event = queue.Pop();
            ASSERT_NE(event, nullptr);
            EXPECT_EQ(std::string(event->text), std::to_string(popped++));
        }
        EXPECT_EQ(queue.GetCount(), static_cast<std::size_t>(pushed - popped));
    }
    while (const BridgeEvent* event = queue.Pop())
        EXPECT_EQ(std::string(event->text), std::to_string(popped++));
    EXPECT_EQ(popped, pushed);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(BridgeEventQueue, CapacityDoublesAndIsKeptWhenEmptied)
{
    BridgeEventQueue queue;
    for (int i = 0; i < 1000; ++i)
        AppendNumbered(queue, i);
    // A ring of 16 doubled six times gives 1024, the first such size that holds 1000 events.
    EXPECT_EQ(queue.GetCapacity(), 1024u);
    queue.Clear();
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.GetCapacity(), 1024u);
    AppendNumbered(queue, 7);
    EXPECT_STREQ(queue.Pop()->text, "7");
}

TEST(BridgeEventQueue, PoppedEventsKeepTheirTextsUntilReleasedAndTheStorageIsReused)
{
    BridgeEventQueue queue;
    // Texts of every size, a few larger than a storage block, fill several blocks; none of the
    // earlier texts may move or change while later ones are kept, until they are released.
    const auto textOf = [](std::size_t i) { return std::string(i % 7 == 0 ? i * 37 : i % 50, 'a' + i % 26); };
    std::size_t held = 0;
    for (int round = 0; round < 3; ++round)
    {
        // Two of three events are chats with a sender, the others are players without one. The
        // strings are temporaries that end with the statement, so the queue has to hold copies.
        // textOf(1778) is 65,786 characters, more than 64 KiB on its own.
        for (std::size_t i = 0; i < 3000; ++i)
            ASSERT_TRUE(i % 3 ? queue.AppendChat('S', textOf(i), textOf(i + 1), 0)
                              : queue.AppendPlayer(1, textOf(i), 0));
        // The pointers are gathered first and read afterwards, so a record or text that moved
        // during a later Pop would be noticed.
        std::vector<const BridgeEvent*> popped;
        while (const BridgeEvent* event = queue.Pop())
            popped.push_back(event);
        ASSERT_EQ(popped.size(), 3000u);
        for (std::size_t i = 0; i < popped.size(); ++i)
        {
            ASSERT_EQ(std::string(popped[i]->text), textOf(i)) << "event " << i << " in round " << round;
            ASSERT_EQ(std::string(popped[i]->sender), i % 3 ? textOf(i + 1) : "") << "event " << i;
        }
        // The same texts again fit in the storage already held.
        if (round == 0)
            held = queue.GetTextCapacity();
        EXPECT_GT(held, 64u * 1024u);
        // Round 0 sets held itself, so this check starts to count in round 1, where storage that
        // was not reused would have grown.
        EXPECT_EQ(queue.GetTextCapacity(), held);
        queue.ReleaseTexts();
    }
}

TEST(BridgeEventQueue, TextsEndAtTheirFirstZeroByte)
{
    BridgeEventQueue queue;
    // The string and the sv literals carry their full length, so the bytes after the zero do reach
    // the queue: 107 bytes here. A plain const char* would already end at the zero.
    const std::string longWithZero = std::string(100, 'x') + '\0' + "hidden";
    ASSERT_TRUE(queue.AppendChat('S', "ab\0cd"sv, "Tom\0"sv, 0));
    ASSERT_TRUE(queue.AppendChat('S', longWithZero, ""sv, 0));
    ASSERT_TRUE(queue.AppendPlayer(1, "\0Ann"sv, 0));
    EXPECT_STREQ(queue.Pop()->text, "ab");
    const BridgeEvent* second = queue.Pop();
    EXPECT_EQ(std::string(second->text), std::string(100, 'x'));
    EXPECT_STREQ(second->sender, "");
    EXPECT_STREQ(queue.Pop()->text, "");
}

TEST(BridgeEventQueue, ReusedRecordsTakeEveryFieldOfTheirNewKind)
{
    struct Expected
    {
        BridgeEventKind kind;
        int failed;
        int type;
        int flags;
        const char* text;
        const char* sender;
    };
    // Fields a kind does not use are expected as 0 or empty, so a value left over from the slot's
    // previous event fails. Type 0xC8 must come back as 200; through a signed char it would be
    // -56.
    const Expected cycle[] = {
        {BridgeEventKind::Chat, 0, 0xC8, 0x7FFF, "ab", "Tom"},
        {BridgeEventKind::Player, 0, 2, 0x0108, "Ann", ""},
        {BridgeEventKind::Connect, 1, 0, 0, "", ""},
        {BridgeEventKind::Disconnect, 0, 0, 0, "", ""},
        {BridgeEventKind::Connect, 0, 0, 0, "", ""},
    };
    BridgeEventQueue queue;
    // One event at a time walks every slot of the ring several times, each time with another kind.
    for (int i = 0; i < 100; ++i)
    {
        // With 5 entries and 16 slots, a slot moves on by one entry at each visit: slot 0 gets
        // entry 0 at i = 0, entry 1 at i = 16 and entry 2 at i = 32.
        const Expected& e = cycle[i % 5];
        switch (e.kind)
        {
        case BridgeEventKind::Chat:
            ASSERT_TRUE(queue.AppendChat(static_cast<std::uint8_t>(e.type), e.text, e.sender,
                                         static_cast<std::uint16_t>(e.flags)));
            break;
        case BridgeEventKind::Player:
            ASSERT_TRUE(queue.AppendPlayer(static_cast<std::uint8_t>(e.type), e.text,
                                           static_cast<std::uint16_t>(e.flags)));
            break;
        case BridgeEventKind::Connect:
            ASSERT_TRUE(queue.AppendConnect(e.failed != 0));
            break;
        case BridgeEventKind::Disconnect:
            ASSERT_TRUE(queue.AppendDisconnect());
            break;
        }
        const BridgeEvent* event = queue.Pop();
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->kind, e.kind) << i;
        EXPECT_EQ(event->failed, e.failed) << i;
        EXPECT_EQ(event->type, e.type) << i;
        EXPECT_EQ(event->flags, e.flags) << i;
        EXPECT_STREQ(event->text, e.text) << i;
        EXPECT_STREQ(event->sender, e.sender) << i;
        queue.ReleaseTexts();
    }
    // One waiting event at a time must not make the ring grow, however many pass through.
    EXPECT_EQ(queue.GetCapacity(), 16u);
}

} // namespace
} // namespace Corvanth
