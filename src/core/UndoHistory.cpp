/*
 * Keeps edits as a list of groups with one position in it: groups before the position are applied
 * and can be undone, the rest can be redone. BeginGroup and EndGroup nest, and only the outermost
 * EndGroup moves a non-empty group into the list. Add wraps one action in such a pair and applies
 * it. Undo, Redo, Clear and SetDescription require that no group is open.
 */
#include "core/UndoHistory.h"

#include "core/Exceptions.h"
#include "core/GC.h"

#include <utility>

namespace Corvanth
{

namespace
{

void Require(bool condition)
{
    if (!condition)
        ThrowRequirementNotMet();
}

} // namespace

void UndoGroup::Describe(std::string description)
{
    m_description = std::move(description);
    m_described = true;
    m_marked = true;
}

// The vector holds plain pointers, so each action must be reported here to stay alive.
void UndoGroup::Trace()
{
    for (UndoAction* action : m_actions)
        GC::AddRoot(action);
}

std::size_t UndoGroup::GetExternalSize() const
{
    return m_actions.capacity() * sizeof(UndoAction*) + m_description.capacity();
}

UndoHistory::UndoHistory()
{
    Clear();
}

void UndoHistory::BeginGroup()
{
    Require(m_depth < kMaxDepth);
    if (m_depth == 0)
    {
        Require(m_openGroup == nullptr);
        m_openGroup = GC::New<UndoGroup>();
    }
    else
        Require(m_openGroup != nullptr);
    ++m_depth;
}

void UndoHistory::EndGroup()
{
    Require(m_depth > 0);
    if (--m_depth > 0)
        return;
    UndoGroup* group = std::exchange(m_openGroup, nullptr);
    if (group->GetActions().empty())
        return;
    // Drops the groups that could be redone: with three groups and position 1, one remains and the
    // new group makes two.
    m_groups.resize(m_position);
    m_groups.push_back(group);
    m_position = m_groups.size();
    RaiseChanged();
}

void UndoHistory::Add(UndoAction* action)
{
    if (!action)
        ThrowNullPointerException("action");
    // Inside an open group this only deepens the nesting, so the action joins that group;
    // otherwise it becomes its own step.
    BeginGroup();
    m_openGroup->Append(action);
    action->Redo();
    EndGroup();
}

void UndoHistory::Undo()
{
    Require(m_position > 0 && m_openGroup == nullptr);
    --m_position;
    const auto& actions = m_groups[m_position]->GetActions();
    // Later actions may build on earlier ones, so they are reverted last to first.
    for (auto action = actions.rbegin(); action != actions.rend(); ++action)
        (*action)->Undo();
    RaiseChanged();
}

void UndoHistory::Redo()
{
    Require(m_position < m_groups.size() && m_openGroup == nullptr);
    ++m_position;
    for (UndoAction* action : m_groups[m_position - 1]->GetActions())
        action->Redo();
    RaiseChanged();
}

void UndoHistory::Clear()
{
    Require(m_openGroup == nullptr);
    m_groups.clear();
    m_position = 0;
    m_depth = 0;
    RaiseChanged();
}

void UndoHistory::SetDescription(std::string description)
{
    Require(m_openGroup == nullptr);
    if (m_position == 0)
        return;
    m_groups[m_position - 1]->Describe(std::move(description));
    RaiseChanged();
}

std::string UndoHistory::GetUndoDescription() const
{
    // Falls back to the nearest earlier described group when the latest applied one has no
    // description.
    for (std::size_t index = m_position; index > 0; --index)
    {
        if (m_groups[index - 1]->IsDescribed())
            return m_groups[index - 1]->GetDescription();
    }
    return {};
}

bool UndoHistory::IsPositionMarked() const
{
    return m_position == 0 || m_groups[m_position - 1]->IsMarked();
}

void UndoHistory::Trace()
{
    GC::TraceMember(Changed);
    for (UndoGroup* group : m_groups)
        GC::AddRoot(group);
    // The open group is not in m_groups until the outermost EndGroup.
    GC::AddRoot(m_openGroup);
}

void UndoHistory::RaiseChanged()
{
    Changed.Raise(this, EventArgs());
}

} // namespace Corvanth
