#pragma once
// The GM's map editor: one map shown in the client's own renderer with an overlay of grid lines,
// property labels and the tool preview; ground, wall and property painting with Pencil, boxes,
// Line and Fill, every change undoable; map replacement (new, file, the map the player is on);
// the view's scrolling and levels; and the upload of the changed 16 x 16 sectors of an in-game
// map. Single-instance through its monitor "Map Editor". Main thread.

#include "client/forms/WindowAnchor.h"
#include "data/stream/MemoryBuffer.h"
#include "world/map/MapGrid.h"
#include "world/map/TileCode.h"
#include "world/spaces/TilePosition.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Corvanth
{

class ArtPalette;
class ContainerControl;
class Control;
class Element;
class EventArgs;
class FileSelector;
class Form;
class GameControl2D;
class GridSpace;
class GuiManager;
class HScrollBar;
class KeyEventArgs;
class KeyPressEventArgs;
class Label;
class ListBox;
class Map;
class MapGrid;
class MapView;
class MenuItem;
class MouseButtonEventArgs;
class MouseMotionEventArgs;
class MouseWheelEventArgs;
class Page;
class SButton;
class SForm;
class Switcher;
class TextBox;
class TextEventArgs;
class TimerEventArgs;
class UndoHistory;
class VScrollBar;

class MapEditorForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/GM/Map Editor/Layout.xml";
    static constexpr const char* kIcon = "icons:map@4x.png";
    static constexpr const char* kAboutText = "Velmor map editor";

    // Layers.
    static constexpr std::int32_t kGround1 = 0;
    static constexpr std::int32_t kGround3 = 2;
    static constexpr std::int32_t kWall1 = 3;
    static constexpr std::int32_t kWall2 = 4;
    static constexpr std::int32_t kProperties = 5;
    static constexpr std::int32_t kLayerCount = 6;
    // Tools.
    static constexpr std::int32_t kPencil = 0;
    static constexpr std::int32_t kBoxOutline = 1;
    static constexpr std::int32_t kBoxFilled = 2;
    static constexpr std::int32_t kLine = 3;
    static constexpr std::int32_t kFill = 4;
    static constexpr std::int32_t kToolCount = 5;
    static constexpr std::int32_t kMaxBrushRadius = 4;
    // Strokes.
    static constexpr std::int32_t kNoStroke = 0;
    static constexpr std::int32_t kPainting = 1;
    static constexpr std::int32_t kErasing = 2;
    static constexpr std::int32_t kMaxLevel = 7;

    // The view's scroll steps, in screen units of the renderer's projection.
    static constexpr float kHorizontalSmallChange = 64.0f;
    static constexpr float kHorizontalLargeChange = 320.0f;
    static constexpr float kVerticalSmallChange = 32.0f;
    static constexpr float kVerticalLargeChange = 160.0f;
    // Held arrow keys move the view by this many small changes a second.
    static constexpr float kArrowSmallChangesPerSecond = 10.0f;
    static constexpr std::uint32_t kArrowLeft = 1;
    static constexpr std::uint32_t kArrowRight = 2;
    static constexpr std::uint32_t kArrowUp = 4;
    static constexpr std::uint32_t kArrowDown = 8;
    static constexpr std::int32_t kKeyRight = 0x4000004F;
    static constexpr std::int32_t kKeyLeft = 0x40000050;
    static constexpr std::int32_t kKeyDown = 0x40000051;
    static constexpr std::int32_t kKeyUp = 0x40000052;

    // One sector waiting for the upload, with the stamp it had when it was encoded.
    struct UploadItem
    {
        std::int32_t map = 0;
        std::int32_t sector = 0;
        RefPtr<MemoryBuffer> buffer;
        std::int32_t stamp = 0;
    };

    MapEditorForm(const ElementKeyMap& keys, Form*& form);

    static std::u16string LayerName(std::int32_t layer);
    static std::u16string ToolName(std::int32_t tool);
    // "{S}x{S}" with S = 2 x radius + 1.
    static std::u16string BrushSizeName(std::int32_t radius);
    // The title for the state: "Map Editor" or "Map Viewer", after the map's name and " - ",
    // with "*" in front while the step before the undo position is not a clean point.
    std::u16string MakeTitle() const;

    // ---- The window ----
    void Refresh();
    void UpdateToolUi();
    void ShowMessage(const std::u16string& text);
    void SetLayer(std::int32_t layer);
    void SetTool(std::int32_t tool);
    void SetBrushRadius(std::int32_t radius);
    void SetPickMode(bool on);
    void SetViewerMode(bool on);
    void SetGridLines(bool on);
    void ShowLayerMenu();
    void ShowToolMenu();
    void ShowSizeMenu();
    void ShowFileMenu();
    void ShowMapMenu();
    void ShowOptionsMenu();
    void ShowToolsMenu();
    void ShowHelpMenu();
    void OnTogglePick();
    void OnToggleViewer();
    void OnUndoClick();
    void OnRedoClick();
    void OnExit();
    void OnSaveAs();
    void OnAbout();
    void OnToggleGridLines();
    void OnGetCurrent();
    void OnCloseRequested();

    // ---- Drawing tools and cell edits ----
    void OnMouseDown(MouseButtonEventArgs& args);
    void OnMouseMove(MouseMotionEventArgs& args);
    void OnMouseUp(MouseButtonEventArgs& args);
    void OnMouseLeave(EventArgs& args);
    void OnMouseWheel(MouseWheelEventArgs& args);
    // The cells the tool acts on now, x outer, y inner, level innermost; empty off the map view
    // or in pick mode.
    std::vector<TilePosition> CollectToolCells() const;
    // The cells from a to b on a's level; the minor axis steps once the error reaches the whole
    // major distance.
    static std::vector<TilePosition> LineCells(const TilePosition& a, const TilePosition& b);
    void ApplyTool();
    void PaintCell(const TilePosition& position);
    void FloodFill(const TilePosition& start);
    void PickCell(const TilePosition& position);
    void UpdatePreview();
    // A copy of the cell, or an empty one where there is none.
    MapCellLevel ReadCell(std::int32_t x, std::int32_t y, std::int32_t z) const;
    bool IsInBounds(std::int32_t x, std::int32_t y) const;
    // The tools' one way to change a cell: an undo step of its own or part of the open stroke;
    // nothing off the map or when the cell already holds the value.
    void SetCellUndoable(const MapCellLevel& cell, std::int32_t x, std::int32_t y, std::int32_t z);
    // Stores the cell and redraws it; nothing when it is unchanged.
    void WriteCell(const MapCellLevel& cell, std::int32_t x, std::int32_t y, std::int32_t z);
    // The sector record of the tile, or null outside the sector table.
    MapSectorRecord* FindSectorRecord(std::int32_t x, std::int32_t y) const;
    // The time in seconds, cut to 32 bits: the stamp of a new edit unless its sector holds a
    // later one (then that stamp + 1).
    std::int32_t MakeStamp() const;
    // Ground art 1001-1999 and wall art 3001-3999 as layer words; false for anything else.
    static bool EncodeGround(std::int32_t artId, std::int32_t variant, std::uint16_t& word);
    static bool EncodeWall(std::int32_t artId, std::int32_t variant, std::uint16_t& word);
    // (art id, variant) of a layer word with a tile number 1-999; false for others.
    static bool DecodeGround(std::uint16_t word, std::int32_t& artId, std::int32_t& variant);
    static bool DecodeWall(std::uint16_t word, std::int32_t& artId, std::int32_t& variant);

    // ---- Property editors ----
    void ApplyPropertyType();
    void UpdatePropertyEditor();
    void OnScriptNameChanged();
    void OnWarpMapChanged();
    void OnWarpXChanged();
    void OnWarpYChanged();
    void OnWarpZChanged();
    void OnGuildHallChanged();
    void OnHouseChanged();
    void OnLightRChanged();
    void OnLightGChanged();
    void OnLightBChanged();
    void OnLightRadiusChanged();
    void OnParticlesChanged();
    const TileCode& GetPropertyCode() const { return m_propertyCode; }
    void SetPropertyCode(const TileCode& code) { m_propertyCode = code; }

    // ---- Map files and sector upload ----
    void NewMap();
    void ShowOpenDialog();
    void OnOpenAccepted();
    bool OpenMapFile(const std::string& path, std::int32_t number);
    bool OpenMapNumber(std::int32_t number);
    bool GetCurrentMap(bool quiet);
    void Upload();
    void PumpUpload();
    void OnUploadDone();
    void OnUploadFailed(TextEventArgs& args);
    void CancelUpload();
    // The session lost its connection while sectors were still going out.
    void OnUploadSessionLost();
    // Makes the space current (the map replacement's undo and redo); a change fits the view.
    void SetSpace(GridSpace* space);
    // A space with its own sprite manager over the map.
    GridSpace* MakeSpace(Map* map);
    // Applies a map replacement to the space as an undo step of its own.
    void ReplaceSpace(GridSpace* space);

    // ---- View navigation and coordinates ----
    void OnFrame(TimerEventArgs& args);
    // The arrow-key scrolling of one frame.
    void ScrollByArrows(float timeStep);
    void OnPreviewKeyDown(KeyPressEventArgs& args);
    void OnKeyDown(KeyPressEventArgs& args);
    void OnKeyUp(KeyEventArgs& args);
    void OnScrollChanged();
    void OnZUp();
    void OnZDown();
    void OnZMode();
    void FitView();
    void CentreOn(std::int32_t x, std::int32_t y, std::int32_t z);
    void SyncView();
    void ApplyZRange();
    void UpdateHover();
    void UpdateCoordinates();
    // The arrow bit of an SDL key code, 0 for other keys.
    static std::uint32_t ArrowBit(std::int32_t key);

    // ---- State ----
    SForm* GetForm() const { return m_form; }
    UndoHistory* GetUndoHistory() const { return m_undo; }
    GridSpace* GetSpace() const { return m_space; }
    Map* GetMap() const { return m_map; }
    MapGrid* GetGrid() const;
    GameControl2D* GetGameView() const { return m_gameView; }
    MapView* GetOverlay() const { return m_overlay; }
    ArtPalette* GetGroundPalette() const { return m_groundPalette; }
    ArtPalette* GetWallPalette() const { return m_wallPalette; }
    std::int32_t GetLayer() const { return m_layer; }
    std::int32_t GetTool() const { return m_tool; }
    std::int32_t GetBrushRadius() const { return m_brushRadius; }
    std::int32_t GetLevel() const { return m_level; }
    std::int32_t GetZMode() const { return m_zMode; }
    std::int32_t GetStroke() const { return m_stroke; }
    bool IsPickMode() const { return m_pickMode; }
    bool IsViewerMode() const { return m_viewerMode; }
    bool HasGridLines() const { return m_gridLines; }
    bool IsHovering() const { return m_hovering; }
    const TilePosition& GetHoverTile() const { return m_hoverTile; }
    float GetViewCentreX() const { return m_centreX; }
    float GetViewCentreY() const { return m_centreY; }
    std::uint32_t GetArrowBits() const { return m_arrowBits; }
    const std::vector<UploadItem>& GetUploadList() const { return m_uploads; }
    std::size_t GetNextUpload() const { return m_nextUpload; }
    bool IsUploadInFlight() const { return m_uploadInFlight; }
    // For tests that drive the tools without a pointer: the pointer is over the map at the tile.
    void SetHover(bool hovering, const TilePosition& tile);
    // A press of the stroke (painting or erasing) at the hover tile: the stroke's undo group
    // opens unless a stroke is under way. The release closes it.
    void StartStroke(std::int32_t stroke);
    void FinishStroke();

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(MapEditorForm); }

protected:
    ~MapEditorForm() override = default;

private:
    // The tile under the pointer as the overlay reports it, on the current level.
    TilePosition PointerTile() const;
    // The index kept on a pop-up menu item, or -1.
    static std::int32_t MenuIndex(MenuItem* item);
    void OnLayerChosen(MenuItem* item);
    void OnToolChosen(MenuItem* item);
    void OnSizeChosen(MenuItem* item);
    void ShowPage(Switcher* switcher, Page* page);

    UndoHistory* m_undo = nullptr;
    // Kept: the form loses its parent, and with it the manager, when it closes.
    GuiManager* m_manager = nullptr;
    SForm* m_form = nullptr;
    SButton* m_toolPicker = nullptr;
    SButton* m_zUp = nullptr;
    SButton* m_zDown = nullptr;
    SButton* m_zModeButton = nullptr;
    SButton* m_viewer = nullptr;
    SButton* m_undoButton = nullptr;
    SButton* m_redoButton = nullptr;
    SButton* m_editingMode = nullptr;
    Switcher* m_editingPages = nullptr;
    Element* m_editingPages2 = nullptr;
    Page* m_groundPage = nullptr;
    Page* m_wallPage = nullptr;
    Page* m_propertiesPage = nullptr;
    Switcher* m_mru = nullptr;
    Page* m_groundMruPage = nullptr;
    Page* m_wallMruPage = nullptr;
    Page* m_propertiesMruPage = nullptr;
    SButton* m_toolChoice = nullptr;
    Switcher* m_toolOptions = nullptr;
    Page* m_pencilPage = nullptr;
    Page* m_boxPage = nullptr;
    Page* m_linePage = nullptr;
    Page* m_fillPage = nullptr;
    SButton* m_pencilSize = nullptr;
    HScrollBar* m_hScroll = nullptr;
    VScrollBar* m_vScroll = nullptr;
    Control* m_mapView = nullptr;
    Label* m_coords = nullptr;
    MenuItem* m_fileMenu = nullptr;
    MenuItem* m_mapMenu = nullptr;
    MenuItem* m_optionsMenu = nullptr;
    MenuItem* m_toolsMenu = nullptr;
    MenuItem* m_helpMenu = nullptr;
    GameControl2D* m_gameView = nullptr;
    MapView* m_overlay = nullptr;
    ArtPalette* m_groundPalette = nullptr;
    ArtPalette* m_wallPalette = nullptr;
    FileSelector* m_openDialog = nullptr;

    // Property editors.
    ListBox* m_propertyTypes = nullptr;
    Switcher* m_propertyOptions = nullptr;
    Page* m_scriptPage = nullptr;
    Page* m_warpPage = nullptr;
    Page* m_bankPage = nullptr;
    Page* m_guildHallPage = nullptr;
    Page* m_housePage = nullptr;
    Page* m_lightingPage = nullptr;
    Page* m_particlesPage = nullptr;
    Page* m_noOptionsPage = nullptr;
    TextBox* m_scriptName = nullptr;
    TextBox* m_warpMap = nullptr;
    TextBox* m_warpX = nullptr;
    TextBox* m_warpY = nullptr;
    TextBox* m_warpZ = nullptr;
    TextBox* m_guildHallId = nullptr;
    TextBox* m_houseId = nullptr;
    TextBox* m_lightR = nullptr;
    TextBox* m_lightG = nullptr;
    TextBox* m_lightB = nullptr;
    TextBox* m_lightRadius = nullptr;
    TextBox* m_particlesId = nullptr;
    bool m_propertyListGuard = false;
    TileCode m_propertyCode;

    GridSpace* m_space = nullptr;
    // The space's map, looked up once per replacement: every cell edit reads it.
    Map* m_map = nullptr;
    bool m_gridLines = true;
    bool m_pickMode = false;
    bool m_viewerMode = false;
    std::int32_t m_layer = 0;
    std::int32_t m_tool = 0;
    std::int32_t m_brushRadius = 0;
    std::int32_t m_level = 0;
    std::int32_t m_zMode = 0;

    std::int32_t m_stroke = kNoStroke;
    bool m_hovering = false;
    TilePosition m_hoverTile;
    TilePosition m_dragStart;
    TilePosition m_lastTile;

    float m_centreX = 0.0f;
    float m_centreY = 0.0f;
    bool m_scrollSyncGuard = false;
    std::uint32_t m_arrowBits = 0;
    bool m_frameSubscribed = false;

    std::vector<UploadItem> m_uploads;
    std::size_t m_nextUpload = 0;
    bool m_uploadInFlight = false;
};

} // namespace Corvanth
