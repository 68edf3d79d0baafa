#pragma once
// The GM menu: a small single-instance window from which a game master starts the GM tools (map
// editor, NPC script editor, spawn editor) and asks the server for its own GM menu. Each button
// starts its tool and closes the menu; the monitor "GMMenu" builds a new one on the next open.
// Main thread.

#include "client/WindowMonitor.h"
#include "client/forms/WindowAnchor.h"

namespace Corvanth
{

class Form;
class GuiManager;
class SForm;

class GMMenu final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/GM/Menu/Layout.xml";

    GMMenu(const ElementKeyMap& keys, Form*& form);

    SForm* GetForm() const { return m_form; }

    void OnMapEditor();
    void OnScriptEditor();
    void OnSpawnEditor();
    void OnPortableMenu();
    void OnCloseRequested();

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(GMMenu); }

protected:
    ~GMMenu() override = default;

private:
    SForm* m_form;
};

class GMMenuMonitor final : public WindowMonitor
{
public:
    static constexpr const char* kWindowName = "GMMenu";

    explicit GMMenuMonitor(Element* parent) : WindowMonitor(parent) {}

    GMMenu* GetMenu() const { return m_menu; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(GMMenuMonitor); }

protected:
    ~GMMenuMonitor() override = default;

    Form* CreateWindow() override;
    void OnClosed() override { m_menu = nullptr; }

private:
    GMMenu* m_menu = nullptr;
};

// Finds or makes the monitor and opens the menu (a null manager throws NullPointerException).
GMMenuMonitor* GetGMMenuMonitor(GuiManager* manager);
// The GM key: opens the menu, or closes it when it is open.
void ToggleGMMenu(GuiManager* manager);
// Sends "GM MEXEC MENU" through the current game session; without one, shows "You are not
// currently in the game." instead.
void SendGmMenuCommand(GuiManager* manager);
// Fills the client's GM menu hook and the game window's GM key with the menu.
void InstallGMMenuHooks();

} // namespace Corvanth
