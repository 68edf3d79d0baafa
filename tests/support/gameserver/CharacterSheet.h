#pragma once
// The sample world's character sheet of the player: two stat points to spend, stats with bases
// (fire resistance raised above its base), a birth day, a damage range, the standing with the
// faith (40 points, rank Believer) and another player online, "Bob". Test code.

#include "gameserver/GameScript.h"

#include <cstdint>

namespace Corvanth::Testing
{

class TestGameServer;

struct CharacterSheet
{
    static constexpr std::uint16_t kStatPoints = 2;
    static constexpr std::uint32_t kBirthDay = 400;
    static constexpr std::uint16_t kMinimumDamage = 3;
    static constexpr std::uint16_t kMaximumDamage = 7;
    // Believer; the next rank is Priest.
    static constexpr std::uint8_t kReligiousRank = 3;
    static constexpr std::uint32_t kReligiousPoints = 40;
    static constexpr std::uint32_t kFaithLeft = 15;
    static constexpr std::uint8_t kOtherPlayerId = 7;
    static constexpr const char* kOtherPlayerName = "Bob";

    // Channel 13: the points, then each stat and its base in the session's order.
    static ScriptBytes StatsBytes(std::uint16_t points);
    // Sends the whole sheet to the player on the slot.
    static void Send(TestGameServer& server, int slot);
};

} // namespace Corvanth::Testing
