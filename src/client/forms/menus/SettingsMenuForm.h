#pragma once
// The settings menu: window size, sound and music volume, power saving, object labels, cursive
// fonts, benchmark mode and the chat-bridge switch. Every change is applied at once as a preview;
// "OK" stores the settings, and closing the window any other way drops the preview, because its
// monitor ("Menu Settings") applies the stored settings again whenever the window closes.
// Main thread.

#include "client/ResolutionList.h"
#include "client/WindowMonitor.h"
#include "client/forms/WindowAnchor.h"
#include "gui/ElementXmlContext.h"

#include <array>

namespace Corvanth
{

class CheckBox;
class ClientSettings;
class Control;
class Element;
class Form;
class GuiManager;
class HScrollBar;
class RadioBox;

class SettingsMenuForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Menu (Settings)/Layout.xml";

    // Hands back the layout's "Form".
    SettingsMenuForm(const ElementKeyMap& keys, Form*& form);

    void OnSave();
    void OnSoundVolumeChanged();
    void OnSoundOff();
    void OnSoundMax();
    void OnMusicVolumeChanged();
    void OnMusicOff();
    void OnMusicMax();
    void OnPowerSavingChanged();
    void OnObjectLabelsChanged();
    void OnCursiveFontsChanged();
    void OnBenchmarkModeChanged();
    void OnChatBridgeChanged();

    ClientSettings* GetSettings() const { return m_settings; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(SettingsMenuForm); }

protected:
    ~SettingsMenuForm() override = default;

private:
    void Apply();
    // Moves the bar to the end (raising its change events), takes its value and clicks.
    void SetVolumeEnd(HScrollBar* bar, std::int32_t value, bool music);

    Form* m_form;
    ClientSettings* m_settings;
    std::array<WindowExtent, ResolutionList::kMaximumSizes> m_resolutions{};
    std::array<RadioBox*, ResolutionList::kMaximumSizes> m_resolutionChoices{};
    HScrollBar* m_soundVolume;
    HScrollBar* m_musicVolume;
    CheckBox* m_powerSaving;
    CheckBox* m_objectLabels;
    CheckBox* m_cursiveFonts;
    CheckBox* m_chatBridge;
    CheckBox* m_benchmarkMode;
};

class MenuSettingsMonitor final : public WindowMonitor
{
public:
    static constexpr const char* kWindowName = "Menu Settings";

    explicit MenuSettingsMonitor(Element* parent) : WindowMonitor(parent) {}

    SettingsMenuForm* GetController() const { return m_controller; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(MenuSettingsMonitor); }

protected:
    ~MenuSettingsMonitor() override = default;

    Form* CreateWindow() override;
    // Applies the stored settings again, which drops a preview that was not saved.
    void OnClosed() override;

private:
    SettingsMenuForm* m_controller = nullptr;
};

MenuSettingsMonitor* GetMenuSettingsMonitor(GuiManager* manager);

} // namespace Corvanth
