/*
 * Answers a game session's hooks by forwarding them to the view's free functions and to handlers
 * that the client installs. Notices, prompts, status texts and game messages all end at the one
 * status text handler, and are dropped while it is null. The handlers are shared by the whole
 * process, while the last prompt is kept per object.
 */
#include "ClientViewHooks.h"

#include "core/GC.h"
#include "core/Text.h"
#include "core/system/UserFolders.h"
#include "game/view/controls/AppearanceCreature.h"
#include "game/view/draw/AlignmentTagSource.h"
#include "game/view/input/ActionTargeting.h"
#include "game/view/input/PlayerInputController.h"

namespace Corvanth
{
namespace
{

void (*g_statusTextHandler)(const std::u16string& text) = nullptr;
std::string (*g_picturesDirectoryHandler)() = nullptr;

} // namespace

void ClientViewHooks::ShowStatusText(const std::u16string& text)
{
    if (g_statusTextHandler != nullptr)
        g_statusTextHandler(text);
}

void ClientViewHooks::SetStatusTextHandler(void (*handler)(const std::u16string& text))
{
    g_statusTextHandler = handler;
}

void ClientViewHooks::ShowGameMessage(const std::u16string& text)
{
    if (g_statusTextHandler != nullptr)
        g_statusTextHandler(text);
}

void ClientViewHooks::SetPicturesDirectoryHandler(std::string (*handler)())
{
    g_picturesDirectoryHandler = handler;
}

std::string ClientViewHooks::GetPicturesDirectory()
{
    // The leading :: picks the free function; without it the name would find this member, which
    // would call itself without end.
    return g_picturesDirectoryHandler != nullptr ? g_picturesDirectoryHandler() : ::Corvanth::GetPicturesDirectory();
}

bool ClientViewHooks::HasController() const
{
    return PlayerInputController::GetAttached() != nullptr;
}

bool ClientViewHooks::IsControllerBusy() const
{
    // The controller starts the next step the moment the last one ends, so a held key would keep
    // a "busy while walking" controller busy for the whole deferral: map changes never wait.
    return false;
}

void ClientViewHooks::ResolveActionTarget(Model::Creature* player, Model::SelectedActionEventArgs& args)
{
    ::Corvanth::ResolveActionTarget(FindClientSession(player), args, player);
}

// The session is looked up from the player on each call, so these hooks keep no session pointer of
// their own.
void ClientViewHooks::PerformAction(Model::Creature* player, SpellEventArgs& args)
{
    ::Corvanth::PerformAction(player, args, FindClientSession(player));
}

void ClientViewHooks::SetNoticeText(const std::u16string& text)
{
    if (!text.empty())
        ShowGameMessage(text);
}

void ClientViewHooks::SetPromptText(const std::u16string& text)
{
    if (text == m_prompt)
        return;
    // Stored even when empty, so that a cleared prompt can be posted again: the calls "A", "A",
    // "", "A" post "A" twice.
    m_prompt = text;
    if (!text.empty())
        ShowGameMessage(text);
}

Model::Creature* ClientViewHooks::CreateAppearanceCreature(ipacket& record, SpriteManager* manager,
                                                           std::u16string& name)
{
    return ::Corvanth::CreateAppearanceCreature(record, manager, name);
}

Model::RelationTagSource* ClientViewHooks::CreateRelationTagSource()
{
    // Each call makes a new collectable object, and the hooks keep no reference to it.
    return GC::New<AlignmentTagSource>();
}

} // namespace Corvanth
