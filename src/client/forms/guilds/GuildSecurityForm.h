#pragma once
// One member's rank, for the guild's leader: the member's name as the caption, the seven rank
// classes with the current one selected, and the "Founder" and "Lord" boxes as the layout sets
// them. "Accept", or choosing a rank, sends the change and closes the window. It does not follow
// the model. The form keeps the controller. Main thread.

#include "client/forms/WindowAnchor.h"

namespace Corvanth
{

class CheckBox;
class Element;
class GuildModel;
class ListBox;
class SForm;

class GuildSecurityForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Guilds/Security/Layout.xml";

    // A null parent or model throws the argument-null error; a member index outside the model is
    // the model's out-of-range error.
    static GuildSecurityForm* Open(Element* parent, GuildModel* model, int member);

    GuildSecurityForm(const ElementKeyMap& keys, GuildModel* model, int member);

    // Null once the window has closed.
    SForm* GetForm() const { return m_form; }
    ListBox* GetRankList() const { return m_ranks; }
    CheckBox* GetFounderBox() const { return m_founder; }
    CheckBox* GetLordBox() const { return m_lord; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "GuildSecurityForm"; }
    std::size_t GetSize() const override { return sizeof(GuildSecurityForm); }

protected:
    ~GuildSecurityForm() override = default;

private:
    void OnCloseRequested();
    void OnFormClosed();
    void Apply();

    SForm* m_form = nullptr;
    GuildModel* m_model;
    int m_member;
    ListBox* m_ranks = nullptr;
    CheckBox* m_founder = nullptr;
    CheckBox* m_lord = nullptr;
};

} // namespace Corvanth
