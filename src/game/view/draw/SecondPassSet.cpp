/*
 * Keeps the drawables that are drawn after the rows and draws them in joining order under one
 * depth state. Draw sets that state through a scope guard and walks a copy of the list, while
 * Trace reports the members to the collector. The static functions work out where a particle's
 * point sprite lies and how deep.
 */
#include "SecondPassSet.h"

#include "core/GC.h"
#include "platform/gl/GLContext.h"

#include <algorithm>
#include <cmath>

namespace Corvanth
{
namespace
{

// Restores the depth state at the end of the pass, also when a drawable throws.
class DepthTestWithoutWrites
{
public:
    explicit DepthTestWithoutWrites(GLContext& context) : m_context(context)
    {
        m_context.SetDepthState(true, false, false);
    }
    DepthTestWithoutWrites(const DepthTestWithoutWrites&) = delete;
    DepthTestWithoutWrites& operator=(const DepthTestWithoutWrites&) = delete;
    ~DepthTestWithoutWrites() { m_context.SetDepthState(false, false, false); }

private:
    GLContext& m_context;
};

} // namespace

bool SecondPassSet::Add(SecondPassDrawable* drawable)
{
    // Null and a drawable already present are refused, which keeps the entries unique, so Remove
    // need erase just one.
    if (!drawable || std::find(m_drawables.begin(), m_drawables.end(), drawable) != m_drawables.end())
        return false;
    m_drawables.push_back(drawable);
    return true;
}

bool SecondPassSet::Remove(SecondPassDrawable* drawable)
{
    const auto found = std::find(m_drawables.begin(), m_drawables.end(), drawable);
    if (found == m_drawables.end())
        return false;
    m_drawables.erase(found);
    return true;
}

void SecondPassSet::Draw()
{
    if (m_drawables.empty())
        return;
    DepthTestWithoutWrites depth(GLContext::Require());
    // A drawable may leave the set while it draws.
    const std::vector<SecondPassDrawable*> drawables = m_drawables;
    for (SecondPassDrawable* drawable : drawables)
        drawable->DrawSecondPass();
}

float SecondPassSet::ParticleDepth(float x, float y, float z)
{
    // For (0.5, 1.2, 0) this is (0 + (1 + 2) * 4) * 64 + 500004 = 500772, a depth of 0.500772.
    const float key = (std::ceil(z) + (std::ceil(x) + std::ceil(y)) * 4.0f) * 64.0f + 500004.0f;
    return key * 0.000001f;
}

std::array<float, 3> SecondPassSet::ParticleVertex(const PointF& screen, const PointF& painterOffset,
                                                   float imageHeight, float x, float y, float z)
{
    return {screen.x + painterOffset.x, screen.y + painterOffset.y - imageHeight * 0.5f, ParticleDepth(x, y, z)};
}

void SecondPassSet::Trace()
{
    for (SecondPassDrawable* drawable : m_drawables)
        GC::AddRoot(drawable);
}

} // namespace Corvanth
