/*
 * Tests a set of named input actions that counts overlapping presses and keeps a value for each
 * held action. A recording subclass turns the callbacks into log lines, so the tests can compare
 * which changes were announced and in what order. The last test runs the garbage collector to show
 * that a held action keeps its value alive.
 */
#include "platform/input/InputActionSet.h"

#include "core/CollectTestSupport.h"
#include "core/GC.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::CollectWithRoots;
using Testing::Node;

class RecordingActions final : public InputActionSet
{
public:
    std::vector<std::string> log;
    std::vector<GCObject*> values;

protected:
    void OnValueChanged(const std::string& name, GCObject* value) override
    {
        log.push_back("changed " + name);
        values.push_back(value);
    }
    void OnActivated(const std::string& name, GCObject* value) override
    {
        log.push_back("activated " + name);
        values.push_back(value);
    }
    void OnDeactivated(const std::string& name) override
    {
        // Asking Contains inside the callback exposes the order of work: the suffix would appear
        // if the action were still in the set when its end is announced.
        log.push_back("deactivated " + name + (Contains(name) ? " (still held)" : ""));
    }
};

class InputActionSetTest : public Testing::CollectingTest
{
protected:
    RecordingActions* actions = GC::New<RecordingActions>();
    Node* a = GC::New<Node>();
    Node* b = GC::New<Node>();
};

TEST_F(InputActionSetTest, OverlappingHoldsKeepTheActionAndItsFirstValue)
{
    actions->Press("Move", a);
    // The second press only raises the hold count; it raises no callback and b is ignored. It
    // takes two releases to end the action.
    actions->Press("Move", b);
    actions->Release("Move");

    GCObject* value = nullptr;
    EXPECT_TRUE(actions->IsActive("Move", value));
    EXPECT_EQ(value, a);
    EXPECT_EQ(actions->log, std::vector<std::string>{"activated Move"});
    EXPECT_EQ(actions->values, std::vector<GCObject*>{a});

    actions->Release("Move");
    EXPECT_FALSE(actions->IsActive("Move", value));
    // A failed lookup also resets the output to null, so no stale value is left behind.
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(actions->log, (std::vector<std::string>{"activated Move", "deactivated Move"}));

    // A release without a press is ignored rather than counted below zero.
    actions->Release("Move");
    EXPECT_EQ(actions->log.size(), 2u);
}

TEST_F(InputActionSetTest, SetValueChangesOnlyHeldActionsToAnotherObject)
{
    actions->SetValue("Attack", a);
    EXPECT_TRUE(actions->log.empty());

    // Pressed without a value, the action holds null, so setting null is no change. Setting b is
    // announced once, and repeating it is not.
    actions->Press("Attack");
    actions->SetValue("Attack", nullptr);
    actions->SetValue("Attack", b);
    actions->SetValue("Attack", b);

    GCObject* value = nullptr;
    EXPECT_TRUE(actions->IsActive("Attack", value));
    EXPECT_EQ(value, b);
    EXPECT_EQ(actions->log, (std::vector<std::string>{"activated Attack", "changed Attack"}));
    EXPECT_EQ(actions->values, (std::vector<GCObject*>{nullptr, b}));
}

// One ReleaseAll ends B despite its three holds. A comes first although B was pressed first, and
// neither line has the "still held" suffix.
TEST_F(InputActionSetTest, ReleaseAllEndsEveryActionInNameOrderAfterRemovingIt)
{
    for (int hold = 0; hold < 3; ++hold)
        actions->Press("B");
    actions->Press("A");
    actions->ReleaseAll();

    EXPECT_EQ(actions->log,
              (std::vector<std::string>{"activated B", "activated A", "deactivated A", "deactivated B"}));
    EXPECT_FALSE(actions->Contains("A"));
    EXPECT_FALSE(actions->Contains("B"));
}

TEST_F(InputActionSetTest, HeldActionKeepsItsValueAlive)
{
    bool destroyed = false;
    Node* value = GC::New<Node>([&destroyed](Node*) { destroyed = true; });
    actions->Press("Target", value);

    // The set is the only root passed, so the value survives through the held action.
    CollectWithRoots(actions);
    EXPECT_FALSE(destroyed);

    // The recorder's values list still has the pointer but does not keep the object alive, so it
    // must not be followed after the next collection.
    actions->Release("Target");
    CollectWithRoots(actions);
    EXPECT_TRUE(destroyed);
}

} // namespace
} // namespace Corvanth
