#pragma once
// Turns the tile codes of a map cell into the pieces the draw rows draw, level by level: plain
// art from the GUI manager's image cache (remembered per code and variant, failures included)
// and ".pc3" art as animated pieces; art that cannot be loaded is reported on the standard
// error stream and left out. The view makes one for its lifetime. Collectable; main thread.

#include "core/GCObject.h"
#include "game/view/art/TilePiece.h"
#include "platform/math/RectI.h"
#include "world/spaces/TilePosition.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Corvanth
{

struct ArtEntry;
class CellArt;
class GameControl2D;
class GuiManager;
class Image;
class RenderOperation;
class SpriteSpace;
class TileMap;
struct TileWord;

class TileArt : public virtual GCObject
{
public:
    // Art ids of the tile codes 1 to 999.
    static constexpr std::int32_t kGroundArtBase = 1000;
    static constexpr std::int32_t kWallArtBase = 3000;

    // A null view or manager throws the argument-null error.
    TileArt(GameControl2D* view, GuiManager* manager, std::string artClass);

    // Replaces the cell arts with those of the column (x, y): one per level from 0 up to the
    // cell's top level; none without a space, a tile map, or for a column outside the map.
    void PrepareCell(SpriteSpace* space, std::int32_t x, std::int32_t y);
    // Level 0 first; they describe the cell prepared last.
    const std::vector<CellArt*>& GetCellArts() const { return m_cellArts; }
    // An index outside the cell arts throws "index: Value out of range.".
    CellArt* GetCellArt(std::size_t index) const;

    CellArt* BuildCellArt(TileMap* tileMap, const TilePosition& cell);
    // Null after writing "File not found loading tile at x, y, z:" and the error to the standard
    // error stream; never throws.
    Image* LoadTileImage(const std::string& fileName, const TilePosition& cell, const RectI& source);

    GameControl2D* GetView() const { return m_view; }
    const std::string& GetArtClass() const { return m_artClass; }
    const std::string& GetDescription() const { return m_description; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "tile art"; }
    std::size_t GetSize() const override { return sizeof(TileArt); }
    std::size_t GetExternalSize() const override;

protected:
    ~TileArt() override = default;

private:
    struct CachedImage
    {
        RenderOperation* blitter = nullptr;
        Image* image = nullptr;
    };
    // (code, variant) to what was loaded for it, null images included.
    using ImageCache = std::map<std::pair<std::int32_t, std::int32_t>, CachedImage>;

    // A player for the variant and a renderer for the cell, bound together; no image, no light.
    TilePiece MakeAnimatedPiece(const ArtEntry& entry, std::int32_t variant, const TilePosition& cell);
    // The variant's part of the entry's image, cached per (code, variant); false without an image.
    bool MakeImagePiece(ImageCache& cache, const TileWord& word, const ArtEntry& entry,
                        const TilePosition& cell, TilePiece& piece);

    GameControl2D* m_view;
    GuiManager* m_manager;
    std::string m_artClass;
    std::string m_description;
    std::vector<CellArt*> m_cellArts;
    ImageCache m_wallImages;
    ImageCache m_groundImages;
};

} // namespace Corvanth
