/*
 * Ties the single editor window to its monitor: the pointer set while the window is built is what
 * the opening step loads a map through and what the collector traces.
 */
#include "MapEditorMonitor.h"

#include "MapEditorForm.h"
#include "core/Exceptions.h"
#include "gui/controls/SForm.h"

namespace Corvanth
{

Form* MapEditorMonitor::CreateWindow()
{
    Form* form = nullptr;
    m_editor = BuildWindow<MapEditorForm>(MapEditorForm::kLayoutPath, form);
    return form;
}

void MapEditorMonitor::OnOpened()
{
    // Passing true asks for the quiet variant of the load.
    if (m_editor != nullptr && !m_editor->GetCurrentMap(true))
        Close();
}

void MapEditorMonitor::Trace()
{
    WindowMonitor::Trace();
    GC::AddRoot(m_editor);
}

MapEditorMonitor* GetMapEditorMonitor(GuiManager* manager)
{
    if (manager == nullptr)
        ThrowNullPointerException("manager");
    MapEditorMonitor* monitor = WindowMonitor::Get<MapEditorMonitor>(manager, MapEditorMonitor::kWindowName);
    monitor->Open();
    return monitor;
}

} // namespace Corvanth
