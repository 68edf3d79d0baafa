#pragma once
// The map editor's single window: built from its layout on the first open; on opening it loads
// the map the player is on, and closes again when that fails. Main thread.

#include "client/WindowMonitor.h"

namespace Corvanth
{

class GuiManager;
class MapEditorForm;

class MapEditorMonitor final : public WindowMonitor
{
public:
    static constexpr const char* kWindowName = "Map Editor";

    explicit MapEditorMonitor(Element* parent) : WindowMonitor(parent) {}

    MapEditorForm* GetEditor() const { return m_editor; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(MapEditorMonitor); }

protected:
    ~MapEditorMonitor() override = default;

    Form* CreateWindow() override;
    void OnOpened() override;
    void OnClosed() override { m_editor = nullptr; }

private:
    MapEditorForm* m_editor = nullptr;
};

// Finds or makes the monitor and opens the window (a null manager throws NullPointerException).
MapEditorMonitor* GetMapEditorMonitor(GuiManager* manager);

} // namespace Corvanth
