#pragma once
// A plant on the map: its health shows as the "Current Health" and "Max Health" properties, its
// growth as one of the art states "state1" to "state5". Main thread only.

#include "AnimatedSprite.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Corvanth
{

class Plant : public AnimatedSprite
{
public:
    // What this bit means is the views' business.
    static constexpr std::uint32_t kFlag = 4;

    Plant();

    // A fraction 0 to 1; "Current Health" becomes it times 100, truncated.
    void SetHealth(float health);
    float GetHealth() const { return m_health; }
    // Growth 0 to 1 picks "state1" to "state5" and requests it.
    void UpdateState(float growth);
    const std::string& GetPlantState() const { return m_stateName; }
    // Plays the art of the id from the current growth state.
    void SetArt(std::int32_t artId);

    std::string_view GetTypeName() const override { return "Plant"; }
    std::size_t GetSize() const override { return sizeof(Plant); }

protected:
    ~Plant() override = default;

private:
    float m_health = 0.0f;
    std::string m_stateName;
};

} // namespace Corvanth
