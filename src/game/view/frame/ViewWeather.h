#pragma once
// The game view as the game session's weather sees it: the first view of the session's view
// list, on which the session's per-frame effects act. The music and the ambient sounds go to the
// space the view shows, the sky brightness becomes the view's ambient light, the weather code its
// view value and (with the session's intensity) the rain or snow it draws, the caption its
// tutorial text and the screen offset its draw offset. The client makes one with the game view;
// it leaves the session's list when detached or once its view has left the desktop.
// Collectable; main thread.

#include "core/GCObject.h"
#include "game/session/world/SessionSpace.h"
#include "net/session/SessionWorld.h"

#include <string>

namespace Corvanth
{

class ClientGameSession;
class GameControl2D;
class GameSession;
class SessionSprites;

class ViewWeather final : public virtual GCObject, public WeatherView
{
public:
    // Joins the session's view list. A null view or session throws the argument-null error.
    ViewWeather(GameControl2D* view, GameSession* session);

    // Leaves the session's view list; again does nothing.
    void Detach();
    bool IsListed() const { return m_sprites != nullptr; }
    GameControl2D* GetView() const { return m_view; }

    // ---- WeatherView ----
    void GetCentre(float& x, float& y, float& z) const override;
    WorldSpace* GetSpace() const override;
    void SetSkyBrightness(float brightness) override;
    void SetWeatherCode(std::uint16_t code) override;
    // Only a changed caption reaches the view, so that the session's empty caption of every
    // frame leaves the view's other tutorial texts alone.
    void SetCaption(const std::u16string& caption) override;
    void SetScreenOffset(float x, float y) override;

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.ViewWeather"; }
    std::size_t GetSize() const override { return sizeof(ViewWeather); }

protected:
    ~ViewWeather() override = default;

private:
    GameControl2D* m_view;
    GameSession* m_session;
    ClientGameSession* m_clientSession;
    SessionSprites* m_sprites;
    mutable SessionSpace m_space;
    std::u16string m_caption;
    bool m_seenAttached = false;
};

} // namespace Corvanth
