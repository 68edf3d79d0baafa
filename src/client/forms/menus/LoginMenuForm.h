#pragma once
// The login screens' menu: settings, chat log, map editor, parental controls, account upgrade,
// news and help; every button does its action and closes the menu. One at a time through its
// monitor, "Login Menu". Main thread.

#include "client/WindowMonitor.h"
#include "client/forms/WindowAnchor.h"
#include "gui/ElementXmlContext.h"

namespace Corvanth
{

class Element;
class Form;
class GuiManager;

class LoginMenuForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Menu (Login)/Layout.xml";

    // Hands back the layout's "Form".
    LoginMenuForm(const ElementKeyMap& keys, Form*& form);

    void OnSettings();
    void OnChatLog();
    void OnMapEditor();
    void OnParentalControls();
    void OnUpgradeAccount();
    void OnNews();
    void OnHelp();

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(LoginMenuForm); }

protected:
    ~LoginMenuForm() override = default;

private:
    void CloseMenu();
    GuiManager* GetManager() const;

    Form* m_form;
};

class LoginMenuMonitor final : public WindowMonitor
{
public:
    static constexpr const char* kWindowName = "Login Menu";

    explicit LoginMenuMonitor(Element* parent) : WindowMonitor(parent) {}

    std::size_t GetSize() const override { return sizeof(LoginMenuMonitor); }

protected:
    ~LoginMenuMonitor() override = default;

    Form* CreateWindow() override;
};

LoginMenuMonitor* GetLoginMenuMonitor(GuiManager* manager);

} // namespace Corvanth
