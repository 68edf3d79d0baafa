#pragma once
// The base of the map editor's undo actions: the editor they act on. Main thread.

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/UndoHistory.h"
#include "MapEditorForm.h"

namespace Corvanth
{


class MapEditorAction : public UndoAction
{
public:
    // A null editor throws NullPointerException.
    explicit MapEditorAction(MapEditorForm* editor) : m_editor(editor)
    {
        if (editor == nullptr)
            ThrowNullPointerException("editor");
    }

    MapEditorForm* GetEditor() const { return m_editor; }

    void Trace() override { GC::AddRoot(m_editor); }

protected:
    ~MapEditorAction() override = default;

private:
    MapEditorForm* m_editor;
};

} // namespace Corvanth
