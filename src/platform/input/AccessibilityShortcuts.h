#pragma once
// Keeps the shortcut keys of the Filter, Sticky and Toggle Keys features from interrupting the
// game: while held, the shortcuts of every such feature that is off are disabled; the last
// release brings the user's settings back. Holds nest. Main thread only (start-up and exit).

#include "core/system/AccessibilityKeys.h"

#include <array>

namespace Corvanth
{

class AccessibilityShortcuts
{
public:
    // The backend must outlive the guard.
    explicit AccessibilityShortcuts(AccessibilityKeys& keys);
    AccessibilityShortcuts(const AccessibilityShortcuts&) = delete;
    AccessibilityShortcuts& operator=(const AccessibilityShortcuts&) = delete;

    // The process's guard over the system's backend.
    static AccessibilityShortcuts& Process();

    // The first holder saves the settings and disables the shortcuts.
    void Suppress();
    // The last holder writes the saved settings back.
    void Restore();
    int GetHoldCount() const { return m_holdCount; }

    // Holds the guard for a scope.
    class Hold
    {
    public:
        explicit Hold(AccessibilityShortcuts& guard = Process()) : m_guard(guard) { m_guard.Suppress(); }
        ~Hold() { m_guard.Restore(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        AccessibilityShortcuts& m_guard;
    };

private:
    static constexpr std::size_t kFeatureCount = 3;

    struct FeatureState
    {
        bool readable = false;
        AccessibilityKeySettings saved;
        AccessibilityKeySettings applied;
    };

    void Apply(const std::array<AccessibilityKeySettings, kFeatureCount>& settings);

    AccessibilityKeys& m_keys;
    int m_holdCount = 0;
    std::array<FeatureState, kFeatureCount> m_features;
};

} // namespace Corvanth
