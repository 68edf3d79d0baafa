#pragma once
// The chat log window: the stored game sessions, newest first, the coloured lines of the chosen
// one, and a search box that jumps to the next line holding a text, across sessions. It reads
// the chat log database on every selection and keeps nothing across them; the session list is
// read once when the window opens. One at a time through its monitor, "Chat Log"; it works on
// the login screens as in the game. Main thread.

#include "client/ChatLogDatabase.h"
#include "client/WindowMonitor.h"
#include "client/forms/WindowAnchor.h"
#include "gui/ElementXmlContext.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Corvanth
{

class Element;
class Form;
class GuiManager;
class ListBox;
class TextBox;

class ChatLogForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Chat Log/Layout.xml";

    // Hands back the layout's "Form"; the sessions are listed and the newest is shown.
    ChatLogForm(const ElementKeyMap& keys, Form*& form);

    void LoadSessions();
    void OnSessionSelected();
    // Replaces the loaded lines with that session's; false (and no lines) past the last session.
    bool LoadSessionEntries(std::size_t index);
    void ShowEntries();
    void OnSearch();
    // Selects the next line after the selected one that holds the text (A to Z compared without
    // case), going on through the following sessions and round to the selected line again.
    void FindNext(const std::u16string& text);

    const std::vector<ChatLogSession>& GetSessions() const { return m_sessions; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ChatLogForm); }

protected:
    ~ChatLogForm() override = default;

private:
    ChatLogDatabase* GetDatabase() const;
    void SelectSession(std::size_t index);

    Form* m_form;
    TextBox* m_search;
    ListBox* m_sessionsList;
    ListBox* m_logList;
    std::vector<ChatLogSession> m_sessions;
    std::vector<ChatLogEntry> m_entries;
};

class ChatLogMonitor final : public WindowMonitor
{
public:
    static constexpr const char* kWindowName = "Chat Log";

    explicit ChatLogMonitor(Element* parent) : WindowMonitor(parent) {}

    ChatLogForm* GetController() const { return m_controller; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ChatLogMonitor); }

protected:
    ~ChatLogMonitor() override = default;

    Form* CreateWindow() override;
    void OnClosed() override;

private:
    ChatLogForm* m_controller = nullptr;
};

ChatLogMonitor* GetChatLogMonitor(GuiManager* manager);

} // namespace Corvanth
