/*
 * Tests the guard that switches off the keyboard shortcuts of accessibility features while it is
 * held, and puts the settings back afterwards. A recording backend stands in for the system: it
 * supplies the current settings and logs reads and writes. Suppress reads the features and writes
 * those that need a change; Restore writes the originals back once the last hold is gone. The
 * final test uses the process-wide guard with the real backend.
 */
#include "platform/input/AccessibilityShortcuts.h"

#include "support/RecordingAccessibilityKeys.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace Corvanth
{
namespace
{

using Feature = AccessibilityFeature;
using Testing::RecordingAccessibilityKeys;

AccessibilityKeySettings Flags(std::uint32_t flags)
{
    AccessibilityKeySettings settings;
    settings.flags = flags;
    return settings;
}

// Reduces the log to feature and flags, in the order written, so tests can compare order and
// values together.
std::vector<std::pair<Feature, std::uint32_t>> WrittenFlags(const RecordingAccessibilityKeys& keys)
{
    std::vector<std::pair<Feature, std::uint32_t>> written;
    for (const auto& [feature, settings] : keys.writes)
        written.emplace_back(feature, settings.flags);
    return written;
}

TEST(AccessibilityShortcutsTest, SuppressDisablesTheShortcutsOfFeaturesThatAreOff)
{
    struct Case
    {
        const char* name;
        std::uint32_t filter, sticky, toggle;
        std::vector<std::pair<Feature, std::uint32_t>> written;
    };
    // A feature counts as off when bit 0 is clear, and only then are bits 2 and 3 removed: 0x1E
    // becomes 0x12 and 0x7E becomes 0x72. With 0x1F the feature is on and stays as it is. A
    // feature that is off with neither bit set needs no write, as with the zeros in the first row.
    const Case cases[] = {
        {"sticky keys off with flags 0x1E", 0x0, 0x1E, 0x0, {{Feature::StickyKeys, 0x12}}},
        {"sticky keys on", 0x0, 0x1F, 0x0, {}},
        {"all off with both shortcut bits",
         0x7E,
         0x0C,
         0x04,
         {{Feature::FilterKeys, 0x72}, {Feature::StickyKeys, 0x0}, {Feature::ToggleKeys, 0x0}}},
        {"on features keep their shortcuts", 0x0D, 0x0D, 0x0D, {}},
    };
    for (const Case& c : cases)
    {
        RecordingAccessibilityKeys keys;
        keys.current[Feature::FilterKeys] = Flags(c.filter);
        keys.current[Feature::StickyKeys] = Flags(c.sticky);
        keys.current[Feature::ToggleKeys] = Flags(c.toggle);
        AccessibilityShortcuts guard(keys);

        guard.Suppress();
        // The three features are read in this fixed order, whether or not a write follows.
        EXPECT_EQ(keys.reads,
                  (std::vector<Feature>{Feature::FilterKeys, Feature::StickyKeys, Feature::ToggleKeys}))
            << c.name;
        EXPECT_EQ(WrittenFlags(keys), c.written) << c.name;

        keys.writes.clear();
        guard.Restore();
        // Restore should touch just the features that Suppress wrote, in the same order, with
        // their original flags. A case without writes therefore expects none here either.
        std::vector<std::pair<Feature, std::uint32_t>> restored;
        for (const auto& [feature, flags] : c.written)
            restored.emplace_back(feature, feature == Feature::FilterKeys   ? c.filter
                                           : feature == Feature::StickyKeys ? c.sticky
                                                                            : c.toggle);
        EXPECT_EQ(WrittenFlags(keys), restored) << c.name;
    }
}

TEST(AccessibilityShortcutsTest, WritesCarryTheFeaturesOtherSettings)
{
    RecordingAccessibilityKeys keys;
    AccessibilityKeySettings filter;
    filter.flags = 0x7E;
    // Nonzero times reveal a write that fills in the flags alone, which would wipe the user's key
    // delays.
    filter.times = {1000, 500, 30, 20};
    keys.current[Feature::FilterKeys] = filter;
    AccessibilityShortcuts guard(keys);

    guard.Suppress();
    ASSERT_EQ(keys.writes.size(), 1u);
    AccessibilityKeySettings expected = filter;
    expected.flags = 0x72;
    EXPECT_EQ(keys.writes[0].second, expected);
    guard.Restore();
    EXPECT_EQ(keys.current[Feature::FilterKeys], filter);
}

// Only the first hold reads and changes settings. If a nested hold read them again, it would take
// the suppressed 0x12 for the user's value and the last release would restore that.
TEST(AccessibilityShortcutsTest, NestedHoldsRestoreOnlyAtTheLastRelease)
{
    RecordingAccessibilityKeys keys;
    keys.current[Feature::StickyKeys] = Flags(0x1E);
    AccessibilityShortcuts guard(keys);

    guard.Suppress();
    {
        AccessibilityShortcuts::Hold hold(guard);
        EXPECT_EQ(guard.GetHoldCount(), 2);
    }
    EXPECT_EQ(guard.GetHoldCount(), 1);
    EXPECT_EQ(keys.current[Feature::StickyKeys].flags, 0x12u);
    // One read per feature, all from the first Suppress.
    EXPECT_EQ(keys.reads.size(), 3u);

    guard.Restore();
    EXPECT_EQ(guard.GetHoldCount(), 0);
    EXPECT_EQ(keys.current[Feature::StickyKeys].flags, 0x1Eu);
    EXPECT_EQ(WrittenFlags(keys), (std::vector<std::pair<Feature, std::uint32_t>>{
                                      {Feature::StickyKeys, 0x12}, {Feature::StickyKeys, 0x1E}}));
}

// Guards against stale state: the first round saves 0x1E for Sticky Keys. If the second round kept
// that value after its read failed, Restore would write 0x1E over the user's new 0x1F.
TEST(AccessibilityShortcutsTest, FeatureThatCannotBeReadIsNeitherChangedNorRestored)
{
    RecordingAccessibilityKeys keys;
    keys.current[Feature::StickyKeys] = Flags(0x1E);
    keys.current[Feature::ToggleKeys] = Flags(0x0C);
    AccessibilityShortcuts guard(keys);
    guard.Suppress();
    guard.Restore();

    // Meanwhile the user switched Sticky Keys on, and its settings can no longer be read.
    keys.current[Feature::StickyKeys] = Flags(0x1F);
    keys.unreadable.insert(Feature::StickyKeys);
    keys.writes.clear();
    guard.Suppress();
    guard.Restore();

    EXPECT_EQ(WrittenFlags(keys), (std::vector<std::pair<Feature, std::uint32_t>>{
                                      {Feature::ToggleKeys, 0x0}, {Feature::ToggleKeys, 0x0C}}));
    EXPECT_EQ(keys.current[Feature::StickyKeys].flags, 0x1Fu);
}

// The backend reports failure and must leave the caller's settings untouched, so holds on the
// process-wide guard merely count.
TEST(AccessibilityShortcutsTest, SystemBackendHasNothingToChange)
{
    AccessibilityKeySettings settings = Flags(0x1E);
    EXPECT_FALSE(AccessibilityKeys::System().Read(AccessibilityFeature::StickyKeys, settings));
    EXPECT_EQ(settings.flags, 0x1Eu);

    AccessibilityShortcuts& guard = AccessibilityShortcuts::Process();
    {
        // A hold made without a guard uses the process-wide one. The count of 1 assumes that no
        // other hold is alive in the test process.
        AccessibilityShortcuts::Hold hold;
        EXPECT_EQ(guard.GetHoldCount(), 1);
    }
    EXPECT_EQ(guard.GetHoldCount(), 0);
}

} // namespace
} // namespace Corvanth
