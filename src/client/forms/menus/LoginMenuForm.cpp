/*
 * Builds the login menu and connects its buttons to the windows they open. The handlers share one
 * pattern: open the target first, then close the menu. That order matters because the manager, the
 * parent element and the form itself are all reached through m_form. The monitor creates the menu
 * and is looked up by window name.
 */
#include "LoginMenuForm.h"

#include "ChatLogForm.h"
#include "HelpForm.h"
#include "OpenNewsPage.h"
#include "ParentalControlsForm.h"
#include "SettingsMenuForm.h"
#include "UpgradeAccountForm.h"
#include "client/ClientHooks.h"
#include "client/forms/FetchControl.h"
#include "core/GC.h"
#include "gui/controls/Button.h"
#include "gui/controls/Form.h"

namespace Corvanth
{

LoginMenuForm::LoginMenuForm(const ElementKeyMap& keys, Form*& form) : WindowController(keys)
{
    m_form = FetchControl<Form>(keys, kLayoutPath, "Form");
    // Hands the form to the monitor, whose CreateWindow returns it.
    form = m_form;
    AnchorToForm(m_form, this);
    FetchControl<Button>(keys, kLayoutPath, "Settings")->ButtonClick().Subscribe<&LoginMenuForm::OnSettings>(this);
    FetchControl<Button>(keys, kLayoutPath, "Chat Log")->ButtonClick().Subscribe<&LoginMenuForm::OnChatLog>(this);
    FetchControl<Button>(keys, kLayoutPath, "Map Editor")->ButtonClick().Subscribe<&LoginMenuForm::OnMapEditor>(this);
    FetchControl<Button>(keys, kLayoutPath, "Parental Controls")
        ->ButtonClick()
        .Subscribe<&LoginMenuForm::OnParentalControls>(this);
    FetchControl<Button>(keys, kLayoutPath, "Upgrade Account")
        ->ButtonClick()
        .Subscribe<&LoginMenuForm::OnUpgradeAccount>(this);
    FetchControl<Button>(keys, kLayoutPath, "News")->ButtonClick().Subscribe<&LoginMenuForm::OnNews>(this);
    FetchControl<Button>(keys, kLayoutPath, "Help")->ButtonClick().Subscribe<&LoginMenuForm::OnHelp>(this);
}

GuiManager* LoginMenuForm::GetManager() const
{
    return m_form->GetManager();
}

void LoginMenuForm::CloseMenu()
{
    m_form->Close();
}

void LoginMenuForm::OnSettings()
{
    GetMenuSettingsMonitor(GetManager())->Open();
    CloseMenu();
}

void LoginMenuForm::OnChatLog()
{
    GetChatLogMonitor(GetManager())->Open();
    CloseMenu();
}

void LoginMenuForm::OnMapEditor()
{
    // The hook may be unset, in which case the button only closes the menu.
    if (const auto& open = ClientHooks::Process().openMapEditor)
        open(GetManager());
    CloseMenu();
}

void LoginMenuForm::OnParentalControls()
{
    GetParentalControlsMonitor(GetManager())->Open();
    CloseMenu();
}

void LoginMenuForm::OnUpgradeAccount()
{
    // Opened under the menu's parent rather than the menu, so the new window does not hang from a
    // form that closes on the next line.
    UpgradeAccountForm::Open(m_form->GetParentElement());
    CloseMenu();
}

void LoginMenuForm::OnNews()
{
    // Takes the menu's form as its argument, so it has to run before CloseMenu.
    OpenNewsPage(m_form);
    CloseMenu();
}

void LoginMenuForm::OnHelp()
{
    // Placed beside the menu, under the same parent, for the same reason as the upgrade window.
    HelpForm::Open(m_form->GetParentElement());
    CloseMenu();
}

void LoginMenuForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
}

Form* LoginMenuMonitor::CreateWindow()
{
    Form* form = nullptr;
    // The returned controller is ignored, as nothing here needs it later; its constructor has
    // anchored it to the form.
    BuildWindow<LoginMenuForm>(LoginMenuForm::kLayoutPath, form);
    return form;
}

LoginMenuMonitor* GetLoginMenuMonitor(GuiManager* manager)
{
    return WindowMonitor::Get<LoginMenuMonitor>(manager, LoginMenuMonitor::kWindowName);
}

} // namespace Corvanth
