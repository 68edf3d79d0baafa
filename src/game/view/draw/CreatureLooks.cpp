/*
 * Turns a creature's plain state, such as facing, reputation, alignment bits and health, into
 * drawing choices through tables and small formulas. Nothing mutable is kept between calls, so
 * their order does not matter. The layer code from 0 to 12 ties the layer functions together: it
 * indexes the slot names, fills the order tables and selects how an animation name is adapted.
 */
#include "CreatureLooks.h"

#include <algorithm>

namespace Corvanth
{
namespace
{

using Order = std::array<std::int32_t, CreatureLooks::kLayerCount>;

// Each table holds every code from 0 to 12 exactly once; repeating one would push another layer
// out.
constexpr Order kFacingFront = {8, 1, 0, 2, 9, 3, 4, 5, 12, 10, 11, 6, 7};
constexpr Order kWeaponBehind = {0, 1, 2, 9, 3, 4, 5, 12, 10, 11, 6, 7, 8};
constexpr Order kWeaponAtSide = {1, 2, 9, 3, 4, 5, 0, 12, 10, 11, 6, 7, 8};
constexpr Order kWeaponOverHead = {1, 2, 9, 3, 4, 5, 12, 10, 11, 6, 7, 0, 8};
constexpr Order kWeaponInFront = {8, 1, 2, 9, 3, 4, 5, 12, 10, 11, 6, 7, 0};

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// Compares just the last two characters, so an ending of another length never matches.
bool EndsWith(std::string_view name, std::string_view ending)
{
    return name.size() >= 2 && name.substr(name.size() - 2) == ending;
}

} // namespace

const std::array<const char*, CreatureLooks::kLayerCount>& CreatureLooks::LayerSlots()
{
    static const std::array<const char*, kLayerCount> slots = {
        "Weapon", "Character", "Gloves", "Armor", "Boots", "Cape", "Hair",
        "Helmet", "Shield", "Greaves", "Beard", "Moustache", "Sideburns"};
    return slots;
}

std::array<std::int32_t, CreatureLooks::kLayerCount> CreatureLooks::LayerOrder(std::int32_t direction, bool robe)
{
    Order order = kFacingFront;
    switch (direction)
    {
    case 1:
    case 2:
        order = kWeaponBehind;
        break;
    case 3:
        order = kWeaponAtSide;
        break;
    case 4:
        order = kWeaponOverHead;
        break;
    case 5:
    case 6:
        order = kWeaponInFront;
        break;
    default:
        break;
    }
    // Each entry is tested once against its old value, so a single pass swaps the two: 9, 3, 4, 5
    // becomes 9, 4, 3, 5.
    if (robe)
        for (std::int32_t& code : order)
            code = code == kArmorLayer ? kBootsLayer : code == kBootsLayer ? kArmorLayer : code;
    return order;
}

// On the weapon layer 01SW becomes 01BO for a bow, but 01KD becomes 01SW even then. Names shorter
// than two characters come back unchanged.
std::string CreatureLooks::AdaptAnimationName(std::string_view name, std::int32_t layerCode, bool bowWeapon)
{
    std::string adapted(name);
    if (name.size() < 2)
        return adapted;
    const std::string stem(name.substr(0, name.size() - 2));
    if (layerCode == kWeaponLayer && EndsWith(name, "SW"))
        return bowWeapon ? stem + "BO" : adapted;
    const bool swordLayer = layerCode == kWeaponLayer || layerCode == kBootsLayer || layerCode == kHairLayer ||
                            layerCode == kHelmetLayer;
    if (swordLayer && EndsWith(name, "KD"))
        return stem + "SW";
    if (layerCode == kShieldLayer)
    {
        for (const char* code : {"KD", "BO", "SW", "TH", "PA"})
            if (EndsWith(name, code))
                return stem + "KD";
        // With none of the five endings nothing is cut off: 01AB becomes 01ABKD.
        return adapted + "KD";
    }
    return adapted;
}

std::array<float, 4> CreatureLooks::ReputationColor(std::int32_t reputation)
{
    const auto r = static_cast<float>(reputation);
    if (r < 0.0f)
    {
        // -625 gives 0.5 for green and blue; from -1250 down the colour is pure red.
        const float fall = Clamp01(1.0f + r / 1250.0f);
        return {1.0f, fall, fall, 1.0f};
    }
    // Zero gives white, 500 gives 0.6 red and 0.5 green, and from 1250 up only blue is left.
    return {Clamp01(1.0f - r / 1250.0f), Clamp01(1.0f - r / 1000.0f), 1.0f, 1.0f};
}

std::size_t CreatureLooks::RelationBlitterIndex(bool locallyHostile, bool locallyFriendly, bool peaceful,
                                                const std::string* guildRelation)
{
    std::size_t index = 0;
    if (locallyHostile)
        index = 3;
    else if (locallyFriendly)
        index = 1;
    else if (peaceful)
        index = 5;
    // A known guild relation overrides the choice above, so a hostile ally gets 2; other texts
    // leave it.
    if (guildRelation)
    {
        if (*guildRelation == "Ally")
            index = 2;
        else if (*guildRelation == "Enemy")
            index = 3;
        else if (*guildRelation == "Guildmate")
            index = 4;
    }
    return index;
}

void CreatureLooks::AppendAlignmentTags(std::int32_t alignment, std::vector<std::string>& tags)
{
    static const char* const kCrime[4] = {nullptr, "Crime/Criminal", "Crime/Murderer", "Crime/Villain"};
    static const char* const kGuild[4] = {nullptr, "Guilds/Ally", "Guilds/Enemy", "Guilds/Guildmate"};
    static const char* const kReligion[8] = {nullptr,           "Religion/Believer", "Religion/Pagan",
                                             "Religion/Priest", "Religion/High Priest", "Religion/Initiate",
                                             nullptr,           nullptr};
    // 0x96 yields Crime/Criminal, Guilds/Enemy, Religion/Believer and then Crime/Bot. The masks
    // keep each index inside its table.
    for (const char* tag : {kCrime[(alignment & 12) >> 2], kGuild[alignment & 3], kReligion[(alignment >> 4) & 7]})
        if (tag)
            tags.emplace_back(tag);
    if ((alignment & 0x80) != 0)
        tags.emplace_back("Crime/Bot");
}

float CreatureLooks::BleedingChance(std::int32_t currentHealth, std::int32_t maxHealth, float timeStep)
{
    if (currentHealth <= 0 || maxHealth <= 0)
        return 0.0f;
    // Converted to float before tripling, so large health values cannot overflow an integer. 10 of
    // 60 gives 0.5, and a timeStep of 0.1 then returns about 0.44.
    const float f = static_cast<float>(currentHealth) * 3.0f / static_cast<float>(maxHealth);
    if (f <= 0.0f || f >= 1.0f)
        return 0.0f;
    return (1.0f - f) * timeStep * 8.888f;
}

} // namespace Corvanth
