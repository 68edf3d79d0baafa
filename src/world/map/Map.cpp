/*
 * Answers questions about a map from a grid in which each cell is a chain of level records, and
 * loads, saves and encodes that grid. Whether a tile blocks is settled in two stages:
 * ComputeKindInfo condenses the walls and codes of a level into a small cell record, and IsBlocked
 * answers from its flags where it can, going on to viewer rules, the full code list or a door's
 * state where it cannot. The two stages must follow the same rules, so a change to one belongs in
 * the other. The codes are also the source of fixed lights and particle sprites. Stored versions
 * of map sectors are kept under keys of map and sector number and dropped when a map file cannot
 * be read.
 */
#include "Map.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/ProfileScope.h"
#include "core/Text.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "world/particles/FixedLightLevel.h"
#include "world/particles/FreeStandingLight.h"
#include "world/particles/LegacyParticleSystem.h"
#include "MapFile.h"
#include "MapSector.h"
#include "world/sprites/Sprite.h"
#include "world/sprites/SpriteListing.h"

#include <vector>

namespace Corvanth
{
namespace
{

// Reports the operation when it took 0.1 s or more, however it ends.
class TimedOperation
{
public:
    explicit TimedOperation(const char* description) : m_scope(description, 0.1) {}
    ~TimedOperation() { m_scope.Report(); }
    TimedOperation(const TimedOperation&) = delete;
    TimedOperation& operator=(const TimedOperation&) = delete;

private:
    ProfileScope m_scope;
};

constexpr std::int32_t kBlockingLevels = 8;

// The top three bits are split off as a number from 0 to 7: 0x6005 gives 3.
TileWord WordOf(std::uint16_t word)
{
    return {word & MapCellLevel::kTileMask, word >> 13};
}

// The bytes of the code from the index on, at most count of them.
std::string_view CodeBytes(const TileCode& code, std::uint32_t index, std::uint32_t count)
{
    const std::string_view bytes = code.GetView();
    // The test is needed because substr raises when the index lies beyond the end; a count that
    // runs past the end is just cut short.
    return index < bytes.size() ? bytes.substr(index, count) : std::string_view();
}

// The viewer codes by their number in a cell-information record (0 for none).
constexpr std::uint8_t kViewerRuleKinds[] = {0, 'G', 'H', 'y'};

// The inverse of kViewerRuleKinds, and the two must agree: 'H' gives 2, and entry 2 is 'H'.
std::uint8_t ViewerRuleOf(std::uint8_t kind)
{
    return kind == 'G' ? 1 : kind == 'H' ? 2 : kind == 'y' ? 3 : 0;
}

// The property names, made once: the blocked test asks them for many tiles.
const std::string kGuildHallId = "Guild Hall ID";
const std::string kHouseId = "House ID";
const std::string kReputation = "Reputation";

// Whether a guild-hall, house or reputation code of the value keeps the viewer out; false for
// any other code.
bool BreaksViewerRule(std::uint8_t kind, std::uint8_t value, const Sprite& viewer)
{
    if (kind == 'G')
        return viewer.GetIntProperty(kGuildHallId) != value;
    if (kind == 'H')
        return viewer.GetIntProperty(kHouseId) != value;
    if (kind == 'y')
    {
        const std::int32_t reputation = viewer.GetIntProperty(kReputation);
        // Value 0 keeps out a negative reputation and value 1 a positive one. A reputation of 0
        // passes both, and other values keep nobody out.
        return (value == 0 && reputation < 0) || (value == 1 && reputation > 0);
    }
    return false;
}

// The fixed sprite of one code, unbound, or none.
Sprite* MakeCodeSprite(const TileCode& code)
{
    if (code.GetByte(0) != 's' || code.GetLength() < 2)
        return nullptr;
    const std::string_view bytes = code.GetView();
    if (bytes.starts_with("sPS"))
    {
        // The function needs somewhere to put the burst count, which is not used here.
        std::int32_t burstCount = 0;
        return CreateLegacyParticleSystem(false, ParseInt(CodeBytes(code, 3, 3)), burstCount);
    }
    if (bytes.starts_with("sXP"))
    {
        // A missing colour letter reads as byte 0, which gives -2.6: the map's own rule, which
        // differs on purpose from TileLight::FromCode (no light at all for a short code).
        FreeStandingLight* light = GC::New<FreeStandingLight>();
        light->SetColor({FreeStandingLight::ComponentFromLetter(static_cast<char>(code.GetByte(3))),
                         FreeStandingLight::ComponentFromLetter(static_cast<char>(code.GetByte(4))),
                         FreeStandingLight::ComponentFromLetter(static_cast<char>(code.GetByte(5))), 1.0f});
        light->SetRadius(static_cast<float>(ParseDouble(CodeBytes(code, 8, 4))));
        return light;
    }
    const std::uint8_t digit = code.GetByte(2);
    // The range test ensures LevelFromDigit gets a number from 0 to 6.
    if (bytes.starts_with("s%") && digit >= '0' && digit <= '6')
    {
        FixedLightLevel* level = GC::New<FixedLightLevel>();
        level->SetLevel(FixedLightLevel::LevelFromDigit(digit - '0'));
        return level;
    }
    return nullptr;
}

} // namespace

Map::Map(ObjectStorage* storage) : CellTileMap(storage) {}

Map::~Map() = default;

// A missing or malformed file is not raised but reported as false, and the map then still has the
// bounds of the grid that LoadNMMap reset. Other exceptions pass through with the bounds left
// empty.
bool Map::Load(const RefPtr<Path>& source)
{
    m_source = source;
    if (!source)
        ThrowNullPointerException("source");
    // Emptied first, so that if reading raises, the bounds do not describe the previous cells.
    m_bounds = {};
    bool failed = false;
    try
    {
        LoadNMMap(m_grid, *source->GetFileSystem(), source->GetText());
    }
    catch (const BadImageFormatException&)
    {
        failed = true;
    }
    catch (const FileNotFoundException&)
    {
        failed = true;
    }
    catch (...)
    {
        // No cell information of the previous cells outlives them.
        AllocateCellInfo();
        throw;
    }
    // Taken from the grid after reading and before the cell information is allocated; Reset keeps
    // the same order.
    m_bounds = {m_grid.GetLeft(), m_grid.GetTop(), m_grid.GetLeft() + m_grid.GetWidth(),
                m_grid.GetTop() + m_grid.GetHeight()};
    AllocateCellInfo();
    // The recorded sector versions belong to contents that could not be read, so they are removed.
    // An id of -1 has none to clear.
    if (failed && GetId() != -1)
        ClearSectorVersions(GetObjectStorage(), GetId());
    return !failed;
}

// Needs a source from Load or SaveToSource; after Reset there is none, and this raises.
void Map::Save()
{
    if (!m_source)
        ThrowNullPointerException("source");
    // Through the atomic file write: a failed save raises and the previous file stays whole.
    SaveNMMap(m_grid, *m_source->GetFileSystem(), m_source->GetText());
}

// The new source is kept even when saving fails. A null source also ends as false, since Save's
// exception is caught here.
bool Map::SaveToSource(const RefPtr<Path>& source)
{
    m_source = source;
    try
    {
        Save();
        return true;
    }
    catch (...)
    {
        return false;
    }
}

void Map::Reset(const TileRectangle& rectangle)
{
    // Without a source, a later Save raises instead of writing the new cells over the earlier
    // file.
    m_source.Reset();
    m_grid.Reset(rectangle.left, rectangle.top, rectangle.right, rectangle.bottom);
    // Read back from the grid, so the bounds match what it really holds.
    m_bounds = {m_grid.GetLeft(), m_grid.GetTop(), m_grid.GetLeft() + m_grid.GetWidth(),
                m_grid.GetTop() + m_grid.GetHeight()};
    AllocateCellInfo();
}

std::int32_t Map::GetGroundCount(const TilePosition& position) const
{
    const MapCellLevel* level = m_grid.GetLevel(position.x, position.y, position.z);
    if (!level)
        return 0;
    // Counts up to the highest filled place, not the filled places: with ground[2] set the answer
    // is 3 even if ground[1] is 0, so GetGround can return an empty word below the count.
    return level->ground[2] ? 3 : level->ground[1] ? 2 : level->ground[0] ? 1 : 0;
}

TileWord Map::GetGround(const TilePosition& position, std::int32_t index) const
{
    const MapCellLevel* level = m_grid.GetLevel(position.x, position.y, position.z);
    if (!level || index < 0 || index > 2)
        return {};
    return WordOf(level->ground[index]);
}

std::int32_t Map::GetWallCount(const TilePosition& position) const
{
    const MapCellLevel* level = m_grid.GetLevel(position.x, position.y, position.z);
    if (!level)
        return 0;
    // As for the ground, the highest filled place decides.
    return level->wall[1] ? 2 : level->wall[0] ? 1 : 0;
}

TileWord Map::GetWall(const TilePosition& position, std::int32_t index) const
{
    const MapCellLevel* level = m_grid.GetLevel(position.x, position.y, position.z);
    if (!level || index < 0 || index > 1)
        return {};
    return WordOf(level->wall[index]);
}

bool Map::IsBlocked(const TilePosition& position, Sprite* viewer)
{
    // Tested before the bounds, so a level outside 0 to 7 blocks even off the map, while a valid
    // level off the map does not.
    if (position.z < 0 || position.z >= kBlockingLevels)
        return true;
    if (position.x < m_bounds.left || position.x >= m_bounds.right || position.y < m_bounds.top ||
        position.y >= m_bounds.bottom)
        return false;
    const CellInfo info = GetCellInfo(position);
    // Settles the tiles whose answer is the same for every viewer. Without either flag, the answer
    // hangs on the viewer or on a door.
    if (info.flags & (CellInfo::kNeverBlocked | CellInfo::kAlwaysBlocked)) [[likely]]
        return (info.flags & CellInfo::kAlwaysBlocked) != 0;
    return IsBlockedByCodesOrDoor(position.x, position.y, position.z, viewer, info);
}

// Reached when neither fixed flag is set. If kViewerCodes is missing as well, ComputeKindInfo
// found a door and nothing else to decide, so the door's state is the whole answer.
bool Map::IsBlockedByCodesOrDoor(std::int32_t x, std::int32_t y, std::int32_t z, Sprite* viewer,
                                 CellInfo info)
{
    const TilePosition position{x, y, z};
    if (info.flags & kViewerCodes)
    {
        // A rule number in sink means the record holds the complete test; zero means the level's
        // codes must be walked.
        if (info.sink & kViewerRuleMask)
            return IsBlockedByRule(viewer, info);
        return IsBlockedByLevel(position, viewer, info);
    }
    return GetDoorState(position).mode != DoorMode::Opening;
}

// The long form of the test, for levels that do not fit the record. Codes are taken in order: an
// 'x' code ends the walk with its own answer, even over a wall, and a viewer rule counts only if
// it comes before that. The wall is asked last.
bool Map::IsBlockedByLevel(const TilePosition& position, Sprite* viewer, CellInfo info)
{
    const MapCellLevel* level = m_grid.GetLevel(position.x, position.y, position.z);
    if (!level)
        return false;
    const std::uint32_t count = TileCodeList::GetCount(level->codes);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const TileCode& code = TileCodeList::GetCode(level->codes, i);
        const std::uint8_t kind = code.GetByte(0);
        if (kind == 'x')
            return code.GetByte(1) != 0;
        if (viewer && BreaksViewerRule(kind, code.GetByte(1), *viewer))
            return true;
    }
    return (level->wall[0] & MapCellLevel::kTileMask) != 0 && IsBlockedByWall(position, info);
}

// Without a viewer the rule is skipped, and the bit for what follows the rule answers alone.
bool Map::IsBlockedByRule(Sprite* viewer, CellInfo info)
{
    if (viewer)
    {
        const std::uint8_t kind = kViewerRuleKinds[(info.sink & kViewerRuleMask) >> kViewerRuleShift];
        // The cast restores the byte that ComputeKindInfo stored as signed: 200 is held as -56 and
        // comes back as 200.
        if (BreaksViewerRule(kind, static_cast<std::uint8_t>(info.floorHeight), *viewer))
            return true;
    }
    return (info.sink & kBlockedAfterRule) != 0;
}

// ComputeKindInfo makes the same decision ahead of time, so the two must be changed together.
bool Map::IsBlockedByWall(const TilePosition& position, CellInfo info)
{
    if (info.Has(CellInfo::kTwoStateWall) && info.Has(CellInfo::kPassableWhileOpen))
        return GetDoorState(position).mode != DoorMode::Opening;
    return !info.Has(CellInfo::kWalkThrough) && !info.Has(CellInfo::kHasFloorHeight);
}

// Any ground or wall word other than zero in a higher level closes the view. A level that does not
// exist counts as open.
bool Map::IsOpenAbove(const TilePosition& position)
{
    const MapCellLevel* level = m_grid.GetLevel(position.x, position.y, position.z);
    if (!level)
        return true;
    for (level = level->next; level; level = level->next)
        if (level->ground[0] != 0 || level->wall[0] != 0)
            return false;
    return true;
}

// Looser than IsOpenAbove: ground whose tile bits are 0 or 1 does not count, as in
// GetTopSolidLevel.
bool Map::IsOpenAboveSolid(const TilePosition& position)
{
    const MapCellLevel* level = m_grid.GetLevel(position.x, position.y, position.z);
    if (!level)
        return true;
    for (level = level->next; level; level = level->next)
        if ((level->ground[0] & MapCellLevel::kTileMask) > 1 || level->wall[0] != 0)
            return false;
    return true;
}

// Walks the whole chain and ignores position.z. Solid levels 0 and 2 give 2; the result 0 stands
// both for a solid ground level alone and for nothing solid.
std::int32_t Map::GetTopSolidLevel(const TilePosition& position)
{
    std::int32_t top = 0;
    std::int32_t z = 0;
    for (const MapCellLevel* level = m_grid.GetHead(position.x, position.y); level; level = level->next, ++z)
        if ((level->ground[0] & MapCellLevel::kTileMask) > 1 || level->wall[0] != 0)
            top = z;
    return top;
}

// Bit z of levelMask chooses level z, so a mask of 5 takes levels 0 and 2.
void Map::CreateMapSprites(SpriteLocation* space, std::int32_t x, std::int32_t y, std::uint32_t levelMask)
{
    if (!space)
        return;
    // The codes of the chosen levels are taken first: placing a sprite runs handlers, which may
    // change the cell and move its records.
    struct LevelCodes
    {
        std::int32_t z;
        TileCodeRef codes;
    };
    std::vector<LevelCodes> chosen;
    std::int32_t z = 0;
    // Stopping at 32 keeps the shift below within the width of the mask.
    for (const MapCellLevel* level = m_grid.GetHead(x, y); level && z < 32; level = level->next, ++z)
        if ((levelMask & (1u << z)) != 0 && level->codes)
            chosen.push_back({z, level->codes});
    for (const LevelCodes& level : chosen)
    {
        const std::uint32_t count = TileCodeList::GetCount(level.codes);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            Sprite* sprite = MakeCodeSprite(TileCodeList::GetCode(level.codes, i));
            if (!sprite)
                continue;
            // MakeCodeSprite returns the sprite unbound, so it gets the manager of the space
            // before it is moved there.
            sprite->Initialize(space->GetManager());
            sprite->SetFlags(Sprite::kExpiringFlag);
            sprite->MoveTo({x, y, level.z}, space, MoveMode::Place, false);
        }
    }
}

// Expects the wall and stair flags to be in info already, as it reads them to judge the wall. It
// ends in one of four ways: a fixed answer, no flag at all for a plain door, a viewer rule packed
// into the record, or kViewerCodes alone, which sends IsBlockedByCodesOrDoor to the level's codes.
void Map::ComputeKindInfo(const TilePosition& position, CellInfo& info) const
{
    // The bits written to sink here must be exactly the ones CellInfo sets aside for this purpose.
    static_assert((kViewerRuleMask | kBlockedAfterRule) == CellInfo::kKindSinkBits);
    const MapCellLevel* level = m_grid.GetLevel(position.x, position.y, position.z);
    if (!level)
    {
        info.flags |= CellInfo::kNeverBlocked;
        return;
    }
    // What the wall answers: for every viewer (kNeverBlocked, kAlwaysBlocked), or a door's state.
    std::uint8_t wall = CellInfo::kNeverBlocked;
    if ((level->wall[0] & MapCellLevel::kTileMask) != 0)
    {
        // Zero sets neither fixed flag, which is how IsBlocked learns that it must ask for the
        // door's state.
        if (info.Has(CellInfo::kTwoStateWall) && info.Has(CellInfo::kPassableWhileOpen))
            wall = 0;
        else if (!info.Has(CellInfo::kWalkThrough) && !info.Has(CellInfo::kHasFloorHeight))
            wall = CellInfo::kAlwaysBlocked;
    }
    // The first wall modifier decides for every viewer, unless a code before it asks the viewer.
    const std::uint32_t count = TileCodeList::GetCount(level->codes);
    std::uint32_t viewerCodes = 0;
    std::uint8_t rule = 0;
    std::uint8_t value = 0;
    // Starts as the wall's answer and is replaced by the first 'x' code, which therefore overrides
    // walls and doors.
    std::uint8_t after = wall;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const TileCode& code = TileCodeList::GetCode(level->codes, i);
        const std::uint8_t kind = code.GetByte(0);
        if (kind == 'x')
        {
            after = code.GetByte(1) != 0 ? CellInfo::kAlwaysBlocked : CellInfo::kNeverBlocked;
            break;
        }
        if (const std::uint8_t found = ViewerRuleOf(kind); found != 0)
        {
            ++viewerCodes;
            // A later rule overwrites an earlier one, which does no harm because the rule is
            // stored only when there was exactly one.
            rule = found;
            value = code.GetByte(1);
        }
    }
    if (viewerCodes == 0)
    {
        // For a door this adds nothing, as after is still 0.
        info.flags |= after;
        return;
    }
    info.flags |= kViewerCodes;
    // One rule, no stair (whose height floorHeight holds) and no door after it: the record holds
    // the whole test.
    if (viewerCodes == 1 && !info.Has(CellInfo::kHasFloorHeight) && after != 0)
    {
        // An 'H' code of value 200 before a solid wall stores rule 2 in sink, -56 in floorHeight
        // and kBlockedAfterRule, so a viewer of house 200 passes the rule but is still stopped by
        // the wall.
        info.sink |= static_cast<std::uint8_t>(rule << kViewerRuleShift);
        info.floorHeight = static_cast<std::int8_t>(value);
        if (after == CellInfo::kAlwaysBlocked)
            info.sink |= kBlockedAfterRule;
    }
}

// Beyond the base class's share, counts the record pool by its capacity, used or not, and one head
// pointer per cell.
std::size_t Map::GetExternalSize() const
{
    return CellTileMap::GetExternalSize() + m_grid.GetPoolCapacity() * sizeof(MapCellLevel) +
           static_cast<std::size_t>(m_grid.GetWidth()) * static_cast<std::size_t>(m_grid.GetHeight()) *
               sizeof(MapCellLevel*);
}

void Map::LoadNMMap(MapGrid& grid, VirtualFileSystem& fileSystem, const std::string& path)
{
    TimedOperation timing("Map::LoadNMMap");
    // Done before reading, so the previous cells are gone and the grid has full size even when the
    // file cannot be read.
    grid.Reset(0, 0, MapFile::kMapSize, MapFile::kMapSize);
    MapFile::Read(grid, fileSystem, path, 0, MapFile::kMapSize, MapFile::kMapSize, 0, 0);
}

std::uint64_t Map::SaveNMMap(const MapGrid& grid, VirtualFileSystem& fileSystem, const std::string& path)
{
    TimedOperation timing("Map::SaveNMMap");
    return MapFile::Write(grid, fileSystem, path, 0, 0);
}

RefPtr<MemoryBuffer> Map::EncodeNMSectorAsMPTPatch(std::int32_t sector, const MapGrid& grid,
                                                   std::int32_t mapNumber)
{
    TimedOperation timing("Map::EncodeNMSectorAsMPTPatch");
    // The header gives the map number a single byte, hence the limit of 255.
    if (mapNumber < 0 || mapNumber > 255)
        ThrowArgumentOutOfRangeException("mapNumber");
    if (sector < 0 || sector >= MapSector::kCount)
        ThrowArgumentOutOfRangeException("sector");
    // The sector number takes two bytes, low byte first: 300 would be stored as 44, 1.
    const std::uint8_t header[kPatchHeaderSize] = {static_cast<std::uint8_t>(mapNumber),
                                                   static_cast<std::uint8_t>(sector),
                                                   static_cast<std::uint8_t>(sector >> 8)};
    return MapFile::EncodeCells(kPatchHeaderSize, header, grid, MapSector::kSize, MapSector::kSize,
                                MapSector::GetLeft(sector), MapSector::GetTop(sector))
        .bytes;
}

StorageObject* Map::LoadPatchVersioning(ObjectStorage* objectStorage)
{
    if (!objectStorage)
        ThrowNullPointerException("objectStorage");
    return objectStorage->GetWithFlags(kVersionStorePath, true);
}

// Map 3 and sector 12 give "3:12". Changing the pattern would leave versions stored under the old
// keys out of reach of ClearSectorVersions.
std::string Map::FormatSectorKey(std::int32_t mapNumber, std::int32_t sector)
{
    std::u16string key = u"{Map}:{Sector}";
    ReplacePlaceholderInt(key, u"Map", mapNumber);
    ReplacePlaceholderInt(key, u"Sector", sector);
    return ToUtf8(key);
}

void Map::ClearSectorVersions(ObjectStorage* objectStorage, std::int32_t mapNumber)
{
    // Tested before the storage is touched, so a negative map number needs no storage.
    if (mapNumber < 0)
        return;
    StorageObject* versions = LoadPatchVersioning(objectStorage);
    for (std::int32_t sector = 0; sector < MapSector::kCount; ++sector)
        versions->RemoveInteger(FormatSectorKey(mapNumber, sector));
}

} // namespace Corvanth
