#include "StaticSprite.h"

#include "media/art/ArtArchive.h"
#include "SpriteListing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Corvanth
{

namespace
{

// The POSIX rand48 generator: 48-bit state, x' = (a x + c) mod 2^48.
constexpr std::uint64_t kRand48Multiplier = 0x5DEECE66DULL;
constexpr std::uint64_t kRand48Increment = 0xB;
constexpr std::uint64_t kRand48Mask = (std::uint64_t{1} << 48) - 1;

std::uint64_t g_scatterState = 0;

// Uniform in [-0.49, 0.49): bits 17 to 47 of the next state over 2^31, in extended precision.
float NextScatter()
{
    for (;;)
    {
        g_scatterState = (g_scatterState * kRand48Multiplier + kRand48Increment) & kRand48Mask;
        const long double unit = static_cast<long double>(g_scatterState >> 17) * 0x1p-31L;
        const auto value = static_cast<float>(unit * 0.98L - 0.49L);
        if (value < 0.49f)
            return value;
    }
}

bool OffsetDiffers(const Vector3f& a, const Vector3f& b)
{
    return !(a.x == b.x) || !(a.y == b.y) || !(a.z == b.z);
}

// Keeps an offset component within half a tile by moving the tile.
void Normalise(float& offset, std::int32_t& tile)
{
    if (offset < -0.5f)
    {
        offset = static_cast<float>(static_cast<double>(offset) + 1.0);
        --tile;
    }
    else if (offset > 0.5f)
    {
        offset = static_cast<float>(static_cast<double>(offset) - 1.0);
        ++tile;
    }
}

} // namespace

void StaticSprite::SeedScatter(std::uint32_t seed)
{
    g_scatterState = ((static_cast<std::uint64_t>(seed) << 16) | 0x330E) & kRand48Mask;
}

void StaticSprite::SetScattered(bool scattered)
{
    Wake();
    // Mended: only turning the scatter on draws an offset. Drawing again while it is on would
    // move the resting item inside its tile at every update of the object.
    if (scattered && !m_scattered)
    {
        m_scatterOffset.x = NextScatter();
        m_scatterOffset.y = NextScatter();
    }
    else if (!scattered)
    {
        m_scatterOffset.x = 0.0f;
        m_scatterOffset.y = 0.0f;
    }
    m_scatterOffset.z = 0.0f;
    if (scattered != m_scattered)
    {
        m_displayOffset = {m_scatterOffset.x, m_scatterOffset.y, 0.0f};
        m_scattered = scattered;
    }
}

Vector3f StaticSprite::GetGroundOffset()
{
    return m_displayOffset;
}

void StaticSprite::Animate(float timeStep)
{
    AnimatedSpriteWithEffects::Animate(timeStep);
    if (!GetManager() || !GetSpace())
        return;

    const Vector3f desired = m_scattered ? m_scatterOffset : Vector3f{};
    const TilePosition target = GetTargetTile();
    const TilePosition tile = GetCurrentTile();
    if (tile == target && !OffsetDiffers(m_displayOffset, desired))
        return;

    const double dx =
        (static_cast<double>(target.x) + desired.x) - (static_cast<double>(tile.x) + m_displayOffset.x);
    const double dy =
        (static_cast<double>(target.y) + desired.y) - (static_cast<double>(tile.y) + m_displayOffset.y);
    const double dz =
        (static_cast<double>(target.z) + desired.z) - (static_cast<double>(tile.z) + m_displayOffset.z);
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double step =
        std::min(static_cast<double>(kGlideSpeed) * timeStep, static_cast<double>(kMaxGlideStep));

    TilePosition newTile = tile;
    Vector3f newOffset = m_displayOffset;
    if (length <= step)
    {
        newTile = target;
        newOffset = desired;
    }
    else
    {
        const double scale = step / length;
        newOffset.x = static_cast<float>(newOffset.x + dx * scale);
        newOffset.y = static_cast<float>(newOffset.y + dy * scale);
        newOffset.z = static_cast<float>(newOffset.z + dz * scale);
        Normalise(newOffset.x, newTile.x);
        Normalise(newOffset.y, newTile.y);
        Normalise(newOffset.z, newTile.z);
    }

    if (newTile == tile)
    {
        if (OffsetDiffers(newOffset, m_displayOffset))
        {
            m_displayOffset = newOffset;
            UpdatePlacement();
        }
        return;
    }
    m_displayOffset = newOffset;
    SetPosition(newTile, GetSpace(), MoveMode::Place, false);
}

void StaticSprite::Refresh(float timeStep)
{
    AnimatedSpriteWithEffects::Refresh(timeStep);
    if (IsIdle() && typeid(*this) == GetRestingType())
        Rest();
}

bool StaticSprite::IsIdle() const
{
    if (!GetManager() || !IsFadeSettled())
        return false;
    // The player: nothing to advance, no archive still opening, not leaving.
    if (GetCurrentTransition() || (!GetArchive() && !GetArchiveName().empty()) || IsDestroyed())
        return false;
    // The effects, and the sparkle that art asking for it draws for at every refresh.
    std::vector<std::int32_t> values;
    if (HasEffects() || (GetArchive() && GetArchive()->GetIntegerProperty("sparkle", values)))
        return false;
    // The glide.
    if (!GetSpace())
        return true;
    const Vector3f desired = m_scattered ? m_scatterOffset : Vector3f{};
    return GetCurrentTile() == GetTargetTile() && !OffsetDiffers(m_displayOffset, desired);
}

} // namespace Corvanth
