/*
 * Keeps at most one map glass window and remembers the size it was last opened in. A non-null form
 * is what counts as open, and form, minimap and controller are cleared together. Pings pass
 * through here and can open the window first.
 */
#include "MapGlassHolder.h"

#include "MapGlassForm.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/view/controls/Minimap.h"
#include "gui/controls/Form.h"
#include "net/session/GameSession.h"
#include "world/sprites/SpriteListing.h"

namespace Corvanth
{

MapGlassHolder::MapGlassHolder(Element* parent, GameSession* session) : m_parent(parent), m_session(session)
{
    if (parent == nullptr)
        ThrowNullPointerException("parent");
    if (session == nullptr)
        ThrowNullPointerException("session");
}

void MapGlassHolder::OnPing(MinimapPingEventArgs& args)
{
    if (!IsOpen())
    {
        if (!args.GetShow())
            return;
        // Opening fills m_minimap before it returns, so the ping that opened the glass is also
        // shown on it.
        Open(m_large);
    }
    if (m_minimap != nullptr)
        m_minimap->Ping(dynamic_cast<SpriteLocation*>(args.GetSpace()), args.GetX(), args.GetY(), args.GetLevel());
}

void MapGlassHolder::Close()
{
    if (m_form == nullptr)
        return;
    // The fields are cleared before the form closes, so IsOpen is already false meanwhile and
    // OnWindowClosed finds no matching controller.
    Form* form = m_form;
    m_form = nullptr;
    m_minimap = nullptr;
    m_controller = nullptr;
    form->Close();
}

void MapGlassHolder::Open(bool large)
{
    if (IsOpen())
    {
        if (large == m_large)
            return;
        Close();
    }
    m_large = large;
    const char* path = large ? kLargeLayoutPath : kSmallLayoutPath;
    const ElementKeyMap keys = Element::FromFile(path, m_parent);
    // m_form and m_minimap are passed by reference and filled inside the constructor; m_controller
    // is set once it returns.
    m_controller = GC::New<MapGlassForm>(m_form, m_minimap, keys, path, m_session, this);
}

void MapGlassHolder::OnWindowClosed(MapGlassForm* controller)
{
    // Mended: a glass closed by anything but the holder (its parent torn down) is forgotten, so
    // the next opening builds a new one instead of taking the closed one for open.
    if (controller != m_controller)
        return;
    m_form = nullptr;
    m_minimap = nullptr;
    m_controller = nullptr;
}

void MapGlassHolder::Trace()
{
    GC::AddRoot(m_form);
    GC::AddRoot(m_parent);
    GC::AddRoot(m_session);
    GC::AddRoot(m_minimap);
    GC::AddRoot(m_controller);
}

} // namespace Corvanth
