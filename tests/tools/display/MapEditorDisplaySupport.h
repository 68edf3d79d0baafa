#pragma once
// What the map editor's display tests share: the client started in the harness with the editor
// open outside the game, the sample map opened as map 1, and strokes as mouse events at tiles.

#include "ToolsDisplaySupport.h"
#include "core/UndoHistory.h"
#include "game/view/editor/MapView.h"
#include "gui/controls/SButton.h"
#include "gui/controls/SForm.h"
#include "tools/art/Art.h"
#include "tools/art/ArtPalette.h"
#include "tools/mapeditor/MapEditorForm.h"
#include "tools/mapeditor/MapEditorMonitor.h"
#include "world/map/Map.h"

#include <SDL.h>

#include <vector>

namespace Corvanth::Testing
{

class MapEditorDisplayTest : public ::testing::Test
{
protected:
    void TearDown() override { m_harness.Stop(); }

    // The editor at the login screen, where there is no game session.
    void Open()
    {
        m_harness.Start();
        ASSERT_TRUE(m_harness.RunUntil(AccountLoginShown)) << m_harness.GetStandardError();
        m_harness.Call([&](GuiManager* manager) { m_editor = GetMapEditorMonitor(manager)->GetEditor(); });
        ASSERT_NE(m_editor, nullptr);
        m_harness.RunPasses(3);
    }
    // The sample map as map 1, shown around the tile on level 0.
    void OpenSample(const TilePosition& centre = {8, 8, 0})
    {
        Open();
        m_harness.Call(
            [&](GuiManager*)
            {
                ASSERT_TRUE(m_editor->OpenMapNumber(1));
                m_editor->CentreOn(centre.x, centre.y, centre.z);
            });
        m_harness.RunPasses(3);
    }

    // The middle of the tile on the screen, in GUI units, as the overlay last drew it.
    PointF TilePoint(const TilePosition& tile)
    {
        return m_harness.Call(
            [&](GuiManager* manager)
            {
                const PointF device = m_editor->GetOverlay()->ProjectToScreen(
                    static_cast<float>(tile.x) + 0.5f, static_cast<float>(tile.y) + 0.5f,
                    static_cast<float>(tile.z), 1.0f);
                return manager->GetDpiScale().ToLogicalPoint(device);
            });
    }
    void MoveTo(const TilePosition& tile)
    {
        const PointF point = TilePoint(tile);
        m_harness.MoveMouse(point.x, point.y);
    }
    // Pressed on the first tile, moved over the others in order and released on the last.
    void Stroke(const std::vector<TilePosition>& path, int sdlButton = SDL_BUTTON_LEFT)
    {
        MoveTo(path.front());
        PointF point = TilePoint(path.front());
        m_harness.PushMouseButton(point.x, point.y, sdlButton, true);
        for (std::size_t i = 1; i < path.size(); ++i)
        {
            MoveTo(path[i]);
            point = TilePoint(path[i]);
        }
        m_harness.PushMouseButton(point.x, point.y, sdlButton, false);
    }
    // The pointer leaves the map over the editor's toolbar.
    void LeaveMap()
    {
        const PointF point = m_harness.Call(
            [&](GuiManager*)
            {
                Element* button = m_editor->FindControl("Toolbar Undo");
                return Testing::ClientHarness::CentreOf(button);
            });
        m_harness.MoveMouse(point.x, point.y);
    }

    void SetGround(std::int32_t artId, std::int32_t variant)
    {
        m_harness.Call([&](GuiManager*) { m_editor->GetGroundPalette()->GetPreview()->SetArt(artId, variant); });
    }
    void SetWall(std::int32_t artId, std::int32_t variant)
    {
        m_harness.Call([&](GuiManager*) { m_editor->GetWallPalette()->GetPreview()->SetArt(artId, variant); });
    }
    MapCellLevel Cell(const TilePosition& tile)
    {
        return m_harness.Call([&](GuiManager*) { return m_editor->ReadCell(tile.x, tile.y, tile.z); });
    }
    std::size_t UndoPosition()
    {
        return m_harness.Call([&](GuiManager*) { return m_editor->GetUndoHistory()->GetPosition(); });
    }
    std::u16string Title()
    {
        return m_harness.Call([&](GuiManager*) { return m_editor->GetForm()->GetText(); });
    }
    std::u16string Coordinates()
    {
        return m_harness.Call([&](GuiManager*) { return dynamic_cast<Label*>(m_editor->FindControl("Map Coords"))->GetText(); });
    }

    ClientHarness m_harness;
    MapEditorForm* m_editor = nullptr;
};

} // namespace Corvanth::Testing
