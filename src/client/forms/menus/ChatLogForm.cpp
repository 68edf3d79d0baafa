/*
 * Shows stored chat sessions in one list and the lines of the chosen session in another. Row
 * numbers serve directly as indexes into m_sessions and m_entries, so a list and its vector must
 * be filled in the same order. Selecting a session reads its lines from the database into
 * m_entries and then rebuilds the log list. A search walks m_entries session by session without
 * touching the lists, and moves the selection only when it has finished.
 */
#include "ChatLogForm.h"

#include "client/RelativeDateTime.h"
#include "client/forms/FetchControl.h"
#include "core/GC.h"
#include "core/Text.h"
#include "gui/controls/Form.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/TextBox.h"

#include <algorithm>
#include <exception>

namespace Corvanth
{
namespace
{

// Only A to Z: an accented capital is another letter to the search.
std::u16string LowerAsciiLetters(std::u16string text)
{
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

// A start time the C library cannot write leaves the second line empty rather than the window
// unopened.
std::u16string StartTimeText(std::int64_t ts)
{
    try
    {
        return FormatTimeValue(ts);
    }
    catch (const std::exception&)
    {
        return {};
    }
}

} // namespace

ChatLogForm::ChatLogForm(const ElementKeyMap& keys, Form*& form)
    : WindowController(keys), m_form(FetchControl<Form>(keys, kLayoutPath, "Form")),
      m_search(FetchControl<TextBox>(keys, kLayoutPath, "Search")),
      m_sessionsList(FetchControl<ListBox>(keys, kLayoutPath, "Sessions")),
      m_logList(FetchControl<ListBox>(keys, kLayoutPath, "Log"))
{
    form = m_form;
    AnchorToForm(m_form, this);
    m_search->EntryComplete().Subscribe<&ChatLogForm::OnSearch>(this);
    m_sessionsList->SelectedIndexChanged().Subscribe<&ChatLogForm::OnSessionSelected>(this);
    // Must follow the subscriptions: selecting the newest session relies on the selection event to
    // load its lines.
    LoadSessions();
}

ChatLogDatabase* ChatLogForm::GetDatabase() const
{
    return GetChatLogDatabase(m_form->GetManager());
}

void ChatLogForm::LoadSessions()
{
    m_sessionsList->Clear();
    m_sessions.clear();
    if (ChatLogDatabase* database = GetDatabase())
        m_sessions = database->ReadSessions();
    // Reversed before the rows are added, so that row n and m_sessions[n] are the same session.
    // Without a database both stay empty and nothing is selected.
    std::reverse(m_sessions.begin(), m_sessions.end());
    for (const ChatLogSession& session : m_sessions)
        m_sessionsList->AddTextItem(session.name + u"\n" + StartTimeText(session.ts));
    if (!m_sessions.empty())
        SelectSession(0);
}

void ChatLogForm::SelectSession(std::size_t index)
{
    // The selection handler runs whether or not the index moved, so the lines always follow.
    const std::int32_t before = m_sessionsList->GetSelectedIndex();
    // Setting the row that is already selected would not show as a change, yet a search may have
    // reread that session's lines, so the handler is then called directly.
    m_sessionsList->SetSelectedIndex(static_cast<std::int32_t>(index));
    if (m_sessionsList->GetSelectedIndex() == before)
        OnSessionSelected();
}

void ChatLogForm::OnSessionSelected()
{
    const std::int32_t selected = m_sessionsList->GetSelectedIndex();
    if (selected < 0)
        m_entries.clear();
    else
        LoadSessionEntries(static_cast<std::size_t>(selected));
    ShowEntries();
}

// Changes m_entries only and leaves the log list as it is. FindNext depends on this to look
// through other sessions unseen; other callers must follow it with ShowEntries.
bool ChatLogForm::LoadSessionEntries(std::size_t index)
{
    m_entries.clear();
    if (index >= m_sessions.size())
        return false;
    if (ChatLogDatabase* database = GetDatabase())
        m_entries = database->ReadActions(m_sessions[index].id);
    return true;
}

void ChatLogForm::ShowEntries()
{
    m_logList->Clear();
    // One row is added per entry, with or without colour spans, so a line found in m_entries has
    // the same number in the list.
    for (const ChatLogEntry& entry : m_entries)
    {
        if (entry.spans.IsEmpty())
            m_logList->AddTextItem(entry.text);
        else
            m_logList->AddTextItemStyled(entry.text, nullptr, entry.spans.GetSpans());
    }
}

void ChatLogForm::OnSearch()
{
    const std::u16string text = Trim(m_search->GetText());
    if (text.empty())
        m_search->Clear();
    else
        m_search->SelectAll();
    // An empty text is searched for as well: it is found in every line, so Enter in an empty box
    // moves the selection one line on.
    FindNext(text);
}

void ChatLogForm::FindNext(const std::u16string& text)
{
    const std::u16string needle = LowerAsciiLetters(text);
    const std::int32_t selectedSession = m_sessionsList->GetSelectedIndex();
    if (selectedSession < 0 || static_cast<std::size_t>(selectedSession) >= m_sessions.size())
        return;
    const std::int32_t selectedLine = m_logList->GetSelectedIndex();
    // The search needs a selected line to start from and does nothing without one.
    if (selectedLine < 0 || static_cast<std::size_t>(selectedLine) >= m_entries.size())
        return;
    const auto s0 = static_cast<std::size_t>(selectedSession);
    const auto l0 = static_cast<std::size_t>(selectedLine);

    std::size_t session = s0;
    std::size_t line = l0 + 1;
    // Back in the starting session after every other one: its lines are read again, and may
    // come back fewer than before (a lock time-out or an error reads none).
    bool wrapped = false;
    for (;;)
    {
        if (line >= m_entries.size())
        {
            if (wrapped)
                break;
            session = (session + 1) % m_sessions.size();
            LoadSessionEntries(session);
            line = 0;
            wrapped = session == s0;
        }
        if (wrapped && line == l0)
            break;
        // A session without lines fails both size tests, and the next turn moves on to the
        // following session or ends the search.
        if (line < m_entries.size() && LowerAsciiLetters(m_entries[line].text).find(needle) != std::u16string::npos)
            break;
        if (line < m_entries.size())
            ++line;
    }

    // A starting session read back short shows what it holds now.
    if (session != s0 || m_entries.size() <= l0)
        SelectSession(session);
    // Tested again because SelectSession reads the lines anew and may get fewer, and because a
    // search that ended in a shortened session has no line to select.
    if (line < m_entries.size())
    {
        m_logList->SetSelectedIndex(static_cast<std::int32_t>(line));
        m_logList->ScrollToItem(line);
    }
}

void ChatLogForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
}

Form* ChatLogMonitor::CreateWindow()
{
    Form* form = nullptr;
    // The controller is kept for GetController and Trace, while the form comes back through the
    // reference.
    m_controller = BuildWindow<ChatLogForm>(ChatLogForm::kLayoutPath, form);
    return form;
}

void ChatLogMonitor::OnClosed()
{
    // Dropped so that Trace no longer keeps the closed window's controller alive.
    m_controller = nullptr;
}

void ChatLogMonitor::Trace()
{
    WindowMonitor::Trace();
    GC::AddRoot(m_controller);
}

ChatLogMonitor* GetChatLogMonitor(GuiManager* manager)
{
    return WindowMonitor::Get<ChatLogMonitor>(manager, ChatLogMonitor::kWindowName);
}

} // namespace Corvanth
