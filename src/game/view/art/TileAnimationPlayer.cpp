#include "game/view/art/TileAnimationPlayer.h"

#include "core/Exceptions.h"
#include "media/art/ArtArchive.h"

namespace Corvanth
{

TileAnimationPlayer::TileAnimationPlayer(ArtArchiveManager* archiveManager, std::int32_t variant)
    : m_variant(variant)
{
    if (!archiveManager)
        ThrowNullPointerException("archiveManager");
    SetArchiveManager(archiveManager);
}

float TileAnimationPlayer::GetFacingAngle() const
{
    // The tracks choose a direction by angle; the middle of the variant's sector gives it
    // exactly whatever the archive's direction count.
    const ArtArchive* archive = GetArchive();
    const std::uint32_t count = archive ? archive->GetDirectionCount() : 8;
    if (count == 0)
        return 0.0f;
    return static_cast<float>(m_variant) * 360.0f / static_cast<float>(count);
}

} // namespace Corvanth
