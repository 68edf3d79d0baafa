/*
 * Stands between the session's sprites and one 2D view, passing sky brightness, weather, captions
 * and screen offset on to the view and answering where it looks. It joins the sprites' list in its
 * constructor and leaves it through Detach.
 */
#include "ViewWeather.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/session/world/SessionSprites.h"
#include "game/view/draw/GameControl2D.h"
#include "net/session/GameSession.h"

namespace Corvanth
{

ViewWeather::ViewWeather(GameControl2D* view, GameSession* session)
    : m_view(view), m_session(session), m_clientSession(dynamic_cast<ClientGameSession*>(session)),
      m_sprites(session != nullptr ? dynamic_cast<SessionSprites*>(session->GetSpriteManager()) : nullptr)
{
    if (view == nullptr || session == nullptr)
        ThrowNullPointerException("##variable");
    if (m_sprites != nullptr)
        m_sprites->AddGameView(this);
}

// Clearing the pointer makes a repeated call do nothing, which SetCaption relies on once the view
// is gone.
void ViewWeather::Detach()
{
    if (m_sprites == nullptr)
        return;
    m_sprites->RemoveGameView(this);
    m_sprites = nullptr;
}

void ViewWeather::GetCentre(float& x, float& y, float& z) const
{
    const Vector3f centre = m_view->GetViewPosition();
    x = centre.x;
    y = centre.y;
    z = centre.z;
}

WorldSpace* ViewWeather::GetSpace() const
{
    SpriteSpace* space = m_view->GetSpace();
    if (space == nullptr)
        return nullptr;
    // One wrapper is reused for every call, so a pointer from an earlier call shows the newest
    // space.
    m_space.SetSpace(space);
    return &m_space;
}

void ViewWeather::SetSkyBrightness(float brightness)
{
    m_view->SetAmbientLight(brightness);
}

void ViewWeather::SetWeatherCode(std::uint16_t code)
{
    m_view->SetViewValue(code);
    // The code is the weather's kind; how heavy it is only the client's session knows.
    std::uint8_t kind = 0;
    // Stays 0 when the session is not a client session.
    float intensity = 0.0f;
    if (m_clientSession != nullptr)
        m_clientSession->GetWeather(kind, intensity);
    // Takes only the low eight bits of the code, whereas SetViewValue above gets all sixteen:
    // 0x0103 arrives here as 3.
    m_view->SetWeather(static_cast<std::uint8_t>(code), intensity);
}

// A view not yet on the desktop is kept: leaving counts only after it has been seen attached.
void ViewWeather::SetCaption(const std::u16string& caption)
{
    if (caption != m_caption)
    {
        m_caption = caption;
        m_view->ShowTutorial(caption);
    }
    // The caption is the last of the frame's steps: a view that has left the desktop leaves
    // the list here, after the frame's weather.
    if (m_view->IsAttached())
        m_seenAttached = true;
    else if (m_seenAttached)
        Detach();
}

void ViewWeather::SetScreenOffset(float x, float y)
{
    m_view->SetDrawOffset(x, y);
}

void ViewWeather::Trace()
{
    GC::AddRoot(m_view);
    GC::AddRoot(m_session);
    GC::AddRoot(m_sprites);
}

} // namespace Corvanth
