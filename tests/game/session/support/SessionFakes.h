#pragma once
// The stand-ins of the session's neighbours above it: a game view that records what the session
// asks of it, the stage factory that the client builds over GameSessionFactory, and the player
// template document. Test code.

#include "game/session/stage/GameSessionFactory.h"
#include "game/session/stage/GameViewHooks.h"
#include "net/session/NetNeighbours.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

namespace Corvanth::Testing
{

// The player template, named Ann.
inline void WritePlayerTemplate(const TempDir& folder)
{
    folder.WriteFile(GameSessionResources::kDefaultPlayerTemplate,
                     "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>"
                     "<Strings><String Key=\"Name\" Value=\"Ann\"/></Strings></Object>\n");
}

// Records what the session asks of the game view.
class FakeGameViewHooks final : public GameViewHooks
{
public:
    bool HasController() const override { return controller; }
    bool IsControllerBusy() const override { return busy; }
    void OnMapChangeDone() override { ++mapChangesDone; }
    void SetNoticeText(const std::u16string& text) override { notices.push_back(text); }
    void SetPromptText(const std::u16string& text) override
    {
        promptText = text;
        ++promptUpdates;
    }
    void ResolveActionTarget(Model::Creature* player, Model::SelectedActionEventArgs&) override
    {
        resolvedFor.push_back(player);
    }
    void PerformAction(Model::Creature* player, SpellEventArgs&) override { performedFor.push_back(player); }
    Model::RelationTagSource* CreateRelationTagSource() override { return nullptr; }
    // Null without a real game view's hooks to make the display creature.
    Model::Creature* CreateAppearanceCreature(ipacket& record, SpriteManager* manager, std::u16string& name) override
    {
        return appearances != nullptr ? appearances->CreateAppearanceCreature(record, manager, name) : nullptr;
    }
    GCObject* CreateGmPermissionOperation(NetworkClient*, GameSession*) override { return nullptr; }
    void ShowStatusText(const std::u16string& text) override { statusTexts.push_back(text); }

    GameViewHooks* appearances = nullptr;
    bool controller = true;
    bool busy = false;
    int mapChangesDone = 0;
    std::vector<std::u16string> notices;
    std::u16string promptText;
    int promptUpdates = 0;
    std::vector<Model::Creature*> resolvedFor;
    std::vector<Model::Creature*> performedFor;
    std::vector<std::u16string> statusTexts;
};

// The client's stage factory as the client program builds it: a pass-through server list and
// the session and sprite manager of GameSessionFactory.
class SessionStageFactory final : public ClientStageFactory
{
public:
    explicit SessionStageFactory(GameSessionResources resources) : sessions(std::move(resources)) {}

    ConnectionStage* CreateServerListStage(NetService&, ConnectionStage*) override { return nullptr; }
    ConnectionStage* CreateGameSession(NetService& service, ConnectionStage* previous) override
    {
        return sessions.CreateGameSession(service, previous);
    }
    SessionSpriteManager* CreateSpriteManager() override { return sessions.CreateSpriteManager(); }

    GameSessionFactory sessions;
};

} // namespace Corvanth::Testing
