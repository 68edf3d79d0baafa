#pragma once
// One guild as the server describes it: the name as the caption, the hall, the decrees and the
// members with their ranks, both lists in name order. The player's role, read once when the
// window is built, decides its commands: a leader buys or sells the hall, adds and removes
// decrees, lists applicants, kicks members and sets ranks; a member can resign; an outsider only
// looks. Every command is an operation of the model and every change arrives as a model event.
// The window and its model close together; the form keeps the controller. Main thread.

#include "client/forms/WindowAnchor.h"

namespace Corvanth
{

class Button;
class Element;
class GuildModel;
class GuildOfferListEventArgs;
class GuildRequestListEventArgs;
class Label;
class ListBox;
class SForm;

class GuildInformationForm final : public WindowController
{
public:
    static constexpr const char* kOutsiderLayoutPath = "Gui/Forms/Guilds/Information/Layout.xml";
    static constexpr const char* kMemberLayoutPath = "Gui/Forms/Guilds/Information/Layout (guild member).xml";
    static constexpr const char* kLeaderLayoutPath = "Gui/Forms/Guilds/Information/Layout (guild leader).xml";

    static constexpr const char* kAllianceIcon = "minicons:peace@4x.png";
    static constexpr const char* kWarIcon = "minicons:stat-damage@4x.png";

    // The layout of the player's role; a null model or parent throws the argument-null error.
    static GuildInformationForm* Open(GuildModel* model, Element* parent);

    GuildInformationForm(const ElementKeyMap& keys, const char* layoutPath, GuildModel* model);

    SForm* GetForm() const { return m_form; }
    ListBox* GetDecreeList() const { return m_decrees; }
    ListBox* GetMemberList() const { return m_members; }
    Label* GetHallLabel() const { return m_hall; }
    // Null unless the player leads the guild.
    Button* GetBuyButton() const { return m_buy; }
    Button* GetSellButton() const { return m_sell; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "GuildInformationForm"; }
    std::size_t GetSize() const override { return sizeof(GuildInformationForm); }

protected:
    ~GuildInformationForm() override = default;

private:
    void OnModelClosed();
    void OnApplicantsReceived(GuildRequestListEventArgs& args);
    void OnHallsReceived(GuildOfferListEventArgs& args);
    void OnNameChanged();
    void OnCloseRequested();
    void OnFormClosed();
    void OnResign();
    void OnBuyHall();
    void OnSellHall();
    void OnAddDecree();
    void OnRemoveDecree();
    void OnApplicants();
    void OnKickMember();
    void OnRankings();
    void FillDecrees();
    void FillMembers();
    void UpdateHall();
    Element* GetWindowParent() const;

    ListBox* m_decrees = nullptr;
    SForm* m_form;
    GuildModel* m_model;
    Label* m_hall = nullptr;
    ListBox* m_members = nullptr;
    Button* m_buy = nullptr;
    Button* m_sell = nullptr;
};

} // namespace Corvanth
