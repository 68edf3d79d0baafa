#pragma once
// The particle drawables the view draws in a second pass after the rows, as point sprites
// tested against the rows' depth but not writing it, in the order they joined. Collectable;
// main thread.

#include "core/GCObject.h"
#include "platform/math/PointF.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace Corvanth
{

// What the second pass draws: one particle drawable.
class SecondPassDrawable : public virtual GCObject
{
public:
    virtual void DrawSecondPass() = 0;

protected:
    ~SecondPassDrawable() override = default;
};

class SecondPassSet : public virtual GCObject
{
public:
    SecondPassSet() = default;

    // A drawable joins once; adding it again keeps its place. Both say whether the set changed.
    bool Add(SecondPassDrawable* drawable);
    bool Remove(SecondPassDrawable* drawable);
    bool IsEmpty() const { return m_drawables.empty(); }
    const std::vector<SecondPassDrawable*>& GetDrawables() const { return m_drawables; }

    // Depth testing on and depth writes off around the drawables; nothing for an empty set. A
    // drawable that throws leaves the depth state off.
    void Draw();

    // A particle at world (x, y, z) lies just above the sprites of its cell: the depth key of the
    // cell it rounds up into plus 4, in millionths.
    static float ParticleDepth(float x, float y, float z);
    // Particle sizes are logical pixels.
    static float ParticlePointSize(float particleSize, float guiScale) { return particleSize * guiScale; }
    // The point sprite's vertex: the particle's screen point moved by the painter's offset and up
    // by half the image height, with its depth.
    static std::array<float, 3> ParticleVertex(const PointF& screen, const PointF& painterOffset,
                                               float imageHeight, float x, float y, float z);

    std::string_view GetTypeName() const override { return "SecondPassSet"; }
    std::size_t GetSize() const override { return sizeof(SecondPassSet); }
    std::size_t GetExternalSize() const override { return m_drawables.capacity() * sizeof(void*); }
    void Trace() override;

protected:
    ~SecondPassSet() override = default;

private:
    std::vector<SecondPassDrawable*> m_drawables;
};

} // namespace Corvanth
