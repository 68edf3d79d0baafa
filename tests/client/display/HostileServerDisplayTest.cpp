// Packets a broken or hostile game server sent that once crashed the whole client, played to the
// client in the sample world: the client keeps running, and what failed leaves nothing behind.

#include "LoginTestSupport.h"
#include "gameserver/GameScript.h"
#include "gui/controls/SForm.h"
#include "net/wire/GameChannels.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

using namespace Testing;

class HostileServerDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(harness.EnterWorld()) << harness.GetStandardError(); }

    void Send(int channel, const ScriptBytes& payload)
    {
        harness.CallServer([&](TestGameServer& server) { server.SendToGame(channel, payload); });
    }
    // A map change to the sample map, which asks the collector for a collection.
    void ChangeMap() { Send(kChannelMapChange, Short(1) + Short(300) + Short(250) + Byte(0) + Byte(1)); }

    ClientHarness harness;
};

// The desktop's shop windows with that caption, however far their construction came.
std::size_t CountFormsTitled(GuiManager* manager, const std::u16string& caption)
{
    std::size_t count = 0;
    Element* desktop = manager->GetDesktop();
    for (std::size_t index = 0; index < desktop->GetChildCount(); ++index)
        if (auto* form = dynamic_cast<SForm*>(desktop->GetChild(index));
            form != nullptr && form->GetText() == caption)
            ++count;
    return count;
}

TEST_F(HostileServerDisplayTest, AShopOfferingAScrollOfAnUnknownSpellOpensAndOutlivesACollection)
{
    // The merchant "Merchant" offers one scroll of spell 100, which has no template. Describing
    // the row once threw after the window's form was built and anchored to it, and the collection
    // the map change asks for then traced the half-built window into its freed controller. The
    // row now names no spell, and the window opens.
    const ScriptBytes shop = Scrambled(
        {0x00, 0x00, 0x00, 0x00, 0xb0, 0x8a, 0x88, 0x4d, 0x65, 0x72, 0x63, 0x68, 0x61, 0x6e, 0x74, 0x00, 0x01,
         0x90, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
         0x88, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x80, 0x80, 0x00, 0x00, 0x00, 0xe8, 0x03,
         0xe8, 0x03, 0x01, 0x05, 0x00, 0x02, 0x64, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x64, 0x00});
    testing::internal::CaptureStderr();
    Send(kChannelNpcShopScrambled, shop);
    const bool opened =
        harness.RunUntil([](GuiManager* manager) { return CountFormsTitled(manager, u"Merchant") == 1; });
    ChangeMap();
    harness.RunPasses(10);
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened) << errors;
    EXPECT_EQ(errors.find("toolbar: a window request failed: "), std::string::npos) << errors;
    EXPECT_EQ(harness.Call([](GuiManager* manager) { return CountFormsTitled(manager, u"Merchant"); }), 1u);
    harness.SaveFrame("hostile-shop-unknown-spell");
    EXPECT_EQ(harness.Stop(), 0);
}

TEST_F(HostileServerDisplayTest, ASoundThatCannotPlayIsReportedAndDroppedWhereverItPlays)
{
    // "ab" has no extension. Without a delay it plays inside the packet's handler; with one it
    // plays from the game view's frame, where nothing else would catch the failure.
    const auto sound = [](std::uint16_t delay)
    { return Short(1) + Short(300) + Short(250) + Short(0) + Short(delay) + Latin1("ab"); };
    testing::internal::CaptureStderr();
    Send(kChannelSound, sound(0));
    Send(kChannelSound, sound(2));
    const auto sent = std::chrono::steady_clock::now();
    harness.RunUntil([&](GuiManager*)
                     { return std::chrono::steady_clock::now() - sent > std::chrono::milliseconds(500); });
    harness.RunPasses(3);
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string line =
        "Audio error: 'Sounds/ab' could not be played: Audio format could not be determined.\n";
    std::size_t count = 0;
    for (std::size_t at = errors.find(line); at != std::string::npos; at = errors.find(line, at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << errors;
    EXPECT_EQ(harness.Stop(), 0);
}

} // namespace
} // namespace Corvanth
