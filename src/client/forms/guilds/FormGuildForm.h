#pragma once
// The founding window: the player types the new guild's name and "Create" sends it, trimmed;
// a name of white space only is refused by clearing and refocusing the box. It keeps using the
// list window's model after that window closed it. The form keeps the controller. Main thread.

#include "client/forms/WindowAnchor.h"

namespace Corvanth
{

class Element;
class Form;
class GuildListModel;
class TextBox;

class FormGuildForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Guilds/Form Guild/Layout.xml";

    // A null parent or model throws the argument-null error.
    static FormGuildForm* Open(Element* parent, GuildListModel* model);

    FormGuildForm(const ElementKeyMap& keys, GuildListModel* model);

    Form* GetForm() const { return m_form; }
    TextBox* GetNameBox() const { return m_nameBox; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "FormGuildForm"; }
    std::size_t GetSize() const override { return sizeof(FormGuildForm); }

protected:
    ~FormGuildForm() override = default;

private:
    void OnCloseRequested();
    void OnCreate();

    Form* m_form;
    GuildListModel* m_model;
    TextBox* m_nameBox = nullptr;
};

} // namespace Corvanth
