/*
 * Builds the drawable pieces of a map column: PrepareCell walks up the levels, and BuildCellArt
 * turns the ground and wall codes of each level into records. A code leads to an art entry, which
 * becomes either a cached image piece or an animated piece with a player and renderer of its own.
 * Entries without usable art are skipped, so one bad tile does not stop the rest of the cell.
 * Trace keeps the current cell arts and both image caches alive.
 */
#include "game/view/art/TileArt.h"

#include "core/Console.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/view/art/CellArt.h"
#include "game/view/art/TileAnimationPlayer.h"
#include "game/view/art/TileKeyframeRenderer.h"
#include "game/view/art/TwoStateWall.h"
#include "game/view/draw/GameControl2D.h"
#include "game/view/input/FormatIntTriple.h"
#include "gui/GuiManager.h"
#include "media/art/ArtDatabase.h"
#include "platform/gl/RenderOperation.h"
#include "platform/image/Image.h"
#include "platform/math/Matrix4.h"
#include "world/map/TileMap.h"
#include "world/spaces/SpriteSpace.h"

#include <algorithm>
#include <climits>

namespace Corvanth
{

namespace
{

// The entry of a tile code: codes 1 to 999 name the art id base + code, any other the empty
// entry.
const ArtEntry& EntryForCode(std::int32_t code, std::int32_t base)
{
    // Code 12 gives id 1012 for ground and 3012 for a wall. The limit of 999 keeps the ranges
    // apart: a ground code of 2001 would otherwise reach 3001, a wall id.
    return ArtDatabase::GetEntry(code >= 1 && code <= 999 ? base + code : 0);
}

bool IsUsable(const ArtEntry& entry)
{
    // A width or height of zero or less would give a source rectangle with no area.
    return !entry.filename.empty() && entry.width > 0 && entry.height > 0;
}

bool IsAnimatedArt(const std::string& fileName)
{
    // The match is exact, including case; any other name is loaded as a plain image.
    return fileName.ends_with(".pc3");
}

// In 64 bits: a width from the database times the variant may pass the 32-bit range, and is then
// held at its end, past every picture, so that the picture's check refuses it.
RectI VariantSource(const ArtEntry& entry, std::int32_t variant)
{
    const auto clamp = [](std::int64_t value)
    { return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX)); };
    // The variants lie side by side in one picture: with a width of 64 and a height of 32, variant
    // 3 covers columns 192 up to 256 and rows 0 up to 32. A negative variant gives a negative left
    // edge, which LoadTileImage refuses.
    const std::int64_t left = std::int64_t{variant} * entry.width;
    return RectI{clamp(left), clamp(left + entry.width), 0, entry.height};
}

void ApplyLight(const ArtEntry& entry, std::int32_t variant, TilePiece& piece)
{
    // Variants without a slot in the light table leave the piece unlit; this test also guards the
    // array access below.
    if (!(entry.wallFlags & ArtEntry::kWallLight) || variant < 0 ||
        static_cast<std::size_t>(variant) >= ArtEntry::kVariants)
        return;
    const ArtLight& light = entry.lights[variant];
    // Written as a negated comparison so that a NaN radius is refused along with zero and negative
    // ones.
    if (!(light.radius > 0.0f))
        return;
    piece.lightRadius = light.radius;
    piece.lightRed = light.red;
    piece.lightGreen = light.green;
    piece.lightBlue = light.blue;
    std::int32_t a = 0;
    std::int32_t b = 0;
    // The offset is set for every light that gets this far, the cone only for a directed one.
    ArtLight::DecodeDirection(light.direction, a, b);
    piece.lightOffset = Vector3f{static_cast<float>(a), static_cast<float>(b), 0.0f};
    if (ArtLight::IsDirected(light.direction))
    {
        piece.lightHasCone = true;
        piece.coneAngle = ArtLight::DirectionAngle(light.direction);
    }
}

} // namespace

// The description is built from the member, because the parameter has already been moved from.
// This relies on m_artClass being declared before m_description, as members are initialized in
// declaration order.
TileArt::TileArt(GameControl2D* view, GuiManager* manager, std::string artClass)
    : m_view(view), m_manager(manager), m_artClass(std::move(artClass)),
      m_description("Art Class: " + m_artClass)
{
    if (!view)
        ThrowNullPointerException("view");
    if (!manager)
        ThrowNullPointerException("manager");
}

void TileArt::PrepareCell(SpriteSpace* space, std::int32_t x, std::int32_t y)
{
    // Cleared before any early return, so that a failed call leaves no pieces of the previous cell
    // behind.
    m_cellArts.clear();
    TileMap* tileMap = space ? space->GetTileMap() : nullptr;
    if (!tileMap)
        return;
    const TileRectangle bounds = tileMap->GetBounds();
    // The right and bottom bounds are exclusive: with left 0 and right 100, column 99 is the last
    // one accepted.
    if (x < bounds.left || x >= bounds.right || y < bounds.top || y >= bounds.bottom)
        return;
    for (std::int32_t z = 0;; ++z)
    {
        const TilePosition cell{x, y, z};
        m_cellArts.push_back(BuildCellArt(tileMap, cell));
        // Tested after the level is built, so the top level is included and a column inside the
        // map gives at least one cell art. If level 2 is the first one open above, levels 0, 1 and
        // 2 are stored.
        if (tileMap->IsOpenAbove(cell))
            break;
    }
}

CellArt* TileArt::GetCellArt(std::size_t index) const
{
    if (index >= m_cellArts.size())
        ThrowArgumentOutOfRangeException("index");
    return m_cellArts[index];
}

// Skipped entries leave no gap, so a record's index can be lower than the index of its entry in
// the map: if ground entry 0 is skipped, entry 1 becomes record 0.
CellArt* TileArt::BuildCellArt(TileMap* tileMap, const TilePosition& cell)
{
    if (!tileMap)
        ThrowNullPointerException("tileMap");
    CellArtRecords* art = GC::New<CellArtRecords>();

    const std::int32_t groundCount = tileMap->GetGroundCount(cell);
    for (std::int32_t i = 0; i < groundCount; ++i)
    {
        const TileWord word = tileMap->GetGround(cell, i);
        // Ground codes 0 and 1 draw nothing, whereas the wall loop skips only codes of 0 or less,
        // so wall code 1 is looked up as id 3001.
        if (word.tile <= 1)
            continue;
        const ArtEntry& entry = EntryForCode(word.tile, kGroundArtBase);
        if (!IsUsable(entry))
            continue;
        if (IsAnimatedArt(entry.filename))
        {
            // Animated pieces are not cached: each has its own player and a renderer tied to this
            // cell, where its sounds are played.
            TilePiece piece = MakeAnimatedPiece(entry, word.variant, cell);
            piece.player->SetAnimation(entry.filename, "");
            art->AddGround(piece);
            continue;
        }
        TilePiece piece;
        if (MakeImagePiece(m_groundImages, word, entry, cell, piece))
            art->AddGround(piece);
    }

    const std::int32_t wallCount = tileMap->GetWallCount(cell);
    for (std::int32_t j = 0; j < wallCount; ++j)
    {
        const TileWord word = tileMap->GetWall(cell, j);
        if (word.tile <= 0)
            continue;
        const ArtEntry& entry = EntryForCode(word.tile, kWallArtBase);
        if (!IsUsable(entry))
            continue;
        // The two-state flag matters only for animated art; a plain image with the flag is added
        // like any other wall.
        const bool twoState = (entry.wallFlags & ArtEntry::kWallTwoStateVisual) != 0;
        const bool stair = (entry.wallFlags & ArtEntry::kWallStair) != 0;
        if (IsAnimatedArt(entry.filename))
        {
            TilePiece piece = MakeAnimatedPiece(entry, word.variant, cell);
            // Applied before the two-state wall is made, so that the piece handed to it already
            // carries the light.
            ApplyLight(entry, word.variant, piece);
            if (twoState)
            {
                // The downcast holds because MakeAnimatedPiece creates the player as a
                // TileAnimationPlayer.
                auto* player = static_cast<TileAnimationPlayer*>(piece.player);
                TwoStateWall* wall =
                    GC::New<TwoStateWall>(m_view, piece, player, entry.filename, tileMap, cell);
                // The record takes the piece the wall reports now, and the wall itself as the
                // animation to ask for later ones. No animation is set here; the wall gets the
                // file name and the player instead.
                art->AddWall(wall->GetPiece(), wall, stair);
            }
            else
            {
                piece.player->SetAnimation(entry.filename, "");
                art->AddWall(piece, nullptr, stair);
            }
            continue;
        }
        TilePiece piece;
        if (!MakeImagePiece(m_wallImages, word, entry, cell, piece))
            continue;
        ApplyLight(entry, word.variant, piece);
        art->AddWall(piece, nullptr, stair);
    }
    return art;
}

TilePiece TileArt::MakeAnimatedPiece(const ArtEntry& entry, std::int32_t variant, const TilePosition& cell)
{
    // The variant goes to the player as its direction, so the source rectangle below covers one
    // frame size from the origin instead of being shifted by the variant.
    auto* player = GC::New<TileAnimationPlayer>(m_manager->GetArchiveManager(), variant);
    auto* renderer = GC::New<TileKeyframeRenderer>(m_view, cell);
    renderer->SetPlayer(player);
    TilePiece piece;
    piece.source = RectI{0, entry.width, 0, entry.height};
    piece.player = player;
    piece.renderer = renderer;
    return piece;
}

bool TileArt::MakeImagePiece(ImageCache& cache, const TileWord& word, const ArtEntry& entry,
                             const TilePosition& cell, TilePiece& piece)
{
    const RectI source = VariantSource(entry, word.variant);
    // Code and variant are enough as a key only because ground and walls use separate caches; in a
    // shared one, ground code 12 and wall code 12 would collide.
    const auto key = std::make_pair(word.tile, word.variant);
    auto found = cache.find(key);
    if (found == cache.end())
    {
        // Stored even without an image, so that a broken tile is tried and reported only once.
        const CachedImage loaded{m_manager->GetBlitter(Matrix4::Identity()),
                                 LoadTileImage(entry.filename, cell, source)};
        found = cache.emplace(key, loaded).first;
    }
    // A remembered failure ends here too, with the caller's piece untouched.
    if (!found->second.image)
        return false;
    piece.blitter = found->second.blitter;
    piece.image = found->second.image;
    piece.source = source;
    return true;
}

Image* TileArt::LoadTileImage(const std::string& fileName, const TilePosition& cell, const RectI& source)
{
    try
    {
        // An empty name, an error from GetImage and a rectangle outside the picture all end in the
        // same report and a null result.
        if (fileName.empty())
            throw RuntimeException("Missing art.");
        Image* image = m_manager->GetImage(fileName);
        // The right and bottom edges may equal the picture's size: at 256 pixels wide, variant 3
        // of width 64 ends at 256 and passes, while variant 4 ends at 320 and is refused.
        if (source.left < 0 || source.right > image->GetWidth() || source.top < 0 ||
            source.bottom > image->GetHeight())
            throw RuntimeException("Using an invalid offset.");
        return image;
    }
    catch (const std::exception& error)
    {
        // For tiles loaded through the cache, the position is that of the first cell that needed
        // the tile, as later cells find the stored failure.
        const std::string text = "File not found loading tile at " + FormatIntTriple(cell.x, cell.y, cell.z) +
                                 ":\n  " + error.what() + "\n";
        Console::WriteLine(text.c_str());
        return nullptr;
    }
}

void TileArt::Trace()
{
    GC::AddRoot(m_view);
    GC::AddRoot(m_manager);
    for (CellArt* art : m_cellArts)
        GC::AddRoot(art);
    // Cache entries are not removed here, so a loaded image stays alive as long as the tile art
    // does.
    for (auto* cache : {&m_wallImages, &m_groundImages})
        for (auto& [key, cached] : *cache)
        {
            GC::AddRoot(cached.blitter);
            GC::AddRoot(cached.image);
        }
}

std::size_t TileArt::GetExternalSize() const
{
    // A map node holds the key, the value and about four pointers of bookkeeping.
    const std::size_t node = sizeof(ImageCache::value_type) + 4 * sizeof(void*);
    // Only the pointer array is counted for the cell arts, as each of them reports its own size.
    return m_cellArts.capacity() * sizeof(CellArt*) + (m_wallImages.size() + m_groundImages.size()) * node;
}

} // namespace Corvanth
