/*
 * Drives the map editor's window: it fetches the controls from a named layout, hooks up their
 * events and keeps the tool, layer, level and view state. Handlers change a member and then call
 * Refresh or UpdateToolUi, which write that state back to the controls. A new or opened map goes
 * in through ReplaceSpace as an undoable action, and SetSpace derives the map from the space and
 * refits the view. Scrolling goes through the two scroll bars, whose values SyncView turns into
 * the centre of the game view and the overlay. The constructor needs its order: controls first,
 * then the views, then the first map.
 */
#include "MapEditorForm.h"

#include "MapEditorMonitor.h"
#include "MapReplaceAction.h"
#include "client/forms/FetchControl.h"
#include "client/forms/MessageBox.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/TagValue.h"
#include "core/Text.h"
#include "core/UndoHistory.h"
#include "data/vfs/DataDirectory.h"
#include "data/vfs/Path.h"
#include "game/view/draw/GameControl2D.h"
#include "game/view/editor/MapView.h"
#include "game/view/frame/GameControlElement.h"
#include "gui/ContainerControl.h"
#include "gui/GuiManager.h"
#include "gui/TimerEventArgs.h"
#include "gui/controls/DelegateHolder.h"
#include "gui/controls/Grid.h"
#include "gui/controls/HScrollBar.h"
#include "gui/controls/Label.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Menu.h"
#include "gui/controls/MenuItem.h"
#include "gui/controls/Page.h"
#include "gui/controls/SButton.h"
#include "gui/controls/SForm.h"
#include "gui/controls/STextBox.h"
#include "gui/controls/Switcher.h"
#include "gui/controls/TextBox.h"
#include "gui/controls/VScrollBar.h"
#include "platform/input/InputEventArgs.h"
#include "tools/art/ArtFilter.h"
#include "tools/art/ArtPalette.h"
#include "tools/art/ArtTagBar.h"
#include "tools/files/FileSelector.h"
#include "world/map/Map.h"
#include "world/spaces/GridSpace.h"
#include "world/sprites/SpriteManager.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace Corvanth
{

// An explicit specialisation has to be declared before the first use that would instantiate the
// template, so these stand ahead of the constructor, which fetches controls of these types.
template <>
inline constexpr const char* kControlTypeName<Switcher> = "Switcher";
template <>
inline constexpr const char* kControlTypeName<Page> = "Page";
template <>
inline constexpr const char* kControlTypeName<Grid> = "Grid";
template <>
inline constexpr const char* kControlTypeName<VScrollBar> = "VScrollBar";
template <>
inline constexpr const char* kControlTypeName<MenuItem> = "MenuItem";
template <>
inline constexpr const char* kControlTypeName<ContainerControl> = "ContainerControl";
template <>
inline constexpr const char* kControlTypeName<STextBox> = "STextBox";

namespace
{

// Tags a popup menu row with its index; AddIndexedItems writes it and MenuIndex reads it back.
// With constinit the key must be constant-initialised, so it does not depend on the order of
// static initialisation.
constinit const TagKey kMenuIndexKey("MapEditor.MenuIndex");

// Indexed by layer number, so the order must match the layer constants and the length must be at
// least kLayerCount, the bound LayerName checks against.
constexpr const char16_t* kLayerNames[] = {u"Ground 1", u"Ground 2", u"Ground 3",
                                           u"Wall 1",   u"Wall 2",   u"Properties"};
// Indexed by tool number in the same way, with kToolCount as the bound. The two escapes are a
// hollow and a filled square, which tell the two box tools apart.
constexpr const char16_t* kToolNames[] = {u"Pencil", u"Box \u25A1", u"Box \u25A0", u"Line", u"Fill"};
// The constructor adds these to the type list in this order, so inserting a kind in the middle
// shifts the index of every row after it.
constexpr const char16_t* kPropertyKinds[] = {u"Script", u"Warp",      u"Bank",   u"Guild Hall", u"House",
                                              u"Lighting", u"Particles", u"Wall +", u"Wall -"};

// Gives null both when no object is registered under the name and when the one found is of another
// type, so the caller has to allow for a null result.
SpriteManager* GuiSprites(GuiManager* manager)
{
    const auto& named = manager->GetNamedObjects();
    const auto found = named.find("Sprites");
    return found == named.end() ? nullptr : dynamic_cast<SpriteManager*>(found->second);
}

// A whole text of decimal digits as a number; false for anything else (a sign included).
bool ReadUnsignedText(const std::string& text, std::uint32_t& value)
{
    // Nine digits is the cap because 999999999 fits in a signed 32-bit number too. The sum below
    // therefore cannot overflow, and MakeTitle can cast the result without it turning negative.
    if (text.empty() || text.size() > 9)
        return false;
    value = 0;
    for (char c : text)
    {
        // A bad character leaves the digits read so far in value: "12a" returns false with value
        // at 12. Callers may use value only when the result is true.
        if (c < '0' || c > '9')
            return false;
        // Each digit shifts the earlier ones up one place: "407" goes 4, 40, 407.
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return true;
}

} // namespace

// Fetches the controls, subscribes the handlers, builds the two views and the art palettes, and
// finally installs a blank map. The form is handed back through the reference parameter. Throws
// RuntimeException when the layout's map area cannot be given a two-dimensional view.
MapEditorForm::MapEditorForm(const ElementKeyMap& keys, Form*& form)
    : WindowController(keys), m_undo(GC::New<UndoHistory>())
{
    // Every change of the history redraws the editor's state, title included. Refresh touches
    // controls fetched below, so nothing may change the history until they are all in place.
    m_undo->Changed.Subscribe<&MapEditorForm::Refresh>(this);

    m_form = FetchControl<SForm>(keys, kLayoutPath, "Form");
    m_toolPicker = FetchControl<SButton>(keys, kLayoutPath, "Tool Picker");
    m_zUp = FetchControl<SButton>(keys, kLayoutPath, "Toolbar Z Up");
    m_zDown = FetchControl<SButton>(keys, kLayoutPath, "Toolbar Z Down");
    m_zModeButton = FetchControl<SButton>(keys, kLayoutPath, "Toolbar Z Mode");
    m_viewer = FetchControl<SButton>(keys, kLayoutPath, "Toolbar Viewer");
    m_undoButton = FetchControl<SButton>(keys, kLayoutPath, "Toolbar Undo");
    m_redoButton = FetchControl<SButton>(keys, kLayoutPath, "Toolbar Redo");
    m_editingMode = FetchControl<SButton>(keys, kLayoutPath, "Editing Mode");
    m_editingPages = FetchControl<Switcher>(keys, kLayoutPath, "Editing Pages");
    m_editingPages2 = FetchControl<Element>(keys, kLayoutPath, "Editing Pages 2");
    m_groundPage = FetchControl<Page>(keys, kLayoutPath, "Ground");
    m_wallPage = FetchControl<Page>(keys, kLayoutPath, "Wall");
    m_propertiesPage = FetchControl<Page>(keys, kLayoutPath, "Properties");
    m_mru = FetchControl<Switcher>(keys, kLayoutPath, "Map MRU");
    m_groundMruPage = FetchControl<Page>(keys, kLayoutPath, "Ground MRU");
    m_wallMruPage = FetchControl<Page>(keys, kLayoutPath, "Wall MRU");
    m_propertiesMruPage = FetchControl<Page>(keys, kLayoutPath, "Properties MRU");
    Grid* groundRecent = FetchControl<Grid>(keys, kLayoutPath, "Ground MRU List");
    Grid* wallRecent = FetchControl<Grid>(keys, kLayoutPath, "Wall MRU List");
    FetchControl<Grid>(keys, kLayoutPath, "Properties MRU List");
    m_toolChoice = FetchControl<SButton>(keys, kLayoutPath, "Tool Choice");
    m_toolOptions = FetchControl<Switcher>(keys, kLayoutPath, "Tool Options");
    m_pencilPage = FetchControl<Page>(keys, kLayoutPath, "Tool: Pencil");
    m_boxPage = FetchControl<Page>(keys, kLayoutPath, "Tool: Box");
    m_linePage = FetchControl<Page>(keys, kLayoutPath, "Tool: Line");
    m_fillPage = FetchControl<Page>(keys, kLayoutPath, "Tool: Fill");
    m_pencilSize = FetchControl<SButton>(keys, kLayoutPath, "Tool: Pencil: Size");
    m_hScroll = FetchControl<HScrollBar>(keys, kLayoutPath, "Map HScroll");
    m_vScroll = FetchControl<VScrollBar>(keys, kLayoutPath, "Map VScroll");
    m_mapView = FetchControl<Control>(keys, kLayoutPath, "Map View");
    m_coords = FetchControl<Label>(keys, kLayoutPath, "Map Coords");
    m_fileMenu = FetchControl<MenuItem>(keys, kLayoutPath, "File Menu");
    m_mapMenu = FetchControl<MenuItem>(keys, kLayoutPath, "Map Menu");
    m_optionsMenu = FetchControl<MenuItem>(keys, kLayoutPath, "Options Menu");
    m_toolsMenu = FetchControl<MenuItem>(keys, kLayoutPath, "Tools Menu");
    m_helpMenu = FetchControl<MenuItem>(keys, kLayoutPath, "Help Menu");
    ListBox* groundList = FetchControl<ListBox>(keys, kLayoutPath, "Ground List");
    ListBox* wallList = FetchControl<ListBox>(keys, kLayoutPath, "Wall List");
    auto* groundFilterArea = FetchControl<ContainerControl>(keys, kLayoutPath, "Ground Filter");
    auto* wallFilterArea = FetchControl<ContainerControl>(keys, kLayoutPath, "Wall Filter");
    STextBox* groundSearch = FetchControl<STextBox>(keys, kLayoutPath, "Ground Filter Search");
    STextBox* wallSearch = FetchControl<STextBox>(keys, kLayoutPath, "Wall Filter Search");
    auto* groundSelection = FetchControl<ContainerControl>(keys, kLayoutPath, "Ground Selection");
    auto* wallSelection = FetchControl<ContainerControl>(keys, kLayoutPath, "Wall Selection");
    m_propertyTypes = FetchControl<ListBox>(keys, kLayoutPath, "Properties Types");
    m_propertyOptions = FetchControl<Switcher>(keys, kLayoutPath, "Properties Options");
    m_scriptPage = FetchControl<Page>(keys, kLayoutPath, "Properties: Script");
    m_warpPage = FetchControl<Page>(keys, kLayoutPath, "Properties: Warp");
    m_bankPage = FetchControl<Page>(keys, kLayoutPath, "Properties: Bank");
    m_guildHallPage = FetchControl<Page>(keys, kLayoutPath, "Properties: Guild Hall");
    m_housePage = FetchControl<Page>(keys, kLayoutPath, "Properties: House");
    m_lightingPage = FetchControl<Page>(keys, kLayoutPath, "Properties: Lighting");
    m_particlesPage = FetchControl<Page>(keys, kLayoutPath, "Properties: Particles");
    m_noOptionsPage = FetchControl<Page>(keys, kLayoutPath, "Properties: No Options");
    m_scriptName = FetchControl<TextBox>(keys, kLayoutPath, "Properties: Script: Name");
    m_warpMap = FetchControl<TextBox>(keys, kLayoutPath, "Properties: Warp: Map");
    m_warpX = FetchControl<TextBox>(keys, kLayoutPath, "Properties: Warp: X");
    m_warpY = FetchControl<TextBox>(keys, kLayoutPath, "Properties: Warp: Y");
    m_warpZ = FetchControl<TextBox>(keys, kLayoutPath, "Properties: Warp: Z");
    m_guildHallId = FetchControl<TextBox>(keys, kLayoutPath, "Properties: Guild Hall: ID");
    m_houseId = FetchControl<TextBox>(keys, kLayoutPath, "Properties: House: ID");
    m_lightR = FetchControl<TextBox>(keys, kLayoutPath, "Properties: Lighting: Color: R");
    m_lightG = FetchControl<TextBox>(keys, kLayoutPath, "Properties: Lighting: Color: G");
    m_lightB = FetchControl<TextBox>(keys, kLayoutPath, "Properties: Lighting: Color: B");
    m_lightRadius = FetchControl<TextBox>(keys, kLayoutPath, "Properties: Lighting: Radius");
    m_particlesId = FetchControl<TextBox>(keys, kLayoutPath, "Properties: Particles: ID");

    // Kept in a member because OnFrame still uses it to unsubscribe after the form has been
    // detached.
    m_manager = m_form->GetManager();
    GuiManager* manager = m_manager;
    form = m_form;
    AnchorToForm(m_form, this);
    m_form->CloseRequested().Subscribe<&MapEditorForm::OnCloseRequested>(this);

    m_toolPicker->ButtonClick().Subscribe<&MapEditorForm::OnTogglePick>(this);
    m_zUp->ButtonClick().Subscribe<&MapEditorForm::OnZUp>(this);
    m_zDown->ButtonClick().Subscribe<&MapEditorForm::OnZDown>(this);
    m_zModeButton->ButtonClick().Subscribe<&MapEditorForm::OnZMode>(this);
    m_viewer->ButtonClick().Subscribe<&MapEditorForm::OnToggleViewer>(this);
    m_undoButton->ButtonClick().Subscribe<&MapEditorForm::OnUndoClick>(this);
    m_redoButton->ButtonClick().Subscribe<&MapEditorForm::OnRedoClick>(this);
    m_editingMode->ButtonClick().Subscribe<&MapEditorForm::ShowLayerMenu>(this);
    m_toolChoice->ButtonClick().Subscribe<&MapEditorForm::ShowToolMenu>(this);
    m_pencilSize->ButtonClick().Subscribe<&MapEditorForm::ShowSizeMenu>(this);

    manager->Update.Subscribe<&MapEditorForm::OnFrame>(this);
    // Records that the frame handler is attached, so that OnFrame takes it off once and not again.
    m_frameSubscribed = true;
    m_form->PreviewKeyDown().Subscribe<&MapEditorForm::OnPreviewKeyDown>(this);
    m_form->KeyDown().Subscribe<&MapEditorForm::OnKeyDown>(this);
    m_form->KeyUp().Subscribe<&MapEditorForm::OnKeyUp>(this);

    m_hScroll->SetSmallChange(static_cast<std::int32_t>(kHorizontalSmallChange));
    m_hScroll->SetLargeChange(static_cast<std::int32_t>(kHorizontalLargeChange));
    m_vScroll->SetSmallChange(static_cast<std::int32_t>(kVerticalSmallChange));
    m_vScroll->SetLargeChange(static_cast<std::int32_t>(kVerticalLargeChange));
    m_hScroll->ValueChanged().Subscribe<&MapEditorForm::OnScrollChanged>(this);
    m_vScroll->ValueChanged().Subscribe<&MapEditorForm::OnScrollChanged>(this);

    // The cast turns any other kind of game control into null, which is refused at once since the
    // rest of the editor calls two-dimensional functions on it.
    m_gameView = dynamic_cast<GameControl2D*>(CreateGameControl(m_mapView, GuiSprites(manager), true));
    if (m_gameView == nullptr)
        throw RuntimeException("The map editor needs a two-dimensional view.");
    m_gameView->SetStretch(true);
    // Every level and roof at full brightness.
    m_gameView->SetStatic();
    m_gameView->SetAmbientLight(1.0f);
    m_gameView->DisableCeilings();
    m_gameView->MouseDown().Subscribe<&MapEditorForm::OnMouseDown>(this);
    m_gameView->MouseMove().Subscribe<&MapEditorForm::OnMouseMove>(this);
    m_gameView->MouseUp().Subscribe<&MapEditorForm::OnMouseUp>(this);
    m_gameView->MouseLeave().Subscribe<&MapEditorForm::OnMouseLeave>(this);
    m_gameView->MouseWheel().Subscribe<&MapEditorForm::OnMouseWheel>(this);
    m_overlay = GC::New<MapView>(dynamic_cast<ContainerControl*>(m_mapView));
    m_overlay->SetStretch(true);
    // The coordinates are drawn over the map, and pointer input over them reaches the map.
    m_coords->SetFlag(Element::Unpickable, true);
    m_mapView->MoveChild(m_gameView, m_coords, true);

    m_form->SetIcon(kIcon);
    m_fileMenu->MenuItemClick().Subscribe<&MapEditorForm::ShowFileMenu>(this);
    m_mapMenu->MenuItemClick().Subscribe<&MapEditorForm::ShowMapMenu>(this);
    m_optionsMenu->MenuItemClick().Subscribe<&MapEditorForm::ShowOptionsMenu>(this);
    m_toolsMenu->MenuItemClick().Subscribe<&MapEditorForm::ShowToolsMenu>(this);
    m_helpMenu->MenuItemClick().Subscribe<&MapEditorForm::ShowHelpMenu>(this);

    // The tag bar and the palette get the same filter object, so both work on one set of criteria.
    // The required keyword is set before either of them receives the filter. The wall half below
    // is built the same way.
    auto* groundFilter = GC::New<ArtFilter>();
    groundFilter->RequireKeyword("ground");
    GC::New<ArtTagBar>(groundFilterArea, groundSearch, groundFilter);
    m_groundPalette = GC::New<ArtPalette>(groundRecent, groundList, groundFilter, groundSelection, 32);
    auto* wallFilter = GC::New<ArtFilter>();
    wallFilter->RequireKeyword("in-game");
    GC::New<ArtTagBar>(wallFilterArea, wallSearch, wallFilter);
    m_wallPalette = GC::New<ArtPalette>(wallRecent, wallList, wallFilter, wallSelection, 128);

    for (const char16_t* kind : kPropertyKinds)
        m_propertyTypes->AddTextItem(kind);
    // Subscribed after the rows are added, so filling the list cannot run the handler.
    m_propertyTypes->SelectedIndexChanged().Subscribe<&MapEditorForm::ApplyPropertyType>(this);
    m_scriptName->Changed().Subscribe<&MapEditorForm::OnScriptNameChanged>(this);
    m_warpMap->Changed().Subscribe<&MapEditorForm::OnWarpMapChanged>(this);
    m_warpX->Changed().Subscribe<&MapEditorForm::OnWarpXChanged>(this);
    m_warpY->Changed().Subscribe<&MapEditorForm::OnWarpYChanged>(this);
    m_warpZ->Changed().Subscribe<&MapEditorForm::OnWarpZChanged>(this);
    m_guildHallId->Changed().Subscribe<&MapEditorForm::OnGuildHallChanged>(this);
    m_houseId->Changed().Subscribe<&MapEditorForm::OnHouseChanged>(this);
    m_lightR->Changed().Subscribe<&MapEditorForm::OnLightRChanged>(this);
    m_lightG->Changed().Subscribe<&MapEditorForm::OnLightGChanged>(this);
    m_lightB->Changed().Subscribe<&MapEditorForm::OnLightBChanged>(this);
    m_lightRadius->Changed().Subscribe<&MapEditorForm::OnLightRadiusChanged>(this);
    m_particlesId->Changed().Subscribe<&MapEditorForm::OnParticlesChanged>(this);

    m_zMode = 0;
    // Installing a space works on the game view, the overlay and the scroll bars, which is why the
    // first map comes this late.
    NewMap();
    // NewMap records a replacement like any other; clearing the history keeps the opening blank
    // map from being an undo step that leads back to no map at all.
    m_undo->Clear();
    UpdatePropertyEditor();
    Refresh();
}

// A number outside the table gives an empty text instead of reading past the array.
std::u16string MapEditorForm::LayerName(std::int32_t layer)
{
    return layer >= 0 && layer < kLayerCount ? kLayerNames[layer] : std::u16string();
}

std::u16string MapEditorForm::ToolName(std::int32_t tool)
{
    return tool >= 0 && tool < kToolCount ? kToolNames[tool] : std::u16string();
}

// The side is the centre tile plus the radius on both sides: radius 0 gives "1x1", radius 1 gives
// "3x3" and radius 2 gives "5x5".
std::u16string MapEditorForm::BrushSizeName(std::int32_t radius)
{
    const std::u16string side = IntToWString(2 * radius + 1);
    return side + u"x" + side;
}

// Builds the title from the history's undo description, so undoing past a map replacement can
// change the name shown as well as the map.
std::u16string MapEditorForm::MakeTitle() const
{
    std::u16string title = m_viewerMode ? u"Map Viewer" : u"Map Editor";
    const std::string description = m_undo->GetUndoDescription();
    std::u16string name;
    std::uint32_t number = 0;
    // OpenMapFile stores a bare number for a numbered map and the path otherwise. "12" gives "Map
    // 12 - Map Editor", while "Maps/a.map" gives "Maps/a.map - Map Editor". The empty description
    // set by NewMap adds no prefix.
    if (ReadUnsignedText(description, number))
        name = u"Map " + IntToWString(static_cast<std::int32_t>(number));
    else
        name = FromUtf8(description);
    if (!name.empty())
        title = name + u" - " + title;
    // The star needs both a history that has moved off its start and a position that is not the
    // marked one, so a freshly cleared history shows none.
    if (m_undo->GetPosition() > 0 && !m_undo->IsPositionMarked())
        title = u"*" + title;
    return title;
}

// Writes the whole state to the controls and ends in UpdateToolUi. It runs on each history change
// and after the mode setters, so it must not change the history itself, or it would be called
// again from within.
void MapEditorForm::Refresh()
{
    const Visibility editing = m_viewerMode ? Visibility::Collapsed : Visibility::Visible;
    m_editingMode->SetVisibility(editing);
    m_editingPages->SetVisibility(editing);
    m_editingPages2->SetVisibility(editing);
    m_mru->SetVisibility(editing);

    m_toolPicker->SetSelected(m_pickMode);
    m_zUp->SetDimmed(m_level >= kMaxLevel);
    m_zDown->SetDimmed(m_level <= 0);
    // The limits are the ones OnUndoClick and OnRedoClick test: nothing to undo at position 0,
    // nothing to redo once the position reaches the group count.
    m_undoButton->SetDimmed(m_undo->GetPosition() == 0);
    m_redoButton->SetDimmed(m_undo->GetPosition() >= m_undo->GetGroupCount());
    m_viewer->SetSelected(m_viewerMode);

    // Viewer mode hides the grid without clearing m_gridLines, so the lines come back when editing
    // resumes.
    m_overlay->SetShowLayerOutline(m_gridLines && !m_viewerMode);
    m_form->SetText(MakeTitle());
    UpdateToolUi();
}

// Leaves the switcher alone when the page is already up, since UpdateToolUi asks for the same
// pages again on every refresh.
void MapEditorForm::ShowPage(Switcher* switcher, Page* page)
{
    if (switcher->GetActiveChild() != page)
        switcher->SetActiveChild(page);
}

// Brings the pages, captions and overlay in line with the layer, tool and brush size. Those three
// setters call it directly instead of Refresh, because the title and the history buttons do not
// depend on them.
void MapEditorForm::UpdateToolUi()
{
    if (m_layer >= kWall1 && m_layer <= kWall2)
    {
        ShowPage(m_editingPages, m_wallPage);
        ShowPage(m_mru, m_wallMruPage);
    }
    else if (m_layer == kProperties)
    {
        ShowPage(m_editingPages, m_propertiesPage);
        ShowPage(m_mru, m_propertiesMruPage);
    }
    else
    {
        // Any layer that is neither a wall nor the properties layer lands here, so the ground
        // pages are also the fallback.
        ShowPage(m_editingPages, m_groundPage);
        ShowPage(m_mru, m_groundMruPage);
    }
    m_editingMode->SetText(LayerName(m_layer));
    m_overlay->SetShowTileCodes(m_layer == kProperties);

    // The pencil page is the default; the outline and filled box tools share one page.
    Page* toolPage = m_pencilPage;
    if (m_tool == kBoxOutline || m_tool == kBoxFilled)
        toolPage = m_boxPage;
    else if (m_tool == kLine)
        toolPage = m_linePage;
    else if (m_tool == kFill)
        toolPage = m_fillPage;
    ShowPage(m_toolOptions, toolPage);
    m_toolChoice->SetText(ToolName(m_tool));
    m_pencilSize->SetText(u"Size: " + BrushSizeName(m_brushRadius));
    m_overlay->SetBoxMarkers(m_layer == kWall1 || m_layer == kWall2);
    // Layer, tool and brush size all bear on the preview, so it is renewed last, when the overlay
    // has its new settings.
    UpdatePreview();
}

// The box comes back as a plain element, and the icon is set only when it really is an SForm; a
// null or another type is passed over.
void MapEditorForm::ShowMessage(const std::u16string& text)
{
    Element* box = MessageBox::ShowForForm(m_form, text, 0);
    if (auto* boxForm = dynamic_cast<SForm*>(box))
        boxForm->SetIcon(kIcon);
}

// Choosing the current layer again does nothing. SetTool and SetBrushRadius follow the same
// pattern.
void MapEditorForm::SetLayer(std::int32_t layer)
{
    if (layer == m_layer)
        return;
    m_layer = layer;
    UpdateToolUi();
}

void MapEditorForm::SetTool(std::int32_t tool)
{
    if (tool == m_tool)
        return;
    m_tool = tool;
    UpdateToolUi();
}

void MapEditorForm::SetBrushRadius(std::int32_t radius)
{
    if (radius == m_brushRadius)
        return;
    m_brushRadius = radius;
    UpdateToolUi();
}

// Unlike the layer and tool setters this has no early return: it refreshes even when the mode
// stays the same.
void MapEditorForm::SetPickMode(bool on)
{
    m_pickMode = on;
    Refresh();
}

void MapEditorForm::SetViewerMode(bool on)
{
    m_viewerMode = on;
    Refresh();
}

void MapEditorForm::SetGridLines(bool on)
{
    m_gridLines = on;
    Refresh();
}

// Gives -1 for a null item or one without the index tag. The three chosen-handlers act only on
// values from 0 up, so such an item changes nothing.
std::int32_t MapEditorForm::MenuIndex(MenuItem* item)
{
    if (item == nullptr || !item->GetTagValues().Has(kMenuIndexKey))
        return -1;
    return item->GetTagValues().Get(kMenuIndexKey, item);
}

namespace
{

// Adds one row per name and tags it with its position, which the handler later gets through
// MenuIndex. The list must therefore be in numbering order with no gaps: the fourth layer row
// carries 3, which LayerName shows as "Wall 1". Handler is a template argument because
// DelegateHolder::Create takes the method at compile time.
template <auto Handler, typename Target>
void AddIndexedItems(Menu* menu, Target* target, const std::vector<std::u16string>& names, const TagKey& key)
{
    for (std::size_t index = 0; index < names.size(); ++index)
    {
        MenuItem* item = Menu::AddIconItem(menu, ToUtf8(names[index]), std::string(),
                                           DelegateHolder::Create<Handler>(target));
        item->GetTagValues().Set(item, key, static_cast<std::int32_t>(index));
    }
}

} // namespace

void MapEditorForm::ShowLayerMenu()
{
    std::vector<std::u16string> names;
    for (std::int32_t layer = 0; layer < kLayerCount; ++layer)
        names.push_back(LayerName(layer));
    AddIndexedItems<&MapEditorForm::OnLayerChosen>(Menu::ShowPopupAtMouse(m_manager), this, names,
                                                   kMenuIndexKey);
}

void MapEditorForm::ShowToolMenu()
{
    std::vector<std::u16string> names;
    for (std::int32_t tool = 0; tool < kToolCount; ++tool)
        names.push_back(ToolName(tool));
    AddIndexedItems<&MapEditorForm::OnToolChosen>(Menu::ShowPopupAtMouse(m_manager), this, names,
                                                  kMenuIndexKey);
}

void MapEditorForm::ShowSizeMenu()
{
    std::vector<std::u16string> names;
    // Starts at radius 0 and skips none, so a row's index is the radius itself and OnSizeChosen
    // can pass it on unchanged.
    for (std::int32_t radius = 0; radius <= kMaxBrushRadius; ++radius)
        names.push_back(BrushSizeName(radius));
    AddIndexedItems<&MapEditorForm::OnSizeChosen>(Menu::ShowPopupAtMouse(m_manager), this, names,
                                                  kMenuIndexKey);
}

void MapEditorForm::OnLayerChosen(MenuItem* item)
{
    const std::int32_t index = MenuIndex(item);
    if (index >= 0)
        SetLayer(index);
}

void MapEditorForm::OnToolChosen(MenuItem* item)
{
    const std::int32_t index = MenuIndex(item);
    if (index >= 0)
        SetTool(index);
}

void MapEditorForm::OnSizeChosen(MenuItem* item)
{
    const std::int32_t index = MenuIndex(item);
    if (index >= 0)
        SetBrushRadius(index);
}

void MapEditorForm::ShowFileMenu()
{
    Menu* menu = Menu::ShowSubmenu(m_fileMenu);
    Menu::AddIconItem(menu, "New", "minicons:mail-compose@4x.png", DelegateHolder::Create<&MapEditorForm::NewMap>(this));
    Menu::AddSeparator(menu);
    Menu::AddIconItem(menu, "Open...", "minicons:mail-open@4x.png",
                      DelegateHolder::Create<&MapEditorForm::ShowOpenDialog>(this));
    Menu::AddIconItem(menu, "Save As...", "minicons:mail-package@4x.png",
                      DelegateHolder::Create<&MapEditorForm::OnSaveAs>(this));
    Menu::AddSeparator(menu);
    Menu::AddIconItem(menu, "Exit", "minicons:close-no-2@4x.png", DelegateHolder::Create<&MapEditorForm::OnExit>(this));
}

void MapEditorForm::ShowMapMenu()
{
    Menu* menu = Menu::ShowSubmenu(m_mapMenu);
    Menu::AddIconItem(menu, "Get Current", std::string(), DelegateHolder::Create<&MapEditorForm::OnGetCurrent>(this));
    Menu::AddIconItem(menu, "Upload...", std::string(), DelegateHolder::Create<&MapEditorForm::Upload>(this));
}

void MapEditorForm::ShowOptionsMenu()
{
    Menu* menu = Menu::ShowSubmenu(m_optionsMenu);
    // The menu is built anew each time it opens, so the caption follows the current state and
    // names what a click will do.
    Menu::AddIconItem(menu, m_gridLines ? "Hide Grid Lines" : "Show Grid Lines", std::string(),
                      DelegateHolder::Create<&MapEditorForm::OnToggleGridLines>(this));
}

void MapEditorForm::ShowToolsMenu()
{
    Menu* menu = Menu::ShowSubmenu(m_toolsMenu);
    Menu::AddIconItem(menu, "No Tools", std::string(), nullptr);
}

void MapEditorForm::ShowHelpMenu()
{
    Menu* menu = Menu::ShowSubmenu(m_helpMenu);
    Menu::AddIconItem(menu, "About...", "minicons:menu-help@4x.png", DelegateHolder::Create<&MapEditorForm::OnAbout>(this));
}

void MapEditorForm::OnTogglePick()
{
    SetPickMode(!m_pickMode);
}

void MapEditorForm::OnToggleViewer()
{
    SetViewerMode(!m_viewerMode);
}

void MapEditorForm::OnUndoClick()
{
    // Tested here as well as in Refresh, so a click at the start of the history does nothing,
    // whatever the button looks like.
    if (m_undo->GetPosition() > 0)
        m_undo->Undo();
}

void MapEditorForm::OnRedoClick()
{
    if (m_undo->GetPosition() < m_undo->GetGroupCount())
        m_undo->Redo();
}

void MapEditorForm::OnExit()
{
    // Closes the form only while it still has a parent, so choosing Exit on a form already taken
    // out does nothing.
    if (m_form->GetParent() != nullptr)
        m_form->Close();
}

void MapEditorForm::OnSaveAs()
{
    ShowMessage(u"not finished");
}

void MapEditorForm::OnAbout()
{
    ShowMessage(FromUtf8(kAboutText));
}

void MapEditorForm::OnToggleGridLines()
{
    SetGridLines(!m_gridLines);
}

void MapEditorForm::OnGetCurrent()
{
    GetCurrentMap(false);
}

void MapEditorForm::OnCloseRequested()
{
    m_form->Close();
}

// ---- Map replacement ----

MapGrid* MapEditorForm::GetGrid() const
{
    // Null while no map is installed, which happens when the space is null or its tile map is not
    // a Map. FitView checks for this.
    return m_map != nullptr ? m_map->GetGrid() : nullptr;
}

// Gives each map a space with a sprite manager of its own, which draws on the GUI manager's file
// system, object storage and art archives. These sources are set before Initialize receives the
// sprites.
GridSpace* MapEditorForm::MakeSpace(Map* map)
{
    GuiManager* manager = m_manager;
    auto* sprites = GC::New<SpriteManager>();
    sprites->SetFileSystem(manager->GetFileSystem());
    sprites->SetObjectStorage(manager->GetObjectStorage());
    sprites->SetArtArchiveManager(manager->GetArchiveManager());
    auto* space = GC::New<GridSpace>(map);
    space->Initialize(sprites);
    return space;
}

// Swaps the space as a history group holding a single action, so one undo takes back the whole
// replacement. The action is built while m_space is still the old space; built any later, it would
// hold the new one as both before and after.
void MapEditorForm::ReplaceSpace(GridSpace* space)
{
    auto* action = GC::New<MapReplaceAction>(this, m_space, space);
    m_undo->BeginGroup();
    m_undo->GetOpenGroup()->Append(action);
    // The first application runs through Redo, so it does exactly what a later redo from the
    // history does.
    action->Redo();
    m_undo->EndGroup();
}

// Installs a space without recording anything; the history entry is the work of ReplaceSpace.
// Setting the space already in use returns early and so keeps the current scroll position and
// level.
void MapEditorForm::SetSpace(GridSpace* space)
{
    if (space == m_space)
        return;
    m_space = space;
    // m_map is derived from the space and set only here, so the two cannot drift apart. A null
    // space or a tile map of another type leaves it null.
    m_map = space != nullptr ? dynamic_cast<Map*>(space->GetTileMap()) : nullptr;
    FitView();
}

void MapEditorForm::NewMap()
{
    auto* map = GC::New<Map>(m_manager->GetObjectStorage());
    map->Reset(TileRectangle{0, 0, 512, 512});
    ReplaceSpace(MakeSpace(map));
    // An empty description makes MakeTitle show the bare editor name.
    m_undo->SetDescription(std::string());
}

void MapEditorForm::ShowOpenDialog()
{
    // Held in a member because OnOpenAccepted reads the chosen path from it later, and Trace keeps
    // it alive until then.
    m_openDialog = GC::New<FileSelector>();
    const std::string data = GetDataDirectory();
    m_openDialog->SetDirectory(data.empty() ? std::string("Maps") : data + "/Maps");
    m_openDialog->SetExtension(".map");
    m_openDialog->Accepted().Subscribe<&MapEditorForm::OnOpenAccepted>(this);
    m_openDialog->Show(m_form);
}

void MapEditorForm::OnOpenAccepted()
{
    if (m_openDialog == nullptr)
        return;
    // The selector names files natively; the file system opens them relative to the data folder.
    std::string path = m_openDialog->GetPath();
    const std::string data = GetDataDirectory();
    if (!data.empty())
    {
        // With the data folder at "/game/data", "/game/data/Maps/a.map" becomes "Maps/a.map". The
        // result is empty when no relative path exists, as between different drives, and starts
        // with ".." when the file lies outside the folder; in both cases the native path is kept.
        const std::filesystem::path relative =
            std::filesystem::path(path).lexically_relative(std::filesystem::path(data));
        if (!relative.empty() && *relative.begin() != "..")
            path = relative.generic_string();
    }
    // The -1 says that the map has no number, so the path serves as its description.
    OpenMapFile(path, -1);
}

// Loads into a fresh Map and installs it only on success, so a failure leaves the current map, the
// history and the title as they were. A number below 0 means the map has none. Returns false after
// showing a message when loading fails.
bool MapEditorForm::OpenMapFile(const std::string& path, std::int32_t number)
{
    GuiManager* manager = m_manager;
    auto* map = GC::New<Map>(manager->GetObjectStorage());
    bool loaded = false;
    try
    {
        loaded = map->Load(MakeRef<Path>(manager->GetFileSystem(), path));
    }
    catch (const FileException&)
    {
        // A path outside the data folder or a file that cannot be read: the current map stays.
    }
    // A load that returns false and one that throws FileException end up here alike; other
    // exceptions pass through to the caller.
    if (!loaded)
    {
        ShowMessage(u"Open failed!");
        return false;
    }
    if (number >= 0)
        map->SetId(number);
    ReplaceSpace(MakeSpace(map));
    // The number goes in as bare digits because MakeTitle recognises a numbered map by that form.
    m_undo->SetDescription(number < 0 ? path : std::to_string(number));
    return true;
}

bool MapEditorForm::OpenMapNumber(std::int32_t number)
{
    // Number 7 opens "Maps/nm7.map", and passing the number along gives the map its id and its
    // title.
    return OpenMapFile("Maps/nm" + std::to_string(number) + ".map", number);
}

// ---- View navigation ----

std::uint32_t MapEditorForm::ArrowBit(std::int32_t key)
{
    // Gives one bit per arrow key and 0 for any other key, which the key handlers take to mean
    // that the key is not theirs.
    switch (key)
    {
    case kKeyLeft:
        return kArrowLeft;
    case kKeyRight:
        return kArrowRight;
    case kKeyUp:
        return kArrowUp;
    case kKeyDown:
        return kArrowDown;
    default:
        return 0;
    }
}

// Runs on each update of the GUI manager, not of the form, so it has to notice by itself that the
// form is gone. It then unsubscribes and does nothing more; otherwise it scrolls and pumps the
// upload.
void MapEditorForm::OnFrame(TimerEventArgs& args)
{
    if (!m_form->IsAttached())
    {
        if (m_frameSubscribed)
            m_manager->Update.Unsubscribe<&MapEditorForm::OnFrame>(this);
        m_frameSubscribed = false;
        return;
    }
    ScrollByArrows(args.GetSecondsActual());
    PumpUpload();
}

// Moves the scroll bars by the arrow keys held down, in proportion to the frame time, so the speed
// does not depend on the frame rate. With opposite keys held, right wins over left and down over
// up, as they are tested later.
void MapEditorForm::ScrollByArrows(float timeStep)
{
    float ux = 0.0f;
    float uy = 0.0f;
    if ((m_arrowBits & kArrowLeft) != 0)
        ux = -1.0f;
    if ((m_arrowBits & kArrowRight) != 0)
        ux = 1.0f;
    if ((m_arrowBits & kArrowUp) != 0)
        uy = -1.0f;
    if ((m_arrowBits & kArrowDown) != 0)
        uy = 1.0f;
    // Brings a diagonal back to length 1: left and down give (-1, 1), of length about 1.414, and
    // so about (-0.707, 0.707). Without this, diagonal scrolling would be about 1.4 times as fast.
    // The test also keeps a zero length out of the division.
    if (ux != 0.0f && uy != 0.0f)
    {
        const float length = std::sqrt(ux * ux + uy * uy);
        ux /= length;
        uy /= length;
    }
    const float speed = kArrowSmallChangesPerSecond * timeStep;
    const float dx = ux * static_cast<float>(m_hScroll->GetSmallChange()) * speed;
    const float dy = uy * static_cast<float>(m_vScroll->GetSmallChange()) * speed;
    // A bar with no movement is not written to, so an idle frame raises no scroll change and no
    // SyncView.
    if (dx != 0.0f)
        m_hScroll->SetValue(m_hScroll->GetRawValue() + dx);
    if (dy != 0.0f)
        m_vScroll->SetValue(m_vScroll->GetRawValue() + dy);
}

void MapEditorForm::OnPreviewKeyDown(KeyPressEventArgs& args)
{
    // Marked here, the arrow keys reach the form's own key-down instead of a focused text box.
    if (ArrowBit(args.GetKey()) != 0)
        args.MarkHandled();
}

void MapEditorForm::OnKeyDown(KeyPressEventArgs& args)
{
    const std::uint32_t bit = ArrowBit(args.GetKey());
    if (bit == 0)
        return;
    // The bit stays set until the key is released, and ScrollByArrows reads it every frame.
    // Repeated key-downs set the same bit again and change nothing.
    m_arrowBits |= bit;
    args.MarkHandled();
}

void MapEditorForm::OnKeyUp(KeyEventArgs& args)
{
    const std::uint32_t bit = ArrowBit(args.GetKey());
    if (bit == 0)
        return;
    m_arrowBits &= ~bit;
    args.MarkHandled();
}

void MapEditorForm::OnScrollChanged()
{
    // While FitView or CentreOn moves both bars the guard is up, so the view is not synced with
    // one bar new and the other old; they call SyncView themselves afterwards.
    if (!m_scrollSyncGuard)
        SyncView();
}

void MapEditorForm::OnZUp()
{
    if (m_level >= kMaxLevel)
        return;
    // SyncView shows the new level, and Refresh then dims whichever Z button has reached its
    // limit. OnZDown mirrors this with 0 as its limit.
    ++m_level;
    SyncView();
    Refresh();
}

void MapEditorForm::OnZDown()
{
    if (m_level <= 0)
        return;
    --m_level;
    SyncView();
    Refresh();
}

void MapEditorForm::OnZMode()
{
    // Cycles through 0 (all levels), 1 (up to the current one) and 2 (the current one only). The
    // centre does not move, so the range and the coordinate text are all that need renewing.
    m_zMode = (m_zMode + 1) % 3;
    ApplyZRange();
    UpdateCoordinates();
}

// Fits the scroll ranges to the projected map, puts both bars in the middle and goes back to level
// 0. Without a grid all corners stay at tile (0, 0), so the ranges shrink to a single point.
void MapEditorForm::FitView()
{
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    if (const MapGrid* grid = GetGrid())
    {
        x0 = grid->GetLeft();
        y0 = grid->GetTop();
        // The last tile is inclusive: a left edge of 0 and a width of 512 give 511.
        x1 = x0 + grid->GetWidth() - 1;
        y1 = y0 + grid->GetHeight() - 1;
    }
    // All four corners are projected because the projection decides which of them is the extreme
    // on screen; two opposite ones would not be enough for a slanted view.
    const PointF corners[] = {
        m_gameView->WorldToScreen(float(x0), float(y0), 0.0f),
        m_gameView->WorldToScreen(float(x0), float(y1), 0.0f),
        m_gameView->WorldToScreen(float(x1), float(y0), 0.0f),
        m_gameView->WorldToScreen(float(x1), float(y1), 0.0f),
    };
    float minX = corners[0].x;
    float maxX = corners[0].x;
    float minY = corners[0].y;
    float maxY = corners[0].y;
    for (const PointF& corner : corners)
    {
        minX = std::min(minX, corner.x);
        maxX = std::max(maxX, corner.x);
        minY = std::min(minY, corner.y);
        maxY = std::max(maxY, corner.y);
    }
    m_scrollSyncGuard = true;
    m_hScroll->SetRange(minX, maxX);
    m_vScroll->SetRange(minY, maxY);
    // The midpoint of the range: from -200 to 600 it is -200 + 800 * 0.5 = 200.
    m_hScroll->SetValue(minX + std::max(0.0f, maxX - minX) * 0.5f);
    m_vScroll->SetValue(minY + std::max(0.0f, maxY - minY) * 0.5f);
    m_scrollSyncGuard = false;
    m_level = 0;
    SyncView();
}

// Scrolls to a tile and clamps z to the levels from 0 to kMaxLevel. The tile is projected at level
// 0, the same plane FitView uses for the scroll ranges.
void MapEditorForm::CentreOn(std::int32_t x, std::int32_t y, std::int32_t z)
{
    const PointF screen = m_gameView->WorldToScreen(float(x), float(y), 0.0f);
    m_scrollSyncGuard = true;
    m_hScroll->SetValue(screen.x);
    m_vScroll->SetValue(screen.y);
    m_scrollSyncGuard = false;
    m_level = std::clamp(z, 0, kMaxLevel);
    SyncView();
}

// Turns the scroll values into a tile and points both views at it. The overlay must be focused
// before UpdateHover, because PointerTile works from the overlay's projection and would otherwise
// use the old one.
void MapEditorForm::SyncView()
{
    const PointF tile = m_gameView->ScreenToWorld(PointF{m_hScroll->GetValue(), m_vScroll->GetValue()});
    m_centreX = tile.x;
    m_centreY = tile.y;
    m_gameView->SetView(m_space, Vector3f{tile.x, tile.y, static_cast<float>(m_level)});
    const MapGrid* grid = GetGrid();
    m_overlay->Focus(grid, Vector3f{tile.x, tile.y, static_cast<float>(m_level)}, m_level);
    ApplyZRange();
    UpdateHover();
}

// Mode 0, and any value other than 1 or 2, shows all levels. It runs again with every SyncView
// because the other two modes depend on m_level.
void MapEditorForm::ApplyZRange()
{
    if (m_zMode == 1)
        m_gameView->ShowLevelsUpTo(m_level);
    else if (m_zMode == 2)
        m_gameView->ShowOnlyLevel(m_level);
    else
        m_gameView->ShowAllLevels();
}

void MapEditorForm::UpdateHover()
{
    if (m_hovering)
    {
        // The map may have moved under a pointer that stayed still, so the tile is worked out
        // again from the mouse position and not taken from the last mouse event.
        m_hoverTile = PointerTile();
        UpdatePreview();
    }
    UpdateCoordinates();
}

// Shows the hovered tile, or the tile at the view's centre when the pointer is off the map. During
// a box or line stroke that has left its first tile, the start and the current tile take a line
// each.
void MapEditorForm::UpdateCoordinates()
{
    TilePosition position = m_hoverTile;
    if (!m_hovering)
        position = TilePosition{static_cast<std::int32_t>(std::floor(m_centreX + 0.01f)),
                                static_cast<std::int32_t>(std::floor(m_centreY + 0.01f)), m_level};
    auto format = [](const TilePosition& p)
    { return u"X=" + IntToWString(p.x) + u" Y=" + IntToWString(p.y) + u" Z=" + IntToWString(p.z); };
    std::u16string text;
    const bool dragsShape = m_tool == kBoxOutline || m_tool == kBoxFilled || m_tool == kLine;
    if (m_hovering && m_stroke != kNoStroke && position != m_dragStart && dragsShape)
        text = format(m_dragStart) + u"\n" + format(position);
    else
        text = format(position);
    if (m_zMode == 1)
        text += u"\nShowing Z\u2264" + IntToWString(m_level);
    else if (m_zMode == 2)
        text += u"\nShowing Z=" + IntToWString(m_level);
    m_coords->SetText(text);
}

TilePosition MapEditorForm::PointerTile() const
{
    // The overlay's projection of the current level is affine: three projected points give the
    // screen-to-tile map.
    GuiManager* manager = m_manager;
    // The mouse position is scaled to device pixels before it is compared with the overlay's
    // projected points.
    const PointI device = manager->GetDpiScale().ToDevicePoint(manager->GetMousePosition());
    const float z = static_cast<float>(m_level);
    const PointF origin = m_overlay->ProjectToScreen(0.0f, 0.0f, z, 1.0f);
    const PointF alongX = m_overlay->ProjectToScreen(1.0f, 0.0f, z, 1.0f);
    const PointF alongY = m_overlay->ProjectToScreen(0.0f, 1.0f, z, 1.0f);
    // (ax, ay) and (bx, by) are the screen steps for one tile along x and along y, and the
    // pointer's offset from the origin is tx times the first plus ty times the second.
    const float ax = alongX.x - origin.x;
    const float ay = alongX.y - origin.y;
    const float bx = alongY.x - origin.x;
    const float by = alongY.y - origin.y;
    const float determinant = ax * by - bx * ay;
    // Near zero, the two steps lie on one line or have no length and the division below would blow
    // up, so the cell the overlay itself reports is used.
    if (std::fabs(determinant) < 1e-6f)
    {
        const MapViewCell& cell = m_overlay->GetHoveredCell();
        return TilePosition{cell.x, cell.y, m_level};
    }
    const float px = static_cast<float>(device.x) - origin.x;
    const float py = static_cast<float>(device.y) - origin.y;
    // Cramer's rule for the two tile coordinates. With steps (32, 16) and (-32, 16) the
    // determinant is 1024; a pointer 32 below the origin, at (0, 32), gives tx = 1024 / 1024 = 1
    // and ty = 1024 / 1024 = 1.
    const float tx = (px * by - bx * py) / determinant;
    const float ty = (ax * py - px * ay) / determinant;
    // Floor instead of a plain cast, so that positions left of or above tile 0 round down and not
    // towards zero: -0.5 becomes -1. The offset keeps a value just under a whole number from
    // falling to the tile before.
    return TilePosition{static_cast<std::int32_t>(std::floor(tx + 0.001f)),
                        static_cast<std::int32_t>(std::floor(ty + 0.001f)), m_level};
}

// Only records the hover state; the caller has to renew the preview and the coordinate text.
void MapEditorForm::SetHover(bool hovering, const TilePosition& tile)
{
    m_hovering = hovering;
    m_hoverTile = tile;
}

// Reports the collected objects this class holds through plain pointers. A new member of that kind
// has to be added here, or the collector may free its object while the editor still uses it.
void MapEditorForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_undo);
    GC::AddRoot(m_form);
    GC::AddRoot(m_gameView);
    GC::AddRoot(m_overlay);
    GC::AddRoot(m_groundPalette);
    GC::AddRoot(m_wallPalette);
    GC::AddRoot(m_openDialog);
    GC::AddRoot(m_space);
    GC::AddRoot(m_map);
}

} // namespace Corvanth
