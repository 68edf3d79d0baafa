/*
 * Moves the parental controls between the process-wide settings object and the window. The
 * constructor copies the effective values into the controls, and nothing is written back until
 * OnSave, which fills the same object and then has it saved. The monitor loads the stored values
 * again on closing and holds the controller while the window is open.
 */
#include "ParentalControlsForm.h"

#include "client/ParentalControlSettings.h"
#include "client/forms/FetchControl.h"
#include "client/forms/MessageBox.h"
#include "core/GC.h"
#include "core/Text.h"
#include "gui/controls/Button.h"
#include "gui/controls/CheckBox.h"
#include "gui/controls/Form.h"
#include "gui/controls/RadioBox.h"
#include "gui/controls/TextBox.h"

namespace Corvanth
{
namespace
{

constexpr const char* kSaveLogoff = "@lang:Settings.SaveLogoff";

// The text box shows one name a line.
std::u16string FriendsListLines(const ParentalControlSettings& controls)
{
    std::u16string lines;
    // The break goes before each name but the first, so two names "A" and "B" give "A\nB" with no
    // empty line at the end.
    for (const std::u16string& name : GetFriendsList(controls))
    {
        if (!lines.empty())
            lines.push_back(u'\n');
        lines += name;
    }
    return lines;
}

} // namespace

ParentalControlsForm::ParentalControlsForm(const ElementKeyMap& keys, Form*& form)
    : WindowController(keys), m_form(FetchControl<Form>(keys, kLayoutPath, "Form")),
      m_noDeathAnimations(FetchControl<CheckBox>(keys, kLayoutPath, "No Death Animations")),
      m_normal(FetchControl<RadioBox>(keys, kLayoutPath, "Play Mode Normal")),
      m_focus(FetchControl<RadioBox>(keys, kLayoutPath, "Play Mode Focus")),
      m_private(FetchControl<RadioBox>(keys, kLayoutPath, "Play Mode Private")),
      m_friendsList(FetchControl<TextBox>(keys, kLayoutPath, "Friends List"))
{
    form = m_form;
    AnchorToForm(m_form, this);
    FetchControl<Button>(keys, kLayoutPath, "OK")->ButtonClick().Subscribe<&ParentalControlsForm::OnSave>(this);
    const ParentalControlSettings& controls = ParentalControlSettings::Process();
    m_noDeathAnimations->SetChecked(controls.noDeathAnimations.Effective());
    // Modes 1 and 2 have their own box; any other stored number shows as normal and is written
    // back as 0 if saved that way.
    switch (controls.playMode.Effective())
    {
    case 1:
        m_focus->SetChecked(true);
        break;
    case 2:
        m_private->SetChecked(true);
        break;
    default:
        m_normal->SetChecked(true);
        break;
    }
    m_friendsList->SetText(FriendsListLines(controls));
}

void ParentalControlsForm::OnSave()
{
    ParentalControlSettings& controls = ParentalControlSettings::Process();
    controls.noDeathAnimations.Set(m_noDeathAnimations->GetChecked());
    // These numbers must match the switch in the constructor: private is 2, focus is 1, and
    // neither checked is 0.
    controls.playMode.Set(m_private->GetChecked() ? 2 : m_focus->GetChecked() ? 1 : 0);
    SetFriendsListText(controls, m_friendsList->GetText());
    bool logoff = false;
    // The call takes no settings, so the process-wide object has to be filled before it. It
    // reports through the flag whether the log-off notice is due.
    SaveParentalControls(logoff);
    if (logoff)
        MessageBox::ShowLocalizedForForm(m_form, kSaveLogoff, 0);
    m_form->Close();
}

void ParentalControlsForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
    GC::AddRoot(m_noDeathAnimations);
    GC::AddRoot(m_normal);
    GC::AddRoot(m_focus);
    GC::AddRoot(m_private);
    GC::AddRoot(m_friendsList);
}

Form* ParentalControlsMonitor::CreateWindow()
{
    Form* form = nullptr;
    m_controller = BuildWindow<ParentalControlsForm>(ParentalControlsForm::kLayoutPath, form);
    return form;
}

void ParentalControlsMonitor::OnClosed()
{
    // This runs after OK as well, when the values just saved are the ones read.
    LoadParentalControls();
    // Once cleared, the closed controller is no longer kept alive from here.
    m_controller = nullptr;
}

void ParentalControlsMonitor::Trace()
{
    WindowMonitor::Trace();
    GC::AddRoot(m_controller);
}

ParentalControlsMonitor* GetParentalControlsMonitor(GuiManager* manager)
{
    return WindowMonitor::Get<ParentalControlsMonitor>(manager, ParentalControlsMonitor::kWindowName);
}

} // namespace Corvanth
