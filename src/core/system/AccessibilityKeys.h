#pragma once
// The system's accessibility keyboard features whose shortcut keys the game switches off while
// it runs: read and write one feature's settings. This system has no such shortcuts, so its
// backend reads nothing and writes nothing; tests hand in a recording one. Main thread only.

#include <array>
#include <cstdint>

namespace Corvanth
{

enum class AccessibilityFeature
{
    FilterKeys,
    StickyKeys,
    ToggleKeys
};

struct AccessibilityKeySettings
{
    // Bit 0x1 the feature is on, 0x4 its shortcut key is active, 0x8 the shortcut asks first.
    std::uint32_t flags = 0;
    // The filter keys' wait, delay, repeat and bounce times; unused by the other features.
    std::array<std::uint32_t, 4> times{};

    bool operator==(const AccessibilityKeySettings&) const = default;
};

inline constexpr std::uint32_t kAccessibilityFeatureOn = 0x1;
inline constexpr std::uint32_t kAccessibilityHotKeyActive = 0x4;
inline constexpr std::uint32_t kAccessibilityConfirmHotKey = 0x8;

class AccessibilityKeys
{
public:
    virtual ~AccessibilityKeys();

    // False when the feature's settings cannot be read; settings is then left alone.
    virtual bool Read(AccessibilityFeature feature, AccessibilityKeySettings& settings) = 0;
    // For this session only: not saved to the user's profile.
    virtual void Write(AccessibilityFeature feature, const AccessibilityKeySettings& settings) = 0;

    // The system's backend.
    static AccessibilityKeys& System();
};

} // namespace Corvanth
