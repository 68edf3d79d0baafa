#pragma once
// The flat colours of the sample game art under data/ (made by velmor_sample_art), so that tests
// that draw the sample map can tell which art a pixel came from.

#include <cstdint>

namespace Corvanth::Testing
{

struct SampleArtColor
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    // As an rgba32 pixel (red in the low byte), opaque.
    constexpr std::uint32_t Rgba() const
    {
        return std::uint32_t{red} | std::uint32_t{green} << 8 | std::uint32_t{blue} << 16 | 0xFF000000u;
    }
    bool operator==(const SampleArtColor&) const = default;
};

struct SampleArtColors
{
    // Ground art, 64 x 32 per variant.
    static constexpr SampleArtColor kGrass{70, 150, 60};        // 1002
    static constexpr SampleArtColor kDarkGrass{40, 105, 45};    // 1003
    static constexpr SampleArtColor kLightGrass{105, 175, 80};  // 1004
    static constexpr SampleArtColor kUpperFloor{165, 115, 65};  // 1020
    static constexpr SampleArtColor kHouseFloor{180, 175, 160}; // 1040
    static constexpr SampleArtColor kRoad{125, 95, 70};         // 1500
    static constexpr SampleArtColor kPond{40, 90, 190};         // 1999
    static constexpr SampleArtColor kOldGrass{130, 140, 70};    // 1006, deprecated
    // Wall art, 64 x 64 per variant.
    static constexpr SampleArtColor kWall{115, 60, 45};       // 3001
    static constexpr SampleArtColor kStair{215, 170, 50};     // 3002
    static constexpr SampleArtColor kDoorShut{95, 45, 120};   // 3003, "shut"
    static constexpr SampleArtColor kDoorOpen{225, 120, 175}; // 3003, "open"
    static constexpr SampleArtColor kLampWall{235, 235, 215}; // 3004
    // 3010, a ".pc3" archive of four variants, one colour each.
    static constexpr SampleArtColor kBanner[4] = {{200, 40, 40}, {40, 160, 60}, {40, 80, 200}, {220, 180, 40}};

    // Creature, item and effect art, ".pc3" archives.
    static constexpr SampleArtColor kBody{230, 190, 150};    // 2002 and the player bodies
    static constexpr SampleArtColor kArmor{60, 110, 200};    // 2100, the armour layer
    static constexpr SampleArtColor kMonster{150, 30, 30};   // 2001
    static constexpr SampleArtColor kSword{220, 220, 235};   // 4001, the sword on the map
    static constexpr SampleArtColor kBlood{170, 0, 0};       // 30014 and 30015
    static constexpr SampleArtColor kCasting{250, 170, 255}; // 30004, a spell being cast

    // Item pictures under "Art/Items/": the inventory pictures, solid.
    static constexpr SampleArtColor kSwordPicture{200, 200, 215};      // 5001
    static constexpr SampleArtColor kBowPicture{140, 90, 40};          // 5002
    static constexpr SampleArtColor kShieldPicture{90, 120, 150};      // 5003
    static constexpr SampleArtColor kCoinsPicture{240, 200, 40};       // 5004
    static constexpr SampleArtColor kScrollPicture{235, 225, 190};     // 5005
    static constexpr SampleArtColor kBreastplatePicture{60, 110, 200}; // 5007
    static constexpr SampleArtColor kArrowsPicture{170, 120, 70};      // 5008
    // Portrait pictures, solid in their boxes: the hairstyle for either sex and the breastplate.
    static constexpr SampleArtColor kHairPortrait{90, 60, 30};          // 5106
    static constexpr SampleArtColor kHairPortraitFemale{150, 80, 40};   // 5107
    static constexpr SampleArtColor kBreastplatePortrait{50, 100, 190}; // 5108
    static constexpr SampleArtColor kSwordPortrait{235, 235, 250};      // 5101, in the weapon hand
    // The particle images 31201 to 31203: white dots, transparent around them.
    static constexpr SampleArtColor kParticle{255, 255, 255};

    // "Art/Status Bars/": solid, every pixel opaque.
    static constexpr SampleArtColor kBarEmpty{50, 50, 50};
    static constexpr SampleArtColor kBarHealth{240, 40, 40};
    static constexpr SampleArtColor kBarMana{40, 80, 250};
    static constexpr SampleArtColor kBarEnergy{240, 220, 40};

    // The light of every variant of 3004: a cone towards +x.
    static constexpr std::uint8_t kLampDirection = 0x12;
    static constexpr float kLampRadius = 3.0f;
    static constexpr float kLampRed = 1.0f;
    static constexpr float kLampGreen = 0.8f;
    static constexpr float kLampBlue = 0.4f;
};

} // namespace Corvanth::Testing
