#include "gui/controls/Stack.h"

#include "PanelTestSupport.h"
#include "core/Exceptions.h"
#include "support/ExpectThrowText.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

class StackTest : public Testing::PanelTest
{
};

struct ChildCase
{
    float main;
    bool fill = false;
    bool collapsed = false;
};

struct StackCase
{
    const char* name;
    bool horizontal;
    std::int32_t spacing;
    std::vector<ChildCase> children;
    // The stack's fixed main length; negative leaves it to the content.
    float fixedMain;
    float measuredMain;
    // Start and length of each child's slot along the main axis.
    std::vector<std::pair<float, float>> slots;
};

TEST_F(StackTest, ChildrenAreMeasuredAndPlacedAlongTheMainAxis)
{
    const StackCase cases[] = {
        {"empty", false, 5, {}, -1, 0, {}},
        // No spacing around the empty child; it gets a zero slot at 10.
        {"empty child", false, 5, {{10}, {0}, {20}}, -1, 35, {{0, 10}, {10, 0}, {15, 20}}},
        {"empty child, horizontal", true, 5, {{10}, {0}, {20}}, -1, 35, {{0, 10}, {10, 0}, {15, 20}}},
        // 100 - 2 x 10 + 10 = 90, halved.
        {"two fills", false, 10, {{0, true}, {0, true}}, 100, 100, {{0, 45}, {55, 45}}},
        {"fill after a child", false, 10, {{30}, {0, true}}, 100, 100, {{0, 30}, {40, 60}}},
        // A collapsed fill still takes its share and leaves a gap.
        {"collapsed fill",
         true,
         0,
         {{20}, {0, true, true}, {0, true}},
         100,
         100,
         {{0, 20}, {20, 0}, {60, 40}}},
        {"negative spacing", false, -4, {{10}, {10}}, -1, 16, {{0, 10}, {6, 10}}},
    };
    for (const StackCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* stack = GC::New<Stack>(desktop, c.horizontal);
        stack->SetSpacing(c.spacing);
        if (c.fixedMain >= 0)
            c.horizontal ? stack->SetWidth(c.fixedMain) : stack->SetHeight(c.fixedMain);
        std::vector<Control*> children;
        for (const ChildCase& wanted : c.children)
        {
            // Fill children want some length, so that their cross size counts.
            const float main = wanted.fill ? 20.0f : wanted.main;
            Control* child = c.horizontal ? Leaf(stack, main, 30) : Leaf(stack, 30, main);
            // A fill child takes its share only when it stretches, as any child takes a slot.
            c.horizontal ? child->SetHStretch(true) : child->SetVStretch(true);
            if (wanted.fill)
                stack->SetFill(child, true);
            if (wanted.collapsed)
                child->SetVisibility(Visibility::Collapsed);
            children.push_back(child);
        }
        stack->Measure(SizeF{400, 400});
        const SizeF desired = stack->GetDesiredSize();
        EXPECT_EQ(c.horizontal ? desired.width : desired.height, c.measuredMain);
        stack->Arrange(RectF{0, 400, 0, 400});
        for (std::size_t i = 0; i < children.size(); ++i)
        {
            // The slot the stack gave, which the element's own box leaves at (0, 0) when it is empty.
            const RectF slot = children[i]->GetLastArrangeRectangle();
            const float start = c.horizontal ? slot.left : slot.top;
            const float length = c.horizontal ? slot.Width() : slot.Height();
            EXPECT_EQ(start, c.slots[i].first) << "child " << i;
            EXPECT_EQ(length, c.slots[i].second) << "child " << i;
        }
        Element::RemoveChild(desktop, stack);
    }
}

TEST_F(StackTest, CrossSizeIsTheWidestChildThatTakesSpaceLimitedByTheSpace)
{
    const struct
    {
        float available;
        float cross;
    } cases[] = {{400, 50}, {40, 40}};
    for (const auto& c : cases)
    {
        auto* stack = GC::New<Stack>(desktop, false);
        Leaf(stack, 30, 10);
        // No height: its width does not count.
        Leaf(stack, 80, 0);
        Control* wide = Leaf(stack, 50, 20);
        wide->SetHStretch(true);
        Pass(stack, SizeF{c.available, 400});
        EXPECT_EQ(stack->GetDesiredSize(), (SizeF{c.cross, 30}));
        // Children share one column as wide as the stack's cross size, from its left edge.
        EXPECT_EQ(Box(wide), (RectF{0, c.cross, 10, 30}));
        EXPECT_EQ(stack->GetClientWidth(), c.cross);
        Element::RemoveChild(desktop, stack);
    }
}

TEST_F(StackTest, SettersInvalidateTheLayoutEvenForTheStoredValue)
{
    auto* stack = GC::New<Stack>(desktop, true);
    Control* child = Leaf(stack, 10, 10);
    const std::function<void()> setters[] = {
        [&] { stack->SetHorizontal(true); },
        [&] { stack->SetSpacing(0); },
        [&] { stack->SetFill(child, false); },
    };
    for (const auto& set : setters)
    {
        Pass(stack, SizeF{100, 100});
        ASSERT_TRUE(stack->IsMeasureValid());
        ASSERT_TRUE(stack->IsArrangeValid());
        set();
        EXPECT_FALSE(stack->IsMeasureValid());
        EXPECT_FALSE(stack->IsArrangeValid());
    }
}

TEST_F(StackTest, FillIsKeptPerChildAndForgottenWhenTheChildLeaves)
{
    auto* stack = GC::New<Stack>(desktop, false);
    Control* child = Leaf(stack, 10, 10);
    Control* stranger = Leaf(desktop, 10, 10);
    EXPECT_EQ(stack->GetFill(child), 0.0f);
    stack->SetFill(child, true);
    EXPECT_EQ(stack->GetFill(child), 1.0f);
    ExpectThrowText<std::invalid_argument>([&] { stack->SetFill(stranger, true); }, "item: Not a child.");
    ExpectThrowText<NullPointerException>([&] { stack->SetFill(nullptr, true); },
                                          "##variable: Must not be null.");
    EXPECT_EQ(stack->GetFill(stranger), 0.0f);
    Element::RemoveChild(stack, child);
    EXPECT_EQ(stack->GetFill(child), 0.0f);
    // Back in the stack it starts as a plain child again.
    Element::AddChild(stack, child);
    EXPECT_EQ(stack->GetFill(child), 0.0f);
}

} // namespace
} // namespace Corvanth
