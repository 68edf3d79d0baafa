#pragma once
// The undo step of a map replacement (new, opened or current map): redo shows the new space,
// undo the one shown before. Main thread.

#include "MapEditorAction.h"

namespace Corvanth
{

class GridSpace;

class MapReplaceAction final : public MapEditorAction
{
public:
    MapReplaceAction(MapEditorForm* editor, GridSpace* oldSpace, GridSpace* newSpace)
        : MapEditorAction(editor), m_oldSpace(oldSpace), m_newSpace(newSpace)
    {
    }

    void Undo() override;
    void Redo() override;

    GridSpace* GetOldSpace() const { return m_oldSpace; }
    GridSpace* GetNewSpace() const { return m_newSpace; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(MapReplaceAction); }

protected:
    ~MapReplaceAction() override = default;

private:
    GridSpace* m_oldSpace;
    GridSpace* m_newSpace;
};

} // namespace Corvanth
