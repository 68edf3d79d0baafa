/*
 * Turns health and growth into properties and an art state name, which UpdateState stores for a
 * later SetArt.
 */
#include "Plant.h"

#include "media/art/ArtDatabase.h"

#include <cstdint>

namespace Corvanth
{

Plant::Plant()
{
    SetHealth(1.0f);
    UpdateState(0.0f);
    SetFlags(kFlag);
}

void Plant::SetHealth(float health)
{
    m_health = health;
    SetIntProperty("Current Health", static_cast<std::int32_t>(health * 100.0f));
    SetIntProperty("Max Health", 100);
}

void Plant::UpdateState(float growth)
{
    // Growth 0.5 gives 2.0 and so "state3"; only 1.0 or more reaches "state5".
    float scaled = growth * 4.0f;
    if (scaled > 4.0f)
        scaled = 4.0f;
    // The negated test also catches NaN, whose conversion to an integer would be undefined.
    if (!(scaled > 0.0f))
        scaled = 0.0f;
    m_stateName = "state" + std::to_string(static_cast<std::int32_t>(scaled) + 1);
    RequestState(m_stateName);
}

void Plant::SetArt(std::int32_t artId)
{
    SetAnimation(ArtDatabase::GetEntry(artId).filename, m_stateName);
}

} // namespace Corvanth
