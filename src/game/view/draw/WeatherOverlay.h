#pragma once
// The weather over the game view: rain as slanted streaks, snow as drifting flakes, both falling
// through the view's rectangle with a density that follows the weather's intensity (0 to 1).
// Drawn after the lit scene and before the overlays (speech, names), additively, as point
// sprites of two small textures made on first use; tinted by the sky brightness so that a dark
// night is not lit by its rain. Kinds: 1 rain, 2 snow; every other kind shows nothing. Main
// thread; the textures are made and drawn on the thread of the OpenGL context.

#include "core/RefCounted.h"

#include <cstdint>
#include <random>
#include <vector>

namespace Corvanth
{

class BufferImage;
class Painter;
struct RectF;

class WeatherOverlay
{
public:
    static constexpr std::uint8_t kRain = 1;
    static constexpr std::uint8_t kSnow = 2;
    // The drops or flakes in a view at full intensity.
    static constexpr std::size_t kMaxRainDrops = 600;
    static constexpr std::size_t kMaxSnowFlakes = 450;

    WeatherOverlay();
    ~WeatherOverlay();
    WeatherOverlay(const WeatherOverlay&) = delete;
    WeatherOverlay& operator=(const WeatherOverlay&) = delete;

    // The intensity is clamped to 0 to 1.
    void SetWeather(std::uint8_t kind, float intensity);
    std::uint8_t GetKind() const { return m_kind; }
    float GetIntensity() const { return m_intensity; }
    // The particles drawn now: the kind's maximum times the intensity, rounded.
    std::size_t GetParticleCount() const { return m_count; }
    bool IsShowing() const { return m_count > 0; }

    // Moves the particles through a view of that size (in its own pixels); a changed size or
    // weather spreads them over it afresh.
    void Refresh(float timeStep, float width, float height);
    // In the painter's coordinates, the client rectangle moved by its current offset; point
    // size in device pixels by the GUI's scale.
    void Draw(Painter& painter, const RectF& client, float skyBrightness, float guiScale);

private:
    struct Particle
    {
        float x;
        float y;
        float speed;
        float phase;
    };

    void Scatter(float width, float height);
    float Uniform(float low, float high);

    std::uint8_t m_kind = 0;
    float m_intensity = 0.0f;
    std::size_t m_count = 0;
    float m_width = 0.0f;
    float m_height = 0.0f;
    bool m_scattered = false;
    std::vector<Particle> m_particles;
    std::minstd_rand m_random{0x5EED};
    std::vector<float> m_points;
    std::vector<float> m_colors;
    RefPtr<BufferImage> m_rainTexture;
    RefPtr<BufferImage> m_snowTexture;
};

} // namespace Corvanth
