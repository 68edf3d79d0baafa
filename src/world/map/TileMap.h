#pragma once
// The terrain of a sprite space: a rectangle of tiles with levels that answers what lies on a
// tile, whether a walker may stand or pass there, at which height and cost, and how high the
// building above reaches; with the per-tile, per-level cache of what the art database says about
// the tile's ground and wall. Main thread only.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "world/spaces/TilePosition.h"
#include "world/sprites/WorldObject.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace Corvanth
{

class MapGrid;
class ObjectStorage;
class Sprite;
class SpriteLocation;
class SpriteManager;
class TimeStepEventArgs;

// Tiles left <= x < right, top <= y < bottom.
struct TileRectangle
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool operator==(const TileRectangle&) const = default;
};

// A rectangle of tiles that changed, right and bottom exclusive.
class SpaceEventArgs : public EventArgs
{
public:
    // The one tile (x, y).
    SpaceEventArgs(std::int32_t x, std::int32_t y) : m_region{x, y, x + 1, y + 1} {}
    SpaceEventArgs(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
        : m_region{left, top, right, bottom}
    {
    }
    explicit SpaceEventArgs(const TileRectangle& region) : m_region(region) {}

    const TileRectangle& GetRegion() const { return m_region; }

private:
    TileRectangle m_region;
};

class TilePositionEventArgs : public EventArgs
{
public:
    explicit TilePositionEventArgs(const TilePosition& position) : m_position(position) {}
    const TilePosition& GetPosition() const { return m_position; }

private:
    TilePosition m_position;
};

// A tile number (0 = none) and its variant, as one ground or wall word of a level holds them.
struct TileWord
{
    std::int32_t tile = 0;
    std::int32_t variant = 0;

    bool operator==(const TileWord&) const = default;
};

enum class DoorMode : std::int32_t
{
    None = 0,
    Opening = 1,
    Closing = 2,
    Standing = 3,
};

struct DoorState
{
    // 0.0 closed to 1.0 open.
    float value = 0.0f;
    DoorMode mode = DoorMode::None;

    bool operator==(const DoorState&) const = default;
};

// What the art says about one level of one tile, computed on first use.
struct CellInfo
{
    static constexpr std::uint8_t kComputed = 1;
    static constexpr std::uint8_t kHasFloorHeight = 2;
    static constexpr std::uint8_t kTwoStateWall = 4;
    static constexpr std::uint8_t kPassableWhileOpen = 16;
    static constexpr std::uint8_t kWalkThrough = 32;
    // Left to the kind of tile map (TileMap::ComputeKindInfo), 0 unless it says otherwise.
    static constexpr std::uint8_t kKindFlags = 8 | 64 | 128;
    // Of those, two mean the same for every kind that sets them: its IsBlocked is false
    // (kNeverBlocked) or true (kAlwaysBlocked) here, whoever asks.
    static constexpr std::uint8_t kNeverBlocked = 128;
    static constexpr std::uint8_t kAlwaysBlocked = 8;

    // Speed and sink hold their sixteenths in the low five bits; the three bits above them hold
    // more. In speed: wall 0 is one a walker can stand on (a stair of a full level, or a wall
    // that is not walk-through), and ground 0 is a tile with art.
    static constexpr std::uint8_t kSixteenthBits = 31;
    static constexpr std::uint8_t kSolidForStanding = 32;
    static constexpr std::uint8_t kGroundPresent = 64;
    // In sink: the kind's own (with floorHeight while kHasFloorHeight is clear).
    static constexpr std::uint8_t kKindSinkBits = 32 | 64 | 128;

    std::uint8_t flags = 0;
    // In 1/96 of a level.
    std::int8_t floorHeight = 0;
    // The ground speed minus 1, and the ground's sink depth over -96, as signed sixteenths.
    std::uint8_t speed = 0;
    std::uint8_t sink = 0;

    bool Has(std::uint8_t flag) const { return (flags & flag) != 0; }
    float GetSpeed() const { return DecodeSixteenth(speed); }
    float GetSink() const { return DecodeSixteenth(sink); }
    bool IsSolidForStanding() const { return (speed & kSolidForStanding) != 0; }
    bool HasGround() const { return (speed & kGroundPresent) != 0; }
    // A stair of a full level (96 or more), onto which a walker climbs one level up.
    bool LiftsOneLevel() const { return Has(kHasFloorHeight) && floorHeight >= 96; }

    // Five bits: bit 0 the sign, bits 1-4 the magnitude in sixteenths, at most 15.
    static std::uint8_t EncodeSixteenth(double value);
    static constexpr float DecodeSixteenth(std::uint8_t code)
    {
        const float magnitude = static_cast<float>((code >> 1) & (kSixteenthBits >> 1)) / 16.0f;
        return (code & 1) ? -magnitude : magnitude;
    }
};

static_assert(sizeof(CellInfo) == 4);

class TileMap : public WorldObject
{
public:
    static constexpr std::int32_t kCachedLevels = 8;

    Event<TileMap, SpaceEventArgs> TileChanged;

    // The map number, -1 for a tile map that is no numbered game map.
    std::int32_t GetId() const { return m_id; }
    void SetId(std::int32_t id) { m_id = id; }
    ObjectStorage* GetObjectStorage() const { return m_storage; }

    virtual TileRectangle GetBounds() const = 0;
    virtual const MapGrid* GetGrid() const;
    virtual MapGrid* GetGrid();
    virtual std::int32_t GetGroundCount(const TilePosition& position) const = 0;
    virtual TileWord GetGround(const TilePosition& position, std::int32_t index) const = 0;
    virtual std::int32_t GetWallCount(const TilePosition& position) const = 0;
    virtual TileWord GetWall(const TilePosition& position, std::int32_t index) const = 0;
    // False when the step leaves the bounds; otherwise the level a walker would stand on. Blocked
    // tiles are IsBlocked's business. The bounds are those the cell information was last allocated
    // for (route searches ask for every step); a kind that never allocates it is asked each time.
    virtual bool CanEnter(const TilePosition& position, std::int32_t dx, std::int32_t dy, TilePosition& out);
    virtual float GetCostFactor(const TilePosition& position) = 0;
    // In levels.
    virtual float GetSinkOffset(const TilePosition& position, bool apply) = 0;
    virtual bool IsBlocked(const TilePosition& position, Sprite* viewer) = 0;
    // The lowest level from 0 up that is open above; the position's z is not used.
    virtual std::int32_t GetTopLevel(const TilePosition& position);
    virtual bool IsOpenAbove(const TilePosition& position) = 0;
    virtual std::int32_t GetTopSolidLevel(const TilePosition& position);
    virtual bool IsOpenAboveSolid(const TilePosition& position);
    // Closed (value 0, mode Closing) unless a kind knows better.
    virtual DoorState GetDoorState(const TilePosition& position);
    // In levels: a stair's height.
    virtual float GetFloorHeight(const TilePosition& position);
    virtual void CreateMapSprites(SpriteLocation* space, std::int32_t x, std::int32_t y,
                                  std::uint32_t levelMask);
    // Forgets the cell information of the rectangle, then raises TileChanged.
    virtual void OnTileChanged(SpaceEventArgs& args);

    bool Contains(std::int32_t x, std::int32_t y) const;
    float GetGroundHeight(const TilePosition& position);
    // Where a walker arriving at the position stands: a stair lifts it a level, a level without
    // ground or a solid wall below lets it fall. Inline for the common arrival, which stays where
    // it is: route searches ask it for every step.
    TilePosition ResolveLevel(const TilePosition& target)
    {
        const CellInfo info = GetCellInfo(target);
        if (!info.LiftsOneLevel() && (target.z <= 0 || info.IsSolidForStanding())) [[likely]]
            return target;
        return ResolveLevelFrom(target.x, target.y, target.z);
    }
    // Whether no tile on the straight line from a (not tested) to b (tested) is blocked.
    bool IsLineClear(const TilePosition& a, const TilePosition& b);

    // An empty cache for the current bounds, which CanEnter then tests; owners call it whenever
    // the bounds change.
    void AllocateCellInfo();
    void ClearCellInfo(const TileRectangle& rectangle);
    void RaiseTileChanged(const TileRectangle& rectangle);

    // Cached for tiles inside the cache's rectangle on levels 0 to 7; any other position is
    // computed each time, so that no query reaches another tile's record or past the cache. The
    // geometry is read at once and compared without branches, and the only writes are to 32-bit
    // records (which the 64-bit geometry cannot alias), so that a caller's loop keeps the
    // geometry in registers.
    CellInfo GetCellInfo(const TilePosition& position)
    {
        std::uint32_t* const records = m_cellInfo.get();
        const std::uint64_t width = m_cacheWidth;
        const std::uint64_t column =
            static_cast<std::uint32_t>(position.x) - static_cast<std::uint32_t>(m_cacheLeft);
        const std::uint64_t row =
            static_cast<std::uint32_t>(position.y) - static_cast<std::uint32_t>(m_cacheTop);
        const std::uint32_t level = static_cast<std::uint32_t>(position.z);
        if ((column < width) & (row < m_cacheHeight) & (level < kCachedLevels)) [[likely]]
        {
            std::uint32_t& record = records[(row * width + column) * kCachedLevels + level];
            if (std::bit_cast<CellInfo>(record).flags & CellInfo::kComputed) [[likely]]
                return std::bit_cast<CellInfo>(record);
            const CellInfo info = ComputeCellInfo(position.x, position.y, position.z);
            record = std::bit_cast<std::uint32_t>(info);
            return info;
        }
        return ComputeCellInfo(position.x, position.y, position.z);
    }

    // True, with IsBlocked's answer, when the cached record of the position says that it is the
    // same for any viewer; false when it does not say so or is not computed yet. Reads only, so
    // that a space can skip the call to IsBlocked for the common tile.
    bool PeekBlocked(const TilePosition& position, bool& blocked) const
    {
        const std::uint32_t* const records = m_cellInfo.get();
        const std::uint64_t width = m_cacheWidth;
        const std::uint64_t column =
            static_cast<std::uint32_t>(position.x) - static_cast<std::uint32_t>(m_cacheLeft);
        const std::uint64_t row =
            static_cast<std::uint32_t>(position.y) - static_cast<std::uint32_t>(m_cacheTop);
        const std::uint32_t level = static_cast<std::uint32_t>(position.z);
        if (!((column < width) & (row < m_cacheHeight) & (level < kCachedLevels)))
            return false;
        // A record not computed yet is all zero, so either bit says that it is computed.
        const std::uint32_t flags =
            std::bit_cast<CellInfo>(records[(row * width + column) * kCachedLevels + level]).flags;
        blocked = (flags & CellInfo::kAlwaysBlocked) != 0;
        return (flags & (CellInfo::kNeverBlocked | CellInfo::kAlwaysBlocked)) != 0;
    }

    void Trace() override;
    std::size_t GetExternalSize() const override
    {
        return static_cast<std::size_t>(m_cacheWidth * m_cacheHeight) * kCachedLevels * sizeof(CellInfo);
    }

protected:
    explicit TileMap(ObjectStorage* storage);
    ~TileMap() override;

    // What a kind keeps in its parts of the record (the kKindFlags bits, the kKindSinkBits of
    // sink, and floorHeight while kHasFloorHeight is clear), computed from the position and the
    // record's other fields and cleared with the rest of the record; nothing by default. Like the
    // ground and wall getters it only reads: the record is computed inside callers' loops.
    virtual void ComputeKindInfo(const TilePosition& position, CellInfo& info) const;

private:
    // Reads only (the record is stored by the caller), so that loops over GetCellInfo keep what
    // they hold in registers; out of line, so that the cached path stays a few instructions.
    [[gnu::pure, gnu::noinline]] CellInfo ComputeCellInfo(std::int32_t x, std::int32_t y,
                                                          std::int32_t z) const;
    // ResolveLevel past the common arrival. It reads the target's record again, so that the common
    // arrival only tests bits of it.
    [[gnu::noinline]] TilePosition ResolveLevelFrom(std::int32_t x, std::int32_t y, std::int32_t z);
    // CanEnter of a kind that never allocated its cell information.
    [[gnu::noinline]] bool CanEnterAskingBounds(const TilePosition& position, std::int32_t dx,
                                                std::int32_t dy, TilePosition& out);
    bool CanEnterWithin(const TileRectangle& bounds, const TilePosition& position, std::int32_t dx,
                        std::int32_t dy, TilePosition& out);

    std::int32_t m_id = -1;
    ObjectStorage* m_storage;
    // CellInfo records as 32-bit words.
    std::unique_ptr<std::uint32_t[]> m_cellInfo;
    std::int64_t m_cacheLeft = 0;
    std::int64_t m_cacheTop = 0;
    std::uint64_t m_cacheWidth = 0;
    std::uint64_t m_cacheHeight = 0;
    // The bounds at the last AllocateCellInfo.
    TileRectangle m_allocatedBounds;
    bool m_hasAllocatedBounds = false;
};

// A bare rectangle without terrain: inventories, containers, equipment slots.
class BlankTileMap : public TileMap
{
public:
    explicit BlankTileMap(const TileRectangle& bounds);

    TileRectangle GetBounds() const override { return m_bounds; }
    std::int32_t GetGroundCount(const TilePosition& position) const override;
    TileWord GetGround(const TilePosition& position, std::int32_t index) const override;
    std::int32_t GetWallCount(const TilePosition& position) const override;
    TileWord GetWall(const TilePosition& position, std::int32_t index) const override;
    float GetCostFactor(const TilePosition& position) override;
    float GetSinkOffset(const TilePosition& position, bool apply) override;
    bool IsBlocked(const TilePosition& position, Sprite* viewer) override;
    bool IsOpenAbove(const TilePosition& position) override;
    DoorState GetDoorState(const TilePosition& position) override;

    std::size_t GetSize() const override { return sizeof(BlankTileMap); }

protected:
    ~BlankTileMap() override;

private:
    TileRectangle m_bounds;
};

// A tile map of map cells, with the doors' states; the base of the game map. Doors move once per
// frame with the manager's refresh.
class CellTileMap : public TileMap
{
public:
    // Raised when a door's state is asked for and none is known, so that the game session can
    // fill it in.
    Event<CellTileMap, TilePositionEventArgs> DoorStateMissing;

    // Every opening door gains, every closing door loses, the time step (it moves in one second).
    virtual void Update(float timeStep);
    virtual void Save() = 0;

    // 1 / (1 + the ground's speed value).
    float GetCostFactor(const TilePosition& position) override;
    float GetSinkOffset(const TilePosition& position, bool apply) override;
    // The stored state; when none is stored, DoorStateMissing is raised and the store asked
    // again; value 0 with mode None when still none.
    DoorState GetDoorState(const TilePosition& position) override;
    // Mode None removes the entry.
    void SetDoorState(const TilePosition& position, const DoorState& state);
    // The value jumps to the mode's end (open for Opening, closed for Closing) when immediate or
    // when the door stood still (mode None or Standing); otherwise it moves from where it is.
    void ChangeDoorState(const TilePosition& position, DoorMode mode, bool immediate);
    const std::map<TilePosition, DoorState>& GetDoorStates() const { return m_doorStates; }

    void Trace() override;

protected:
    explicit CellTileMap(ObjectStorage* storage);
    ~CellTileMap() override;

    virtual void OnDoorStateMissing(TilePositionEventArgs& args);
    void OnRegister() override;
    void OnUnregister() override;

private:
    void OnRefreshing(SpriteManager* sender, TimeStepEventArgs& args);

    std::map<TilePosition, DoorState> m_doorStates;
    // The manager whose refresh moves the doors; a map bound again follows only its new manager.
    SpriteManager* m_refreshSource = nullptr;
};

} // namespace Corvanth
