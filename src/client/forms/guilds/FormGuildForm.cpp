/*
 * Reads a guild name from a text box and passes it to the model when the button is clicked. Only
 * the form is closed afterwards: nothing here closes the model or listens for its closing, because
 * the model belongs to another window.
 */
#include "FormGuildForm.h"

#include "client/forms/FetchControl.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "gui/controls/Button.h"
#include "gui/controls/Form.h"
#include "gui/controls/TextBox.h"
#include "net/models/GuildListModel.h"

namespace Corvanth
{

FormGuildForm* FormGuildForm::Open(Element* parent, GuildListModel* model)
{
    if (parent == nullptr || model == nullptr)
        ThrowNullPointerException("##variable");
    return GC::New<FormGuildForm>(Element::FromFile(kLayoutPath, parent), model);
}

FormGuildForm::FormGuildForm(const ElementKeyMap& keys, GuildListModel* model)
    : WindowController(keys), m_form(FetchControl<Form>(keys, kLayoutPath, "Form")), m_model(model)
{
    if (model == nullptr)
        ThrowNullPointerException("model");
    AnchorToForm(m_form, this);
    m_form->CloseRequested().Subscribe<&FormGuildForm::OnCloseRequested>(this);
    m_nameBox = FetchControl<TextBox>(keys, kLayoutPath, "Guild Name");
    FetchControl<Button>(keys, kLayoutPath, "Create")
        ->ButtonClick()
        .Subscribe<&FormGuildForm::OnCreate>(this);
}

void FormGuildForm::OnCloseRequested()
{
    m_form->Close();
}

void FormGuildForm::OnCreate()
{
    // The trimmed text is both tested and sent: "  Red Hand " founds "Red Hand", while "   "
    // becomes empty and never reaches the model.
    const std::u16string name = Trim(m_nameBox->GetText());
    if (name.empty())
    {
        m_nameBox->Clear();
        // Without a parent element there is nothing to move the focus within, so the box is only
        // cleared.
        if (Element* parent = m_nameBox->GetParentElement())
            Element::FocusChild(parent, m_nameBox);
        return;
    }
    // The founding request goes out whether or not the list window closed the model.
    m_model->FormGuild(name);
    m_form->Close();
}

void FormGuildForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
    GC::AddRoot(m_model);
    GC::AddRoot(m_nameBox);
}

} // namespace Corvanth
