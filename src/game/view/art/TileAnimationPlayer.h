#pragma once
// The animation player of an animated tile: it plays the frames of the tile's variant, which
// stands for the direction of the art's image chains, and opens its archives through the GUI
// manager's art archive manager. Collectable; main thread.

#include "media/animation/AnimationPlayer.h"

#include <cstdint>

namespace Corvanth
{

class TileAnimationPlayer : public AnimationPlayer
{
public:
    // A null manager throws "archiveManager: Must not be null.".
    TileAnimationPlayer(ArtArchiveManager* archiveManager, std::int32_t variant);

    // The direction whose frames are played: the variant.
    std::int32_t GetDirection() const { return m_variant; }
    // The angle at which the archive's directions give the variant's.
    float GetFacingAngle() const override;

    std::string_view GetTypeName() const override { return "tile animation player"; }
    std::size_t GetSize() const override { return sizeof(TileAnimationPlayer); }

protected:
    ~TileAnimationPlayer() override = default;

private:
    std::int32_t m_variant;
};

} // namespace Corvanth
