#include "WeatherOverlay.h"

#include "gui/Painter.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLTextureBuffer.h"
#include "platform/gl/SdlGLBuffer.h"
#include "platform/image/BufferImage.h"
#include "platform/image/FormattedImage.h"
#include "platform/image/ImageBuffer.h"
#include "platform/image/ImageLock.h"
#include "platform/image/PixelFormat.h"
#include "platform/math/RectF.h"

#include <algorithm>
#include <cmath>

namespace Corvanth
{
namespace
{

// Both textures are square: a point sprite is drawn as a square of the texture's side.
constexpr std::int32_t kRainSide = 32;
constexpr std::int32_t kSnowSide = 16;
// Rain falls a little sideways: this many pixels across for each pixel down.
constexpr float kRainSlant = 0.18f;
constexpr float kTwoPi = 6.2831855f;

// White texels whose alpha gives the shape; the vertex colour tints them.
RefPtr<BufferImage> MakeTexture(std::int32_t side, float (*alphaAt)(float x, float y))
{
    RefPtr<BufferImage> image = FormattedImage::CreateWithFactory(
        static_cast<std::uint32_t>(side), static_cast<std::uint32_t>(side), PixelFormat::FromName("gl-rgba8"),
        &GLTextureBuffer::CreateBuffer);
    ImageLock lock(*image, "Weather", LockMode::WriteOnly);
    for (std::int32_t y = 0; y < side; ++y)
    {
        std::uint8_t* pixel = image->GetPixels() + y * image->GetPitch();
        for (std::int32_t x = 0; x < side; ++x, pixel += 4)
        {
            const float alpha = std::clamp(alphaAt(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), 0.0f, 1.0f);
            pixel[0] = pixel[1] = pixel[2] = 255;
            pixel[3] = static_cast<std::uint8_t>(alpha * 255.0f + 0.5f);
        }
    }
    return image;
}

// A thin streak along the fall, brighter at its lower end.
float RainAlpha(float x, float y)
{
    const float centreX = static_cast<float>(kRainSide) * 0.5f - kRainSlant * (y - static_cast<float>(kRainSide) * 0.5f);
    const float across = std::abs(x - centreX);
    const float along = y / static_cast<float>(kRainSide);
    return std::max(0.0f, 1.0f - across / 1.1f) * along * along;
}

// A soft round flake.
float SnowAlpha(float x, float y)
{
    const float dx = x - static_cast<float>(kSnowSide) * 0.5f;
    const float dy = y - static_cast<float>(kSnowSide) * 0.5f;
    const float distance = std::sqrt(dx * dx + dy * dy);
    return 1.0f - std::clamp((distance - 1.5f) / 1.8f, 0.0f, 1.0f);
}

SdlGLBuffer* TextureOf(const RefPtr<BufferImage>& image)
{
    return image ? dynamic_cast<SdlGLBuffer*>(image->GetBuffer().Get()) : nullptr;
}

} // namespace

WeatherOverlay::WeatherOverlay() = default;
WeatherOverlay::~WeatherOverlay() = default;

void WeatherOverlay::SetWeather(std::uint8_t kind, float intensity)
{
    if (!(intensity > 0.0f))
        intensity = 0.0f;
    intensity = std::min(intensity, 1.0f);
    std::size_t maximum = 0;
    if (kind == kRain)
        maximum = kMaxRainDrops;
    else if (kind == kSnow)
        maximum = kMaxSnowFlakes;
    const auto count = static_cast<std::size_t>(std::lround(static_cast<float>(maximum) * intensity));
    if (kind != m_kind || count != m_count)
        m_scattered = false;
    m_kind = kind;
    m_intensity = intensity;
    m_count = count;
}

float WeatherOverlay::Uniform(float low, float high)
{
    return low + (high - low) * static_cast<float>(m_random() - m_random.min()) /
                     static_cast<float>(m_random.max() - m_random.min());
}

void WeatherOverlay::Scatter(float width, float height)
{
    // A weather that changes keeps the particles it had, so that the fall runs on.
    const std::size_t kept = m_kind == kRain || m_kind == kSnow ? std::min(m_particles.size(), m_count) : 0;
    m_particles.resize(m_count);
    for (std::size_t i = kept; i < m_count; ++i)
        m_particles[i] = Particle{Uniform(0.0f, width), Uniform(0.0f, height), Uniform(0.8f, 1.2f), Uniform(0.0f, 1.0f)};
    m_width = width;
    m_height = height;
    m_scattered = true;
}

void WeatherOverlay::Refresh(float timeStep, float width, float height)
{
    if (m_count == 0 || !(width > 0.0f) || !(height > 0.0f))
        return;
    if (!m_scattered || width != m_width || height != m_height)
        Scatter(width, height);
    const bool rain = m_kind == kRain;
    // Pixels a second at speed 1: rain in streaks, snow slowly with a sway.
    const float fall = rain ? 950.0f : 70.0f;
    for (Particle& particle : m_particles)
    {
        const float down = fall * particle.speed * timeStep;
        particle.y += down;
        if (rain)
            particle.x -= down * kRainSlant;
        else
        {
            particle.phase += timeStep * 0.35f * particle.speed;
            particle.phase -= std::floor(particle.phase);
            particle.x += std::sin(particle.phase * kTwoPi) * 25.0f * timeStep;
        }
        // Out at the bottom: back in at the top, anywhere across; sideways: round the edge.
        if (particle.y >= height)
        {
            particle.y -= height;
            particle.x = Uniform(0.0f, width);
        }
        if (particle.x < 0.0f)
            particle.x += width;
        else if (particle.x >= width)
            particle.x -= width;
    }
}

void WeatherOverlay::Draw(Painter& painter, const RectF& client, float skyBrightness, float guiScale)
{
    if (m_count == 0 || !m_scattered || m_particles.size() != m_count)
        return;
    GLContext* context = GLContext::Current();
    if (context == nullptr || !context->SupportsPointSprites())
        return;
    const bool rain = m_kind == kRain;
    RefPtr<BufferImage>& image = rain ? m_rainTexture : m_snowTexture;
    if (!image)
        image = rain ? MakeTexture(kRainSide, &RainAlpha) : MakeTexture(kSnowSide, &SnowAlpha);
    SdlGLBuffer* texture = TextureOf(image);
    if (texture == nullptr)
        return;
    const float side = static_cast<float>(rain ? kRainSide : kSnowSide);
    // The square of each sprite stays inside the view: the particle's place is its top left.
    const float spanX = std::max(0.0f, client.right - client.left - side);
    const float spanY = std::max(0.0f, client.bottom - client.top - side);
    const float scaleX = m_width > 0.0f ? spanX / m_width : 0.0f;
    const float scaleY = m_height > 0.0f ? spanY / m_height : 0.0f;
    const PointF offset = painter.GetCurrentOffset();
    // At night the drops are as dim as the world they fall in, never quite black.
    const float tint = std::clamp(skyBrightness, 0.3f, 1.0f);
    const float red = (rain ? 0.72f : 1.0f) * tint;
    const float green = (rain ? 0.78f : 1.0f) * tint;
    const float blue = (rain ? 0.92f : 1.0f) * tint;
    const float alpha = rain ? 0.55f : 0.85f;
    m_points.clear();
    m_colors.clear();
    m_points.reserve(m_count * 3);
    m_colors.reserve(m_count * 4);
    for (const Particle& particle : m_particles)
    {
        m_points.insert(m_points.end(), {client.left + offset.x + particle.x * scaleX + side * 0.5f,
                                         client.top + offset.y + particle.y * scaleY + side * 0.5f, 0.5f});
        // Slower particles are farther away: fainter.
        const float near = std::clamp(particle.speed - 0.2f, 0.0f, 1.0f);
        m_colors.insert(m_colors.end(), {red, green, blue, alpha * near});
    }
    context->DrawPointSprites(m_points.data(), texture, m_count, guiScale, m_colors.data());
}

} // namespace Corvanth
