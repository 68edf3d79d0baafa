#pragma once
// The popup menu offered for a player (or for oneself), from a list row by name or from the
// game view for a sprite: join the player's party, view mail, whisper, send mail, trade and, for
// game masters, warp, mute and kick. Built once from the state when it opens; each action checks
// again when chosen. Kept by its popup, which its entries' actions reach it through.
// Collectable; main thread.

#include "core/TagValue.h"

#include <string>
#include <string_view>

namespace Corvanth
{

class Element;
class GameControlBase;
class GameSession;
class GCObject;
class GuiManager;
class Menu;
class Sprite;

namespace Model
{
class Creature;
}

class PlayerContextMenu final : public TagValue
{
public:
    // The menu for the name (taken from a "Player" sprite when it is empty) and the sprite, or
    // none when no entry applies. A null parent or game control throws the argument-null error,
    // and so does the lack of a game session when the entries are checked.
    static PlayerContextMenu* Open(const std::u16string& name, Element* parent, Sprite* sprite,
                                   GameControlBase* gameControl);

    PlayerContextMenu(const std::u16string& name, Element* parent, Sprite* sprite, GameControlBase* gameControl);

    // Null when no entry applied.
    Menu* GetMenu() const { return m_menu; }
    const std::u16string& GetName() const { return m_name; }
    Sprite* GetSprite() const { return m_sprite; }

    bool IsSelf() const;
    bool CanJoinParty() const;
    bool CanTrade() const;
    bool HasGameMasterRights() const;

    // A chat-command form of a player name: every space becomes "/". False, leaving text alone,
    // for a name with control characters, which a command must never carry.
    static bool FormatCommandName(std::u16string_view name, std::u16string& text);
    // The party join request for the named online player as the own creature. Mended: a player
    // whose id does not fit the request's byte is told unavailable under messageParent instead.
    // True when the request went out.
    static bool RequestJoin(GameSession* session, GCObject* own, std::u16string_view name, Element* messageParent);

    void OnJoinParty();
    void OnViewMail();
    void OnPrivateMessage();
    void OnSendMail();
    void OnTrade();
    void OnWarpToThem();
    void OnWarpToMe();
    void OnMute();
    void OnKick();

    std::string_view GetTypeName() const override { return "PlayerContextMenu"; }
    std::size_t GetSize() const override { return sizeof(PlayerContextMenu); }
    void Trace() override;

protected:
    ~PlayerContextMenu() override = default;

private:
    GameSession* GetSession() const;
    Model::Creature* GetOwnCreature() const;
    void SendGameMasterCommand(std::u16string_view prefix);

    GameControlBase* m_gameControl;
    Element* m_parent;
    GuiManager* m_manager;
    Menu* m_menu = nullptr;
    std::u16string m_name;
    Sprite* m_sprite;
};

} // namespace Corvanth
