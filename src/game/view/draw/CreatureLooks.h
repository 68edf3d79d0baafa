#pragma once
// The rules by which a creature is shown: the order of a humanoid's equipment layers by facing,
// the weapon endings of the layers' animation names, the colour of its title rows by reputation,
// the tint of its highlight by relation, the title tags of its alignment byte and the odds that a
// wounded creature bleeds. Plain functions; main thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class CreatureLooks
{
public:
    static constexpr std::size_t kLayerCount = 13;
    // The equipment slot of each layer code; code 1 is the body.
    static const std::array<const char*, kLayerCount>& LayerSlots();
    static constexpr std::int32_t kWeaponLayer = 0;
    static constexpr std::int32_t kBodyLayer = 1;
    static constexpr std::int32_t kArmorLayer = 3;
    static constexpr std::int32_t kBootsLayer = 4;
    static constexpr std::int32_t kCapeLayer = 5;
    static constexpr std::int32_t kHairLayer = 6;
    static constexpr std::int32_t kHelmetLayer = 7;
    static constexpr std::int32_t kShieldLayer = 8;

    // Layer codes back to front for the facing direction (0 to 7; others as 0); a robe swaps
    // the armour and the boots.
    static std::array<std::int32_t, kLayerCount> LayerOrder(std::int32_t direction, bool robe);

    // The animation name a layer looks up: its two-letter weapon ending adapted to the layer.
    // bowWeapon: the creature fights with a bow.
    static std::string AdaptAnimationName(std::string_view name, std::int32_t layerCode, bool bowWeapon);

    // r, g, b, a of the title rows of a creature of the reputation.
    static std::array<float, 4> ReputationColor(std::int32_t reputation);

    // The view's colour blitter that highlights the creature. guildRelation: toward the view's
    // player ("Ally", "Enemy", "Guildmate"), null without a player.
    static std::size_t RelationBlitterIndex(bool locallyHostile, bool locallyFriendly, bool peaceful,
                                            const std::string* guildRelation);

    // Appends the title keys of the alignment byte: crime, guild, religion, then the bot flag.
    static void AppendAlignmentTags(std::int32_t alignment, std::vector<std::string>& tags);

    // The chance per refresh that a creature of the health bleeds anew: (1 - 3 cur / max) x
    // timeStep x 8.888 while below a third of its health, else 0.
    static float BleedingChance(std::int32_t currentHealth, std::int32_t maxHealth, float timeStep);
    // The blood effect of the second draw.
    static std::int32_t BloodEffect(float draw) { return draw < 0.5f ? 30014 : 30015; }
};

} // namespace Corvanth
