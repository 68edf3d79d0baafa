#pragma once
// Follows the party of the player's creature for the lower game toolbar: the one-line status
// text naming the other members (the toolbar's status header), and the "Party Members" window
// with the members, "Leave Party" and "Accept New Members". It never changes the party itself:
// it sends the requests and shows what the session's party model reports. One per toolbar, kept
// by the toolbar's form; its window and subscriptions hold it only weakly. Collectable; main
// thread.

#include "ToolbarAction.h"
#include "gui/ElementXmlContext.h"

#include <string>

namespace Corvanth
{

class CheckBox;
class Element;
class GameSession;
class HandledEventArgs;
class ListBox;
class PartyMember;
class PartyMemberEventArgs;
class PartyModel;
class SForm;

class PartyTracker final : public ToolbarAction
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Party Members/Layout.xml";

    // Unbound, without a party and with the window closed. Any null argument throws the
    // argument-null error.
    static PartyTracker* Create(Element* parent, GameSession* session, Element* toolbarForm);

    PartyTracker(Element* parent, GameSession* session);

    const std::u16string& GetText() const override { return m_text; }
    bool IsActive() const override { return m_party != nullptr; }
    void Bind(Model::Creature* player) override;
    // Opens the members window while the player is in a party and it is not open yet.
    void Run() override;

    Model::Creature* GetPlayer() const { return m_player; }
    PartyModel* GetParty() const { return m_party; }
    // The window's parts; null while it is closed.
    SForm* GetForm() const { return m_form; }
    CheckBox* GetAcceptBox() const { return m_acceptBox; }
    ListBox* GetMemberList() const { return m_members; }

    // The status text of a party: the other listed members, last in the party first; the
    // localized "no one else" text when there are none. Empty without a party.
    static std::u16string FormatText(GuiManager* manager, PartyModel* party);

    std::string_view GetTypeName() const override { return "PartyTracker"; }
    std::size_t GetSize() const override { return sizeof(PartyTracker); }
    void Trace() override;

protected:
    ~PartyTracker() override = default;

private:
    void RecomputeText();
    void RefillMembers();
    void AddMemberItem(PartyMember* member);
    void ForgetWindow();
    void OpenMenuForSelection();

    void OnPlayerRemoved();
    void OnPlayerPartyChanged();
    void OnAcceptChanged();
    void OnMemberAdded(PartyMemberEventArgs& args);
    void OnMemberRemoved(PartyMemberEventArgs& args);
    void OnCloseRequested();
    void OnLeaveClick();
    void OnAcceptClicking(HandledEventArgs& args);
    void OnMemberChosen();
    void OnMemberRightClick(HandledEventArgs& args);

    Element* m_parent;
    GameSession* m_session;
    Model::Creature* m_player = nullptr;
    PartyModel* m_party = nullptr;
    std::u16string m_text;
    SForm* m_form = nullptr;
    CheckBox* m_acceptBox = nullptr;
    ListBox* m_members = nullptr;
};

} // namespace Corvanth
