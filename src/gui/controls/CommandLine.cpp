/*
 * Keeps entered lines in a list, oldest first, with a cursor that stands on an entry or at the
 * end. OnEntryComplete adds to the list; HistoryPrevious and HistoryNext move the cursor and put
 * its entry into the text box. While the browsing flag is off, a step back from an entry shows
 * that entry itself instead of the one before it. The bracket keys and the menu actions lead to
 * the same two steps.
 */
#include "gui/controls/CommandLine.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "gui/ContainerControl.h"
#include "gui/ElementXmlContext.h"
#include "gui/controls/DelegateHolder.h"
#include "gui/controls/Menu.h"

#include <iterator>

namespace Corvanth
{
namespace
{

constexpr std::int32_t kLeftBracket = 0x5B;
constexpr std::int32_t kRightBracket = 0x5D;

} // namespace

// The history is declared before the cursor, so it exists when its end is taken. List iterators
// stay valid when entries are appended, which lets the cursor be kept between entries.
CommandLine::CommandLine(ContainerControl* parent) : TextBox(parent, false), m_cursor(m_history.end()) {}

void CommandLine::OnEntryComplete(EventArgs& args)
{
    const std::u16string text = GetText();
    if (!text.empty() && !IsWhiteSpaceText(text))
    {
        const bool repeatsNewest = !m_history.empty() && text == m_history.back();
        const bool repeatsCursor = m_cursor != m_history.end() && text == *m_cursor;
        // With a, b, c stored and the cursor on b, entering b or c stores nothing and leaves the
        // cursor on b, so the next step back shows b again; entering d appends it and moves the
        // cursor to the end.
        if (!repeatsNewest && (m_cursor == m_history.end() || !repeatsCursor))
        {
            m_history.push_back(text);
            m_cursor = m_history.end();
        }
        m_browsing = false;
    }
    // Handlers run with a new line already in the history; the box is cleared after them, so they
    // can still read the text.
    TextBox::OnEntryComplete(args);
    if (m_autoResetText)
        Clear();
}

void CommandLine::HistoryPrevious()
{
    if (m_history.empty())
        return;
    if (m_browsing)
    {
        if (m_cursor == m_history.begin())
            return;
        --m_cursor;
    }
    else if (m_cursor == m_history.end())
    {
        m_cursor = std::prev(m_history.end());
    }
    m_browsing = true;
    ShowCursorEntry();
}

void CommandLine::HistoryNext()
{
    if (m_history.empty() || m_cursor == m_history.end())
        return;
    // Past the newest entry comes an empty line: text typed before browsing is not kept and does
    // not come back.
    if (std::next(m_cursor) == m_history.end())
    {
        m_browsing = false;
        m_cursor = m_history.end();
        Clear();
        return;
    }
    m_browsing = true;
    ++m_cursor;
    ShowCursorEntry();
}

void CommandLine::ShowCursorEntry()
{
    SetText(*m_cursor);
    Select(GetLength(), GetLength());
}

bool CommandLine::CanGoPrevious() const
{
    // Mirrors the early returns of HistoryPrevious: with the cursor on the oldest entry, a step is
    // still possible while not browsing, as it shows that entry again.
    return !m_history.empty() && !(m_browsing && m_cursor == m_history.begin());
}

bool CommandLine::CanGoNext() const
{
    return !m_history.empty() && m_cursor != m_history.end();
}

std::vector<std::u16string> CommandLine::GetHistory() const
{
    return std::vector<std::u16string>(m_history.begin(), m_history.end());
}

std::u16string CommandLine::GetHistoryEntry(std::uint32_t index) const
{
    if (index >= m_history.size())
        throw ArgumentOutOfRangeException("index: History index out of range.");
    return *std::next(m_history.begin(), index);
}

void CommandLine::OnContentKeyDown(KeyPressEventArgs& args)
{
    if (args.IsAltDown() && (args.GetKey() == kLeftBracket || args.GetKey() == kRightBracket))
    {
        if (args.GetKey() == kLeftBracket)
            HistoryPrevious();
        else
            HistoryNext();
        args.MarkHandled();
        args.SetFlag(true);
        return;
    }
    TextBox::OnContentKeyDown(args);
}

void CommandLine::PopulateContextMenu(Menu* menu)
{
    TextBox::PopulateContextMenu(menu);
    Menu::AddIconItem(menu, "@lang:CommandLine.Previous", "minicons:arrow-up@4x.png",
                      CanGoPrevious() ? DelegateHolder::Create<&CommandLine::MenuPrevious>(this) : nullptr);
    Menu::AddIconItem(menu, "@lang:CommandLine.Next", "minicons:arrow-down@4x.png",
                      CanGoNext() ? DelegateHolder::Create<&CommandLine::MenuNext>(this) : nullptr);
}

void CommandLine::MenuPrevious()
{
    HistoryPrevious();
    if (ContainerControl* parent = GetParent())
        Element::FocusChild(parent, this);
}

void CommandLine::MenuNext()
{
    HistoryNext();
    if (ContainerControl* parent = GetParent())
        Element::FocusChild(parent, this);
}

Element* CommandLine::Create(ElementXmlContext& context)
{
    return GC::New<CommandLine>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

void CommandLine::ReadXml(ElementXmlContext& context)
{
    auto* commandLine = context.Get<CommandLine>();
    TextBox::ReadXml(context, commandLine);
    bool reset = true;
    // Applied only when the attribute is given, so a layout without it keeps the default of true.
    if (context.ReadBool("AutoResetText", reset))
        commandLine->SetAutoResetText(reset);
}

std::size_t CommandLine::GetExternalSize() const
{
    std::size_t size = TextBox::GetExternalSize();
    for (const std::u16string& entry : m_history)
        size += sizeof(entry) + entry.capacity() * sizeof(char16_t);
    return size;
}

} // namespace Corvanth
