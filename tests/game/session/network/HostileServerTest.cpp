// Packets a broken or hostile game server sent that once hung, exhausted or crashed the client,
// played through the session against the test game server.

#include "game/session/support/GameServerSession.h"
#include "game/session/world/SpriteBudget.h"
#include "net/wire/GameChannels.h"
#include "world/sprites/Sprite.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

constexpr std::size_t kEffects = SpriteBudget::kEffects;
constexpr std::size_t kWorldThings = SpriteBudget::kWorldThings;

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

TEST_F(HostileServerTest, RecordsThatMakeSpritesAreBoundedPerPacket)
{
    // Every record of the effect channels makes a sprite that each frame draws and advances: a
    // packet of thousands froze the window. One-byte projectile records repeat the last one.
    // Records of new ids on the world channels make a sprite each, too.
    const auto repeat = [](const ScriptBytes& record, std::size_t bytes)
    {
        ScriptBytes payload;
        while (payload.size() + record.size() <= bytes)
            payload = payload + record;
        return payload;
    };
    const auto numbered = [](std::size_t count, const auto& record)
    {
        ScriptBytes payload;
        for (std::uint16_t id = 1; id <= count; ++id)
            payload = payload + record(id);
        return payload;
    };
    const ScriptBytes cellEffect = Short(0) + Short(5) + Short(5) + Short(100) + Byte(0) + Byte(4);
    const ScriptBytes particles = Medium(5 | 6 << 9) + Byte(0) + Byte(1) + Short(20);
    const std::size_t worldRecords = kWorldThings + 100;
    struct Case
    {
        int channel;
        ScriptBytes payload;
    };
    const Case cases[] = {
        {kChannelProjectiles, ScriptBytes(30000, 0xFF)},
        {kChannelProjectiles, ScriptBytes(30000, 0xFF)},
        {kChannelCellEffects, repeat(cellEffect, 30000)},
        {kChannelParticles, Byte(1) + repeat(particles, 30000)},
        {kChannelObjects, numbered(worldRecords, [](std::uint16_t id)
                                   { return MapObjectRecord({.id = id, .portal = true, .x = 5, .y = 5}); })},
        {kChannelFirewalls,
         numbered(worldRecords, [](std::uint16_t id) { return FirewallRecord(id, 6, 6, 0); })},
    };
    ASSERT_TRUE(WriteEmptyMap(1));
    std::string script = "send 24 " + Hex(Short(1) + Short(300) + Short(250) + Byte(0) + Byte(1)) + "\n";
    for (const Case& test : cases)
        script += "send " + std::to_string(test.channel) + " " + Hex(test.payload) + "\n";
    testing::internal::CaptureStderr();
    Play(script + "send 65 002800\n");
    ASSERT_TRUE(ScriptDone());
    const bool arrived = PumpUntil([&] { return events->messages.size() == 1; });
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(arrived);
    std::map<std::string, std::size_t> made;
    for (Sprite* sprite : session->GetSprites()->GetSprites())
        ++made[std::string(sprite->GetTypeName())];
    EXPECT_EQ(made["Projectile"], 2 * kEffects);
    EXPECT_EQ(made["FreeStandingEffect"], kEffects);
    EXPECT_EQ(made["Portal"], kWorldThings);
    EXPECT_EQ(made["Firewall"], kWorldThings);
    EXPECT_EQ(session->GetSprites()->GetSpriteCount(), 4 * kEffects + 2 * kWorldThings + 1)
        << "with the own player";
    EXPECT_EQ(CountOf(errors, " new sprites dropped.\n"), std::size(cases)) << errors;
}

} // namespace
} // namespace Corvanth
