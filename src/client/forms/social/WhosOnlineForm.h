#pragma once
// The server's list of the players online: one row per player with the rank icon, the name and
// the restriction marker; choosing or right-clicking a row opens the player context menu. A
// snapshot: every answer opens a window of its own and none is refreshed. Kept by its form.
// Collectable; main thread.

#include "client/forms/WindowAnchor.h"
#include "gui/ElementXmlContext.h"

#include <string>

namespace Corvanth
{

class Element;
class GameControlBase;
class HandledEventArgs;
class ListBox;
class OnlinePlayerListModel;
class SForm;

class WhosOnlineForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Who's Online/Layout.xml";

    // The window under parent; a null list throws the argument-null error before anything is
    // built.
    static WhosOnlineForm* Open(Element* parent, OnlinePlayerListModel* players, GameControlBase* gameControl);

    WhosOnlineForm(const ElementKeyMap& keys, OnlinePlayerListModel* players, GameControlBase* gameControl);

    SForm* GetForm() const { return m_form; }
    ListBox* GetPlayerList() const { return m_list; }

    // The rank icon of a flags value, empty for none, and the restriction marker's.
    static std::string RankIcon(bool gameMaster, bool mCrown, bool citizen);
    static constexpr const char* kRestrictedIcon = "minicons:player-kick-mute-block@4x.png";

    std::string_view GetTypeName() const override { return "WhosOnlineForm"; }
    std::size_t GetSize() const override { return sizeof(WhosOnlineForm); }
    void Trace() override;

protected:
    ~WhosOnlineForm() override = default;

private:
    void Fill();
    void OpenMenuForSelection();
    void OnCloseRequested();
    void OnRowChosen();
    void OnRowRightClick(HandledEventArgs& args);

    SForm* m_form;
    ListBox* m_list;
    OnlinePlayerListModel* m_players;
    GameControlBase* m_gameControl;
};

} // namespace Corvanth
