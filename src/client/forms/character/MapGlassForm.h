#pragma once
// The controller of one opening of the map glass: the minimap of the viewed character's
// surroundings, the name of the sector it stands in (set only when it changes), and the buttons:
// "Close", "Resize" (the other size), "Ping" (drags a ping marker) and "World Map" (no action).
// Its holder keeps it; the form keeps its layout's names. Collectable; main thread.

#include "client/WindowCloseListener.h"
#include "client/forms/WindowAnchor.h"
#include "core/EventArgs.h"
#include "gui/ElementXmlContext.h"

#include <string>

namespace Corvanth
{

class Form;
class GameSession;
class Label;
class MapGlassHolder;
class Minimap;
class PlayerSpriteSource;

namespace Model
{
class Creature;
}

class MapGlassForm final : public WindowCloseListener, public WindowController
{
public:
    // Reports its form and its minimap to the holder through form and minimap.
    MapGlassForm(Form*& form, Minimap*& minimap, const ElementKeyMap& keys, std::string_view layoutPath,
                 GameSession* session, MapGlassHolder* holder);

    // The creature the game window's view steers; null without a session, a view or a single
    // controlled creature.
    static Model::Creature* GetViewedCreature(GameSession* session);

    Label* GetSectorLabel() const { return m_sectorName; }
    Minimap* GetMinimap() const { return m_minimap; }
    // The sector name shown last (UTF-8).
    const std::string& GetShownSectorName() const { return m_lastSectorName; }

    void OnWorldMapClick();
    void OnCloseClick();
    void OnResizeClick();
    void OnPingClick();
    // Per frame: the label follows the creature's "Sector Name".
    void RefreshSector();

    std::string_view GetTypeName() const override { return "MapGlassForm"; }
    std::size_t GetSize() const override { return sizeof(MapGlassForm); }
    void Trace() override;

protected:
    ~MapGlassForm() override = default;
    void OnWindowClosed() override;

private:
    Form* m_form;
    GameSession* m_session;
    Minimap* m_minimap = nullptr;
    MapGlassHolder* m_holder;
    Label* m_sectorName = nullptr;
    std::string m_lastSectorName;
    PlayerSpriteSource* m_spriteSource = nullptr;
};

} // namespace Corvanth
