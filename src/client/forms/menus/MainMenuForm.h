#pragma once
// The in-game main menu (Escape on an empty chat line, the toolbar's "Settings Button"): the
// real-world date or feast and the clock, and nine buttons. Every button but "Log off" does its
// action and closes the menu; the screenshot and the log-off are requests the frame loop carries
// out. One at a time through its monitor, "Menu". Main thread.

#include "client/WindowMonitor.h"
#include "client/forms/WindowAnchor.h"
#include "gui/ElementXmlContext.h"

namespace Corvanth
{

class Form;
class GuiManager;
class Label;

class MainMenuForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Menu/Layout.xml";
    // Frames until the screenshot: the menu, closed in the same handler, is gone from it.
    static constexpr std::int32_t kScreenshotDelayFrames = 3;

    // Hands back the layout's "Form". "Date" and "Time" are optional labels.
    MainMenuForm(const ElementKeyMap& keys, Form*& form);

    void UpdateClock();

    void OnSettings();
    void OnChatLog();
    void OnMapEditor();
    void OnParentalControls();
    void OnTakeScreenshot();
    void OnUpgradeAccount();
    void OnNews();
    void OnHelp();
    void OnLogOff();

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(MainMenuForm); }

protected:
    ~MainMenuForm() override = default;

private:
    void CloseMenu();
    GuiManager* GetManager() const;

    Form* m_form;
    Label* m_date;
    Label* m_time;
};

class MenuMonitor final : public WindowMonitor
{
public:
    static constexpr const char* kWindowName = "Menu";

    explicit MenuMonitor(Element* parent) : WindowMonitor(parent) {}

    std::size_t GetSize() const override { return sizeof(MenuMonitor); }

protected:
    ~MenuMonitor() override = default;

    Form* CreateWindow() override;
};

MenuMonitor* GetMenuMonitor(GuiManager* manager);

} // namespace Corvanth
