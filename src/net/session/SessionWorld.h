#pragma once
// What the game session's weather and effects need of the world and the game views, as narrow
// interfaces that those subsystems implement. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

namespace Corvanth
{

// A sprite space of the world: its tile bounds and its sound events.
class WorldSpace
{
public:
    // Left, top, right, bottom of the space's tile map; false without one.
    virtual bool GetTileBounds(std::int32_t& left, std::int32_t& top, std::int32_t& right,
                               std::int32_t& bottom) const = 0;
    virtual void PlaySoundAt(float x, float y, float z, float delay, std::string_view sound) = 0;
    virtual void PlayNamedSoundAt(std::string_view name) = 0;

protected:
    ~WorldSpace() = default;
};

// A game view on which the weather acts.
class WeatherView
{
public:
    virtual void GetCentre(float& x, float& y, float& z) const = 0;
    // Null when the view shows no space.
    virtual WorldSpace* GetSpace() const = 0;
    virtual void SetSkyBrightness(float brightness) = 0;
    virtual void SetWeatherCode(std::uint16_t code) = 0;
    virtual void SetCaption(const std::u16string& caption) = 0;
    virtual void SetScreenOffset(float x, float y) = 0;

protected:
    ~WeatherView() = default;
};

// The session's sprite manager as the weather sees it.
class SessionWorld
{
public:
    // The first game view of the view list; null when there is none.
    virtual WeatherView* GetFirstGameView() = 0;
    // The frame time of the frame being run, in seconds.
    virtual float GetFrameStep() const = 0;
    // A free-standing effect sprite of the sprite manager, started with the effect number,
    // advanced by the given seconds and placed at the cell of the space.
    virtual void SpawnFreeStandingEffect(WorldSpace& space, std::int32_t effectNumber, float advanceSeconds,
                                         std::int32_t x, std::int32_t y) = 0;

protected:
    ~SessionWorld() = default;
};

} // namespace Corvanth
