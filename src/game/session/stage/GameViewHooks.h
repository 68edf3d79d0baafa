#pragma once
// What the game session needs of the game view above it: the own player's controller, the
// handlers of the player's selected-action and spell-cast requests, the relation-tag source, the
// appearance creatures and the GM permission operation. The view (or a test fake) fills it; the
// session only calls it. Main thread only.

#include <string>

namespace Corvanth
{
class GCObject;
class GameSession;
class NetworkClient;
class SpellEventArgs;
class SpriteManager;
class ipacket;
} // namespace Corvanth

namespace Corvanth::Model
{
class Creature;
class RelationTagSource;
class SelectedActionEventArgs;
} // namespace Corvanth::Model

namespace Corvanth
{

class GameViewHooks
{
public:
    // The controller of the own player. HasController is false until the view made one; the
    // session then skips the controller calls.
    virtual bool HasController() const = 0;
    // A map change that may wait is deferred while this is true.
    virtual bool IsControllerBusy() const = 0;
    virtual void OnMapChangeDone() = 0;
    virtual void SetNoticeText(const std::u16string& text) = 0;
    // Called every frame: the target prompt while one is active, else empty.
    virtual void SetPromptText(const std::u16string& text) = 0;

    // Resolves and checks the target of the own player's selected action.
    virtual void ResolveActionTarget(Model::Creature* player, Model::SelectedActionEventArgs& args) = 0;
    // Performs the own player's spell or skill action.
    virtual void PerformAction(Model::Creature* player, SpellEventArgs& args) = 0;

    // The source of the relation tags that the session gives its sprite manager; may be null.
    virtual Model::RelationTagSource* CreateRelationTagSource() = 0;
    // A display creature from a serialized appearance record, and its name.
    virtual Model::Creature* CreateAppearanceCreature(ipacket& record, SpriteManager* manager,
                                                      std::u16string& name) = 0;
    virtual GCObject* CreateGmPermissionOperation(NetworkClient* client, GameSession* session) = 0;
    // A status text for the player; nothing until the client shows one.
    virtual void ShowStatusText(const std::u16string&) {}

protected:
    ~GameViewHooks() = default;
};

} // namespace Corvanth
