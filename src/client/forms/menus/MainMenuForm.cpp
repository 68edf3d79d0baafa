/*
 * Wires the in-game menu's layout to its actions. The constructor fetches the controls by their
 * layout names and subscribes one handler to each button; the handlers reach the GuiManager
 * through the form. Other windows open through their own monitors or beside the menu under its
 * parent, while the screenshot and the log-off only leave a named value on the manager.
 * MenuMonitor builds the form together with its controller.
 */
#include "MainMenuForm.h"

#include "ChatLogForm.h"
#include "HelpForm.h"
#include "OpenNewsPage.h"
#include "ParentalControlsForm.h"
#include "SettingsMenuForm.h"
#include "UpgradeAccountForm.h"
#include "client/ClientConstants.h"
#include "client/ClientHooks.h"
#include "client/LocalTimeTexts.h"
#include "client/forms/FetchControl.h"
#include "core/GC.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/Form.h"
#include "gui/controls/Label.h"

namespace Corvanth
{
namespace
{

// Gives null both for a missing name and for an element of another type, so the result must be
// tested before use.
template <typename T>
T* FindOptional(const ElementKeyMap& keys, const char* name)
{
    const auto found = keys.find(name);
    return found != keys.end() ? dynamic_cast<T*>(found->second) : nullptr;
}

} // namespace

MainMenuForm::MainMenuForm(const ElementKeyMap& keys, Form*& form)
    : WindowController(keys),
      m_form(FetchControl<Form>(keys, kLayoutPath, "Form")),
      m_date(FindOptional<Label>(keys, "Date")),
      m_time(FindOptional<Label>(keys, "Time"))
{
    form = m_form;
    AnchorToForm(m_form, this);
    // The first call fills the labels at once; the subscription below then keeps them current.
    UpdateClock();
    m_form->Updated().Subscribe<&MainMenuForm::UpdateClock>(this);
    FetchControl<Button>(keys, kLayoutPath, "Settings")->ButtonClick().Subscribe<&MainMenuForm::OnSettings>(this);
    FetchControl<Button>(keys, kLayoutPath, "Chat Log")->ButtonClick().Subscribe<&MainMenuForm::OnChatLog>(this);
    FetchControl<Button>(keys, kLayoutPath, "Map Editor")->ButtonClick().Subscribe<&MainMenuForm::OnMapEditor>(this);
    FetchControl<Button>(keys, kLayoutPath, "Parental Controls")
        ->ButtonClick()
        .Subscribe<&MainMenuForm::OnParentalControls>(this);
    FetchControl<Button>(keys, kLayoutPath, "Take Screenshot")
        ->ButtonClick()
        .Subscribe<&MainMenuForm::OnTakeScreenshot>(this);
    FetchControl<Button>(keys, kLayoutPath, "Upgrade Account")
        ->ButtonClick()
        .Subscribe<&MainMenuForm::OnUpgradeAccount>(this);
    FetchControl<Button>(keys, kLayoutPath, "News")->ButtonClick().Subscribe<&MainMenuForm::OnNews>(this);
    FetchControl<Button>(keys, kLayoutPath, "Help")->ButtonClick().Subscribe<&MainMenuForm::OnHelp>(this);
    FetchControl<Button>(keys, kLayoutPath, "Log off")->ButtonClick().Subscribe<&MainMenuForm::OnLogOff>(this);
}

GuiManager* MainMenuForm::GetManager() const
{
    return m_form->GetManager();
}

void MainMenuForm::CloseMenu()
{
    m_form->Close();
}

void MainMenuForm::UpdateClock()
{
    // Either label may be missing from the layout, so each is tested by itself.
    if (m_date != nullptr)
        m_date->SetText(FeastDayName());
    if (m_time != nullptr)
        m_time->SetText(FormatClockTime());
}

void MainMenuForm::OnSettings()
{
    GetMenuSettingsMonitor(GetManager())->Open();
    CloseMenu();
}

void MainMenuForm::OnChatLog()
{
    GetChatLogMonitor(GetManager())->Open();
    CloseMenu();
}

void MainMenuForm::OnMapEditor()
{
    // The hook may be unset; the menu then closes without opening anything.
    if (const auto& open = ClientHooks::Process().openMapEditor)
        open(GetManager());
    CloseMenu();
}

void MainMenuForm::OnParentalControls()
{
    GetParentalControlsMonitor(GetManager())->Open();
    CloseMenu();
}

void MainMenuForm::OnTakeScreenshot()
{
    (*GetManager())[kScreenshotObjectName] = GC::New<IntTagValue>(kScreenshotDelayFrames);
    CloseMenu();
}

void MainMenuForm::OnUpgradeAccount()
{
    // The new window goes under the menu's own parent, which makes it a sibling of the menu and
    // not a child of the form that is closed next.
    UpgradeAccountForm::Open(m_form->GetParentElement());
    CloseMenu();
}

void MainMenuForm::OnNews()
{
    OpenNewsPage(m_form);
    CloseMenu();
}

void MainMenuForm::OnHelp()
{
    HelpForm::Open(m_form->GetParentElement());
    CloseMenu();
}

void MainMenuForm::OnLogOff()
{
    // The fade-out ends the game's run; the relogin request brings the login screen back. The
    // menu goes with the desktop.
    GuiManager* manager = GetManager();
    (*manager)[kReloginObjectName] = GC::New<BoolTagValue>(true);
    // The relogin value is stored before the quit is requested, so it is already there when the
    // run ends.
    manager->RequestQuit();
}

void MainMenuForm::Trace()
{
    WindowController::Trace();
    // These pointers are registered by hand; a new field that points to a collected object needs
    // its own line here.
    GC::AddRoot(m_form);
    GC::AddRoot(m_date);
    GC::AddRoot(m_time);
}

Form* MenuMonitor::CreateWindow()
{
    Form* form = nullptr;
    // The constructor hands the layout's form back through this variable. The controller is not
    // kept, since the monitor calls nothing on it.
    BuildWindow<MainMenuForm>(MainMenuForm::kLayoutPath, form);
    return form;
}

MenuMonitor* GetMenuMonitor(GuiManager* manager)
{
    return WindowMonitor::Get<MenuMonitor>(manager, MenuMonitor::kWindowName);
}

} // namespace Corvanth
