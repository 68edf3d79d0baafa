#pragma once
// Where the game window and the lower toolbar reach windows that are built elsewhere or later:
// one slot per window, filled by the code that builds it. An empty key slot leaves its key
// handled with nothing opened; an empty session-event slot writes "No window for session event
// N." to standard error once per process. Main thread.

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace Corvanth
{

class Element;
class GameSession;
class GCObject;
class GuiManager;
class ItemDropEventArgs;
class LowerGameToolbar;
class Sprite;

struct GameWindowSlots
{
    static constexpr std::size_t kSessionEventCount = 17;

    // Keys of the game window: Escape's main menu, F5 and Shift+F4 (market list), F6 (party or
    // join), F10 (log-off window), F12 (GM menu toggle).
    std::function<void(GuiManager*)> openMainMenu;
    std::function<void(GuiManager*)> openMarketList;
    std::function<void(Element* container, GameSession* session)> openPartyOrJoin;
    std::function<void(Element* container)> openLogoff;
    std::function<void(GuiManager*)> toggleGmMenu;

    // The windows of the session's numbered events, under the toolbar form's parent; the model
    // is the event's object (null for events without one).
    using SessionEventOpener = std::function<void(LowerGameToolbar& toolbar, Element* parent, GCObject* model)>;
    std::array<SessionEventOpener, kSessionEventCount> sessionEvents;

    // The toolbar's own windows: the drop quantity of a dropped item, the window buttons (by
    // their layout name; a button without an entry does nothing), the creature the death screen,
    // party tracker and quick-access slots follow, and the party tracker's header text and party
    // window.
    std::function<void(LowerGameToolbar& toolbar, Element* parent, ItemDropEventArgs& args)> openDropQuantity;
    std::map<std::string, std::function<void(LowerGameToolbar& toolbar)>, std::less<>> windowButtons;
    std::function<void(LowerGameToolbar& toolbar, Sprite* oldCreature, Sprite* newCreature)> bindCreature;
    std::function<std::u16string(LowerGameToolbar& toolbar)> partyHeaderText;
    std::function<void(LowerGameToolbar& toolbar)> openPartyWindow;
    // The mail compose window of the player context menu's "Send mail", addressed to the name.
    std::function<void(Element* parent, GameSession* session, const std::u16string& to)> openMailCompose;
    // "~preview": the map preview of the player's surroundings (the game view's, unless replaced).
    std::function<void(GuiManager*, Sprite* creature)> previewCurrentMap;

    static GameWindowSlots& Process();
};

// The once-per-process line for an empty session-event slot.
void ReportMissingSessionWindow(std::size_t event);

} // namespace Corvanth
