#pragma once
// The creature the character windows show: the one sprite the game session's view steers, when
// it is a creature. Main thread.

namespace Corvanth
{

class ConnectionStage;
class GameSession;
class GuiManager;
class NetService;
class SessionSpriteManager;
class Sprite;
class SpriteManager;
class WeakReference;

namespace Model
{
class Creature;
} // namespace Model

// The current game session of the manager's network service; without one the argument-null error.
GameSession* GetCurrentGameSession(GuiManager* manager);
// Null when the view steers no sprite, several or one that is no creature. A null session, or a
// session whose sprites have no game view, throws the argument-null error.
Model::Creature* GetSelectedCreature(GameSession* session);
// The same without the failure: null without a session or a game view, so that a window
// refreshed then shows nothing.
Model::Creature* FindSelectedCreature(GameSession* session);
Model::Creature* FindSelectedCreature(GuiManager* manager);

// FindSelectedCreature for a window that asks every frame: the network service, its game
// session, the session's sprites and the creature are converted again only when they changed,
// and are held weakly. The owner traces it.
class SelectedCreatureSource
{
public:
    Model::Creature* Find(GuiManager* manager);
    void Trace();

private:
    // Beside each weak reference its object, used only while the reference still names it.
    WeakReference* m_service = nullptr;
    NetService* m_serviceObject = nullptr;
    WeakReference* m_stage = nullptr;
    ConnectionStage* m_stageObject = nullptr;
    GameSession* m_session = nullptr;
    WeakReference* m_sprites = nullptr;
    SessionSpriteManager* m_spritesObject = nullptr;
    SpriteManager* m_spriteManager = nullptr;
    WeakReference* m_sprite = nullptr;
    Sprite* m_spriteObject = nullptr;
    Model::Creature* m_creature = nullptr;
};

} // namespace Corvanth
