#pragma once
// A renderer whose tile art comes from the test instead of an art database: a function gives the
// cell art of each map column, and every preparation (one per built cell) is logged in order.
// Pieces are drawn through the test's render operation, so a real painter records what the rows
// draw. Main thread only.

#include "core/GC.h"
#include "game/view/art/CellArt.h"
#include "game/view/frame/GameControl2DIsometric.h"
#include "game/view/frame/GameControl2DTopDown.h"
#include "platform/gl/RenderOperation.h"
#include "platform/image/Image.h"
#include "world/spaces/TilePosition.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Corvanth::Testing
{

template <typename Renderer>
class ScriptedArtView : public Renderer
{
public:
    // Fills the cell arts of a column, level 0 first.
    using ArtScript = std::function<void(std::int32_t x, std::int32_t y, std::vector<CellArt*>& arts)>;

    using Renderer::Renderer;

    const std::vector<CellArt*>& PrepareCellArt(std::int32_t x, std::int32_t y) override
    {
        prepared.push_back(TilePosition{x, y, 0});
        m_arts.clear();
        if (script)
            script(x, y, m_arts);
        return m_arts;
    }

    void Trace() override
    {
        Renderer::Trace();
        for (CellArt* art : m_arts)
            GC::AddRoot(art);
    }

    ArtScript script;
    // x and y of every prepared column, in order.
    std::vector<TilePosition> prepared;

private:
    std::vector<CellArt*> m_arts;
};

// A static piece of the image's source rectangle (left, right, top, bottom).
inline TilePiece MakePiece(RenderOperation* operation, Image* image, const RectI& source)
{
    TilePiece piece;
    piece.blitter = operation;
    piece.image = image;
    piece.source = source;
    return piece;
}

} // namespace Corvanth::Testing
