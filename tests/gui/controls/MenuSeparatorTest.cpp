// The separator between a menu's groups of items: its height at the GUI scales, whole units.

#include "gui/controls/MenuSeparator.h"

#include "PanelTestSupport.h"
#include "core/Exceptions.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

class MenuSeparatorTest : public Testing::CollectingTest
{
};

TEST_F(MenuSeparatorTest, IsOneUnitWideAndFourUnitsHighRoundedUpAtTheScale)
{
    struct Case
    {
        float scale;
        float height;
    };
    // The height is 4 units times the scale, rounded up: 1.1 gives 4.4 and so 5. The scales 1.24
    // and 1.26 lie on either side of a whole number: 4.96 becomes 5 and 5.04 becomes 6, where
    // rounding to the nearest would give 5 for both.
    const Case cases[] = {{1.0f, 4.0f}, {1.1f, 5.0f}, {2.0f, 8.0f}, {1.24f, 5.0f}, {1.26f, 6.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        auto* manager = GC::New<GuiManager>(RectI{0, 800, 0, 600}, c.scale);
        auto* desktop = GC::New<Desktop>(manager);
        auto* separator = GC::New<MenuSeparator>(desktop);
        EXPECT_EQ(separator->GetParentElement(), desktop);
        EXPECT_EQ(separator->GetTypeName(), "Control");
        // Whatever space there is.
        for (const SizeF available : {SizeF{0.0f, 0.0f}, SizeF{300.0f, 2.0f}})
        {
            // Called directly and not through Measure, so this is the separator's own answer:
            // neither an empty space nor one only 2 high may shrink it.
            const SizeF size = separator->MeasureOverride(available);
            EXPECT_EQ(size.width, 1.0f);
            EXPECT_EQ(size.height, c.height);
        }
    }
    ExpectThrowText<NullPointerException>([] { GC::New<MenuSeparator>(nullptr); },
                                          "##variable: Must not be null.");
}

} // namespace
} // namespace Corvanth
