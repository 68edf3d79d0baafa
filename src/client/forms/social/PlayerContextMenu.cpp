/*
 * Builds a popup of actions for one player and carries out the one that is picked. The constructor
 * settles the name, tests which actions apply and collects them as entries; a menu is shown only
 * when there is at least one, and it then holds this object through a tag, so the delegates keep a
 * live target. Joining and trading test their conditions again when picked, since the state may
 * have changed while the menu was open. Whispers and GM commands carry the name in its command
 * form, while a join request first looks it up among the online players.
 */
#include "PlayerContextMenu.h"

#include "client/forms/MessageBox.h"
#include "client/forms/SelectedCreature.h"
#include "client/forms/game/GameWindowSlots.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "game/model/creatures/Creature.h"
#include "game/view/frame/GameControlBase.h"
#include "gui/GuiManager.h"
#include "gui/controls/DelegateHolder.h"
#include "gui/controls/Menu.h"
#include "net/session/GameSession.h"

#include <cstdio>
#include <vector>

namespace Corvanth
{
namespace
{

// The popup keeps the menu object, so the entries' actions work as long as it is shown.
const TagKey kContextMenuTag("Player Context Menu");

// Ids from 0 to 255 fit the single byte the join and trade requests have for them; 256 and above
// are turned down before sending.
constexpr std::int32_t kLargestByteId = 255;

// Entries are gathered before any popup exists, so an empty list can end the constructor without
// showing a menu.
struct Entry
{
    const char* icon;
    const char* text;
    DelegateHolder* action;
};

// The online player of that name as the join request matches it: trimmed, A-Z without case.
const OnlinePlayer* FindOnline(const std::vector<OnlinePlayer>& players, std::u16string_view name)
{
    // The wanted name is trimmed and lowered once, before the loop, so " ann " finds a listed
    // "Ann". The first match wins, and the result points into the caller's vector, so it must not
    // outlive it.
    const std::u16string wanted = ToLowerAscii(Trim(name));
    for (const OnlinePlayer& player : players)
        if (ToLowerAscii(player.name) == wanted)
            return &player;
    return nullptr;
}

void ShowUnavailable(Element* parent)
{
    // Without an element to show the message under, the refusal stays silent.
    if (parent != nullptr)
        MessageBox::ShowLocalized(parent, "@lang:Party.PlayerUnavailable", 0);
}

} // namespace

PlayerContextMenu* PlayerContextMenu::Open(const std::u16string& name, Element* parent, Sprite* sprite,
                                           GameControlBase* gameControl)
{
    if (parent == nullptr || gameControl == nullptr)
        ThrowNullPointerException("##variable");
    // The object is returned even when no entry applied; no popup holds it then.
    return GC::New<PlayerContextMenu>(name, parent, sprite, gameControl);
}

// The manager is read in the initializer list, which runs before the null check in the body, so a
// null parent has to be tolerated there for the throw to be reached.
PlayerContextMenu::PlayerContextMenu(const std::u16string& name, Element* parent, Sprite* sprite,
                                     GameControlBase* gameControl)
    : m_gameControl(gameControl), m_parent(parent), m_manager(parent != nullptr ? parent->GetManager() : nullptr),
      m_name(name), m_sprite(sprite)
{
    if (parent == nullptr || gameControl == nullptr)
        ThrowNullPointerException("##variable");
    // This must run before the tests below, which all read m_name. A name passed in wins over the
    // sprite's own, and a sprite of another type lends none, so its menu gets no entry that needs
    // a name.
    if (m_name.empty() && m_sprite != nullptr && m_sprite->GetTypeName() == "Player")
        if (auto* creature = dynamic_cast<Model::Creature*>(m_sprite))
            m_name = creature->GetDisplayName();

    const bool self = IsSelf();
    const bool named = !m_name.empty();
    std::vector<Entry> entries;
    // The order of these blocks is the order of the lines in the menu.
    if (CanJoinParty())
        entries.push_back({"minicons:party@4x.png", "@lang:JoinParty",
                           DelegateHolder::Create<&PlayerContextMenu::OnJoinParty>(this)});
    if (self)
        entries.push_back({"minicons:mail@4x.png", "@lang:ViewMail",
                           DelegateHolder::Create<&PlayerContextMenu::OnViewMail>(this)});
    if (!self && named)
    {
        entries.push_back({"minicons:chat-bubble@4x.png", "@lang:PrivateMessage",
                           DelegateHolder::Create<&PlayerContextMenu::OnPrivateMessage>(this)});
        entries.push_back({"minicons:mail-compose@4x.png", "@lang:SendMail",
                           DelegateHolder::Create<&PlayerContextMenu::OnSendMail>(this)});
    }
    if (CanTrade())
        entries.push_back({"minicons:trade@4x.png", "@lang:Trade", DelegateHolder::Create<&PlayerContextMenu::OnTrade>(this)});
    // These commands address their target by name alone, so a sprite without a name gets none of
    // them.
    if (HasGameMasterRights() && named && !self)
    {
        entries.push_back({"minicons:spells@4x.png", "GM: Warp To Them",
                           DelegateHolder::Create<&PlayerContextMenu::OnWarpToThem>(this)});
        entries.push_back({"minicons:spells@4x.png", "GM: Warp To Me",
                           DelegateHolder::Create<&PlayerContextMenu::OnWarpToMe>(this)});
        entries.push_back({"minicons:player-kick-block-mute@4x.png", "GM: Mute",
                           DelegateHolder::Create<&PlayerContextMenu::OnMute>(this)});
        entries.push_back({"minicons:player-kick-block-mute@4x.png", "GM: Kick",
                           DelegateHolder::Create<&PlayerContextMenu::OnKick>(this)});
    }
    if (entries.empty())
        return;

    m_menu = Menu::ShowPopupAtMouse(m_name, m_manager);
    m_menu->SetTagValue(kContextMenuTag, this);
    for (const Entry& entry : entries)
        Menu::AddIconItem(m_menu, entry.text, entry.icon, entry.action);
}

GameSession* PlayerContextMenu::GetSession() const
{
    return GetCurrentGameSession(m_manager);
}

Model::Creature* PlayerContextMenu::GetOwnCreature() const
{
    return m_gameControl->GetControlledCreature();
}

// The name is compared exactly, case included. The sprite comparison then catches the own creature
// when the menu was opened under an empty or different name. Without an own creature nobody counts
// as self.
bool PlayerContextMenu::IsSelf() const
{
    Model::Creature* own = GetOwnCreature();
    if (own == nullptr)
        return false;
    if (!m_name.empty())
    {
        const std::u16string ownName = own->GetDisplayName();
        if (!ownName.empty() && ownName == m_name)
            return true;
    }
    return m_sprite != nullptr && dynamic_cast<Model::Creature*>(m_sprite) == own;
}

bool PlayerContextMenu::CanJoinParty() const
{
    Model::Creature* own = GetOwnCreature();
    // The order matters: own is tested before it is used, and the session is asked last, once the
    // local conditions hold.
    return own != nullptr && !own->IsInParty() && !m_name.empty() && !IsSelf() && GetSession()->IsPlayer(own);
}

bool PlayerContextMenu::CanTrade() const
{
    Model::Creature* own = GetOwnCreature();
    auto* target = dynamic_cast<Model::Creature*>(m_sprite);
    // Trading needs a creature sprite, so a menu opened by name alone never offers it.
    return own != nullptr && target != nullptr && GetSession()->ArePlayers(own, target);
}

bool PlayerContextMenu::HasGameMasterRights() const
{
    return GetSession()->HasTag("GM");
}

bool PlayerContextMenu::FormatCommandName(std::u16string_view name, std::u16string& text)
{
    // The result is built aside and moved out only at the end, which is what leaves text untouched
    // on failure. An empty name succeeds and gives an empty text.
    std::u16string formatted;
    formatted.reserve(name.size());
    for (const char16_t unit : name)
    {
        if (unit < 0x20 || unit == 0x7F)
            return false;
        formatted.push_back(unit == u' ' ? u'/' : unit);
    }
    text = std::move(formatted);
    return true;
}

bool PlayerContextMenu::RequestJoin(GameSession* session, GCObject* own, std::u16string_view name,
                                    Element* messageParent)
{
    if (session == nullptr)
        ThrowNullPointerException("##variable");
    if (!session->IsPlayer(own))
        return false;
    std::vector<OnlinePlayer> players;
    session->GetOnlinePlayers(players);
    const OnlinePlayer* player = FindOnline(players, name);
    // An unknown or offline name fails without a message; only an id outside the byte range is
    // reported to the player.
    if (player == nullptr)
        return false;
    if (player->id < 0 || player->id > kLargestByteId)
    {
        ShowUnavailable(messageParent);
        return false;
    }
    // The lookup above only decides whether to send. The request carries the name as the caller
    // gave it, not the listed spelling.
    return session->SendNamedPlayerCommand(own, name);
}

void PlayerContextMenu::OnJoinParty()
{
    if (CanJoinParty())
        RequestJoin(GetSession(), GetOwnCreature(), m_name, m_parent);
}

void PlayerContextMenu::OnViewMail()
{
    GetSession()->OpenMailbox();
}

void PlayerContextMenu::OnPrivateMessage()
{
    std::u16string name;
    if (!FormatCommandName(m_name, name))
        return;
    // This only fills the chat line and sends nothing. "Ann Lee" gives "t Ann/Lee ", where the
    // last space separates the name from the message still to be typed.
    if (LowerGameToolbar* toolbar = LowerGameToolbar::Find(m_manager))
        toolbar->SetChatLine(u"t " + name + u" ");
}

void PlayerContextMenu::OnSendMail()
{
    const auto& opener = GameWindowSlots::Process().openMailCompose;
    if (!opener)
    {
        std::fprintf(stderr, "No mail compose window to open.\n");
        return;
    }
    // The name goes in its plain form here, spaces kept, because it is not part of a chat command.
    opener(m_parent, GetSession(), m_name);
}

void PlayerContextMenu::OnTrade()
{
    // Passing this test also proves that m_sprite is not null, which the id check below relies on.
    if (!CanTrade())
        return;
    // Mended: the request carries the target's id in one byte; a larger id would name another
    // object.
    if (m_sprite->GetId() < 0 || m_sprite->GetId() > kLargestByteId)
    {
        ShowUnavailable(m_parent);
        return;
    }
    GetSession()->RequestTrade(m_sprite);
}

void PlayerContextMenu::SendGameMasterCommand(std::u16string_view prefix)
{
    // Mended: the name goes the way "t " lines carry it, so "Ann Lee" cannot end at "Ann".
    std::u16string name;
    if (!FormatCommandName(m_name, name))
        return;
    // The prefixes end in a space, so "GM MUTE " and "Ann Lee" become "GM MUTE Ann/Lee".
    GetSession()->SendChat(std::u16string(prefix) + name);
}

void PlayerContextMenu::OnWarpToThem()
{
    SendGameMasterCommand(u"GM WARP TO ");
}

void PlayerContextMenu::OnWarpToMe()
{
    SendGameMasterCommand(u"GM WARP ");
}

void PlayerContextMenu::OnMute()
{
    SendGameMasterCommand(u"GM MUTE ");
}

void PlayerContextMenu::OnKick()
{
    SendGameMasterCommand(u"GM KICK ");
}

void PlayerContextMenu::Trace()
{
    GC::AddRoot(m_gameControl);
    GC::AddRoot(m_parent);
    GC::AddRoot(m_menu);
    GC::AddRoot(m_sprite);
}

} // namespace Corvanth
