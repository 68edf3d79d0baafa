#pragma once
// The undo and redo list of an editor: recorded actions grouped into user-visible steps, with
// nested groups and optional descriptions. Main thread.

#include "core/Event.h"
#include "core/GCObject.h"

#include <string>
#include <vector>

namespace Corvanth
{

// One recorded edit that can revert and re-apply itself.
class UndoAction : public virtual GCObject
{
public:
    virtual void Undo() = 0;
    // Applies the edit; also its first application.
    virtual void Redo() = 0;
};

// One user-visible step: its actions in the order they were applied.
class UndoGroup : public virtual GCObject
{
public:
    void Append(UndoAction* action) { m_actions.push_back(action); }
    const std::vector<UndoAction*>& GetActions() const { return m_actions; }
    bool IsDescribed() const { return m_described; }
    bool IsMarked() const { return m_marked; }
    const std::string& GetDescription() const { return m_description; }
    void Describe(std::string description);

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(UndoGroup); }
    std::size_t GetExternalSize() const override;

private:
    std::vector<UndoAction*> m_actions;
    bool m_described = false;
    std::string m_description;
    bool m_marked = false;
};

class UndoHistory : public virtual GCObject
{
public:
    static constexpr int kMaxDepth = 100;

    UndoHistory();

    void BeginGroup();
    void EndGroup();
    void Add(UndoAction* action);
    void Undo();
    void Redo();
    void Clear();
    void SetDescription(std::string description);
    std::string GetUndoDescription() const;
    bool CanUndo() const { return m_position > 0; }
    bool CanRedo() const { return m_position < m_groups.size(); }
    bool IsPositionMarked() const;

    std::size_t GetPosition() const { return m_position; }
    std::size_t GetGroupCount() const { return m_groups.size(); }
    int GetDepth() const { return m_depth; }
    // The group being recorded, or null; callers may append to it and apply the action themselves.
    UndoGroup* GetOpenGroup() const { return m_openGroup; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(UndoHistory); }

    Event<UndoHistory, EventArgs> Changed;

private:
    void RaiseChanged();

    std::vector<UndoGroup*> m_groups;
    std::size_t m_position = 0;
    UndoGroup* m_openGroup = nullptr;
    int m_depth = 0;
};

} // namespace Corvanth
