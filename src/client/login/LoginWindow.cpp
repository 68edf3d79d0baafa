/*
 * Gives the login windows their shared steps. A window loads its layout with LoadLayout, builds
 * its controller on the returned keys and service, starts requests through StartRequest and leaves
 * through Close or HandOver. StartRequest begins the one wait state, so every way out of a request
 * has to end it.
 */
#include "LoginWindow.h"

#include "client/GuiNamedObjects.h"
#include "client/forms/menus/LoginMenuForm.h"
#include "client/forms/FetchControl.h"
#include "client/forms/MessageBox.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "gui/Control.h"
#include "gui/controls/TextBox.h"
#include "net/stages/NetService.h"

namespace Corvanth
{

// m_form is declared before m_wait, which takes the manager from it; swapping the fields would
// read an unset pointer.
LoginWindow::LoginWindow(const ElementKeyMap& keys, std::string_view layoutPath, NetService* service)
    : WindowController(keys), m_form(FetchControl<Control>(keys, layoutPath, "Form")), m_service(service),
      m_wait(m_form->GetManager())
{
}

void LoginWindow::OnMenu()
{
    GetLoginMenuMonitor(m_form->GetManager())->Open();
}

Element* LoginWindow::GetParent() const
{
    return m_form->GetParentElement();
}

void LoginWindow::RefuseRequest(const std::exception& error)
{
    // The exception carries its own text, so it is converted and goes to Show, not to
    // ShowLocalized.
    m_wait.End();
    MessageBox::Show(GetParent(), FromUtf8Lenient(error.what(), true), MessageBox::kModal);
}

void LoginWindow::EndFailedRequest(std::string_view text, std::string_view incorrectPasswordText,
                                   TextBox* password)
{
    // The whole text must match; after other failures the typed password stays in the box.
    if (text == incorrectPasswordText)
        ClearAndFocus(password);
    m_wait.End();
}

void LoginWindow::Close()
{
    // HandOver has already done these two steps when it calls Close, so both must bear a repeat.
    DetachRequests();
    m_wait.End();
    if (Element* parent = GetParent())
        Element::RemoveChild(parent, m_form);
}

void LoginWindow::ClearAndFocus(TextBox* box)
{
    box->Clear();
    box->Focus();
}

LoginWindow::LoadedLayout LoginWindow::LoadLayout(Element* parent, const char* layoutPath)
{
    if (parent == nullptr)
        ThrowNullPointerException("##variable");
    LoadedLayout loaded{Element::FromFile(layoutPath, parent), GetNetService(parent->GetManager())};
    if (loaded.service == nullptr)
        ThrowNullPointerException("service");
    return loaded;
}

void LoginWindow::LimitText(TextBox* box, std::size_t maxLength, const NetService& service)
{
    box->SetMaxLength(static_cast<std::uint32_t>(maxLength));
    if (!service.AllowsUnicode())
        box->SetFilter(u"^S");
}

void LoginWindow::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
    GC::AddRoot(m_service);
}

} // namespace Corvanth
