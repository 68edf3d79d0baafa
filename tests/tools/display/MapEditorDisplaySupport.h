#pragma once
// What the map editor's display tests share: the client started in the harness with the editor
// open outside the game, the sample map opened as map 1, and strokes as mouse events at tiles.

#include "ToolsDisplaySupport.h"
#include "core/UndoHistory.h"
#include "game/view/draw/GameControl2D.h"
#include "game/view/editor/MapView.h"
#include "gui/controls/Label.h"
#include "gui/controls/Menu.h"
#include "gui/controls/MenuItem.h"
#include "gui/controls/SButton.h"
#include "gui/controls/SForm.h"
#include "tools/art/Art.h"
#include "tools/art/ArtPalette.h"
#include "tools/mapeditor/MapEditorForm.h"
#include "tools/mapeditor/MapEditorMonitor.h"
#include "world/map/Map.h"

#include <SDL.h>

#include <functional>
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
    // Pressed on the first tile, moved over the others in order and released on the last (the
    // check runs on the client's thread just before the release).
    void Stroke(const std::vector<TilePosition>& path, int sdlButton = SDL_BUTTON_LEFT,
                const std::function<void()>& beforeRelease = {})
    {
        MoveTo(path.front());
        PointF point = TilePoint(path.front());
        m_harness.PushMouseButton(point.x, point.y, sdlButton, true);
        for (std::size_t i = 1; i < path.size(); ++i)
        {
            MoveTo(path[i]);
            point = TilePoint(path[i]);
        }
        if (beforeRelease)
            m_harness.Call([&](GuiManager*) { beforeRelease(); });
        m_harness.PushMouseButton(point.x, point.y, sdlButton, false);
    }
    void ClickTile(const TilePosition& tile, int sdlButton = SDL_BUTTON_LEFT) { Stroke({tile}, sdlButton); }
    // The texts of the items of the newest menu on the desktop.
    std::vector<std::u16string> MenuTexts()
    {
        return m_harness.Call(
            [&](GuiManager* manager)
            {
                std::vector<std::u16string> texts;
                Element* desktop = manager->GetDesktop();
                for (std::size_t index = desktop->GetChildCount(); index-- > 0;)
                {
                    Element* child = desktop->GetChild(index);
                    if (dynamic_cast<Menu*>(child) == nullptr)
                        continue;
                    CollectItemTexts(child, texts);
                    break;
                }
                return texts;
            });
    }
    static void CollectItemTexts(Element* element, std::vector<std::u16string>& texts)
    {
        if (auto* item = dynamic_cast<MenuItem*>(element))
        {
            texts.push_back(item->GetText());
            return;
        }
        for (std::size_t i = 0; i < element->GetChildCount(); ++i)
            CollectItemTexts(element->GetChild(i), texts);
    }
    // Clicks the item of the newest menu with the text.
    void ClickMenuItem(const std::u16string& text)
    {
        m_harness.ClickElement(
            [text](GuiManager* manager) -> Element*
            {
                Element* desktop = manager->GetDesktop();
                for (std::size_t index = desktop->GetChildCount(); index-- > 0;)
                    if (auto* menu = dynamic_cast<Menu*>(desktop->GetChild(index)))
                        return FindItem(menu, text);
                return nullptr;
            });
        m_harness.RunPasses(2);
    }
    static MenuItem* FindItem(Element* element, const std::u16string& text)
    {
        if (auto* item = dynamic_cast<MenuItem*>(element); item != nullptr && item->GetText() == text)
            return item;
        for (std::size_t i = 0; i < element->GetChildCount(); ++i)
            if (MenuItem* found = FindItem(element->GetChild(i), text))
                return found;
        return nullptr;
    }
    void ClickControl(const std::string& name)
    {
        m_harness.ClickElement([&](GuiManager*) { return m_editor->FindControl(name); });
        m_harness.RunPasses(2);
    }
    // The first ground word of the cells of the square from (0, 0) with the side, column by column.
    std::vector<std::uint16_t> GroundWords(std::int32_t side, std::int32_t layer = 0)
    {
        return m_harness.Call(
            [&](GuiManager*)
            {
                std::vector<std::uint16_t> words;
                for (std::int32_t x = 0; x < side; ++x)
                    for (std::int32_t y = 0; y < side; ++y)
                    {
                        const MapCellLevel cell = m_editor->ReadCell(x, y, 0);
                        words.push_back(layer < 3 ? cell.ground[layer] : cell.wall[layer - 3]);
                    }
                return words;
            });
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
