// Text boxes in a real window with the sample GUI data and DejaVu text: typing, the keys, the
// filters and the length limit, the edit history, the client's clipboard, password mode, the
// mouse, the edit menu, the layout attributes, and the caret and selection as drawn.

#include "ControlsDisplayTest.h"
#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "core/Text.h"
#include "gui/ControlTestSupport.h"
#include "gui/controls/HScrollBar.h"
#include "gui/controls/Menu.h"
#include "gui/controls/MenuItem.h"
#include "gui/controls/STextBox.h"
#include "gui/controls/ScrollableControl.h"
#include "gui/controls/Stack.h"
#include "gui/controls/TextAreaContainer.h"
#include "gui/controls/TextBox.h"
#include "gui/controls/TextBoxArea.h"
#include "gui/controls/TextScrollControl.h"
#include "gui/controls/VScrollBar.h"
#include "platform/window/Clipboard.h"
#include "platform/text/FontSize.h"
#include "support/ExpectThrowText.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Testing::KeyWatch;

// SDL key codes and modifier bits.
constexpr std::int32_t kBackspace = 8;
// Keys that produce a character use that character's code, so the letters are the lower-case ones:
// 99 is 'c'.
constexpr std::int32_t kReturn = 13;
constexpr std::int32_t kDelete = 127;
constexpr std::int32_t kKeyC = 99;
constexpr std::int32_t kKeyV = 118;
constexpr std::int32_t kKeyX = 120;
constexpr std::int32_t kKeyY = 121;
constexpr std::int32_t kKeyZ = 122;
// Keys without a character are bit 30 plus the scancode, which is why these values start at
// 0x40000000.
constexpr std::int32_t kRight = 0x4000004F;
constexpr std::int32_t kLeft = 0x40000050;
constexpr std::int32_t kKeypad7 = 0x4000005F;
// Shift and Control here are the bits of the left-hand keys.
constexpr std::uint16_t kShift = 0x1;
constexpr std::uint16_t kControl = 0x40;
constexpr std::uint16_t kNumLock = 0x1000;

// Puts text boxes on the fixture's desktop and drives them the way a user would: AddBox builds a
// box, Focus gives it the keyboard, and Key and Click send input through the manager. Tests then
// read the box's state, the lines in log, or the pixels of a painted frame. Boxes made by AddBox
// share one KeyWatch, so Key works for whichever of them has the focus.
class TextBoxFixture : public Testing::ControlsDisplayTest
{
protected:
    // Extra arguments go to the constructor of T after the desktop; the tests pass the multiline
    // flag there. The parts are created before the subscription, which goes through the content
    // area, and the layout runs last because tests ask for viewport widths and screen points
    // straight afterwards.
    template <typename T = TextBox, typename... Args>
    T* AddBox(float x, float y, float width, float height, Args&&... args)
    {
        auto* box = GC::New<T>(desktop, std::forward<Args>(args)...);
        box->CreateParts();
        box->ApplyStyle();
        box->SetPosition(PointF{x, y});
        box->SetWidth(width);
        box->SetHeight(height);
        // The watch hears the key at the viewport, the element that holds the focus, and not at
        // the box itself.
        box->GetContentArea()->KeyDown().template Subscribe<&KeyWatch::Seen>(watch);
        manager->UpdateLayout();
        return box;
    }

    // UpdateChains follows the focus change here and after the clicks below, so input sent next
    // meets a manager that is up to date.
    void Focus(TextBox* box)
    {
        box->Focus();
        manager->UpdateChains();
    }

    // Whether the text box handled it.
    bool Key(std::int32_t key, std::uint16_t modifiers = 0) { return PressKey(key, modifiers, watch); }

    // The screen point of a character index on the first line, a little inside the line.
    PointF PointOf(TextBox* box, std::uint32_t index)
    {
        // One pixel right of the character's left edge, so a click there lands on this index and
        // not on the one before it. The line's x depends on the viewport width, so the box must
        // have been laid out.
        const float x = box->GetLayout().GetLineX(0, index, box->GetViewportWidth());
        return box->GetTextArea()->ClientToScreen(PointF{x + 1.0f, 6.0f});
    }
    // Sends a move, a press and a release at a screen point; button 0 is the left one and 2 opens
    // the edit menu. No time passes in here, so repeated calls at the same point count as a double
    // and then a triple click. Call Step(1000) in between to start with a single click again.
    void Click(const PointF& point, std::uint8_t button = 0)
    {
        MouseMotionEventArgs move(point.x, point.y, 0, 0.0f, 0.0f);
        // The pointer has to arrive before the press, so that the manager already knows which
        // element lies under it.
        manager->OnInputMouseMove(move);
        manager->UpdateChains();
        MouseButtonEventArgs down(point.x, point.y, button);
        manager->OnInputMouseDown(down);
        MouseButtonEventArgs up(point.x, point.y, button);
        manager->OnInputMouseUp(up);
        manager->UpdateChains();
    }

    // The popup that the last right click opened, or null.
    Menu* OpenMenu() const
    {
        // Searches from the last child down, so a menu opened later in a test is found before an
        // earlier one that may still be on the desktop.
        for (std::size_t index = desktop->GetChildCount(); index > 0; --index)
            if (auto* menu = dynamic_cast<Menu*>(desktop->GetChild(index - 1)))
                return menu;
        return nullptr;
    }
    // Children that are not menu items are skipped in both lists, so entry n of enabled belongs to
    // text n. The flags are appended and the vector is not cleared, so pass an empty one.
    static std::vector<std::string> ItemTexts(Menu* menu, std::vector<bool>* enabled = nullptr)
    {
        std::vector<std::string> texts;
        Stack* items = menu->GetItems();
        for (std::size_t index = 0; index < items->GetChildCount(); ++index)
            if (auto* item = dynamic_cast<MenuItem*>(items->GetChild(index)))
            {
                texts.push_back(ToUtf8(item->GetText()));
                if (enabled)
                    enabled->push_back(item->IsEnabled());
            }
        return texts;
    }

    // Handlers made from the log add a line per event; tests compare the number of lines to learn
    // how often something was raised.
    Testing::EventLog log;
    KeyWatch* watch = GC::New<KeyWatch>();
};

using TextBoxDisplayTest = TextBoxFixture;

TEST_F(TextBoxDisplayTest, PartsGiveAScrollBarOnlyToMultilineBoxesAndTheTextCursorOnlyWhileEditable)
{
    TextBox* single = AddBox(10, 10, 150, 24, false);
    TextBox* multi = AddBox(10, 50, 150, 80, true);
    for (TextBox* box : {single, multi})
    {
        auto* scroll = dynamic_cast<TextScrollControl*>(box->GetScrollArea());
        ASSERT_NE(scroll, nullptr);
        // The box's own scroll class still reports the type name of its base class.
        EXPECT_EQ(scroll->GetTypeName(), "ScrollableControl");
        EXPECT_EQ(scroll->GetHBar(), nullptr);
        EXPECT_EQ(scroll->GetVBar() != nullptr, box == multi);
        TextAreaContainer* viewport = box->GetContentArea();
        EXPECT_EQ(viewport->GetTypeName(), "TextAreaContainer");
        EXPECT_EQ(box->GetTextArea()->GetTypeName(), "TextBoxArea");
        EXPECT_EQ(box->GetTextArea()->GetParentElement(), viewport);
        EXPECT_TRUE(viewport->HasFlag(Element::WantsTextInput | Element::MultiClicks));
        EXPECT_FALSE(viewport->HasFlag(Element::TabCycle));
        // The box is the tab stop, yet the focus itself lands on its viewport, as checked further
        // down.
        EXPECT_TRUE(box->HasFlag(Element::TabStop));
        EXPECT_FALSE(box->HasFlag(Element::TabCycle));
        EXPECT_EQ(viewport->GetCursorName(), "Text");
        box->SetEditable(false);
        EXPECT_EQ(viewport->GetCursorName(), "");
    }
    // Wrapped at the viewport and scrolled by lines of the font.
    const float spacing = multi->GetFont()->GetLogicalLineAdvance();
    // Both steps are cut to whole numbers separately, so the large one need not be three times the
    // small one: a spacing of 14.5 would give 14 and 43, not 42.
    EXPECT_EQ(multi->GetScrollArea()->GetVBar()->GetSmallChange(), std::int32_t(spacing));
    EXPECT_EQ(multi->GetScrollArea()->GetVBar()->GetLargeChange(), std::int32_t(3 * spacing));

    // Focused, the viewport takes the keys and asks for text input.
    Focus(single);
    EXPECT_EQ(manager->GetFocusedElement(), single->GetContentArea());
    // The loop above left both boxes read-only, so text input is expected to follow the focus and
    // not the editable state.
    EXPECT_TRUE(manager->IsTextInputActive());
}

TEST_F(TextBoxDisplayTest, TypingGoesThroughTheLengthLimitAndTheFilters)
{
    TextBox* box = AddBox(10, 10, 150, 24, false);
    log.Listen(box->GetContentArea()->KeyDown(), "key");
    box->AddEventHandler("Changed", log.MakeHolder("changed"));
    Focus(box);
    box->SetMaxLength(3);
    TypeText(u"abc");
    // Both listeners write to the same log, so three lines for three characters also show that
    // TypeText raises no KeyDown.
    EXPECT_EQ(log.lines.size(), 3u);
    TypeText(u"d");
    EXPECT_EQ(box->GetText(), u"abc");
    EXPECT_EQ(log.lines.size(), 3u) << "a refused character raises no Changed";
    // The limit applies to the length after the replacement: with 'b' selected, 3 - 1 + 1 is still
    // 3, so a full box accepts the character.
    box->Select(1, 2);
    TypeText(u"d");
    EXPECT_EQ(box->GetText(), u"adc");

    // Pasting text the filter refuses inserts none of it.
    TextBox* digits = AddBox(10, 50, 150, 24, false);
    digits->SetFilter(u"^#");
    Focus(digits);
    CopyTextToClipboard(u"12x");
    // The key counts as handled even though the paste inserts nothing.
    EXPECT_TRUE(Key(kKeyV, kControl));
    EXPECT_EQ(digits->GetText(), u"");
    CopyTextToClipboard(u"12");
    Key(kKeyV, kControl);
    EXPECT_EQ(digits->GetText(), u"12");

    // A first character refused by its filter travels on unhandled; the slash starts the text.
    TextBox* command = AddBox(10, 90, 150, 24, false);
    // The characters are handed to the box directly, without focus, so that the handled flag of
    // each event can be read. The filter governs just the start of the text: 'a' is refused in the
    // empty box but accepted once the slash stands before it.
    command->SetFirstCharacterFilter(u"/");
    TextInputEventArgs refused(u'a');
    command->OnContentTextInput(refused);
    EXPECT_FALSE(refused.IsHandled());
    TextInputEventArgs slash(u'/');
    command->OnContentTextInput(slash);
    EXPECT_TRUE(slash.IsHandled());
    TextInputEventArgs after(u'a');
    command->OnContentTextInput(after);
    EXPECT_EQ(command->GetText(), u"/a");
}

TEST_F(TextBoxDisplayTest, ABadFilterIsRefusedWhenSetAndFailsNoLaterKey)
{
    TextBox* box = AddBox(10, 10, 150, 24, false);
    box->SetFilter(u"^#");
    // A filter is parsed when it is set. This one ends in a '^' with no code after it, and the
    // next one names a code that does not exist.
    ExpectThrowText<std::invalid_argument>([&] { box->SetFilter(u"ab^"); },
                                           "filter: Incomplete escape code.");
    ExpectThrowText<std::invalid_argument>([&] { box->SetFirstCharacterFilter(u"^z"); },
                                           "filter: Unsupported escape code.");
    Focus(box);
    // The refused calls changed nothing: the earlier digit filter still drops 'c' and keeps '5',
    // and no first character filter came into force.
    EXPECT_NO_THROW(TypeText(u"c5"));
    EXPECT_EQ(box->GetText(), u"5");
    EXPECT_TRUE(TextBox::MatchesFilter(u'\u00E9', u"^S"));
    EXPECT_FALSE(TextBox::MatchesFilter(u'\u20AC', u"^S"));
}

TEST_F(TextBoxDisplayTest, UndoAndRedoWalkOneRecordPerEditAndTheKeysRespectReadOnly)
{
    TextBox* box = AddBox(10, 10, 150, 24, false);
    box->AddEventHandler("Changed", log.MakeHolder("changed"));
    Focus(box);
    // Three characters make three records, so two undos lead from "abc" back to "a" with the caret
    // behind it.
    TypeText(u"abc");
    Key(kKeyZ, kControl);
    Key(kKeyZ, kControl);
    EXPECT_EQ(box->GetText(), u"a");
    EXPECT_EQ(box->GetCaret(), 1u);
    // An edit made after an undo drops the records that could have been redone, so the Ctrl+Y
    // below finds nothing to do.
    TypeText(u"x");
    EXPECT_EQ(box->GetText(), u"ax");
    EXPECT_FALSE(box->CanRedo());
    Key(kKeyY, kControl);
    EXPECT_EQ(box->GetText(), u"ax");
    Key(kKeyZ, kControl);
    // Ctrl+Shift+Z redoes, just as Ctrl+Y does.
    Key(kKeyZ, kControl | kShift);
    EXPECT_EQ(box->GetText(), u"ax");
    // The Ctrl+Y that had nothing to redo must not add a line, or the count would be 9.
    EXPECT_EQ(log.lines.size(), 8u) << "three typed, two undone, one typed, one undone and redone";

    // Read-only: the keys leave the text; the history stays for the program.
    box->SetEditable(false);
    log.lines.clear();
    // A read-only box still reports these keys as handled while leaving text and log untouched.
    // Undo and Redo called from code do not ask whether the box is editable.
    EXPECT_TRUE(Key(kKeyZ, kControl));
    EXPECT_TRUE(Key(kKeyY, kControl));
    EXPECT_EQ(box->GetText(), u"ax");
    EXPECT_TRUE(log.lines.empty());
    box->Undo();
    EXPECT_EQ(box->GetText(), u"a");
    box->Redo();
    EXPECT_EQ(box->GetText(), u"ax");

    // Setting or clearing the text starts the history again.
    box->SetEditable(true);
    // Line ends are stored as a single '\n', so indices count one unit per break. The undo that
    // follows must not bring back the text from before SetText.
    box->SetText(u"a\r\nb");
    EXPECT_EQ(box->GetText(), u"a\nb");
    box->Undo();
    EXPECT_EQ(box->GetText(), u"a\nb");
    TypeText(u"q");
    box->Clear();
    EXPECT_FALSE(box->CanUndo());
    EXPECT_EQ(box->GetCaret(), 0u);
}

TEST_F(TextBoxDisplayTest, ASurrogatePairIsOneCharacterForTheKeysAndTheLengthLimit)
{
    // Indices and lengths count UTF-16 units and this character takes two. In "a", face, "b" the
    // pair fills units 1 and 2 and 'b' is unit 3, so the caret may stand at 0, 1, 3 or 4 but not
    // at 2.
    const std::u16string face = u"\xD83D\xDE00";
    TextBox* box = AddBox(10, 10, 150, 24, false);
    Focus(box);
    TypeText(u"a" + face + u"b");
    ASSERT_EQ(box->GetText(), u"a" + face + u"b");
    EXPECT_EQ(box->GetBuffer().GetRecords().size(), 3u) << "the pair is one edit";

    // From the end at 4, Left passes 'b' to 3 and then the whole pair to 1.
    Key(kLeft);
    EXPECT_EQ(box->GetCaret(), 3u);
    Key(kLeft);
    EXPECT_EQ(box->GetCaret(), 1u);
    Key(kRight, kShift);
    EXPECT_EQ(box->GetSelectedText(), face);
    // Left without Shift steps from the caret, over the pair.
    Key(kLeft);
    EXPECT_EQ(box->GetCaret(), 1u);
    // Delete at 1 takes both units after the caret, and Backspace at 3 further down takes both
    // units before it.
    Key(kDelete);
    EXPECT_EQ(box->GetText(), u"ab");
    TypeText(face);
    EXPECT_EQ(box->GetCaret(), 3u);
    Key(kBackspace);
    EXPECT_EQ(box->GetText(), u"ab");

    // One unit of room left: the pair does not fit and no half of it is kept.
    box->SetMaxLength(3);
    box->CaretToEnd();
    TypeText(face);
    EXPECT_EQ(box->GetText(), u"ab");
    TypeText(u"c");
    EXPECT_EQ(box->GetText(), u"abc");
}

TEST_F(TextBoxDisplayTest, PasswordShowsBulletsAndNeverCopies)
{
    TextBox* box = AddBox(10, 10, 150, 24, false);
    box->SetPassword(true);
    Focus(box);
    TypeText(u"s3cr\u00E9t");
    // One bullet per character, in what the box displays, in its debug text and in the layout that
    // is drawn, so the typed text shows up in none of them.
    EXPECT_EQ(box->GetDisplayText(), std::u16string(6, u'\u2022'));
    EXPECT_EQ(box->GetDebugText(), u"Text: " + std::u16string(6, u'\u2022'));
    EXPECT_EQ(box->GetLayout().GetDisplayText(), std::u16string(6, u'\u2022'));

    // A known text on the clipboard makes it visible that nothing was written. Ctrl+C counts as
    // handled but copies nothing; Ctrl+X still removes the selection, so the text is gone without
    // reaching the clipboard.
    CopyTextToClipboard(u"before");
    box->SelectAll();
    EXPECT_TRUE(Key(kKeyC, kControl));
    EXPECT_EQ(GetClipboardText(), u"before");
    Key(kKeyX, kControl);
    EXPECT_EQ(GetClipboardText(), u"before");
    EXPECT_EQ(box->GetText(), u"");

    TextBox* plain = AddBox(10, 50, 150, 24, false);
    plain->SetText(u"visible");
    EXPECT_EQ(plain->GetDebugText(), u"Text: visible");
    plain->SetPlaceholderText(u"Name");
    // The placeholder takes the place of the display text once the text itself is empty.
    plain->Clear();
    EXPECT_EQ(plain->GetDisplayText(), u"Name");
}

TEST_F(TextBoxDisplayTest, EnterCompletesASingleLineAndBreaksAMultilineText)
{
    TextBox* single = AddBox(10, 10, 150, 24, false);
    single->AddEventHandler("EntryComplete", log.MakeHolder("complete"));
    Focus(single);
    // Enter in an empty single-line box stays unhandled and raises no event until
    // SetCompleteWhenEmpty allows it. The CompleteEntry action raises the same event as the key.
    EXPECT_FALSE(Key(kReturn));
    EXPECT_TRUE(log.lines.empty());
    single->SetCompleteWhenEmpty(true);
    EXPECT_TRUE(Key(kReturn));
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(single->RunAction("CompleteEntry", {}));
    EXPECT_EQ(log.lines.size(), 2u);

    TextBox* multi = AddBox(10, 50, 150, 80, true);
    multi->AddEventHandler("EntryComplete", log.MakeHolder("complete"));
    Focus(multi);
    TypeText(u"one");
    Key(kReturn);
    TypeText(u"two");
    EXPECT_EQ(multi->GetText(), u"one\ntwo");
    EXPECT_EQ(multi->GetCaretLine(), 1u);
    // Still the two lines of the single box: Enter in the multiline box inserted a break instead
    // of raising the event.
    EXPECT_EQ(log.lines.size(), 2u);
    // Keypad 7 without Num Lock goes to the line start; with it, it is the digit.
    Key(kKeypad7);
    // "one" and its break take units 0 to 3, so the second line starts at 4.
    EXPECT_EQ(multi->GetCaret(), 4u);
    EXPECT_TRUE(Key(kKeypad7, kNumLock));
    // The key press itself inserts nothing even with Num Lock on; a digit inserted here would have
    // moved the caret to 5.
    EXPECT_EQ(multi->GetCaret(), 4u);
}

TEST_F(TextBoxDisplayTest, ShiftExtendsFromTheAnchorAndLeftStepsFromTheCaret)
{
    TextBox* box = AddBox(10, 10, 200, 24, false);
    box->SetText(u"hello world");
    Focus(box);
    box->SetCaret(5);
    // The anchor stays at 5 while the caret moves to 4, which gives the range 4 to 5 in ascending
    // order.
    Key(kLeft, kShift);
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    box->GetSelection(start, end);
    EXPECT_EQ(start, 4u);
    EXPECT_EQ(end, 5u);
    // Dropping the selection does not use up the key: the caret goes on from 4 to 3 and the anchor
    // goes with it.
    Key(kLeft);
    EXPECT_EQ(box->GetCaret(), 3u);
    EXPECT_EQ(box->GetAnchor(), 3u);
    // Control moves by words. To the right it stops at word ends, 3 to 5 and then 11; to the left
    // it stops at word starts, 11 to 6.
    Key(kRight, kControl);
    EXPECT_EQ(box->GetCaret(), 5u);
    Key(kRight, kControl);
    EXPECT_EQ(box->GetCaret(), 11u);
    Key(kLeft, kControl);
    EXPECT_EQ(box->GetCaret(), 6u);
}

TEST_F(TextBoxDisplayTest, ClicksPlaceTheCaretDoubleClicksSelectAWordAndTripleClicksAll)
{
    TextBox* box = AddBox(10, 10, 200, 24, false);
    box->SetText(u"hello world");
    Click(PointOf(box, 7));
    EXPECT_EQ(box->GetCaret(), 7u);
    EXPECT_EQ(manager->GetFocusedElement(), box->GetContentArea());
    // Same point and no time in between, so this is the double click: index 7 lies in "world",
    // units 6 to 11. The next click is the third and takes the whole text.
    Click(PointOf(box, 7));
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    box->GetSelection(start, end);
    EXPECT_EQ(start, 6u);
    EXPECT_EQ(end, 11u);
    Click(PointOf(box, 7));
    box->GetSelection(start, end);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 11u);

    // Beyond the end of the line the caret goes to its end.
    Step(1000);
    const PointF far = box->GetTextArea()->ClientToScreen(PointF{180.0f, 6.0f});
    Click(far);
    EXPECT_EQ(box->GetCaret(), 11u);
}

TEST_F(TextBoxDisplayTest, ClicksAndDragsWriteNothingToTheConsole)
{
    TextBox* box = AddBox(10, 10, 200, 48, true);
    box->SetText(u"hello world\nsecond line");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Click(PointOf(box, 3));
    Click(PointOf(box, 3));
    // A drag with the left button held places the caret at every move.
    Step(1000);
    MoveTo(PointOf(box, 1).x, PointOf(box, 1).y);
    MouseButtonEventArgs down(PointOf(box, 1).x, PointOf(box, 1).y, 0);
    manager->OnInputMouseDown(down);
    // The third argument holds the buttons that are down during the move; Click passes 0 there
    // because nothing is pressed yet.
    MouseMotionEventArgs drag(PointOf(box, 8).x, PointOf(box, 8).y, 0x1, 0.0f, 0.0f);
    manager->OnInputMouseMove(drag);
    MouseButtonEventArgs up(PointOf(box, 8).x, PointOf(box, 8).y, 0);
    manager->OnInputMouseUp(up);
    // Both captures end before the first expectation, since a failure message printed during the
    // capture would be swallowed.
    const std::string written = testing::internal::GetCapturedStdout();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, "");
    EXPECT_EQ(errors, "");
    EXPECT_EQ(box->GetCaret(), 8u);
}

TEST_F(TextBoxDisplayTest, TheEditMenuListsTheCommandsThatApplyAndEachReturnsTheFocus)
{
    TextBox* box = AddBox(10, 10, 200, 60, true);
    box->SetText(u"hello world");
    Focus(box);
    box->Select(0, 5);
    CopyTextToClipboard(u"x");
    // The right click falls inside the selected "hello" and must leave the selection alone,
    // because Cut below takes exactly that word.
    Click(PointOf(box, 2), 2);
    Menu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<bool> enabled;
    EXPECT_EQ(ItemTexts(menu, &enabled),
              (std::vector<std::string>{"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"}));
    // SetText started a new history, so there is nothing to undo or redo. Paste is enabled because
    // the clipboard was filled above.
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, true, true, true, true, true}));

    // Cut through the menu: the clipboard holds the word and the box has the focus again.
    Stack* items = menu->GetItems();
    // Child 2 of the stack is Cut. A separator or another entry placed before it would shift this
    // index.
    dynamic_cast<MenuItem*>(items->GetChild(2))->Click();
    manager->UpdateChains();
    EXPECT_EQ(box->GetText(), u" world");
    EXPECT_EQ(GetClipboardText(), u"hello");
    EXPECT_TRUE(box->HasFocusWithin());

    box->SetEditable(false);
    box->Select(0, 1);
    Click(PointOf(box, 2), 2);
    menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    // For a read-only box the editing commands are left out of the menu, not merely disabled.
    EXPECT_EQ(ItemTexts(menu), (std::vector<std::string>{"Copy", "Select All"}));
}

TEST_F(TextBoxDisplayTest, TheCaretAndTheSelectionAreDrawnWhereTheTextIs)
{
    TextBox* box = AddBox(20, 20, 200, 24, false);
    box->SetText(u"hello world");
    PaintFrame();
    // PaintFrame replaces the contents of frame, so the pictures needed for later comparison are
    // copied. The third one, with the selection, stays in frame and is what At reads.
    const std::vector<std::uint32_t> unfocused = frame;
    Focus(box);
    // An empty selection puts the caret at 6, before the 'w', without any fill that would disturb
    // the comparison.
    box->Select(6, 6);
    PaintFrame();
    const std::vector<std::uint32_t> caret = frame;
    box->Select(0, 5);
    PaintFrame();

    const PointF origin = box->GetTextArea()->ClientToScreen(PointF{0.0f, 0.0f});
    const int top = int(origin.y);
    const float spacing = box->GetFont()->GetLogicalLineAdvance();
    const int x5 = int(origin.x + box->GetLayout().GetLineX(0, 5, 200.0f));
    const int x6 = int(origin.x + box->GetLayout().GetLineX(0, 6, 200.0f));
    // The selection's first row lies above the glyphs: there it is the fill alone.
    const int row = top + 2;
    const std::uint32_t background = Testing::Rgba(0, 0, 64);
    EXPECT_TRUE(Testing::Near(unfocused[std::size_t(row) * kWidth + int(origin.x) + 2], background));
    EXPECT_FALSE(Testing::Near(At(int(origin.x) + 2, row), background)) << "inside the selection";
    EXPECT_TRUE(Testing::Near(At(x5 + 3, row), background)) << "after the selection";
    // The same fill over the whole selected width.
    EXPECT_EQ(At(int(origin.x) + 2, row), At(x5 - 2, row));

    // The caret: a vertical bar near x6 that is drawn only while the box has the focus.
    int lit = 0;
    // Counts the pixels that differ from the unfocused frame in a band five pixels wide, since the
    // bar need not sit exactly on x6. Half the line height is enough: for a spacing of 15, at
    // least 7 pixels.
    for (int y = top; y < top + int(spacing); ++y)
        for (int x = x6 - 3; x <= x6 + 1; ++x)
        {
            const std::uint32_t pixel = caret[std::size_t(y) * kWidth + x];
            if (!Testing::Near(pixel, unfocused[std::size_t(y) * kWidth + x]))
                ++lit;
        }
    EXPECT_GE(lit, int(spacing) / 2);
    // Nothing else changed with the focus.
    int elsewhere = 0;
    // One row through the text, starting to the right of the band searched for the caret.
    for (int x = x6 + 4; x < x6 + 40; ++x)
        if (!Testing::Near(caret[std::size_t(top + 8) * kWidth + x],
                           unfocused[std::size_t(top + 8) * kWidth + x]))
            ++elsewhere;
    EXPECT_EQ(elsewhere, 0);
}

TEST_F(TextBoxDisplayTest, UpAndDownKeepTheCaretsPlaceAndStopAtTheEnds)
{
    TextBox* multi = AddBox(10, 10, 200, 80, true);
    // The lines start at 0, 4 and 10 and the text ends at 12. The same letter throughout keeps the
    // horizontal place equal to the column, so from column 2 the way down is 2, 6, 12 and the way
    // back up is 6, 2.
    multi->SetText(u"aaa\naaaaa\naa");
    Focus(multi);
    multi->SetCaret(2);
    // Inside this test the name hides the Step call that other tests use to let time pass.
    struct Step
    {
        std::int32_t key;
        std::uint32_t caret;
    };
    constexpr std::int32_t kUp = 0x40000052;
    constexpr std::int32_t kDown = 0x40000051;
    for (const Step& step :
         {Step{kDown, 6}, Step{kDown, 12}, Step{kDown, 12}, Step{kUp, 6}, Step{kUp, 2}, Step{kUp, 2}})
    {
        // The key counts as handled even on the first or last line, where the caret cannot move
        // further.
        EXPECT_TRUE(Key(step.key));
        EXPECT_EQ(multi->GetCaret(), step.caret);
    }

    TextBox* single = AddBox(10, 100, 200, 24, false);
    single->SetText(u"one line");
    Focus(single);
    single->SetCaret(4);
    // With a single line there is nowhere to go: both keys are handled and the caret stays,
    // without jumping to either end.
    EXPECT_TRUE(Key(kUp));
    EXPECT_TRUE(Key(kDown));
    EXPECT_EQ(single->GetCaret(), 4u);
}

TEST_F(TextBoxDisplayTest, NamesTheBoxDoesNotKnowGoToTheControlEvents)
{
    TextBox* box = AddBox(10, 10, 200, 24, false);
    EXPECT_TRUE(box->AddEventHandler("Changed", log.MakeHolder("changed")));
    EXPECT_TRUE(box->AddEventHandler("EntryComplete", log.MakeHolder("entry")));
    // The box has no such event of its own and passes the name on; a name that is unknown there
    // too gives false.
    EXPECT_TRUE(box->AddEventHandler("MouseEnter", log.MakeHolder("enter")));
    EXPECT_FALSE(box->AddEventHandler("ItemChosen", log.MakeHolder("chosen")));
    ExpectThrowText<NullPointerException>([&] { box->SetCaretBlitter(nullptr); },
                                          "blitter: Must not be null.");
    // Multiline boxes complete no entry.
    TextBox* multi = AddBox(10, 40, 200, 60, true);
    multi->AddEventHandler("EntryComplete", log.MakeHolder("entry"));
    EXPECT_TRUE(multi->RunAction("EntryComplete", {}));
    EXPECT_TRUE(log.lines.empty());
}

// The brightest channel of any pixel in a rectangle of the frame.
int Brightest(const std::vector<std::uint32_t>& frame, int width, int left, int top, int right, int bottom)
{
    // The right and bottom edges are exclusive and an empty rectangle gives 0. The rectangle must
    // lie inside the frame, as nothing is clipped.
    int brightest = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
        {
            const std::uint32_t pixel = frame[std::size_t(y) * width + x];
            // Compares the two lowest bytes of the pixel, bits 0 to 15; the upper two do not
            // count.
            brightest = std::max({brightest, int(pixel & 0xFF), int((pixel >> 8) & 0xFF)});
        }
    return brightest;
}

TEST_F(TextBoxDisplayTest, WrappedTextScrollsWithTheCaretAndThePlaceholderIsDimmed)
{
    TextBox* single = AddBox(10, 10, 140, 24, false);
    single->SetText(u"hello world");
    TextBox* multi = AddBox(10, 44, 140, 70, true);
    TextBox* empty = AddBox(10, 124, 140, 24, false);
    empty->SetPlaceholderText(u"Type a name");
    TextBox* centred = AddBox(160, 10, 140, 24, false);
    centred->SetTextAlignment(TextAlignment::Center);
    centred->SetText(u"x");
    Focus(multi);
    TypeText(u"The market opens at dawn and traders bring silver, wool and salt from the north. "
             u"By noon the square is full, and the last carts leave at dusk.");
    manager->UpdateLayout();
    EXPECT_GT(multi->GetLayout().GetLines().size(), 6u) << "wrapped at the viewport";
    // The caret's line is in view: the viewport scrolled down to it.
    ScrollableControl* scroll = multi->GetScrollArea();
    EXPECT_GT(scroll->GetScrollY(), 0.0f);
    // The caret's lower edge, measured from the top of the visible part, may pass the viewport's
    // bottom by at most one pixel, which allows for rounding.
    EXPECT_LE(multi->GetCaretY() - scroll->GetScrollY() + multi->GetLayout().GetCaretHeight(),
              multi->GetViewportHeight() + 1.0f);
    EXPECT_FALSE(scroll->GetVBar()->HasFlag(Element::Hidden));
    // A centred caret sits at the centred text, an empty box's at the placeholder's start.
    EXPECT_GT(centred->GetCaretX(), 50.0f);
    EXPECT_LT(centred->GetCaretX(), 90.0f);
    EXPECT_EQ(empty->GetCaretX(), empty->GetLayout().GetLineX(0, 0, empty->GetViewportWidth()));

    Focus(single);
    single->Select(0, 5);
    PaintFrame();
    DumpFrame(*window);
    const PointF text = single->GetTextArea()->ClientToScreen(PointF{});
    const PointF placeholder = empty->GetTextArea()->ClientToScreen(PointF{});
    const int textBrightest =
        Brightest(frame, kWidth, int(text.x) + 40, int(text.y), int(text.x) + 90, int(text.y) + 16);
    const int placeholderBrightest = Brightest(frame, kWidth, int(placeholder.x), int(placeholder.y),
                                               int(placeholder.x) + 90, int(placeholder.y) + 16);
    EXPECT_GT(textBrightest, 200);
    // The lower bound shows that the placeholder was drawn at all, the next line that it is
    // clearly darker than real text: against a text value of 230 it must lie between 41 and 189.
    EXPECT_GT(placeholderBrightest, 40);
    EXPECT_LT(placeholderBrightest, textBrightest - 40);
}

TEST_F(TextBoxDisplayTest, TypingAtTheRightEdgeOfASingleLineKeepsTheCaretInView)
{
    TextBox* box = AddBox(10, 10, 80, 24, false);
    Focus(box);
    TypeText(u"a long line that does not fit");
    manager->UpdateLayout();
    ScrollableControl* scroll = box->GetScrollArea();
    // A single-line box has no horizontal bar, yet its content still scrolls sideways to follow
    // the caret.
    EXPECT_GT(scroll->GetScrollX(), 0.0f);
    EXPECT_LE(box->GetCaretX() + box->GetLayout().GetCaretWidth() - scroll->GetScrollX(),
              box->GetViewportWidth() + 1.0f);
    Key(0x4000004A); // Home
    manager->UpdateLayout();
    EXPECT_EQ(box->GetCaret(), 0u);
    // Home has to bring the view back completely, not just far enough to show the caret.
    EXPECT_EQ(scroll->GetScrollX(), 0.0f);
}

class TextBoxLayoutFileTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    // The tests load this text as Gui/Forms/Test/Layout.xml. The given Text fits both the filter
    // and the length limit next to it.
    TextBoxLayoutFileTest()
        : ControlsLayoutDisplayTest(R"(<Gui>
  <TextBox Key="Single" X="10" Y="10" Width="200" Height="24" MaxLength="4" Filter="^#^a" Password="True"
           Text="12" PlaceholderText="@lang:Copy" TextAlign="Right" />
  <TextBox Key="Multi" X="10" Y="40" Width="200" Height="80" Multiline="True" Editable="False"
           FirstCharacterFilter="/" HeightInLines="3" />
</Gui>)")
    {
    }
};

TEST_F(TextBoxLayoutFileTest, LayoutsReadTheTextBoxAttributes)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    auto* single = Find<TextBox>(keys, "Single");
    auto* multi = Find<TextBox>(keys, "Multi");
    ASSERT_NE(single, nullptr);
    ASSERT_NE(multi, nullptr);
    EXPECT_FALSE(single->IsMultiline());
    EXPECT_EQ(single->GetMaxLength(), 4u);
    EXPECT_EQ(single->GetFilter(), u"^#^a");
    EXPECT_TRUE(single->IsPassword());
    EXPECT_EQ(single->GetText(), u"12");
    // The "@lang:" prefix makes the value a key into the language data, so the box holds the
    // looked-up text and not the attribute as written.
    EXPECT_EQ(single->GetPlaceholderText(), u"Copy");
    EXPECT_EQ(single->GetTextAlignment(), TextAlignment::Right);
    EXPECT_TRUE(single->IsEditable());
    EXPECT_TRUE(multi->IsMultiline());
    EXPECT_FALSE(multi->IsEditable());
    EXPECT_EQ(multi->GetFirstCharacterFilter(), u"/");
    // The layout gives this box no MaxLength, so it keeps the default.
    EXPECT_EQ(multi->GetMaxLength(), TextEditBuffer::kNoLimit);
    manager->UpdateLayout();
    // Three lines high at least, however little it holds.
    EXPECT_GE(multi->GetTextArea()->GetDesiredSize().height, multi->GetFont()->GetLogicalTextHeight(3, true));
}

TEST_F(TextBoxLayoutFileTest, ABadFilterFailsTheLayoutThatNamesIt)
{
    for (const char* attribute : {"Filter=\"ab^\"", "FirstCharacterFilter=\"^q\""})
    {
        data.WriteFile("Gui/Forms/Bad/Layout.xml",
                       std::string("<Gui><TextBox Key=\"Bad\" ") + attribute + " /></Gui>");
        const std::size_t before = desktop->GetChildCount();
        // The setter throws std::invalid_argument for the same filters; when they come from a
        // layout, the caller sees the loader's exception type instead. The unchanged child count
        // shows that no half-built box stays on the desktop.
        EXPECT_THROW(Element::FromFile("Gui/Forms/Bad/Layout.xml", desktop), BadImageFormatException)
            << attribute;
        EXPECT_EQ(desktop->GetChildCount(), before);
    }
}

} // namespace
} // namespace Corvanth

namespace Corvanth
{
namespace
{

class STextBoxLayoutTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    // Neither box names a Height, so the desired heights tested below are the boxes' own minimum.
    STextBoxLayoutTest()
        : ControlsLayoutDisplayTest(R"(<Gui>
  <STextBox Key="Decal" X="10" Y="10" Width="200" Decal="Circle" MaxLength="5" />
  <STextBox Key="Plain" X="10" Y="60" Width="200" Text="plain" />
</Gui>)")
    {
    }
};

TEST_F(STextBoxLayoutTest, ThePlateSetsTheLeastHeightAndKeepsTheTextInside)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    auto* decal = Find<STextBox>(keys, "Decal");
    auto* plain = Find<STextBox>(keys, "Plain");
    ASSERT_NE(decal, nullptr);
    ASSERT_NE(plain, nullptr);
    manager->UpdateLayout();
    EXPECT_EQ(decal->GetTypeName(), "STextBox");
    EXPECT_EQ(decal->GetDecal(), "Circle");
    EXPECT_EQ(decal->GetMaxLength(), 5u);
    EXPECT_EQ(plain->GetText(), u"plain");
    EXPECT_GE(decal->GetDesiredSize().height, 28.0f);
    EXPECT_GE(plain->GetDesiredSize().height, 24.0f);
    // The box without a decal must stay below 28, which shows that the greater least height
    // belongs to the decal.
    EXPECT_LT(plain->GetDesiredSize().height, 28.0f);

    // The text area starts 4 below the top and after the plate's left piece.
    float left = 0.0f;
    float right = 0.0f;
    // Fills both values; the left one must be exactly where the scroll area begins.
    decal->GetTextInsets(left, right);
    EXPECT_GT(left, 0.0f);
    EXPECT_EQ(decal->GetScrollArea()->GetLocation().y, 4.0f);
    EXPECT_EQ(decal->GetScrollArea()->GetLocation().x, left);
    // Five characters, just what MaxLength allows.
    decal->SetText(u"typed");
    decal->SetCaret(2);
    decal->Focus();
    manager->UpdateChains();
    PaintFrame();
    DumpFrame(*window);
    // The plate is drawn under the box.
    const PointF corner = plain->ClientToScreen(PointF{100.0f, 12.0f});
    EXPECT_FALSE(Testing::Near(At(int(corner.x), int(corner.y)), Testing::Rgba(0, 0, 64)));
}

} // namespace
} // namespace Corvanth
