/*
 * Connects the help window's buttons to two tutorial message boxes and a web page. The tutorials
 * leave the window open, while the web button closes it.
 */
#include "HelpForm.h"

#include "client/OpenWithShell.h"
#include "client/WebServiceSettings.h"
#include "client/forms/FetchControl.h"
#include "client/forms/MessageBox.h"
#include "core/GC.h"
#include "gui/controls/Button.h"
#include "gui/controls/SForm.h"

namespace Corvanth
{

void HelpForm::Open(Element* container)
{
    // The new controller is not stored here; AnchorToForm in the constructor ties it to its form.
    GC::New<HelpForm>(Element::FromFile(kLayoutPath, container));
}

HelpForm::HelpForm(const ElementKeyMap& keys)
    : WindowController(keys), m_form(FetchControl<SForm>(keys, kLayoutPath, "Form"))
{
    AnchorToForm(m_form, this);
    m_form->CloseRequested().Subscribe<&HelpForm::OnCloseRequested>(this);
    FetchControl<Button>(keys, kLayoutPath, "Chat")->ButtonClick().Subscribe<&HelpForm::OnChat>(this);
    FetchControl<Button>(keys, kLayoutPath, "Fighting")->ButtonClick().Subscribe<&HelpForm::OnFighting>(this);
    FetchControl<Button>(keys, kLayoutPath, "Web")->ButtonClick().Subscribe<&HelpForm::OnWeb>(this);
}

// The form only reports the wish to close, so this handler has to do the closing.
void HelpForm::OnCloseRequested()
{
    m_form->Close();
}

void HelpForm::OnChat()
{
    MessageBox::ShowLocalizedForForm(m_form, "@file:Tutorials/Commands.txt", MessageBox::kTutorial);
}

void HelpForm::OnFighting()
{
    MessageBox::ShowLocalizedForForm(m_form, "@file:Tutorials/Fighting.txt", MessageBox::kTutorial);
}

void HelpForm::OnWeb()
{
    // The message names this form as its owner, so it is shown before the form closes. The window
    // closes whether or not the browser started.
    if (!OpenWithShell(WebServiceSettings::FromEnvironment().GetPageUrl("faq")))
        MessageBox::ShowForForm(m_form, u"Unable to launch a web browser.", 0);
    m_form->Close();
}

void HelpForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
}

} // namespace Corvanth
