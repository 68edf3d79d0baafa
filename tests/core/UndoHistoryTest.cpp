/*
 * Drives an undo history with actions that write their calls to a shared log, so the tests can
 * check both which actions ran and in which order. Adding an action performs it at once, which is
 * why every expected log starts with "redo" entries. A counter subscribed to the history's change
 * event shows when a step was recorded, undone or redone. The fixture builds history and counter
 * anew for each test and collects them afterwards.
 */
#include "core/UndoHistory.h"

#include "CollectTestSupport.h"
#include "core/Exceptions.h"
#include "core/GC.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::CollectWithRoots;

class RecordingAction : public UndoAction
{
public:
    RecordingAction(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}

    void Undo() override { m_log.push_back("undo " + m_name); }
    void Redo() override { m_log.push_back("redo " + m_name); }

private:
    // A reference to the fixture's log, so an action must not be used after the fixture is gone;
    // TearDown collects while the log still exists.
    std::vector<std::string>& m_log;
    std::string m_name;
};

class ChangeCounter : public virtual GCObject
{
public:
    void OnChanged() { ++changes; }
    int changes = 0;
};

class UndoHistoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        history = GC::New<UndoHistory>();
        counter = GC::New<ChangeCounter>();
        history->Changed.Subscribe<&ChangeCounter::OnChanged>(counter);
    }
    // No roots are passed, so what the test allocated becomes garbage here and does not reach the
    // next test.
    void TearDown() override { CollectWithRoots(); }

    RecordingAction* Action(const std::string& name) { return GC::New<RecordingAction>(log, name); }

    // Passes only if the action throws a RuntimeException with exactly this message. A call that
    // returns normally is reported as a failure, and an exception of an unrelated type leaves the
    // helper and fails the test.
    static void ExpectRequirementNotMet(const std::function<void()>& action)
    {
        try
        {
            action();
            ADD_FAILURE() << "expected a failure";
        }
        catch (const RuntimeException& error)
        {
            EXPECT_STREQ(error.what(), "Requirement not met.");
        }
    }

    std::vector<std::string> log;
    UndoHistory* history = nullptr;
    ChangeCounter* counter = nullptr;
};

TEST_F(UndoHistoryTest, NestedGroupsRecordOneStepUndoneInReverse)
{
    history->BeginGroup();
    history->Add(Action("A"));
    history->BeginGroup();
    history->Add(Action("B"));
    history->EndGroup();
    // Closing the inner group only lowers the depth; the step is recorded and the event raised
    // when the outermost group closes.
    EXPECT_EQ(counter->changes, 0);
    history->EndGroup();
    EXPECT_EQ(counter->changes, 1);
    EXPECT_EQ(history->GetGroupCount(), 1u);

    history->Undo();
    EXPECT_EQ(log, (std::vector<std::string>{"redo A", "redo B", "undo B", "undo A"}));
    EXPECT_FALSE(history->CanUndo());
    EXPECT_TRUE(history->CanRedo());
    history->Redo();
    EXPECT_EQ(log.back(), "redo B");
    // Three changes: the outer EndGroup, the Undo and the Redo.
    EXPECT_EQ(counter->changes, 3);
}

TEST_F(UndoHistoryTest, EmptyGroupRecordsNothingAndRaisesNothing)
{
    history->BeginGroup();
    history->EndGroup();
    EXPECT_EQ(history->GetGroupCount(), 0u);
    EXPECT_EQ(counter->changes, 0);
}

// Undoing B and adding C replaces B, so the count stays 2 (A and C) and the last two undos reach
// C, then A.
TEST_F(UndoHistoryTest, RecordingAfterUndoDropsTheRedoTail)
{
    history->Add(Action("A"));
    history->Add(Action("B"));
    history->Undo();
    history->Add(Action("C"));
    EXPECT_FALSE(history->CanRedo());
    EXPECT_EQ(history->GetGroupCount(), 2u);
    history->Undo();
    history->Undo();
    EXPECT_EQ(log, (std::vector<std::string>{"redo A", "redo B", "undo B", "redo C", "undo C", "undo A"}));
}

TEST_F(UndoHistoryTest, AtMostOneHundredNestedLevels)
{
    for (int level = 0; level < UndoHistory::kMaxDepth; ++level)
        history->BeginGroup();
    // The failed call must leave the depth at the limit, not one above it.
    ExpectRequirementNotMet([&] { history->BeginGroup(); });
    EXPECT_EQ(history->GetDepth(), UndoHistory::kMaxDepth);
}

TEST_F(UndoHistoryTest, MisuseFailsAndChangesNothing)
{
    ExpectRequirementNotMet([&] { history->Undo(); });
    ExpectRequirementNotMet([&] { history->Redo(); });
    ExpectRequirementNotMet([&] { history->EndGroup(); });
    history->Add(Action("A"));
    history->BeginGroup();
    // A is there to be undone, yet an open group blocks Undo, Clear and SetDescription until it is
    // closed.
    ExpectRequirementNotMet([&] { history->Undo(); });
    ExpectRequirementNotMet([&] { history->Clear(); });
    ExpectRequirementNotMet([&] { history->SetDescription("x"); });
    history->EndGroup();
    // Position 1 is A alone: the group held no action and the refused calls moved nothing.
    EXPECT_EQ(history->GetPosition(), 1u);
    EXPECT_THROW(history->Add(nullptr), NullPointerException);
}

TEST_F(UndoHistoryTest, DescriptionsAndMarks)
{
    // With no step recorded there is nothing to describe, so the call is accepted without an
    // event.
    history->SetDescription("nothing");
    EXPECT_EQ(counter->changes, 0);
    EXPECT_TRUE(history->IsPositionMarked());

    history->Add(Action("A"));
    history->SetDescription("Paint");
    history->Add(Action("B"));
    // B has no description of its own, so the one given at position 1 still shows at position 2.
    // The mark belongs to position 1 only: it is missing after B and back once B is undone.
    EXPECT_EQ(history->GetUndoDescription(), "Paint");
    EXPECT_FALSE(history->IsPositionMarked());
    history->Undo();
    EXPECT_TRUE(history->IsPositionMarked());
    history->Undo();
    EXPECT_EQ(history->GetUndoDescription(), "");
    history->Clear();
    EXPECT_EQ(history->GetGroupCount(), 0u);
}

TEST_F(UndoHistoryTest, GroupsSurviveCollectionsWhileListed)
{
    history->Add(Action("A"));
    // Only the history is rooted, not the action, so A survives only if the history traces its
    // recorded groups.
    CollectWithRoots(history, counter);
    history->Undo();
    history->Redo();
    EXPECT_EQ(log, (std::vector<std::string>{"redo A", "undo A", "redo A"}));
}

} // namespace
} // namespace Corvanth
