/*
 * Gives the neutral per-frame answers that an animation keeps unless it overrides them: no
 * transform, offset, event or extra values. They ignore the frame number, so a simple animation
 * need only supply the pure virtual methods.
 */
#include "ArtResource.h"

#include <utility>

namespace Corvanth
{

ArtResource::ArtResource(std::string name) : m_name(std::move(name)) {}

ArtAnimation::ArtAnimation(std::string name) : ArtResource(std::move(name)) {}

Matrix4 ArtAnimation::GetFrameMatrix(std::uint32_t) const
{
    return Matrix4::Identity();
}

void ArtAnimation::GetFrameOffset(std::uint32_t, float& x, float& y) const
{
    x = 0.0f;
    y = 0.0f;
}

std::string ArtAnimation::GetFrameEvent(std::uint32_t) const
{
    return {};
}

ArtFrameExtra ArtAnimation::GetFrameExtra(std::uint32_t) const
{
    return {};
}

std::int32_t ArtAnimation::GetFrameValue(std::uint32_t) const
{
    return 0;
}

} // namespace Corvanth
