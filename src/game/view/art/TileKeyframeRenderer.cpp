/*
 * Ties a keyframe track to one map cell and to the view, which supplies the keyframe value and
 * plays the sounds of events.
 */
#include "game/view/art/TileKeyframeRenderer.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/view/draw/GameControl2D.h"
#include "media/animation/TransitionTable.h"

namespace Corvanth
{

TileKeyframeRenderer::TileKeyframeRenderer(GameControl2D* view, const TilePosition& cell)
    : m_view(view), m_cell(cell)
{
    if (!view)
        ThrowNullPointerException("view");
}

std::uint16_t TileKeyframeRenderer::GetDay() const
{
    return m_view->GetViewValue();
}

void TileKeyframeRenderer::OnEventEntry(TransitionTable* table, std::size_t index)
{
    // An event without a sound name is passed over silently.
    const std::string& sound = table->GetName2(index);
    if (sound.empty())
        return;
    // The sound is placed at the cell's own coordinates, with the level as its height.
    const Vector3f point{static_cast<float>(m_cell.x), static_cast<float>(m_cell.y),
                         static_cast<float>(m_cell.z)};
    m_view->PlaySoundAt(sound, point, table->GetFlagA(index));
}

void TileKeyframeRenderer::Trace()
{
    // The base traces the track's references first; the view is the only one added here.
    KeyframeTrack::Trace();
    GC::AddRoot(m_view);
}

} // namespace Corvanth
