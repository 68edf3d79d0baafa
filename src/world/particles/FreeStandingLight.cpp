/*
 * Builds a light-map entry from the stored settings and the manager's shared phase and blink; a
 * speed of 2 at phase 0.25 gives 180 degrees.
 */
#include "FreeStandingLight.h"

#include "world/sprites/SpriteManager.h"

namespace Corvanth
{

float FreeStandingLight::ComponentFromLetter(char letter)
{
    return static_cast<float>(static_cast<double>(letter - 'A') * 0.04);
}

bool FreeStandingLight::TakeLightEntry(LightEntry& entry)
{
    SpriteManager* manager = GetManager();
    if (!manager)
        return false;
    entry = LightEntry{};
    entry.color = m_color;
    entry.radius = m_radius;
    if (m_rotating)
    {
        entry.directional = true;
        entry.angle = static_cast<float>(static_cast<double>(manager->GetPhaseA()) * 360.0 *
                                         static_cast<double>(m_rotationSpeed));
        // Only rotating lights blink; this return comes after the entry was overwritten and skips
        // ResetExpiry.
        if (m_blinking && manager->IsBlinkOn() != m_blinkPhase)
            return false;
    }
    entry.intensity = 1.0f;
    ResetExpiry();
    return true;
}

} // namespace Corvanth
