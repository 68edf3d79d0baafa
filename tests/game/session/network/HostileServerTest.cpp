// Packets a broken or hostile game server sent that once hung, exhausted or crashed the client,
// played through the session against the test game server.

#include "game/session/support/GameServerSession.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

class HostileServerTest : public GameServerSessionTest
{
protected:
    // The script starts once the session asked for its chat mask, so that it takes every packet.
    void Play(const std::string& script) { LogIn("expect 100 44\n" + script); }
};

std::size_t CountOf(const std::string& text, const std::string& line)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size()))
        ++count;
    return count;
}

TEST_F(HostileServerTest, AnUnknownChatTagEndsTheValuesOfAServerMessage)
{
    // Code 96 reads values until the end; 'z' is no tag. On 83 (scrambled) three skipped-value
    // prefixes run into the end of the payload, where the tag read there is unknown as well.
    testing::internal::CaptureStdout();
    Play("send 65 0360007a\n"
         "send-scrambled 83 03ffff58020058fe7f58\n"
         "send 65 03" +
         Hex(Short(96) + ChatValue(u"x") + ScriptBytes{'?'}) +
         "\n"
         "send 65 002800\n");
    ASSERT_TRUE(ScriptDone());
    const bool arrived = PumpUntil([&] { return events->messages.size() == 4; });
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(arrived);
    struct Expected
    {
        std::string key;
        std::map<std::u16string, std::u16string> values;
    };
    const Expected expected[] = {{"Velmor.StatusMessage2.96", {{u"1", u""}}},
                                 {"Velmor.StatusMessage2.32767", {{u"1", u""}}},
                                 {"Velmor.StatusMessage2.96", {{u"1", u"x"}, {u"2", u""}}},
                                 {"Inventory/No Room", {}}};
    for (std::size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(events->messages[i].text.GetKey(), expected[i].key);
        EXPECT_EQ(events->messages[i].text.GetValues(), expected[i].values);
    }
    EXPECT_EQ(CountOf(printed, "ipacket error: Unrecognized chat token type.\n"), 3u);
}

} // namespace
} // namespace Corvanth
