#pragma once
// A wall of fire on the map; it plays the "create" of its fixed art when it joins a world. Main
// thread only.

#include "AnimatedSprite.h"

#include <cstdint>
#include <string_view>

namespace Corvanth
{

class Firewall : public AnimatedSprite
{
public:
    static constexpr std::int32_t kArtId = 31000;
    // What this bit means is the views' business.
    static constexpr std::uint32_t kFlag = 2;

    Firewall();

    // Binds the manager's art archive manager and plays the firewall art from "create".
    void PlayCreateAnimation();

    std::string_view GetTypeName() const override { return "Firewall"; }
    std::size_t GetSize() const override { return sizeof(Firewall); }

protected:
    ~Firewall() override = default;

    void OnStart() override;
};

} // namespace Corvanth
