#pragma once
// The keyframe track of an animated tile: it reads the view's keyframe value like the sprites'
// tracks do and plays the sounds of its frames' events at the tile's cell. Collectable; main
// thread.

#include "media/animation/KeyframeTrack.h"
#include "world/spaces/TilePosition.h"

namespace Corvanth
{

class GameControl2D;

class TileKeyframeRenderer : public KeyframeTrack
{
public:
    // A null view throws "view: Must not be null.".
    TileKeyframeRenderer(GameControl2D* view, const TilePosition& cell);

    // The view's keyframe value.
    std::uint16_t GetDay() const override;
    // A record with a sound name (its second name) plays it at the cell; its first flag asks
    // for a unique sound.
    void OnEventEntry(TransitionTable* table, std::size_t index) override;

    GameControl2D* GetView() const { return m_view; }
    const TilePosition& GetCell() const { return m_cell; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "tile keyframe renderer"; }
    std::size_t GetSize() const override { return sizeof(TileKeyframeRenderer); }

protected:
    ~TileKeyframeRenderer() override = default;

private:
    GameControl2D* m_view;
    TilePosition m_cell;
};

} // namespace Corvanth
