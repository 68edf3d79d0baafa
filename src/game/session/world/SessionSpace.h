#pragma once
// A sprite space of the world as the session's weather sees it: the tile bounds of its map, the
// positioned sounds it raises (delayed, to the views that follow it) and its named sound, the
// music of the place. Follows whatever space it is given; main thread.

#include "net/session/SessionWorld.h"

namespace Corvanth
{

class SpriteSpace;

class SessionSpace final : public WorldSpace
{
public:
    SessionSpace() = default;
    ~SessionSpace() = default;
    SessionSpace(const SessionSpace&) = delete;
    SessionSpace& operator=(const SessionSpace&) = delete;

    void SetSpace(SpriteSpace* space) { m_space = space; }
    SpriteSpace* GetSpriteSpace() const { return m_space; }

    bool GetTileBounds(std::int32_t& left, std::int32_t& top, std::int32_t& right,
                       std::int32_t& bottom) const override;
    void PlaySoundAt(float x, float y, float z, float delay, std::string_view sound) override;
    void PlayNamedSoundAt(std::string_view name) override;

private:
    SpriteSpace* m_space = nullptr;
};

} // namespace Corvanth
