// The selected-action road through the session to the test game server, once per channel: the
// targeting answer (141), a spell (15) and a skill (16), as the server receives them.

#include "game/model/actions/SelectedActionEventArgs.h"
#include "game/session/support/GameServerSession.h"
#include "game/view/input/ActionTargeting.h"
#include "net/wire/GameChannels.h"
#include "world/spaces/ActionTarget.h"
#include "world/sprites/SpellEventArgs.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Plays one scripted session against the test game server and compares the bytes that arrive
// there. Step turns a command, a channel and a payload into one script line, and the lines joined
// together are the whole conversation. The test logs in, waits for the map and the targeting
// request, then answers the request, casts a spell and uses a skill in the order the script
// expects.
std::string Step(const char* command, int channel, const ScriptBytes& payload = {})
{
    return std::string(command) + " " + std::to_string(channel) + " " + Hex(payload) + "\n";
}

TEST_F(GameServerSessionTest, TheActionPacketsAndTheTargetingAnswerReachTheServer)
{
    std::filesystem::create_directories(folder.Path() / "Maps");
    std::filesystem::copy_file(VELMOR_SOURCE_DIR "/data/Maps/nm1.map", folder.Path() / "Maps/nm1.map");
    const auto action = [&](const std::string& name, const std::string& strings)
    {
        folder.WriteFile("Data/Actions/" + name + ".xml",
                         "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object><Strings>" +
                             strings + "</Strings></Object>\n");
        return "Data/Actions/" + name + ".xml";
    };
    const std::string spell =
        action("Spark", "<String Key=\"Class\" Value=\"Spell\"/><String Key=\"Action\" "
                        "Value=\"Target\"/><String Key=\"Code\" Value=\"0A1B\"/><String "
                        "Key=\"Targeting\" Value=\"Automatic\"/>");
    const std::string skill =
        action("Dig", "<String Key=\"Action\" Value=\"Target\"/><String Key=\"Code\" "
                      "Value=\"33\"/><String Key=\"Targeting\" Value=\"Coordinates\"/>");
    // The script is ordered: the last three lines wait for channels 141, 15 and 16, so the calls
    // below must send in that order. The request on 183 carries the number 12, which has to come
    // back in the answer, and a flag byte of 0.
    LogIn(Step("expect", 100, {68}) + Step("expect", 4) +
          Step("send-scrambled", 75, Short(1) + Short(30) + Short(40) + Byte(0) + Byte(1)) +
          Step("expect", 4, Byte(8) + CompactShort(30) + CompactShort(40)) +
          Step("send", 183, Byte(0) + Short(12) + Byte(0x00)) + Step("expect", 141) + Step("expect", 15) +
          Step("expect", 16));
    // The session handles the server's packets while it is pumped. Without this wait the request
    // might not be active yet, and ResolveActionTarget would have nothing to answer.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            std::int32_t map = -1;
            return session->GetCurrentMap(map) && map == 1 && session->GetPrompt().active;
        }));
    Model::Player* player = session->GetPlayer();
    SpriteLocation* space = player->GetSpace();
    ActionTarget* ground = GC::New<ActionTarget>(TilePosition{32, 41, 0}, space);

    Model::SelectedActionEventArgs request(player, spell, ground);
    ResolveActionTarget(session, request, player);
    EXPECT_TRUE(request.IsFailed()) << "the answer replaces the action";
    // The answer above ended the request without performing the spell, so the cast is made with
    // arguments of its own.
    SpellEventArgs cast(player, ground, spell);
    PerformAction(player, cast, session);
    SpellEventArgs dig(player, ground, skill);
    PerformAction(player, dig, session);
    ASSERT_TRUE(ScriptDone());
    // The answer holds 0xFF and a zero number because a place was chosen, then x 32 and y 41 as
    // two bytes each with the low byte first, z 0, and the request number 12 as two bytes. The
    // spell sends its code alone, since its targeting is "Automatic", while the skill adds x, y
    // and z after 0x33.
    EXPECT_EQ(server->GetReceivedOn(kChannelTargetAnswer),
              (std::vector<ScriptBytes>{{0xFF, 0, 0, 32, 0, 41, 0, 0, 12, 0}}));
    EXPECT_EQ(server->GetReceivedOn(kChannelCastSpell), (std::vector<ScriptBytes>{{0x0A, 0x1B}}));
    EXPECT_EQ(server->GetReceivedOn(kChannelUseSkill), (std::vector<ScriptBytes>{{0x33, 32, 0, 41, 0, 0}}));
}

} // namespace
} // namespace Corvanth
