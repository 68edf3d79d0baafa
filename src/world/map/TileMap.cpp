/*
 * Answers what a walker meets on a tile from four-byte records that condense the art of a level's
 * ground and wall words. ComputeCellInfo fills a record from the derived class's ground and wall
 * getters, ComputeKindInfo adds to it, and the level, height, cost and sink queries read it
 * through GetCellInfo. Nothing is cached until AllocateCellInfo has run, and a tile change has to
 * pass through OnTileChanged or ClearCellInfo, or the old record stays in use. Door states live
 * apart from the records, in a map that the sprite manager's refresh advances.
 */
#include "TileMap.h"

#include "core/GC.h"
#include "data/storage/ObjectStorage.h"
#include "media/art/ArtDatabase.h"
#include "world/GameContracts.h"
#include "world/sprites/SpriteManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Corvanth
{

namespace
{

// With tile numbers limited to 999, ground art uses entries 1001 to 1999 and wall art 3001 to
// 3999, so the two ranges cannot meet.
constexpr std::int32_t kGroundArtBase = 1000;
constexpr std::int32_t kWallArtBase = 3000;
constexpr std::int32_t kLastTileNumber = 999;
constexpr std::int32_t kHeightUnits = 96;

// Only tile numbers 1 to 999 have art; any other number uses the shared empty entry.
const ArtEntry& TileEntry(std::int32_t base, std::int32_t tile)
{
    return ArtDatabase::GetEntry(tile >= 1 && tile <= kLastTileNumber ? base + tile : 0);
}

// An entry counts as art only when it names a file; ComputeCellInfo uses this to pass over ground
// numbers that have none.
bool IsPresent(const ArtEntry& entry)
{
    return !entry.filename.empty();
}

} // namespace

// The magnitude is cut towards zero, not rounded: -0.3 gives 4.8 sixteenths, kept as 4, so the
// code is 4 * 2 + 1 = 9 and decodes to -0.25.
std::uint8_t CellInfo::EncodeSixteenth(double value)
{
    const double magnitude = std::floor(std::fabs(value) * 16.0);
    // The limit is applied before the cast, because converting a double too large for eight bits
    // is undefined. Anything from 15/16 up is stored as 15.
    const std::uint8_t sixteenths = magnitude >= 15.0 ? 15 : static_cast<std::uint8_t>(magnitude);
    return static_cast<std::uint8_t>(sixteenths << 1 | (value < 0.0 ? 1 : 0));
}

TileMap::TileMap(ObjectStorage* storage) : m_storage(storage) {}

TileMap::~TileMap() = default;

// Null unless a derived class overrides it, so callers have to test the result.
const MapGrid* TileMap::GetGrid() const
{
    return nullptr;
}

MapGrid* TileMap::GetGrid()
{
    return nullptr;
}

// The output position is written only on success; after a false return it still holds what the
// caller put there.
bool TileMap::CanEnterWithin(const TileRectangle& bounds, const TilePosition& position, std::int32_t dx,
                             std::int32_t dy, TilePosition& out)
{
    // 64-bit sums: a step from the edge of the coordinate range is simply outside.
    const std::int64_t x = static_cast<std::int64_t>(position.x) + dx;
    const std::int64_t y = static_cast<std::int64_t>(position.y) + dy;
    if (x < bounds.left || x >= bounds.right || y < bounds.top || y >= bounds.bottom)
        return false;
    // The bounds are 32-bit and the test has passed, so these casts lose nothing. The step keeps
    // z, and ResolveLevel then decides whether the walker rises or falls.
    out = ResolveLevel({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), position.z});
    return true;
}

bool TileMap::CanEnter(const TilePosition& position, std::int32_t dx, std::int32_t dy, TilePosition& out)
{
    if (!m_hasAllocatedBounds) [[unlikely]]
        return CanEnterAskingBounds(position, dx, dy, out);
    return CanEnterWithin(m_allocatedBounds, position, dx, dy, out);
}

bool TileMap::CanEnterAskingBounds(const TilePosition& position, std::int32_t dx, std::int32_t dy,
                                   TilePosition& out)
{
    return CanEnterWithin(GetBounds(), position, dx, dy, out);
}

// The search has no upper limit of its own: IsOpenAbove has to become true at some level of every
// tile, or the loop does not end.
std::int32_t TileMap::GetTopLevel(const TilePosition& position)
{
    std::int32_t z = 0;
    while (!IsOpenAbove({position.x, position.y, z}))
        ++z;
    return z;
}

std::int32_t TileMap::GetTopSolidLevel(const TilePosition& position)
{
    std::int32_t z = 0;
    while (!IsOpenAboveSolid({position.x, position.y, z}))
        ++z;
    return z;
}

// By default solid and ordinary cover are the same, so GetTopSolidLevel finds the same level as
// GetTopLevel until a derived class tells them apart.
bool TileMap::IsOpenAboveSolid(const TilePosition& position)
{
    return IsOpenAbove(position);
}

DoorState TileMap::GetDoorState(const TilePosition&)
{
    return {0.0f, DoorMode::Closing};
}

// The flag has to be tested first, because without it floorHeight may hold a derived class's own
// value. A stair of 48 units gives 0.5.
float TileMap::GetFloorHeight(const TilePosition& position)
{
    const CellInfo info = GetCellInfo(position);
    if (!info.Has(CellInfo::kHasFloorHeight))
        return 0.0f;
    return static_cast<float>(info.floorHeight) / static_cast<float>(kHeightUnits);
}

void TileMap::CreateMapSprites(SpriteLocation*, std::int32_t, std::int32_t, std::uint32_t) {}

// The records are cleared before the event is raised, so that a handler asking about the region
// gets answers computed from the changed tiles.
void TileMap::OnTileChanged(SpaceEventArgs& args)
{
    ClearCellInfo(args.GetRegion());
    TileChanged.Raise(this, args);
}

// This asks GetBounds each time, while CanEnter uses the bounds of the last allocation; the two
// can differ between a change of bounds and the next AllocateCellInfo.
bool TileMap::Contains(std::int32_t x, std::int32_t y) const
{
    const TileRectangle bounds = GetBounds();
    return bounds.left <= x && x < bounds.right && bounds.top <= y && y < bounds.bottom;
}

// Sink offsets are negative for ground that a walker sinks into, so the sum lowers it: on a cell
// map, a stair of 48 units over ground 12 deep gives 0.5 - 0.125 = 0.375.
float TileMap::GetGroundHeight(const TilePosition& position)
{
    return static_cast<float>(static_cast<double>(GetFloorHeight(position)) +
                              static_cast<double>(GetSinkOffset(position, true)));
}

// At most one lift, then a fall to the first level with ground or with a solid wall beneath. A
// full stair on level 2 lifts the walker to 3; even without ground there, the stair itself is
// solid below, so the walker stays on 3. Level 0 ends the fall whatever lies there.
TilePosition TileMap::ResolveLevelFrom(std::int32_t x, std::int32_t y, std::int32_t z)
{
    TilePosition position{x, y, z};
    CellInfo info = GetCellInfo(position);
    if (info.LiftsOneLevel())
    {
        ++position.z;
        info = GetCellInfo(position);
    }
    if (info.IsSolidForStanding())
        return position;
    while (position.z > 0)
    {
        if (GetCellInfo(position).HasGround())
            return position;
        if (GetCellInfo({position.x, position.y, position.z - 1}).IsSolidForStanding())
            return position;
        --position.z;
    }
    return position;
}

// Walks one tile at a time along the longer axis and rounds the other coordinate, halves away from
// zero. From (0, 0) to (4, 2) the slope is 0.5 and the tiles tested are (1, 1), (2, 1), (3, 2) and
// (4, 2). Positions on different levels never have a clear line.
bool TileMap::IsLineClear(const TilePosition& a, const TilePosition& b)
{
    if (a == b)
        return true;
    if (a.z != b.z)
        return false;
    const std::int64_t dx = static_cast<std::int64_t>(b.x) - a.x;
    const std::int64_t dy = static_cast<std::int64_t>(b.y) - a.y;
    const bool alongX = std::llabs(dx) > std::llabs(dy);
    const std::int64_t longer = alongX ? dx : dy;
    const std::int64_t shorter = alongX ? dy : dx;
    const std::int64_t steps = std::llabs(longer);
    const std::int32_t direction = longer > 0 ? 1 : -1;
    // The divisor is at least 1: the positions differ but share a level, so x or y must differ.
    const float slope = static_cast<float>(shorter) / static_cast<float>(steps);
    std::int32_t along = alongX ? a.x : a.y;
    float across = static_cast<float>(alongX ? a.y : a.x);
    for (std::int64_t step = 1; step <= steps; ++step)
    {
        along += direction;
        across += slope;
        const auto rounded = static_cast<std::int32_t>(std::round(across));
        const TilePosition tile =
            alongX ? TilePosition{along, rounded, a.z} : TilePosition{rounded, along, a.z};
        if (IsBlocked(tile, nullptr))
            return false;
    }
    return true;
}

void TileMap::AllocateCellInfo()
{
    const TileRectangle bounds = GetBounds();
    m_allocatedBounds = bounds;
    m_hasAllocatedBounds = true;
    // The difference is taken in 64 bits because it can exceed the 32-bit range; an inverted
    // rectangle counts as empty.
    const std::int64_t width =
        std::max<std::int64_t>(0, static_cast<std::int64_t>(bounds.right) - bounds.left);
    const std::int64_t height =
        std::max<std::int64_t>(0, static_cast<std::int64_t>(bounds.bottom) - bounds.top);
    // The size goes to zero before the new block is requested and is set only once it exists. If
    // the allocation throws, GetCellInfo sees an empty cache and computes each record instead of
    // indexing a null pointer.
    m_cellInfo.reset();
    m_cacheWidth = 0;
    m_cacheHeight = 0;
    const std::size_t count =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kCachedLevels;
    // Zero-initialised: a record without its computed flag is computed on first use.
    m_cellInfo.reset(count == 0 ? nullptr : new std::uint32_t[count]());
    m_cacheLeft = bounds.left;
    m_cacheTop = bounds.top;
    m_cacheWidth = static_cast<std::uint64_t>(width);
    m_cacheHeight = static_cast<std::uint64_t>(height);
}

// Clearing a record to zero also clears its computed flag, so the next GetCellInfo computes it
// again. Parts of the rectangle outside the cache are ignored.
void TileMap::ClearCellInfo(const TileRectangle& rectangle)
{
    if (!m_cellInfo)
        return;
    const std::int64_t cacheRight = m_cacheLeft + static_cast<std::int64_t>(m_cacheWidth);
    const std::int64_t cacheBottom = m_cacheTop + static_cast<std::int64_t>(m_cacheHeight);
    const std::int64_t left = std::max<std::int64_t>(rectangle.left, m_cacheLeft);
    const std::int64_t top = std::max<std::int64_t>(rectangle.top, m_cacheTop);
    const std::int64_t right = std::min<std::int64_t>(rectangle.right, cacheRight);
    const std::int64_t bottom = std::min<std::int64_t>(rectangle.bottom, cacheBottom);
    if (left >= right || top >= bottom)
        return;
    if (left == m_cacheLeft && right == cacheRight)
    {
        // Whole rows are one contiguous run of records.
        const std::size_t firstTile = static_cast<std::size_t>(top - m_cacheTop) * m_cacheWidth;
        const std::size_t tiles = static_cast<std::size_t>(bottom - top) * m_cacheWidth;
        std::memset(&m_cellInfo[firstTile * kCachedLevels], 0, tiles * kCachedLevels * sizeof(CellInfo));
        return;
    }
    const std::size_t tiles = static_cast<std::size_t>(right - left);
    for (std::int64_t y = top; y < bottom; ++y)
    {
        // Rows of a narrower rectangle are not adjacent in memory, so each is cleared by itself.
        // In a cache 10 tiles wide, row 2 and column 3 give tile 23, whose eight levels start at
        // record 184.
        const std::size_t firstTile = static_cast<std::size_t>(y - m_cacheTop) * m_cacheWidth +
                                      static_cast<std::size_t>(left - m_cacheLeft);
        std::memset(&m_cellInfo[firstTile * kCachedLevels], 0, tiles * kCachedLevels * sizeof(CellInfo));
    }
}

void TileMap::RaiseTileChanged(const TileRectangle& rectangle)
{
    SpaceEventArgs args(rectangle);
    OnTileChanged(args);
}

// Only reads, and leaves storing to GetCellInfo. Speed and sink come from one ground entry, the
// wall flags from wall 0 alone.
CellInfo TileMap::ComputeCellInfo(std::int32_t x, std::int32_t y, std::int32_t z) const
{
    const TilePosition position{x, y, z};
    CellInfo info;
    // The present entry of ground 0, or of the last present bridge above it.
    const TileWord ground = GetGround(position, 0);
    const ArtEntry* groundEntry = nullptr;
    if (ground.tile > 0)
    {
        if (const ArtEntry& entry = TileEntry(kGroundArtBase, ground.tile); IsPresent(entry))
        {
            groundEntry = &entry;
            // Set for ground 0 only. A bridge over missing ground still supplies speed and sink,
            // but HasGround stays false.
            info.speed |= CellInfo::kGroundPresent;
        }
    }
    const std::int32_t groundCount = GetGroundCount(position);
    for (std::int32_t index = 1; index < groundCount; ++index)
    {
        const TileWord word = GetGround(position, index);
        if (word.tile <= 0)
            continue;
        const ArtEntry& entry = TileEntry(kGroundArtBase, word.tile);
        // Each later bridge replaces the earlier choice; further grounds that are not bridges have
        // no effect.
        if (IsPresent(entry) && (entry.groundFlags & ArtEntry::kGroundBridge))
            groundEntry = &entry;
    }
    if (groundEntry)
    {
        // Combined with OR so that the ground bit set above survives. A speed of 1.5 is stored as
        // +0.5, code 16, and with ground present the byte is 80.
        info.speed |= CellInfo::EncodeSixteenth(static_cast<double>(groundEntry->speed) - 1.0);
        info.sink = CellInfo::EncodeSixteenth(-static_cast<double>(groundEntry->sinkDepth) / 96.0);
    }

    const TileWord wall = GetWall(position, 0);
    if (wall.tile > 0)
    {
        const ArtEntry& entry = TileEntry(kWallArtBase, wall.tile);
        const bool walkThrough = (entry.wallFlags & ArtEntry::kWallWalkThrough) != 0;
        if (walkThrough)
            info.flags |= CellInfo::kWalkThrough;
        if (entry.wallFlags & ArtEntry::kWallTwoStateVisual)
        {
            info.flags |= CellInfo::kTwoStateWall;
            // The whole mask is compared, so a wall with only some of the door bits is not a door.
            // A walk-through wall with two states gets the flag below only if it is a door.
            const bool door = (entry.wallFlags & ArtEntry::kWallTwoStateDoor) == ArtEntry::kWallTwoStateDoor;
            if (door || !walkThrough)
                info.flags |= CellInfo::kPassableWhileOpen;
        }
        if (entry.wallFlags & ArtEntry::kWallStair)
        {
            info.flags |= CellInfo::kHasFloorHeight;
            // The remainder keeps the index inside the stairs array whatever variant the map
            // holds.
            const std::size_t variant = static_cast<std::size_t>(wall.variant) % ArtEntry::kVariants;
            info.floorHeight = static_cast<std::int8_t>(entry.stairs[variant].t);
        }
        // For a stair the height alone decides: one of 48 units is not solid even when it is not
        // walk-through, and one of 96 is solid even when it is.
        if (info.Has(CellInfo::kHasFloorHeight) ? info.floorHeight >= kHeightUnits : !walkThrough)
            info.speed |= CellInfo::kSolidForStanding;
    }
    // Called after the art has been read, because an override may derive its bits from the fields
    // already filled in.
    ComputeKindInfo(position, info);
    info.flags |= CellInfo::kComputed;
    return info;
}

void TileMap::ComputeKindInfo(const TilePosition&, CellInfo&) const {}

// An override has to call this one as well, as CellTileMap does, or the event and the storage are
// not reported to the collector.
void TileMap::Trace()
{
    GC::TraceMember(TileChanged);
    GC::AddRoot(m_storage);
    WorldObject::Trace();
}

BlankTileMap::BlankTileMap(const TileRectangle& bounds) : TileMap(nullptr), m_bounds(bounds)
{
    // This has to run here and not in the base constructor, where GetBounds is still pure virtual
    // and m_bounds is not yet set.
    AllocateCellInfo();
}

BlankTileMap::~BlankTileMap() = default;

// With neither ground nor walls on any level, ResolveLevel brings every arrival above level 0 down
// to 0.
std::int32_t BlankTileMap::GetGroundCount(const TilePosition&) const
{
    return 0;
}

TileWord BlankTileMap::GetGround(const TilePosition&, std::int32_t) const
{
    return {};
}

std::int32_t BlankTileMap::GetWallCount(const TilePosition&) const
{
    return 0;
}

TileWord BlankTileMap::GetWall(const TilePosition&, std::int32_t) const
{
    return {};
}

float BlankTileMap::GetCostFactor(const TilePosition&)
{
    return 1.0f;
}

float BlankTileMap::GetSinkOffset(const TilePosition&, bool)
{
    return 0.0f;
}

bool BlankTileMap::IsBlocked(const TilePosition&, Sprite*)
{
    return false;
}

bool BlankTileMap::IsOpenAbove(const TilePosition&)
{
    return true;
}

// Mode None says that there is no door, where the base class would report a closed one.
DoorState BlankTileMap::GetDoorState(const TilePosition&)
{
    return {0.0f, DoorMode::None};
}

// No cache is allocated here, since GetBounds is still pure; a derived class has to call
// AllocateCellInfo once its bounds are known.
CellTileMap::CellTileMap(ObjectStorage* storage) : TileMap(storage) {}

CellTileMap::~CellTileMap() = default;

// Only the value moves, and it stops at the ends: 0.9 plus a step of 0.25 gives 1.0. The mode
// stays Opening or Closing after the door has arrived, and standing doors are left alone.
void CellTileMap::Update(float timeStep)
{
    for (auto& [position, state] : m_doorStates)
    {
        if (state.mode == DoorMode::Opening)
            state.value = static_cast<float>(std::min(1.0, static_cast<double>(state.value) + timeStep));
        else if (state.mode == DoorMode::Closing)
            state.value = static_cast<float>(std::max(0.0, static_cast<double>(state.value) - timeStep));
    }
}

namespace
{

// The cost factor of each speed code: route searches ask it for every tile they reach.
struct CostFactorTable
{
    float factors[CellInfo::kSixteenthBits + 1];

    constexpr CostFactorTable() : factors()
    {
        // The largest negative code, 31, decodes to -15/16, so the divisor never falls below 1/16
        // and the factors reach at most 16.
        for (std::uint8_t code = 0; code <= CellInfo::kSixteenthBits; ++code)
            factors[code] =
                static_cast<float>(1.0 / (1.0 + static_cast<double>(CellInfo::DecodeSixteenth(code))));
    }
};

constexpr CostFactorTable kCostFactors;

} // namespace

float CellTileMap::GetCostFactor(const TilePosition& position)
{
    // The mask removes the ground and standing bits that share the byte, which would otherwise
    // index past the 32 factors.
    return kCostFactors.factors[GetCellInfo(position).speed & CellInfo::kSixteenthBits];
}

float CellTileMap::GetSinkOffset(const TilePosition& position, bool apply)
{
    return apply ? GetCellInfo(position).GetSink() : 0.0f;
}

// A handler answers by storing a state with SetDoorState, which is why the map is searched again
// after the event. If none does, nothing is stored and the next query raises the event again.
DoorState CellTileMap::GetDoorState(const TilePosition& position)
{
    auto found = m_doorStates.find(position);
    if (found == m_doorStates.end())
    {
        TilePositionEventArgs args(position);
        OnDoorStateMissing(args);
        found = m_doorStates.find(position);
        if (found == m_doorStates.end())
            return {0.0f, DoorMode::None};
    }
    return found->second;
}

void CellTileMap::SetDoorState(const TilePosition& position, const DoorState& state)
{
    // Erasing instead of storing None keeps the map to real doors, and makes the next GetDoorState
    // raise DoorStateMissing for this position.
    if (state.mode == DoorMode::None)
        m_doorStates.erase(position);
    else
        m_doorStates[position] = state;
}

// A door closing at 0.4 that is told to open goes on from 0.4 and needs another 0.6 of time step.
// One that is Standing jumps straight to 1.0. Mode None changes no value and drops the entry
// through SetDoorState.
void CellTileMap::ChangeDoorState(const TilePosition& position, DoorMode mode, bool immediate)
{
    DoorState state = GetDoorState(position);
    if (state.mode == DoorMode::None || state.mode == DoorMode::Standing || immediate)
    {
        if (mode == DoorMode::Opening)
            state.value = 1.0f;
        else if (mode == DoorMode::Closing)
            state.value = 0.0f;
    }
    state.mode = mode;
    SetDoorState(position, state);
}

void CellTileMap::OnDoorStateMissing(TilePositionEventArgs& args)
{
    DoorStateMissing.Raise(this, args);
}

void CellTileMap::OnRegister()
{
    // The manager is remembered so that OnUnregister leaves the same one that was joined here. It
    // must not be null, as the next line uses it at once.
    m_refreshSource = GetManager();
    m_refreshSource->Refreshing().Subscribe<&CellTileMap::OnRefreshing>(this);
}

void CellTileMap::OnUnregister()
{
    // Without this, a map bound to a second manager would still follow the first one's refresh
    // and its doors would move twice per frame.
    if (m_refreshSource != nullptr)
        m_refreshSource->Refreshing().Unsubscribe<&CellTileMap::OnRefreshing>(this);
    // With the pointer cleared, a repeated unregistration does nothing and Trace no longer reports
    // the old manager.
    m_refreshSource = nullptr;
}

void CellTileMap::OnRefreshing(SpriteManager*, TimeStepEventArgs& args)
{
    Update(args.GetTimeStep());
}

void CellTileMap::Trace()
{
    GC::TraceMember(DoorStateMissing);
    GC::AddRoot(m_refreshSource);
    TileMap::Trace();
}

} // namespace Corvanth
