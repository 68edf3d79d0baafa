// The tree operations on real containers under a desktop.

#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "core/TagValue.h"
#include "core/WeakReference.h"
#include "gui/ContainerControl.h"
#include "gui/Desktop.h"
#include "gui/Element.h"
#include "gui/GuiManager.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

// A container whose list refuses every new child.
class RefusingContainer final : public ContainerControl
{
public:
    explicit RefusingContainer(ContainerControl* parent) : ContainerControl(parent) {}
    void InsertChild(Element*) override { throw std::runtime_error("refused"); }
    std::size_t GetSize() const override { return sizeof(RefusingContainer); }
};

class ElementTreeTest : public Testing::CollectingTest
{
protected:
    void SetUp() override
    {
        manager = GC::New<GuiManager>(RectI{0, 640, 0, 480}, 1.0f);
        desktop = GC::New<Desktop>(manager);
    }

    GuiManager* manager = nullptr;
    Desktop* desktop = nullptr;
};

TEST_F(ElementTreeTest, AChildThatCannotMoveGoesBackAsItsOldContainersActiveChild)
{
    auto* old = GC::New<ContainerControl>(desktop);
    auto* child = GC::New<ContainerControl>(old);
    ASSERT_EQ(old->GetActiveChild(), child);
    auto* refusing = GC::New<RefusingContainer>(desktop);

    // The old container selects the child again as it takes it back, which it allows only for
    // its own children: the exception that reaches the caller is the refusal itself.
    ExpectThrowText<std::runtime_error>([&] { Element::AddChild(refusing, child); }, "refused");
    EXPECT_EQ(child->GetParent(), old);
    ASSERT_EQ(old->GetChildCount(), 1u);
    EXPECT_EQ(old->GetChild(0), child);
    EXPECT_EQ(old->GetActiveChild(), child);
    EXPECT_EQ(refusing->GetChildCount(), 0u);
}

const TagKey kControllerTag("Controller");

// A window's controller that builds its window on the desktop, focuses a piece of it, adds a
// piece to a panel that stays, anchors itself to the window, and then fails.
class FailingWindow final : public TagValue
{
public:
    FailingWindow(Desktop* desktop, ContainerControl* panel, ContainerControl*& window)
    {
        window = GC::New<ContainerControl>(desktop);
        auto* content = GC::New<ContainerControl>(window);
        Element::FocusChild(window, content);
        window->SetTagValue(kControllerTag, this);
        GC::New<ContainerControl>(panel);
        throw std::runtime_error("refused");
    }
};

TEST_F(ElementTreeTest, WhatAFailedConstructorBuiltLeavesTheTree)
{
    auto* panel = GC::New<ContainerControl>(desktop);
    auto* kept = GC::New<ContainerControl>(panel);
    const std::size_t shown = desktop->GetChildCount();
    ContainerControl* window = nullptr;
    ExpectThrowText<std::runtime_error>([&] { GC::New<FailingWindow>(desktop, panel, window); }, "refused");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetParent(), nullptr);
    EXPECT_EQ(desktop->GetChildCount(), shown);
    ASSERT_EQ(panel->GetChildCount(), 1u);
    EXPECT_EQ(panel->GetChild(0), kept);
    // Nothing reaches the window any longer, so the collector frees it without tracing into the
    // freed controller.
    WeakReference* weakWindow = GC::GetWeakReference(window);
    Testing::CollectWithRoots(manager, desktop, weakWindow);
    EXPECT_TRUE(weakWindow->IsExpired());
}

TEST_F(ElementTreeTest, MovingAChildBetweenContainersUnderTheDesktop)
{
    auto* left = GC::New<ContainerControl>(desktop);
    auto* right = GC::New<ContainerControl>(desktop);
    auto* a = GC::New<ContainerControl>(left);
    auto* b = GC::New<ContainerControl>(left);
    EXPECT_TRUE(a->IsAttached());
    EXPECT_EQ(a->GetManager(), manager);
    EXPECT_EQ(a->GetDepth(), 3);
    EXPECT_TRUE(manager->IsHoverDirty());

    Element::AddChild(right, a);
    EXPECT_EQ(a->GetParent(), right);
    EXPECT_EQ(right->GetActiveChild(), a);
    // The active child left: the next child that accepts focus took its place.
    EXPECT_EQ(left->GetActiveChild(), b);
    ASSERT_EQ(left->GetChildCount(), 1u);
    EXPECT_EQ(Element::IndexOf(b, left), 0u);

    ExpectThrowText<std::invalid_argument>([&] { Element::AddChild(a, desktop); },
                                           "child: Ancestors can't be children.");
    ExpectThrowText<std::invalid_argument>([&] { Element::AddChild(right, a); }, "child: Already a child.");

    Element::RemoveAllChildren(left);
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_FALSE(b->IsAttached());
    EXPECT_EQ(left->GetActiveChild(), nullptr);
    ExpectThrowText<InvalidOperationException>([&] { Element::GetActiveIndex(left); }, "No active control.");
}

TEST_F(ElementTreeTest, MovingTheFocusedChildOutOfItsContainerAsksForANewFocusChain)
{
    // Into a container in the tree that holds no focus and keeps its own active child, and into
    // one outside the tree. The old container makes the focused child's sibling its active child.
    for (const bool attached : {true, false})
    {
        SCOPED_TRACE(attached ? "into an attached container" : "into a detached container");
        manager->AttachDesktop(desktop);
        auto* window = GC::New<ContainerControl>(desktop);
        auto* focused = GC::New<ContainerControl>(window);
        auto* sibling = GC::New<ContainerControl>(window);
        auto* elsewhere = attached ? GC::New<ContainerControl>(desktop) : GC::New<ContainerControl>();
        auto* resident = GC::New<ContainerControl>(elsewhere);
        ASSERT_TRUE(focused->Focus());
        manager->UpdateChains();
        ASSERT_EQ(manager->GetFocusedElement(), focused);
        ASSERT_FALSE(manager->IsFocusDirty());

        Element::AddChild(elsewhere, focused);
        EXPECT_EQ(window->GetActiveChild(), sibling);
        EXPECT_EQ(elsewhere->GetActiveChild(), resident);
        EXPECT_TRUE(manager->IsFocusDirty());
        manager->UpdateChains();
        EXPECT_EQ(manager->GetFocusedElement(), sibling);
        EXPECT_FALSE(focused->IsFocused());
        Element::RemoveChild(desktop, window);
        if (attached)
            Element::RemoveChild(desktop, elsewhere);
        manager->UpdateChains();
    }
}

} // namespace
} // namespace Corvanth
