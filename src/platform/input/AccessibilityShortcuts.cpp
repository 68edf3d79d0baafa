/*
 * Saves the settings of three accessibility features on the first hold, writes back versions with
 * the shortcuts turned off, and restores the saved ones on the last release. Suppress and Restore
 * both go through Apply, which compares flags with those last applied and writes only the
 * differences. Each Restore must pair with an earlier Suppress.
 */
#include "AccessibilityShortcuts.h"

namespace Corvanth
{

namespace
{

constexpr AccessibilityFeature kFeatures[] = {
    AccessibilityFeature::FilterKeys, AccessibilityFeature::StickyKeys, AccessibilityFeature::ToggleKeys};

} // namespace

AccessibilityShortcuts::AccessibilityShortcuts(AccessibilityKeys& keys) : m_keys(keys) {}

AccessibilityShortcuts& AccessibilityShortcuts::Process()
{
    static AccessibilityShortcuts guard(AccessibilityKeys::System());
    return guard;
}

void AccessibilityShortcuts::Suppress()
{
    // Only the first hold reads the settings; a nested one would save the suppressed flags as the
    // user's own.
    if (m_holdCount == 0)
    {
        std::array<AccessibilityKeySettings, kFeatureCount> suppressed;
        for (std::size_t index = 0; index < kFeatureCount; ++index)
        {
            FeatureState& feature = m_features[index];
            feature.readable = m_keys.Read(kFeatures[index], feature.saved);
            feature.applied = feature.saved;
            suppressed[index] = feature.saved;
            // A feature that is on keeps its flags, so Apply sees no difference and leaves it
            // alone.
            if (!(suppressed[index].flags & kAccessibilityFeatureOn))
                suppressed[index].flags &= ~(kAccessibilityHotKeyActive | kAccessibilityConfirmHotKey);
        }
        Apply(suppressed);
    }
    ++m_holdCount;
}

void AccessibilityShortcuts::Restore()
{
    // With two holds, the first Restore takes the count from 2 to 1 and writes nothing.
    if (--m_holdCount != 0)
        return;
    std::array<AccessibilityKeySettings, kFeatureCount> saved;
    for (std::size_t index = 0; index < kFeatureCount; ++index)
        saved[index] = m_features[index].saved;
    Apply(saved);
}

void AccessibilityShortcuts::Apply(const std::array<AccessibilityKeySettings, kFeatureCount>& settings)
{
    for (std::size_t index = 0; index < kFeatureCount; ++index)
    {
        FeatureState& feature = m_features[index];
        // Settings that could not be read are not the user's: writing them, or anything made
        // from them, would overwrite the user's real ones.
        if (!feature.readable || settings[index].flags == feature.applied.flags)
            continue;
        m_keys.Write(kFeatures[index], settings[index]);
        feature.applied = settings[index];
    }
}

} // namespace Corvanth
