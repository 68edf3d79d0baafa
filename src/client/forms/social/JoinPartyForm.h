#pragma once
// The list of the players online (the own name left out) for a player without a party: "Join
// Party", or choosing a name, asks to join that player's party and closes the window once the
// request went out; right-clicking a name opens the player context menu. Filled once. Kept by
// its form. Collectable; main thread.

#include "client/forms/WindowAnchor.h"
#include "gui/ElementXmlContext.h"

namespace Corvanth
{

class Element;
class Form;
class GameSession;
class HandledEventArgs;
class ListBox;

class JoinPartyForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Join Party/Layout.xml";

    static JoinPartyForm* Open(Element* parent, GameSession* session);

    JoinPartyForm(const ElementKeyMap& keys, GameSession* session);

    // Null once the window closed after a request.
    Form* GetForm() const { return m_form; }
    ListBox* GetPlayerList() const { return m_list; }

    std::string_view GetTypeName() const override { return "JoinPartyForm"; }
    std::size_t GetSize() const override { return sizeof(JoinPartyForm); }
    void Trace() override;

protected:
    ~JoinPartyForm() override = default;

private:
    void OnCloseRequested();
    void OnJoin();
    void OnRightClick(HandledEventArgs& args);

    Form* m_form;
    GameSession* m_session;
    ListBox* m_list;
};

} // namespace Corvanth
