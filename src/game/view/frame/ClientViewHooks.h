#pragma once
// The hooks the client hands its game sessions: the controller part is the player controller
// that a game view attached (none until one did, and the session then skips the controller
// calls); map changes never wait; the notice and prompt texts become status lines of the game
// (ShowGameMessage); the selected-action road is answered by the targeting and perform
// handlers. Main thread only.

#include "game/session/stage/GameViewHooks.h"

#include <string>

namespace Corvanth
{

class ClientViewHooks final : public GameViewHooks
{
public:
    bool HasController() const override;
    bool IsControllerBusy() const override;
    void OnMapChangeDone() override {}
    // A non-empty notice is one status line.
    void SetNoticeText(const std::u16string& text) override;
    // Called every frame: a prompt becomes one status line when it changes to a non-empty text.
    void SetPromptText(const std::u16string& text) override;

    void ResolveActionTarget(Model::Creature* player, Model::SelectedActionEventArgs& args) override;
    void PerformAction(Model::Creature* player, SpellEventArgs& args) override;

    // The tags of the creatures' alignment bytes.
    Model::RelationTagSource* CreateRelationTagSource() override;
    Model::Creature* CreateAppearanceCreature(ipacket& record, SpriteManager* manager,
                                              std::u16string& name) override;
    GCObject* CreateGmPermissionOperation(NetworkClient*, GameSession*) override { return nullptr; }
    // Hands the text to the client's game messages (ShowGameMessage), when the client set one.
    void ShowStatusText(const std::u16string& text) override;

    // The client's ShowGameMessage; null drops status texts.
    static void SetStatusTextHandler(void (*handler)(const std::u16string& text));
    // Posts the text through the client's ShowGameMessage; nothing without one.
    static void ShowGameMessage(const std::u16string& text);
    // Where the view writes pictures (the map preview); without a handler the user's pictures
    // folder of the system layer. Null restores that.
    static void SetPicturesDirectoryHandler(std::string (*handler)());
    static std::string GetPicturesDirectory();

private:
    std::u16string m_prompt;
};

} // namespace Corvanth
