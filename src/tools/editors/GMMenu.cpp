/*
 * Builds the GM menu window, wires its buttons and connects it to the client. InstallGMMenuHooks
 * places the entry points in two process-wide tables; a call through them reaches the
 * GMMenuMonitor of the given manager, whose CreateWindow builds a GMMenu from its layout. Each
 * tool button's handler starts its tool first and closes the form last, since it takes the manager
 * or the parent from that form.
 */
#include "GMMenu.h"

#include "ScriptEditorForm.h"
#include "SpawnEditorForm.h"
#include "ToolSession.h"
#include "client/ClientHooks.h"
#include "client/forms/FetchControl.h"
#include "client/forms/MessageBox.h"
#include "client/forms/game/GameWindowSlots.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "game/session/stage/ClientGameSession.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/SForm.h"

namespace Corvanth
{

// The form goes back through the reference parameter, which is how CreateWindow gets the form it
// returns.
GMMenu::GMMenu(const ElementKeyMap& keys, Form*& form)
    : WindowController(keys), m_form(FetchControl<SForm>(keys, kLayoutPath, "Form"))
{
    Button* mapEditor = FetchControl<Button>(keys, kLayoutPath, "Map Editor");
    Button* scriptEditor = FetchControl<Button>(keys, kLayoutPath, "Script Editor");
    Button* spawnEditor = FetchControl<Button>(keys, kLayoutPath, "Spawn Editor");
    Button* portableMenu = FetchControl<Button>(keys, kLayoutPath, "Portable Menu");

    form = m_form;
    AnchorToForm(m_form, this);
    m_form->CloseRequested().Subscribe<&GMMenu::OnCloseRequested>(this);
    mapEditor->ButtonClick().Subscribe<&GMMenu::OnMapEditor>(this);
    scriptEditor->ButtonClick().Subscribe<&GMMenu::OnScriptEditor>(this);
    spawnEditor->ButtonClick().Subscribe<&GMMenu::OnSpawnEditor>(this);
    portableMenu->ButtonClick().Subscribe<&GMMenu::OnPortableMenu>(this);
}

void GMMenu::OnMapEditor()
{
    // The map editor lives above the client's hook table; an empty hook opens nothing.
    if (const auto& open = ClientHooks::Process().openMapEditor)
        open(m_form->GetManager());
    m_form->Close();
}

void GMMenu::OnScriptEditor()
{
    // The editor goes under the menu's parent, not under the menu, so closing the menu does not
    // take it along.
    ScriptEditorForm::Open(m_form->GetParent());
    m_form->Close();
}

void GMMenu::OnSpawnEditor()
{
    GetSpawnEditorMonitor(m_form->GetManager());
    m_form->Close();
}

void GMMenu::OnPortableMenu()
{
    SendGmMenuCommand(m_form->GetManager());
    m_form->Close();
}

void GMMenu::OnCloseRequested()
{
    m_form->Close();
}

void GMMenu::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
}

Form* GMMenuMonitor::CreateWindow()
{
    Form* form = nullptr;
    m_menu = BuildWindow<GMMenu>(GMMenu::kLayoutPath, form);
    return form;
}

void GMMenuMonitor::Trace()
{
    WindowMonitor::Trace();
    // m_menu is null while no window is open, so AddRoot is given a null at such times.
    GC::AddRoot(m_menu);
}

GMMenuMonitor* GetGMMenuMonitor(GuiManager* manager)
{
    if (manager == nullptr)
        ThrowNullPointerException("manager");
    GMMenuMonitor* monitor = WindowMonitor::Get<GMMenuMonitor>(manager, GMMenuMonitor::kWindowName);
    monitor->Open();
    return monitor;
}

void ToggleGMMenu(GuiManager* manager)
{
    if (manager == nullptr)
        ThrowNullPointerException("manager");
    // Uses the same window name as GetGMMenuMonitor, so the key and the hook act on one monitor.
    WindowMonitor::Get<GMMenuMonitor>(manager, GMMenuMonitor::kWindowName)->Toggle();
}

void SendGmMenuCommand(GuiManager* manager)
{
    if (manager == nullptr)
        ThrowNullPointerException("manager");
    if (ClientGameSession* session = GetClientGameSession(manager))
        session->SendChat(u"GM MEXEC MENU");
    else
        MessageBox::Show(manager->GetDesktop(), FromUtf8(kNotInGameText), 0);
}

void InstallGMMenuHooks()
{
    // The lambda drops the returned monitor. This hook only opens the menu, whereas the key slot
    // below toggles it, so a second press closes it.
    ClientHooks::Process().openGmMenu = [](GuiManager* manager) { GetGMMenuMonitor(manager); };
    GameWindowSlots::Process().toggleGmMenu = &ToggleGMMenu;
}

} // namespace Corvanth
