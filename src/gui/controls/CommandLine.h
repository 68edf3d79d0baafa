#pragma once
// A one-line command entry: a text box that remembers what was entered, steps back and forth
// through it (Alt with the bracket keys, or two entries of its edit menu) and by default empties
// itself after each entry. Layouts make it from "CommandLine". Collectable; main thread.

#include "gui/controls/TextBox.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace Corvanth
{

class CommandLine : public TextBox
{
public:
    // Becomes the last child of parent.
    explicit CommandLine(ContainerControl* parent);

    std::string_view GetTypeName() const override { return "CommandLine"; }
    // Keeps the entry in the history, raises EntryComplete, then empties the box unless told not to.
    void OnEntryComplete(EventArgs& args) override;
    // The text box's entries, then Previous and Next.
    void PopulateContextMenu(Menu* menu) override;
    // Alt with [ or ] steps through the history; other keys are the text box's.
    void OnContentKeyDown(KeyPressEventArgs& args) override;

    void HistoryPrevious();
    void HistoryNext();
    bool CanGoPrevious() const;
    bool CanGoNext() const;
    // Oldest first.
    std::vector<std::u16string> GetHistory() const;
    std::size_t GetHistoryCount() const { return m_history.size(); }
    // ArgumentOutOfRangeException "index: History index out of range." past the end.
    std::u16string GetHistoryEntry(std::uint32_t index) const;
    bool GetAutoResetText() const { return m_autoResetText; }
    void SetAutoResetText(bool reset) { m_autoResetText = reset; }

    // Registry functions of "CommandLine": the text box attributes, then "AutoResetText".
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(CommandLine); }
    std::size_t GetExternalSize() const override;

protected:
    ~CommandLine() override = default;

private:
    // The menu actions: the step, then the focus back to the command line.
    void MenuPrevious();
    void MenuNext();
    // Shows the entry under the cursor with the caret after it.
    void ShowCursorEntry();

    bool m_autoResetText = true;
    std::list<std::u16string> m_history;
    // An entry, or the end: the fresh line after the newest entry.
    std::list<std::u16string>::iterator m_cursor;
    bool m_browsing = false;
};

} // namespace Corvanth
