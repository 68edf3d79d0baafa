/*
 * Swaps the editor between two whole spaces, both added as collector roots so the one not shown
 * stays reachable.
 */
#include "MapReplaceAction.h"

#include "MapEditorForm.h"
#include "world/spaces/GridSpace.h"

namespace Corvanth
{

void MapReplaceAction::Undo()
{
    GetEditor()->SetSpace(m_oldSpace);
}

void MapReplaceAction::Redo()
{
    GetEditor()->SetSpace(m_newSpace);
}

void MapReplaceAction::Trace()
{
    MapEditorAction::Trace();
    GC::AddRoot(m_oldSpace);
    GC::AddRoot(m_newSpace);
}

} // namespace Corvanth
