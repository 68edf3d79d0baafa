#pragma once
// A portal on the map; it plays the "create" of its fixed art when it joins a world. Main thread
// only.

#include "StaticSprite.h"

#include <cstdint>
#include <string_view>

namespace Corvanth
{

class Portal : public StaticSprite
{
public:
    static constexpr std::int32_t kArtId = 32000;

    Portal() = default;

    // Binds the manager's art archive manager and plays the portal art from "create".
    void PlayCreateAnimation();

    std::string_view GetTypeName() const override { return "Portal"; }
    std::size_t GetSize() const override { return sizeof(Portal); }

protected:
    ~Portal() override = default;

    void OnStart() override;
};

} // namespace Corvanth
