/*
 * Edits a settings object that belongs to the window and previews it while the player changes it.
 * The constructor reads the settings, fills the controls and only then subscribes the handlers.
 * Each change handler copies its control into m_settings and calls Apply, whereas the window size
 * is taken from the radio boxes only in OnSave, which also stores everything. When the window
 * closes, the monitor reads the settings afresh and applies them, so an unsaved m_settings has no
 * lasting effect.
 */
#include "SettingsMenuForm.h"

#include "client/ClientSettings.h"
#include "client/forms/FetchControl.h"
#include "client/forms/MessageBox.h"
#include "core/GC.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/CheckBox.h"
#include "gui/controls/Form.h"
#include "gui/controls/HScrollBar.h"
#include "gui/controls/RadioBox.h"
#include "platform/window/DisplayMode.h"

#include <string>

namespace Corvanth
{
namespace
{

constexpr const char* kFullScreen = "@lang:Settings.FullScreen";
constexpr const char* kSaveRestart = "@lang:Settings.SaveRestart";
// The box stands for a limit of 30 when checked and 0 when not; 0 is also the value that shows it
// unchecked.
constexpr std::int32_t kPowerSavingFrameRate = 30;

// A radio group may have no checked member: the stored size is none of those offered.
void UncheckGroup(RadioBox* member)
{
    // Nothing happens for a box without a group or a group with no choice. Otherwise the choice is
    // cleared first, and then each member redraws its state, since the group's SetChecked is not
    // relied on to do so.
    RadioGroup* group = member->GetGroup();
    if (group == nullptr || group->GetChecked() == nullptr)
        return;
    group->SetChecked(nullptr);
    for (RadioBox* box : group->GetMembers())
        box->UpdateImages();
}

} // namespace

SettingsMenuForm::SettingsMenuForm(const ElementKeyMap& keys, Form*& form)
    : WindowController(keys), m_form(FetchControl<Form>(keys, kLayoutPath, "Form"))
{
    form = m_form;
    GuiManager* manager = m_form->GetManager();
    // The form must be fetched before this, because the manager that the settings are read with
    // comes from it.
    m_settings = ReadSettings(manager);
    const ResolutionList resolutions;
    // The sizes are copied because the list is local to the constructor. Sizes beyond the array's
    // length are dropped, and slots left over keep their initial value.
    std::size_t filled = 0;
    for (const WindowExtent& size : resolutions.GetSizes())
        if (filled < m_resolutions.size())
            m_resolutions[filled++] = size;

    auto* ok = FetchControl<Button>(keys, kLayoutPath, "OK");
    ok->ButtonClick().Subscribe<&SettingsMenuForm::OnSave>(this);

    // The stored size is signed and is converted to the list's unsigned type so that the two can
    // be compared directly.
    const WindowExtent current{static_cast<std::uint32_t>(m_settings->width.Effective()),
                               static_cast<std::uint32_t>(m_settings->height.Effective())};
    const std::u16string fullScreen = manager->Localize(kFullScreen);
    bool anyChecked = false;
    for (std::size_t index = 0; index < m_resolutionChoices.size(); ++index)
    {
        // The layout counts from 1 and the arrays from 0, so "Resolution 1" belongs to index 0.
        // FetchControl is used for each slot, filled or not, so the layout needs a box for every
        // one.
        RadioBox* choice =
            FetchControl<RadioBox>(keys, kLayoutPath, "Resolution " + std::to_string(index + 1));
        m_resolutionChoices[index] = choice;
        const WindowExtent& entry = m_resolutions[index];
        if (entry == current)
        {
            choice->SetChecked(true);
            anyChecked = true;
        }
        // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and be
        // labelled as full screen. A real zero in either side, such as 0 by 0, is what selects
        // that label.
        const std::uint64_t area = std::uint64_t{entry.width} * entry.height;
        choice->SetText(area != 0 ? DisplayMode(static_cast<std::int32_t>(entry.width),
                                                static_cast<std::int32_t>(entry.height))
                                        .ToString()
                                  : fullScreen);
    }
    // A stored size that matches no entry must not look like a choice, or OnSave would replace it
    // with whatever box was checked.
    if (!anyChecked)
        UncheckGroup(m_resolutionChoices[0]);

    m_soundVolume = FetchControl<HScrollBar>(keys, kLayoutPath, "Sound Volume");
    m_soundVolume->SetValueInt(m_settings->soundVolume.Effective());
    auto* soundOff = FetchControl<Control>(keys, kLayoutPath, "Sound Off");
    auto* soundMax = FetchControl<Control>(keys, kLayoutPath, "Sound Max");
    m_musicVolume = FetchControl<HScrollBar>(keys, kLayoutPath, "Music Volume");
    m_musicVolume->SetValueInt(m_settings->musicVolume.Effective());
    auto* musicOff = FetchControl<Control>(keys, kLayoutPath, "Music Off");
    auto* musicMax = FetchControl<Control>(keys, kLayoutPath, "Music Max");

    m_powerSaving = FetchControl<CheckBox>(keys, kLayoutPath, "Power Saving Mode");
    m_objectLabels = FetchControl<CheckBox>(keys, kLayoutPath, "Show Object Labels");
    m_cursiveFonts = FetchControl<CheckBox>(keys, kLayoutPath, "Use Cursive Fonts");
    m_chatBridge = FetchControl<CheckBox>(keys, kLayoutPath, "API");
    m_benchmarkMode = FetchControl<CheckBox>(keys, kLayoutPath, "Benchmark Mode");
    // Any limit other than 0 shows as checked. A stored 60 would stay 60 until the box is changed;
    // unchecking then gives 0 and checking again gives 30.
    m_powerSaving->SetChecked(m_settings->maxFrameRate.Effective() != 0);
    m_objectLabels->SetChecked(m_settings->objectLabels.Effective());
    m_cursiveFonts->SetChecked(m_settings->cursiveFonts.Effective());
    m_benchmarkMode->SetChecked(m_settings->benchmarkMode.Effective());
    m_chatBridge->SetChecked(m_settings->chatBridge.Effective());

    // Subscribed after the controls are set, so building the window applies nothing.
    AnchorToForm(m_form, this);
    m_soundVolume->ValueChanged().Subscribe<&SettingsMenuForm::OnSoundVolumeChanged>(this);
    soundOff->MouseDown().Subscribe<&SettingsMenuForm::OnSoundOff>(this);
    soundMax->MouseDown().Subscribe<&SettingsMenuForm::OnSoundMax>(this);
    m_musicVolume->ValueChanged().Subscribe<&SettingsMenuForm::OnMusicVolumeChanged>(this);
    musicOff->MouseDown().Subscribe<&SettingsMenuForm::OnMusicOff>(this);
    musicMax->MouseDown().Subscribe<&SettingsMenuForm::OnMusicMax>(this);
    m_powerSaving->CheckedChanged().Subscribe<&SettingsMenuForm::OnPowerSavingChanged>(this);
    m_objectLabels->CheckedChanged().Subscribe<&SettingsMenuForm::OnObjectLabelsChanged>(this);
    m_cursiveFonts->CheckedChanged().Subscribe<&SettingsMenuForm::OnCursiveFontsChanged>(this);
    m_benchmarkMode->CheckedChanged().Subscribe<&SettingsMenuForm::OnBenchmarkModeChanged>(this);
    m_chatBridge->CheckedChanged().Subscribe<&SettingsMenuForm::OnChatBridgeChanged>(this);
}

void SettingsMenuForm::Apply()
{
    ApplySettings(*m_settings);
}

void SettingsMenuForm::OnSoundVolumeChanged()
{
    m_settings->soundVolume.Set(m_soundVolume->GetValueRounded());
    Apply();
}

void SettingsMenuForm::OnMusicVolumeChanged()
{
    m_settings->musicVolume.Set(m_musicVolume->GetValueRounded());
    Apply();
}

// Shared by the four off and max controls. The value is also set and applied here, so the result
// does not hang on the bar's change handler, and it is read back from the bar instead of being
// taken from the argument.
void SettingsMenuForm::SetVolumeEnd(HScrollBar* bar, std::int32_t value, bool music)
{
    bar->SetValueInt(value);
    (music ? m_settings->musicVolume : m_settings->soundVolume).Set(bar->GetValueRounded());
    Apply();
    GuiManager* manager = m_form->GetManager();
    manager->PlaySound(manager->GetDefaultClickSound());
}

void SettingsMenuForm::OnSoundOff()
{
    SetVolumeEnd(m_soundVolume, 0, false);
}

void SettingsMenuForm::OnSoundMax()
{
    SetVolumeEnd(m_soundVolume, 100, false);
}

void SettingsMenuForm::OnMusicOff()
{
    SetVolumeEnd(m_musicVolume, 0, true);
}

void SettingsMenuForm::OnMusicMax()
{
    SetVolumeEnd(m_musicVolume, 100, true);
}

void SettingsMenuForm::OnPowerSavingChanged()
{
    m_settings->maxFrameRate.Set(m_powerSaving->GetChecked() ? kPowerSavingFrameRate : 0);
    Apply();
}

void SettingsMenuForm::OnObjectLabelsChanged()
{
    m_settings->objectLabels.Set(m_objectLabels->GetChecked());
    Apply();
}

void SettingsMenuForm::OnCursiveFontsChanged()
{
    m_settings->cursiveFonts.Set(m_cursiveFonts->GetChecked());
    Apply();
}

void SettingsMenuForm::OnBenchmarkModeChanged()
{
    m_settings->benchmarkMode.Set(m_benchmarkMode->GetChecked());
    Apply();
}

void SettingsMenuForm::OnChatBridgeChanged()
{
    m_settings->chatBridge.Set(m_chatBridge->GetChecked());
    Apply();
}

void SettingsMenuForm::OnSave()
{
    // With no box checked the selection stays null, and the width and height read at the start are
    // stored unchanged.
    const WindowExtent* selection = nullptr;
    for (std::size_t index = 0; index < m_resolutionChoices.size(); ++index)
        if (m_resolutionChoices[index]->GetChecked())
            selection = &m_resolutions[index];
    if (selection != nullptr)
    {
        m_settings->width.Set(static_cast<std::int32_t>(selection->width));
        m_settings->height.Set(static_cast<std::int32_t>(selection->height));
    }
    bool restart = false;
    // The store call sets the flag when the restart notice is due; it starts as false so that the
    // notice is shown only on request.
    StoreSettings(*m_settings, restart);
    if (restart)
        MessageBox::ShowLocalizedForForm(m_form, kSaveRestart, 0);
    m_form->Close();
}

void SettingsMenuForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
    // The settings object is collected too and has to live as long as the window. The sizes in
    // m_resolutions are plain values and need no entry.
    GC::AddRoot(m_settings);
    for (RadioBox* choice : m_resolutionChoices)
        GC::AddRoot(choice);
    GC::AddRoot(m_soundVolume);
    GC::AddRoot(m_musicVolume);
    GC::AddRoot(m_powerSaving);
    GC::AddRoot(m_objectLabels);
    GC::AddRoot(m_cursiveFonts);
    GC::AddRoot(m_chatBridge);
    GC::AddRoot(m_benchmarkMode);
}

Form* MenuSettingsMonitor::CreateWindow()
{
    Form* form = nullptr;
    // The controller is kept so that GetController can hand it out while the window is open.
    m_controller = BuildWindow<SettingsMenuForm>(SettingsMenuForm::kLayoutPath, form);
    return form;
}

void MenuSettingsMonitor::OnClosed()
{
    // Without a manager there is nothing to read the settings with, so this step is skipped, but
    // the controller is still released.
    if (GuiManager* manager = GetParent()->GetManager())
        ApplySettings(*ReadSettings(manager));
    m_controller = nullptr;
}

void MenuSettingsMonitor::Trace()
{
    WindowMonitor::Trace();
    GC::AddRoot(m_controller);
}

MenuSettingsMonitor* GetMenuSettingsMonitor(GuiManager* manager)
{
    return WindowMonitor::Get<MenuSettingsMonitor>(manager, MenuSettingsMonitor::kWindowName);
}

} // namespace Corvanth
