#pragma once
// The players who applied to a guild, for its leader: "Accept" or "Deny" decides on the selected
// one and closes the window. The window and its model close together; the form keeps the
// controller. Main thread.

#include "client/forms/WindowAnchor.h"

namespace Corvanth
{

class Element;
class Form;
class GuildRequestListModel;
class ListBox;

class ListApplicantsForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Guilds/List Applicants/Layout.xml";

    // A null parent or model throws the argument-null error.
    static ListApplicantsForm* Open(Element* parent, GuildRequestListModel* model);

    ListApplicantsForm(const ElementKeyMap& keys, GuildRequestListModel* model);

    Form* GetForm() const { return m_form; }
    ListBox* GetApplicantList() const { return m_applicants; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "ListApplicantsForm"; }
    std::size_t GetSize() const override { return sizeof(ListApplicantsForm); }

protected:
    ~ListApplicantsForm() override = default;

private:
    void OnModelClosed();
    void OnCloseRequested();
    void OnFormClosed();
    void OnAccept();
    void OnDeny();
    void Decide(bool accept);

    Form* m_form = nullptr;
    ListBox* m_applicants = nullptr;
    GuildRequestListModel* m_model;
};

} // namespace Corvanth
