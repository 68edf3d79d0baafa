#pragma once
// The drawable of a particle system: it draws nothing in the rows; the view's second pass draws
// its live particles as point sprites of the system's particle image, each just above the
// sprites of the cell it lies in. While the view holds it the system counts the view as a viewer
// (its particles age only while seen). Collectable; main thread.

#include "SecondPassSet.h"
#include "SpriteDrawable.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace Corvanth
{

class Image;
class ParticleSystem;

class ParticleSystemDrawable final : public SpriteDrawable, public SecondPassDrawable
{
public:
    // A sprite that is no particle system throws the argument-null error.
    ParticleSystemDrawable(Sprite* sprite, GameControl2D* view);

    ParticleSystem* GetSystem() const { return m_system; }

    // Joins the view's second pass; the first joining counts the view in as a viewer.
    void Start() override;
    // Leaves the second pass and counts the view out again.
    void OnDetach() override;
    // The live particles as point sprites sized by the system's scale factor and the GUI scale;
    // nothing while the sprite is unbound or its image cannot be drawn.
    void DrawSecondPass() override;
    // The image of the system's art id, loaded once through the GUI manager; null for art id 0
    // or an unbound sprite.
    Image* GetParticleImage();

    // What the last second pass drew: x, y, depth and r, g, b, a per particle, and the size.
    const std::vector<float>& GetLastPoints() const { return m_points; }
    const std::vector<float>& GetLastColors() const { return m_colors; }
    float GetLastPointSize() const { return m_pointSize; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.ParticleSystemDrawable"; }
    std::size_t GetSize() const override { return sizeof(ParticleSystemDrawable); }
    std::size_t GetExternalSize() const override
    {
        return (m_points.capacity() + m_colors.capacity()) * sizeof(float);
    }

protected:
    ~ParticleSystemDrawable() override = default;

private:
    ParticleSystem* m_system;
    Image* m_image = nullptr;
    bool m_joined = false;
    // Kept between passes so that a frame allocates nothing.
    std::vector<float> m_points;
    std::vector<float> m_colors;
    float m_pointSize = 0.0f;
};

} // namespace Corvanth
