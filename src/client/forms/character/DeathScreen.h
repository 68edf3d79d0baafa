#pragma once
// The death screen: shown while the creature the game follows is dead, with a "Respawn" button
// that asks the server to bring the character back. The lower game toolbar holds it and tells it
// which creature to watch; the creature's and the button's handlers hold it only weakly.
// Collectable; main thread.

#include "core/TagValue.h"

namespace Corvanth
{

class Element;
class Form;
class GameSession;
class Sprite;

namespace Model
{
class Creature;
}

class DeathScreen : public TagValue
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Death Screen/Layout.xml";

    // A null session or parent throws the argument-null error.
    static DeathScreen* Create(GameSession* session, Element* parent);

    DeathScreen(GameSession* session, Element* parent);

    // Follows the creature (null for none): shows the screen while it is dead, closes it otherwise.
    virtual void SetWatchedCreature(Model::Creature* creature);

    Model::Creature* GetWatchedCreature() const { return m_creature; }
    // The shown death screen's "Form", or null.
    Form* GetForm() const { return m_form; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "DeathScreen"; }
    std::size_t GetSize() const override { return sizeof(DeathScreen); }

protected:
    ~DeathScreen() override = default;

private:
    void Show();
    void OnRemoved();
    void OnLifeChanged();
    void OnRespawn();

    Model::Creature* m_creature = nullptr;
    Form* m_form = nullptr;
    GameSession* m_session;
    Element* m_parent;
};

} // namespace Corvanth
