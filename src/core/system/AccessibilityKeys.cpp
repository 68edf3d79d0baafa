#include "core/system/AccessibilityKeys.h"

namespace Corvanth
{

namespace
{

// No desktop here has shortcut keys that would switch these features on behind the game.
class NoAccessibilityKeys final : public AccessibilityKeys
{
public:
    bool Read(AccessibilityFeature, AccessibilityKeySettings&) override { return false; }
    void Write(AccessibilityFeature, const AccessibilityKeySettings&) override {}
};

} // namespace

AccessibilityKeys::~AccessibilityKeys() = default;

AccessibilityKeys& AccessibilityKeys::System()
{
    static NoAccessibilityKeys keys;
    return keys;
}

} // namespace Corvanth
