#pragma once
// Accessibility settings held in memory: every write is recorded in order, and a feature can be
// made unreadable.

#include "core/system/AccessibilityKeys.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Corvanth::Testing
{

class RecordingAccessibilityKeys final : public AccessibilityKeys
{
public:
    bool Read(AccessibilityFeature feature, AccessibilityKeySettings& settings) override
    {
        reads.push_back(feature);
        if (unreadable.contains(feature))
            return false;
        settings = current[feature];
        return true;
    }
    void Write(AccessibilityFeature feature, const AccessibilityKeySettings& settings) override
    {
        writes.emplace_back(feature, settings);
        current[feature] = settings;
    }

    std::map<AccessibilityFeature, AccessibilityKeySettings> current;
    std::set<AccessibilityFeature> unreadable;
    std::vector<AccessibilityFeature> reads;
    std::vector<std::pair<AccessibilityFeature, AccessibilityKeySettings>> writes;
};

} // namespace Corvanth::Testing
