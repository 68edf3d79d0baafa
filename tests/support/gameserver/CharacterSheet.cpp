#include "gameserver/CharacterSheet.h"

#include "gameserver/TestGameServer.h"
#include "net/wire/GameChannels.h"

namespace Corvanth::Testing
{
namespace
{

constexpr int kOnlineChannel = kChannelOnlinePlayers;
constexpr int kStatsChannel = kChannelStats;
constexpr int kReligionChannel = kChannelReligion;
constexpr int kDamageChannel = kChannelDamageRange;
constexpr std::uint8_t kReligionUpdate = 93;

struct StatValue
{
    std::uint16_t value;
    std::uint16_t base;
};

// Strength, Defense, Agility, Intelligence, Magic, Stamina, then the resistances against
// lightning, fire, magic, poison, holy magic and paralysis.
constexpr StatValue kStats[] = {{12, 12}, {10, 10}, {9, 9},   {8, 8},   {11, 11}, {10, 10},
                                {20, 20}, {30, 25}, {15, 15}, {10, 10}, {5, 5},   {0, 0}};

} // namespace

ScriptBytes CharacterSheet::StatsBytes(std::uint16_t points)
{
    ScriptBytes bytes = Short(points);
    for (const StatValue& stat : kStats)
        bytes = bytes + CompactShort(stat.value) + CompactShort(stat.base);
    // The birth day in three bytes, low first, then the time of day in two.
    return bytes + Byte(kBirthDay & 0xFF) + Byte((kBirthDay >> 8) & 0xFF) + Byte(kBirthDay >> 16) + Short(0);
}

void CharacterSheet::Send(TestGameServer& server, int slot)
{
    server.SendTo(slot, kStatsChannel, StatsBytes(kStatPoints));
    server.SendTo(slot, kDamageChannel, CompactShort(kMinimumDamage) + CompactShort(kMaximumDamage));
    server.SendTo(slot, kReligionChannel,
                  Byte(kReligionUpdate) + Byte(kReligiousRank) + Byte(1) + Medium(kReligiousPoints) +
                      Medium(kFaithLeft));
    server.SendTo(slot, kOnlineChannel, Byte('+') + Byte(kOtherPlayerId) + Latin1(kOtherPlayerName));
}

} // namespace Corvanth::Testing
