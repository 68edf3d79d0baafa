// The command line in a real window: its history, stepped with Alt and the brackets or from its
// edit menu, the entries it keeps and those it does not, and its layout attributes.

#include "ControlsDisplayTest.h"
#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "core/Text.h"
#include "gui/ControlTestSupport.h"
#include "gui/controls/CommandLine.h"
#include "gui/controls/Menu.h"
#include "gui/controls/MenuItem.h"
#include "gui/controls/Stack.h"
#include "gui/controls/TextAreaContainer.h"
#include "gui/controls/TextBoxArea.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Testing::KeyWatch;
using Entries = std::vector<std::u16string>;

constexpr std::int32_t kReturn = 13;
// The brackets are given by their ASCII codes, and the letter below by that of its lower-case
// form.
constexpr std::int32_t kLeftBracket = 0x5B;
constexpr std::int32_t kRightBracket = 0x5D;
constexpr std::int32_t kKeyZ = 122;
// Left and right Alt are separate bits. The history keys must accept either, which Steps checks by
// taking turns.
constexpr std::uint16_t kLeftAlt = 0x100;
constexpr std::uint16_t kRightAlt = 0x200;
constexpr std::uint16_t kControl = 0x40;

// Puts one focused command line on the desktop and records its completed entries in log, so that
// the tests can type at once.
class CommandLineDisplayTest : public Testing::ControlsDisplayTest
{
protected:
    void SetUp() override
    {
        ControlsDisplayTest::SetUp();
        line = GC::New<CommandLine>(desktop);
        line->CreateParts();
        line->ApplyStyle();
        line->SetPosition(PointF{10, 10});
        line->SetWidth(200);
        line->SetHeight(24);
        line->AddEventHandler("EntryComplete", log.MakeHolder("entry"));
        // The watch listens on the inner content area, where the key events arrive, and is passed
        // to PressKey by the helper Key.
        line->GetContentArea()->KeyDown().Subscribe<&KeyWatch::Seen>(watch);
        line->Focus();
        manager->UpdateLayout();
        // Focus, layout and chains are brought up to date here, so the first key of a test already
        // reaches the line.
        manager->UpdateChains();
    }

    // Returns true when the line consumed the key; the history tests rely on that result.
    bool Key(std::int32_t key, std::uint16_t modifiers = 0) { return PressKey(key, modifiers, watch); }
    // Types at the caret and does not clear the line first, so text that is already shown becomes
    // part of the entry.
    void Enter(std::u16string_view text)
    {
        TypeText(text);
        Key(kReturn);
    }
    // Presses the key count times and returns the text shown after each step. On the way it checks
    // that the key was consumed and that the caret stands behind the last character.
    std::vector<std::u16string> Steps(std::int32_t key, int count)
    {
        std::vector<std::u16string> shown;
        for (int step = 0; step < count; ++step)
        {
            // Even steps use the left Alt and odd ones the right, so two steps or more cover both.
            EXPECT_TRUE(Key(key, step % 2 ? kRightAlt : kLeftAlt));
            shown.push_back(line->GetText());
            EXPECT_EQ(line->GetCaret(), line->GetLength());
        }
        return shown;
    }

    CommandLine* line = nullptr;
    Testing::EventLog log;
    KeyWatch* watch = GC::New<KeyWatch>();
};

TEST_F(CommandLineDisplayTest, EntriesKeepTheHistoryWithoutRepeatsAndTheBracketsStepThroughIt)
{
    for (const char16_t* entry : {u"a", u"b", u"b", u"c"})
        Enter(entry);
    // The second "b" repeats the entry just before it and is not stored again, yet the handler ran
    // for it too: three entries, four log lines.
    EXPECT_EQ(line->GetHistory(), (Entries{u"a", u"b", u"c"}));
    EXPECT_EQ(line->GetHistoryCount(), 3u);
    EXPECT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(line->GetText(), u"");

    // Four steps over three entries: the last one finds nothing older and stays on "a".
    EXPECT_EQ(Steps(kLeftBracket, 4), (Entries{u"c", u"b", u"a", u"a"}));
    EXPECT_FALSE(line->CanGoPrevious());
    // Behind the newest entry "c" lies one more position, the empty line, and a further step stays
    // there.
    EXPECT_EQ(Steps(kRightBracket, 4), (Entries{u"b", u"c", u"", u""}));
    EXPECT_FALSE(line->CanGoNext());

    // Index 0 is the oldest entry, so with three entries 2 is the newest and 3 is already out of
    // range.
    EXPECT_EQ(line->GetHistoryEntry(0), u"a");
    EXPECT_EQ(line->GetHistoryEntry(2), u"c");
    ExpectThrowText<ArgumentOutOfRangeException>([&] { line->GetHistoryEntry(3); },
                                                 "index: History index out of range.");
}

TEST_F(CommandLineDisplayTest, ConfirmingABrowsedEntryKeepsTheCursorAndAnEditedOneIsAppended)
{
    for (const char16_t* entry : {u"a", u"b", u"c"})
        Enter(entry);
    // From the empty line, two steps back pass "c" and stop at "b".
    Steps(kLeftBracket, 2);
    ASSERT_EQ(line->GetText(), u"b");
    Key(kReturn);
    EXPECT_EQ(line->GetHistory(), (Entries{u"a", u"b", u"c"}));
    // The confirmed line was cleared but the cursor remembers "b", so the first step back shows it
    // again instead of "c" or "a".
    EXPECT_EQ(Steps(kLeftBracket, 1), (Entries{u"b"}));
    EXPECT_EQ(Steps(kRightBracket, 1), (Entries{u"c"}));

    Steps(kLeftBracket, 1);
    ASSERT_EQ(line->GetText(), u"b");
    Enter(u"x");
    // Stepping leaves the caret at the end, so typing "x" turns "b" into "bx". It goes to the end
    // of the history, and the old "b" stays as it was.
    EXPECT_EQ(line->GetHistory(), (Entries{u"a", u"b", u"c", u"bx"}));
}

TEST_F(CommandLineDisplayTest, WhitespaceIsPassedOnAndClearedButNeverKept)
{
    Enter(u"   ");
    // The handler is told about the blank entry even though the history does not take it.
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(line->GetText(), u"");
    EXPECT_EQ(line->GetHistoryCount(), 0u);

    // An empty history still consumes the keys and changes nothing.
    EXPECT_TRUE(Key(kLeftBracket, kLeftAlt));
    EXPECT_TRUE(Key(kRightBracket, kRightAlt));
    EXPECT_EQ(line->GetText(), u"");

    // Without the automatic reset the text stays in the line, so the second Return confirms the
    // same entry again and must not store it twice.
    line->SetAutoResetText(false);
    Enter(u"kept");
    EXPECT_EQ(line->GetText(), u"kept");
    Key(kReturn);
    EXPECT_EQ(line->GetHistory(), (Entries{u"kept"}));
}

TEST_F(CommandLineDisplayTest, UndoAfterTheResetDoesNothing)
{
    line->AddEventHandler("Changed", log.MakeHolder("changed"));
    Enter(u"abc");
    ASSERT_EQ(line->GetText(), u"");
    // The log also holds the completed entry and the changes made by typing; it is emptied so that
    // only what the undo raises could show up.
    log.lines.clear();
    Key(kKeyZ, kControl);
    EXPECT_EQ(line->GetText(), u"");
    // The reset must drop the undo steps as well, or Control and Z would bring back the entry
    // already sent.
    EXPECT_FALSE(line->CanUndo());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(CommandLineDisplayTest, TheEditMenuEndsWithPreviousAndNext)
{
    Enter(u"a");
    // Right press on the line opens its menu at the pointer.
    const PointF point = line->GetTextArea()->ClientToScreen(PointF{5.0f, 6.0f});
    // The pointer is moved over the line and the chains are updated before the press, so that the
    // press is aimed at the line.
    MouseMotionEventArgs move(point.x, point.y, 0, 0.0f, 0.0f);
    manager->OnInputMouseMove(move);
    manager->UpdateChains();
    MouseButtonEventArgs down(point.x, point.y, 2);
    manager->OnInputMouseDown(down);
    MouseButtonEventArgs up(point.x, point.y, 2);
    manager->OnInputMouseUp(up);
    Menu* menu = nullptr;
    // The open menu is a direct child of the desktop, so it is found by type among the desktop's
    // children.
    for (std::size_t index = 0; index < desktop->GetChildCount(); ++index)
        if (auto* found = dynamic_cast<Menu*>(desktop->GetChild(index)))
            menu = found;
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> texts;
    std::vector<MenuItem*> items;
    // Children of the item stack that are not menu items are skipped; counting from the end
    // therefore finds the last two real entries.
    for (std::size_t index = 0; index < menu->GetItems()->GetChildCount(); ++index)
        if (auto* item = dynamic_cast<MenuItem*>(menu->GetItems()->GetChild(index)))
        {
            texts.push_back(ToUtf8(item->GetText()));
            items.push_back(item);
        }
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "Previous entry");
    EXPECT_EQ(texts.back(), "Next entry");
    // After one entry the cursor stands behind it: there is something older to go to, but nothing
    // newer.
    EXPECT_TRUE(items[items.size() - 2]->IsEnabled());
    EXPECT_FALSE(items.back()->IsEnabled());

    items[items.size() - 2]->Click();
    manager->UpdateChains();
    EXPECT_EQ(line->GetText(), u"a");
    // Choosing from the menu must leave the focus in the line, so that typing can go on.
    EXPECT_TRUE(line->HasFocusWithin());
}

class CommandLineLayoutTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    // "Kept" sets both attributes, while "Reset" leaves them out to show the default.
    CommandLineLayoutTest()
        : ControlsLayoutDisplayTest(R"(<Gui>
  <CommandLine Key="Kept" X="10" Y="10" Width="200" AutoResetText="False" MaxLength="8" />
  <CommandLine Key="Reset" X="10" Y="40" Width="200" />
</Gui>)")
    {
    }
};

TEST_F(CommandLineLayoutTest, LayoutsReadTheTextBoxAttributesAndAutoResetText)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    auto* kept = Find<CommandLine>(keys, "Kept");
    auto* reset = Find<CommandLine>(keys, "Reset");
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(kept->GetTypeName(), "CommandLine");
    EXPECT_FALSE(kept->GetAutoResetText());
    EXPECT_EQ(kept->GetMaxLength(), 8u);
    // With the attribute left out, the line clears itself after an entry, as the lines created in
    // code above do.
    EXPECT_TRUE(reset->GetAutoResetText());
    EXPECT_FALSE(reset->IsMultiline());
}

} // namespace
} // namespace Corvanth
