#include "MapEditorForm.h"

#include "client/ClientConstants.h"
#include "core/EventArgs.h"
#include "core/Exceptions.h"
#include "core/Text.h"
#include "core/UndoHistory.h"
#include "game/model/creatures/Player.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/view/editor/MapPreviewTask.h"
#include "gui/GuiManager.h"
#include "gui/controls/Form.h"
#include "gui/controls/SForm.h"
#include "net/session/GmUploadQuery.h"
#include "tools/editors/ToolSession.h"
#include "world/map/Map.h"
#include "world/spaces/SpriteSpace.h"

#include <charconv>
#include <span>
#include <stdexcept>

namespace Corvanth
{
namespace
{

// The upload names its map in one byte.
constexpr std::int32_t kMaxUploadMap = 255;

// The whole name as an unsigned decimal number that names a map the server can take.
bool ReadUploadMapNumber(const std::string& name, std::int32_t& number)
{
    const char* end = name.data() + name.size();
    const auto [stop, error] = std::from_chars(name.data(), end, number);
    return !name.empty() && name.front() != '-' && error == std::errc() && stop == end &&
           number <= kMaxUploadMap;
}

MapSectorRecord* FindUploadSector(MapGrid& grid, std::int32_t sector)
{
    const std::int32_t rows = grid.GetSectorRows();
    return grid.GetSectorRecord(grid.GetFirstSectorColumn() + sector / rows,
                                grid.GetFirstSectorRow() + sector % rows);
}

bool HasChangedSector(MapGrid& grid)
{
    const std::int32_t count = grid.GetSectorColumns() * grid.GetSectorRows();
    for (std::int32_t sector = 0; sector < count; ++sector)
    {
        const MapSectorRecord* record = FindUploadSector(grid, sector);
        if (record->first != record->second)
            return true;
    }
    return false;
}

// Subscribes unless an earlier upload did: the event refuses a second equal handler.
template <auto Handler, typename TEvent>
void SubscribeOnce(TEvent& event, HandlerTarget<Handler>* target)
{
    try
    {
        event.template Subscribe<Handler>(target);
    }
    catch (const std::invalid_argument&)
    {
    }
}

} // namespace

bool MapEditorForm::GetCurrentMap(bool quiet)
{
    ClientGameSession* session = GetClientGameSession(m_manager);
    if (session == nullptr)
    {
        if (quiet)
            return true;
        ShowMessage(FromUtf8(kNotInGameText));
        return false;
    }
    if (session->IsMapPatchPending())
    {
        ShowMessage(u"Maps are currently being updated.");
        return false;
    }
    Model::Player* creature = session->FindPlayer();
    if (creature == nullptr)
    {
        ShowMessage(FromUtf8(kNotInGameText));
        return false;
    }
    SpriteSpace* space = GetSpriteSpace(creature);
    if (space == nullptr)
    {
        ShowMessage(u"You are not currently on a map.");
        return false;
    }
    const std::int32_t number = GetMapNumber(space);
    if (number < 0)
    {
        ShowMessage(u"You are not currently on a known map.");
        return false;
    }
    if (!OpenMapNumber(number))
        return false;
    const TilePosition tile = creature->GetCurrentTile();
    CentreOn(tile.x, tile.y, tile.z);
    return true;
}

void MapEditorForm::Upload()
{
    MapGrid* grid = GetGrid();
    if (grid == nullptr)
        return;
    ClientGameSession* session = GetClientGameSession(m_manager);
    if (session == nullptr)
    {
        ShowMessage(FromUtf8(kNotInGameText));
        return;
    }
    if (m_nextUpload < m_uploads.size())
    {
        ShowMessage(u"The map editor is presently uploading.");
        return;
    }
    if (session->IsMapPatchPending())
    {
        ShowMessage(u"Maps are currently being updated.");
        return;
    }
    m_uploads.clear();
    m_nextUpload = 0;
    m_uploadInFlight = false;
    std::int32_t number = 0;
    if (!ReadUploadMapNumber(m_undo->GetUndoDescription(), number))
    {
        ShowMessage(u"This map is not in-game and cannot be uploaded directly.");
        return;
    }
    // Sector indexes run column by column, so the list is in ascending index.
    const std::int32_t count = grid->GetSectorColumns() * grid->GetSectorRows();
    for (std::int32_t sector = 0; sector < count; ++sector)
    {
        const MapSectorRecord* record = FindUploadSector(*grid, sector);
        if (record->first == record->second)
            continue;
        // The stamp as encoded: only that state counts as saved once the server has it.
        m_uploads.push_back(
            UploadItem{number, sector, Map::EncodeNMSectorAsMPTPatch(sector, *grid, number), record->first});
    }
    if (m_uploads.empty())
    {
        ShowMessage(u"You have not changed the map.\nThere is nothing to upload.");
        return;
    }
    // A sector in flight when the connection is lost never gets its answer, even once the
    // session is restored; a closed window sends nothing more and must not stay busy. The
    // handlers stay subscribed (weakly, and idle between uploads).
    SubscribeOnce<&MapEditorForm::OnUploadSessionLost>(session->Disconnected(), this);
    SubscribeOnce<&MapEditorForm::CancelUpload>(m_form->Closing(), this);
    m_manager->SetWaitState(kBusyCursorName, true);
}

void MapEditorForm::PumpUpload()
{
    if (m_uploadInFlight || m_nextUpload >= m_uploads.size())
        return;
    ClientGameSession* session = GetClientGameSession(m_manager);
    if (session == nullptr)
    {
        CancelUpload();
        ShowMessage(FromUtf8(kNotInGameText));
        return;
    }
    const UploadItem& item = m_uploads[m_nextUpload];
    GmUploadQuery* query = nullptr;
    try
    {
        query = session->StartGmUpload(
            static_cast<std::uint8_t>(item.map), static_cast<std::uint16_t>(item.sector),
            std::span<const std::uint8_t>(item.buffer->GetData(), item.buffer->GetLength()));
    }
    catch (const NullPointerException&)
    {
        // The session outlived its connection: the upload ends as when the session is gone.
        CancelUpload();
        ShowMessage(FromUtf8(kNotInGameText));
        return;
    }
    query->Completed().Subscribe<&MapEditorForm::OnUploadDone>(this);
    query->Failed().Subscribe<&MapEditorForm::OnUploadFailed>(this);
    m_uploadInFlight = true;
}

void MapEditorForm::OnUploadDone()
{
    if (!m_uploadInFlight)
        return;
    m_uploadInFlight = false;
    ++m_nextUpload;
    if (m_nextUpload < m_uploads.size())
        return;
    const std::string name = m_undo->GetUndoDescription();
    std::int32_t number = -1;
    MapGrid* grid = GetGrid();
    // Undoing back to another map during the upload leaves that map's sectors alone.
    const bool sameMap =
        grid != nullptr && ReadUploadMapNumber(name, number) && number == m_uploads.front().map;
    if (sameMap)
        for (const UploadItem& item : m_uploads)
            if (MapSectorRecord* record = FindUploadSector(*grid, item.sector))
                record->second = item.stamp;
    const std::size_t count = m_uploads.size();
    std::u16string text = count == 1 ? u"Upload complete.\nYou changed {N} sector."
                                     : u"Upload complete.\nYou changed {N} sectors.";
    ReplacePlaceholderUInt(text, u"N", static_cast<unsigned>(count));
    ShowMessage(text);
    CancelUpload();
    // An edit made while the sectors went out is not saved, so the title keeps its "*"; and a
    // clean point cannot be set inside a stroke that is still being drawn.
    if (sameMap && !HasChangedSector(*grid) && m_undo->GetDepth() == 0)
        m_undo->SetDescription(name);
}

void MapEditorForm::OnUploadFailed(TextEventArgs& args)
{
    if (!m_uploadInFlight)
        return;
    ShowMessage(FromUtf8Lenient(args.GetText(), true));
    CancelUpload();
}

void MapEditorForm::CancelUpload()
{
    const bool busy = !m_uploads.empty();
    m_uploads.clear();
    m_nextUpload = 0;
    m_uploadInFlight = false;
    if (busy)
        m_manager->SetWaitState(kDefaultCursorName, false);
}

void MapEditorForm::OnUploadSessionLost()
{
    if (m_uploads.empty())
        return;
    CancelUpload();
    ShowMessage(FromUtf8(kNotInGameText));
}

} // namespace Corvanth
