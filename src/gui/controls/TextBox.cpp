/*
 * Connects an edit buffer, which owns text, selection and history, to a text layout and a set of
 * inner controls built by CreateParts. Key, text and mouse events of the viewport end in Select or
 * InsertText; Select updates the caret geometry, and an applied edit passes through ShowEdit,
 * which lays the text out again and raises the changed event. Positions are UTF-16 units of the
 * buffer, while the layout holds the display text, which may be bullets or the placeholder. Cached
 * lines and caret coordinates depend on the viewport width, so the methods fetch that width anew
 * before using them.
 */
#include "gui/controls/TextBox.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "data/storage/StorageObject.h"
#include "gui/ContainerControl.h"
#include "gui/ElementXmlContext.h"
#include "gui/EventHandlerAdapter.h"
#include "gui/GuiManager.h"
#include "gui/controls/DelegateHolder.h"
#include "gui/controls/Menu.h"
#include "gui/controls/ScrollableControl.h"
#include "gui/controls/TextAreaContainer.h"
#include "gui/controls/TextBoxArea.h"
#include "gui/controls/TextScrollControl.h"
#include "gui/controls/VScrollBar.h"
#include "platform/window/Clipboard.h"
#include "platform/color/ColorMatrix.h"
#include "platform/text/FontSize.h"

#include <algorithm>
#include <cmath>

namespace Corvanth
{
namespace
{

constexpr const char* kStyleFile = "Gui/Controls/TextBox.xml";
// One bullet stands for one UTF-16 unit, so positions in the display text and in the buffer agree.
constexpr char16_t kBullet = u'\u2022';
constexpr char16_t kLineFeed = u'\n';

// SDL key codes.
constexpr std::int32_t kBackspace = 8;
constexpr std::int32_t kReturn = 13;
constexpr std::int32_t kSpace = 32;
constexpr std::int32_t kComma = 44;
constexpr std::int32_t kPeriod = 46;
constexpr std::int32_t kDigit0 = 48;
constexpr std::int32_t kDigit9 = 57;
constexpr std::int32_t kBackquote = 96;
constexpr std::int32_t kKeyA = 97;
constexpr std::int32_t kKeyC = 99;
constexpr std::int32_t kKeyV = 118;
constexpr std::int32_t kKeyX = 120;
constexpr std::int32_t kKeyY = 121;
constexpr std::int32_t kKeyZ = 122;
constexpr std::int32_t kDelete = 127;
constexpr std::int32_t kHome = 0x4000004A;
constexpr std::int32_t kPageUp = 0x4000004B;
constexpr std::int32_t kEnd = 0x4000004D;
constexpr std::int32_t kPageDown = 0x4000004E;
constexpr std::int32_t kRight = 0x4000004F;
constexpr std::int32_t kLeft = 0x40000050;
constexpr std::int32_t kDown = 0x40000051;
constexpr std::int32_t kUp = 0x40000052;
constexpr std::int32_t kKeypadEnter = 0x40000058;
constexpr std::int32_t kKeypad1 = 0x40000059;
constexpr std::int32_t kKeypad9 = 0x40000061;
constexpr std::int32_t kKeypad0 = 0x40000062;
constexpr std::int32_t kKeypadPeriod = 0x40000063;
constexpr std::int32_t kLeftShift = 0x400000E1;
constexpr std::int32_t kRightShift = 0x400000E5;

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The key a keypad key stands for while Num Lock is off; the key itself otherwise.
std::int32_t KeypadNavigation(std::int32_t key)
{
    switch (key)
    {
    // The keypad codes run from 1 to 9 and then 0, so kKeypad1 + 3 is the keypad's 4, which is
    // Left.
    case kKeypad1:
        return kEnd;
    case kKeypad1 + 1:
        return kDown;
    case kKeypad1 + 2:
        return kPageDown;
    case kKeypad1 + 3:
        return kLeft;
    case kKeypad1 + 5:
        return kRight;
    case kKeypad1 + 6:
        return kHome;
    case kKeypad1 + 7:
        return kUp;
    case kKeypad9:
        return kPageUp;
    case kKeypadPeriod:
        return kDelete;
    // Keypad 5 and 0 have no entry and come back unchanged, which HandleEditingKey takes as not an
    // editing key.
    default:
        return key;
    }
}

bool IsKeypadKey(std::int32_t key)
{
    // One range covers all the digits because the code of keypad 0 follows that of keypad 9.
    return (key >= kKeypad1 && key <= kKeypad0) || key == kKeypadPeriod;
}

// The digit a key types, or 0.
char16_t DigitOfKey(const KeyEventArgs& args)
{
    const std::int32_t key = args.GetKey();
    if (args.IsNumLockOn())
    {
        // Keypad 3 is 0x4000005B; less kKeypad1 that is 2, which gives '3'.
        if (key >= kKeypad1 && key <= kKeypad9)
            return static_cast<char16_t>(u'1' + (key - kKeypad1));
        if (key == kKeypad0)
            return u'0';
    }
    // The top-row key codes equal the characters they type, except with Shift, which types
    // something else on common layouts.
    if (!args.IsShiftDown() && key >= kDigit0 && key <= kDigit9)
        return static_cast<char16_t>(key);
    return 0;
}

PointI RoundedPoint(const MouseEventArgs& args)
{
    // Rounds to the nearest unit, where a plain cast would pull coordinates towards zero.
    return PointI{static_cast<std::int32_t>(std::lround(args.GetX())),
                  static_cast<std::int32_t>(std::lround(args.GetY()))};
}

} // namespace

// The inner controls are left to CreateParts; until it has run they are null, which is why the
// layout, caret and mouse code checks for them.
TextBox::TextBox(ContainerControl* parent, bool multiline) : ScrollHost(parent), m_multiline(multiline) {}

std::string_view TextBox::GetTypeName() const
{
    return "TextBox";
}

void TextBox::CreateParts()
{
    // Kept so that the catch block can tell whether the box still sits in the parent it started
    // with.
    ContainerControl* parent = GetParent();
    try
    {
        m_buffer.ClearHistory();
        m_textAlignment = TextAlignment::Left;
        GuiManager* manager = GetManager();
        m_textBlitter = manager->GetStandardOperation();
        m_caretBlitter = manager->GetBlitter(ColorMatrix::UniformScale(0.75f));
        m_editable = true;
        m_dragging = false;
        m_buffer.SetMaxLength(TextEditBuffer::kNoLimit);
        m_password = false;
        m_buffer.Select(0, 0);

        // Order matters: the scroll control supplies the viewport, and the text area is created
        // inside that viewport.
        m_scrollArea = GC::New<TextScrollControl>(this, m_multiline);
        m_scrollArea->CreateParts();
        m_scrollArea->ApplyStyle();
        TextAreaContainer* viewport = GetContentArea();
        m_textArea = GC::New<TextBoxArea>(viewport, this);
        m_textArea->CreateParts();
        m_textArea->ApplyStyle();
        m_scrollArea->SetStretch(true);
        viewport->SetStretch(true);
        m_textArea->SetStretch(true);
        // Focusing the text box carries on to its viewport, which takes the keys and the text.
        SetActiveChild(m_scrollArea);
        m_scrollArea->SetActiveChild(viewport);

        StorageObject* style = manager->GetSettingsFile(kStyleFile);
        // A missing style file ends in the catch block like any other failure here.
        if (style == nullptr)
            ThrowNullPointerException("style");
        SetFont(manager->GetFont(static_cast<std::uint32_t>(style->GetInteger("Font.Size.Default")),
                                 style->GetString("Font.Default")));

        viewport->KeyDown().Subscribe<&TextBox::OnContentKeyDown>(this);
        viewport->TextInput().Subscribe<&TextBox::OnContentTextInput>(this);
        viewport->KeyUp().Subscribe<&TextBox::OnContentKeyUp>(this);
        // The pointer may be over the text or over the bare viewport beside it, so both get the
        // same mouse handlers.
        for (Control* source : {static_cast<Control*>(viewport), static_cast<Control*>(m_textArea)})
        {
            source->MouseDown().Subscribe<&TextBox::OnContentMouseDown>(this);
            source->MouseMove().Subscribe<&TextBox::OnContentMouseMove>(this);
            source->MouseUp().Subscribe<&TextBox::OnContentMouseUp>(this);
            source->MouseWheel().Subscribe<&TextBox::OnContentMouseWheel>(this);
            source->MultiClick().Subscribe<&TextBox::OnContentMultiClick>(this);
            source->SetFlag(MultiClicks, true);
        }
        viewport->SetFlag(TabCycle, false);
        viewport->SetFlag(WantsTextInput, true);
        SetFlag(TabCycle, false);
        SetFlag(TabStop, true);
        // The box may have received the focus before its inner controls existed; the focus is
        // worked out again now that the chain leads to the viewport.
        if (HasFocusWithin())
            manager->InvalidateFocus();
        Refresh();
        m_layout.DropCaretDocument();
    }
    catch (...)
    {
        // A half-built box must not stay in the tree, so it is detached before the error goes on.
        if (parent != nullptr && GetParentElement() == parent)
            RemoveChild(parent, this);
        throw;
    }
}

void TextBox::OnFontChanged()
{
    // The font can change before the parts exist, and a single-line box has no vertical steps to
    // set.
    if (m_multiline && m_scrollArea != nullptr && GetFont() != nullptr)
    {
        if (VScrollBar* bar = m_scrollArea->GetVBar())
        {
            const float spacing = GetFont()->GetLogicalLineAdvance();
            // The casts drop the fraction: a line advance of 17.5 gives a small step of 17 and a
            // large one of 52.
            bar->SetSmallChange(static_cast<std::int32_t>(spacing));
            bar->SetLargeChange(static_cast<std::int32_t>(3.0f * spacing));
        }
    }
    Refresh();
    m_layout.DropCaretDocument();
}

bool TextBox::AddEventHandler(std::string_view name, EventHandlerHolder* handler)
{
    // A name that is not one of these two goes to the base class before the handler is looked at.
    TextBoxEvent* event = name == "Changed"         ? &m_changed
                          : name == "EntryComplete" ? &m_entryComplete
                                                    : nullptr;
    if (event == nullptr)
        return Control::AddEventHandler(name, handler);
    if (handler == nullptr)
        ThrowNullPointerException("##variable");
    event->Subscribe(EventHandlerAdapter<TextBox, EventArgs>(handler));
    return true;
}

bool TextBox::RunAction(std::string_view name, const AttributeMap& attributes)
{
    // Both spellings run the same action.
    if (name == "CompleteEntry" || name == "EntryComplete")
    {
        CompleteEntry();
        return true;
    }
    return Element::RunAction(name, attributes);
}

void TextBox::OnMouseWheel(MouseWheelEventArgs& args)
{
    Control::OnMouseWheel(args);
    // The handled mark keeps one turn of the wheel from scrolling again when the event reaches
    // this method more than once.
    if (!m_multiline || m_scrollArea == nullptr || args.IsHandled())
        return;
    // The scroll control's own wheel step, once for the whole chain of the viewport.
    if (VScrollBar* bar = m_scrollArea->GetVBar())
    {
        const auto step = static_cast<float>(bar->GetLargeChange());
        // A delta below 1, zero included, subtracts the step: from 100 with a large change of 52
        // the bar is sent to 48.
        bar->SetValue(bar->GetValue() + (args.GetDelta() < 1 ? -step : step));
        args.MarkHandled();
    }
}

SizeF TextBox::MeasureOverride(const SizeF& available)
{
    // Without inner controls there is nothing to measure, so the box asks for no room.
    if (m_scrollArea == nullptr)
        return SizeF{};
    float left = 0.0f;
    float right = 0.0f;
    GetTextInsets(left, right);
    // The right inset is negative when it lies inside the edge, so subtracting adds the two: left
    // 6 and right -5 take 11 from the width.
    const float inset = std::max(left - right, 0.0f);
    float top = 0.0f;
    float bottom = available.height;
    AdjustVerticalExtent(top, bottom);
    m_scrollArea->Measure(SizeF{std::max(available.width - inset, 1.0f), bottom - top});
    const SizeF wanted = m_scrollArea->GetDesiredSize();
    // The inset taken off above is put back: a scroll area that wants 89 with an inset of 11 makes
    // the box ask for 100.
    return SizeF{wanted.width + inset, wanted.height};
}

SizeF TextBox::ArrangeOverride(const SizeF& finalSize)
{
    if (m_scrollArea == nullptr)
        return finalSize;
    float left = 0.0f;
    float right = 0.0f;
    GetTextInsets(left, right);
    const float inset = std::max(left - right, 0.0f);
    float top = 0.0f;
    float bottom = finalSize.height;
    AdjustVerticalExtent(top, bottom);
    // A box narrower than its insets gives the scroll area zero width, not a negative one.
    m_scrollArea->ArrangeAt(left, top, std::max(finalSize.width - inset, 0.0f), std::max(bottom - top, 0.0f));
    return finalSize;
}

std::u16string TextBox::GetDebugText() const
{
    std::u16string text = u"Text: {T}";
    // A password's characters never reach a debug text.
    ReplacePlaceholder(text, u"T",
                       m_password ? std::u16string(m_buffer.GetLength(), kBullet) : m_buffer.GetText());
    return text;
}

void TextBox::SetCaretBlitter(RenderOperation* blitter)
{
    if (blitter == nullptr)
        ThrowNullPointerException("blitter");
    m_caretBlitter = blitter;
}

void TextBox::SetBlitter(RenderOperation* blitter)
{
    if (blitter == nullptr)
        ThrowNullPointerException("blitter");
    m_textBlitter = blitter;
}

void TextBox::OnChanged(EventArgs& args)
{
    m_changed.Raise(this, args);
}

void TextBox::OnEntryComplete(EventArgs& args)
{
    m_entryComplete.Raise(this, args);
}

void TextBox::GetTextInsets(float& left, float& right) const
{
    left = 0.0f;
    right = 0.0f;
}

void TextBox::AdjustVerticalExtent(float&, float&) const {}

// ---- Text and selection ----

void TextBox::SetText(const std::u16string& text)
{
    // This path does not go through ShowEdit, so setting the text from code does not raise the
    // changed event here.
    m_buffer.SetText(text);
    Refresh();
}

void TextBox::Clear()
{
    m_buffer.SetText(u"");
    Select(0, 0);
    Refresh();
}

void TextBox::Select(std::uint32_t start, std::uint32_t end, bool noScroll)
{
    // The geometry is updated only when the buffer reports that the selection call had an effect.
    if (m_buffer.Select(start, end))
        UpdateCaretGeometry(noScroll);
}

void TextBox::SetSelection(std::uint32_t start, std::uint32_t end)
{
    Select(start, end, false);
}

void TextBox::SelectAll()
{
    // The view stays where it is; scrolling to the caret would jump to the end of the text.
    Select(0, GetLength(), true);
}

void TextBox::SetCaret(std::uint32_t position)
{
    Select(position, position);
}

void TextBox::CaretToStart()
{
    Select(0, 0);
}

void TextBox::CaretToEnd()
{
    Select(GetLength(), GetLength());
}

void TextBox::MoveCaretTo(std::uint32_t position, bool extend)
{
    // Extending keeps the anchor and moves the caret end alone; otherwise both go to the new
    // position and the selection collapses.
    if (extend)
        Select(GetAnchor(), position);
    else
        Select(position, position);
}

std::uint32_t TextBox::OffsetFromCaret(std::int32_t n) const
{
    // The sum is signed and 64 bits wide so that it can go below zero: caret 3 with n = -5 gives
    // -2, clamped to 0, where unsigned arithmetic would wrap.
    const std::int64_t moved = std::int64_t(GetCaret()) + n;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(moved, 0, GetLength()));
}

void TextBox::GetSelection(std::uint32_t& start, std::uint32_t& end) const
{
    start = m_buffer.GetSelectionStart();
    end = m_buffer.GetSelectionEnd();
}

std::u16string TextBox::GetDisplayText() const
{
    // The placeholder is tested before the password, so it stays readable in an empty password
    // box.
    if (m_buffer.GetText().empty())
        return m_placeholderText;
    if (m_password)
        return std::u16string(m_buffer.GetLength(), kBullet);
    return m_buffer.GetText();
}

// ---- Editing ----

bool TextBox::MatchesFilter(char16_t unit, std::u16string_view filter)
{
    return TextEditBuffer::MatchesFilter(unit, filter);
}

bool TextBox::InsertText(const std::u16string& text)
{
    // The result tells the caller whether the input was taken. A refused first character answers
    // false and an applied edit also refreshes; the remaining outcomes answer true without a
    // refresh or an event.
    switch (m_buffer.InsertText(text))
    {
    case TextEditBuffer::Insertion::FirstCharacterRefused:
        return false;
    case TextEditBuffer::Insertion::Applied:
        ShowEdit();
        return true;
    default:
        return true;
    }
}

bool TextBox::InsertChar(char16_t unit)
{
    return InsertText(std::u16string(1, unit));
}

void TextBox::ShowEdit()
{
    // The layout comes before the event, so a handler that asks for caret or text geometry sees
    // the new text.
    Refresh();
    EventArgs args;
    OnChanged(args);
}

void TextBox::Undo()
{
    // With nothing to undo the text is unchanged, so no event is raised.
    if (m_buffer.Undo())
        ShowEdit();
}

void TextBox::Redo()
{
    if (m_buffer.Redo())
        ShowEdit();
}

void TextBox::Copy()
{
    // The characters of a password do not go to the clipboard.
    if (!m_password)
        CopyTextToClipboard(GetSelectedText());
}

void TextBox::Cut()
{
    // Copying comes before the editable check, so cutting in a read-only box still copies.
    Copy();
    // Inserting an empty string replaces the selection with nothing, which is how this class
    // deletes.
    if (m_editable)
        InsertText(u"");
}

void TextBox::Paste()
{
    if (m_editable)
        InsertText(GetClipboardText());
}

void TextBox::Delete()
{
    if (m_editable)
        InsertText(u"");
}

void TextBox::CompleteEntry()
{
    // Return breaks the line in a multiline box, so there is no completed entry to report.
    if (m_multiline)
        return;
    EventArgs args;
    OnEntryComplete(args);
}

// ---- Settings ----

void TextBox::SetTextAlignment(TextAlignment::Type alignment)
{
    m_textAlignment = alignment;
    Refresh();
}

void TextBox::SetPassword(bool password)
{
    // The same value would give the same display text, so the layout is spared.
    if (password == m_password)
        return;
    m_password = password;
    Refresh();
}

void TextBox::SetPlaceholderText(const std::u16string& text)
{
    m_placeholderText = text;
    Refresh();
}

// ---- Parts and layout ----

TextAreaContainer* TextBox::GetContentArea() const
{
    // The cast relies on TextScrollControl having made its area a TextAreaContainer; before
    // CreateParts the answer is null.
    return m_scrollArea ? static_cast<TextAreaContainer*>(m_scrollArea->GetArea()) : nullptr;
}

void TextBox::Refresh()
{
    // The layout takes the new text first, since the caret geometry below is read from it; it is
    // reset even while the inner controls are missing.
    m_layout.Reset(GetFont(), GetDisplayText(), m_multiline, m_textAlignment);
    if (m_scrollArea == nullptr)
        return;
    UpdateCaretGeometry(false);
    if (m_textArea != nullptr)
    {
        // New text may change the size of the text area and of the box around it, so both are
        // measured and arranged again.
        m_textArea->InvalidateMeasure();
        m_textArea->InvalidateArrange();
    }
    InvalidateMeasure();
    InvalidateArrange();
}

float TextBox::GetViewportWidth() const
{
    const TextAreaContainer* viewport = GetContentArea();
    // Zero stands for a viewport that does not exist yet, and a negative client width is raised to
    // zero.
    return viewport ? std::max(viewport->GetClientWidth(), 0.0f) : 0.0f;
}

float TextBox::GetViewportHeight() const
{
    const TextAreaContainer* viewport = GetContentArea();
    return viewport ? std::max(viewport->GetClientHeight(), 0.0f) : 0.0f;
}

void TextBox::UpdateCaretGeometry(bool noScroll)
{
    // Without a font or a viewport there are no lines to place a caret on.
    if (GetFont() == nullptr || m_scrollArea == nullptr)
        return;
    const float width = GetViewportWidth();
    m_layout.GetTextBounds(width);
    m_layout.GetLineAndColumn(GetAnchor(), width, m_anchorLine, m_anchorColumn);
    m_layout.GetLineAndColumn(GetCaret(), width, m_caretLine, m_caretColumn);
    const float spacing = m_layout.GetLineSpacing();
    m_anchorX = m_layout.GetLineX(m_anchorLine, m_anchorColumn, width);
    m_anchorY = static_cast<float>(m_anchorLine) * spacing;
    m_caretX = m_layout.GetLineX(m_caretLine, m_caretColumn, width);
    m_caretY = static_cast<float>(m_caretLine) * spacing;
    if (noScroll)
        return;
    // A multiline box scrolls vertically to the caret and a single-line box horizontally; the
    // range includes the caret's own extent so that it shows whole.
    if (m_multiline)
        m_scrollArea->EnsureVisibleY(m_caretY, m_caretY + m_layout.GetCaretHeight());
    else
        m_scrollArea->EnsureVisibleX(m_caretX, m_caretX + m_layout.GetCaretWidth());
}

std::uint32_t TextBox::HitTestPoint(std::int32_t x, std::int32_t y)
{
    const float width = GetViewportWidth();
    m_layout.UpdateLines(width);
    // While the box is empty the layout holds the placeholder, and a hit on that must not become a
    // position in the text.
    if (!HasText() || GetFont() == nullptr)
        return 0;
    return std::min(m_layout.HitTestPoint(static_cast<float>(x), static_cast<float>(y), width), GetLength());
}

std::uint32_t TextBox::VerticalMove(std::int32_t lines)
{
    const float width = GetViewportWidth();
    m_layout.UpdateLines(width);
    const std::size_t count = m_layout.GetLines().size();
    // With a single line there is nowhere to go, so the caret keeps its position.
    if (count <= 1 || !m_multiline)
        return GetCaret();
    // The lines may have been laid out again for another width since the caret was placed.
    m_layout.GetLineAndColumn(GetCaret(), width, m_caretLine, m_caretColumn);
    std::int64_t target = m_caretLine;
    if (lines < 0)
        target = -std::int64_t(lines) >= target ? 0 : target + lines;
    else
        target = std::min<std::int64_t>(target + lines, std::int64_t(count) - 1);
    // At the first or last line the caret stays put and does not jump to another column.
    if (target == m_caretLine)
        return GetCaret();
    const auto line = static_cast<std::size_t>(target);
    // The caret's x is kept across lines whose left edges may differ through alignment: x = 120
    // over a line that starts at 40 looks 80 into that line.
    const float fromLeft = m_caretX - m_layout.GetLineX(line, 0, width);
    // The hit test answers relative to the line, so the line's start is added to get a position in
    // the text.
    const std::uint32_t index =
        m_layout.HitTestLineX(line, fromLeft) + static_cast<std::uint32_t>(m_layout.GetLines()[line].start);
    return std::min(index, GetLength());
}

void TextBox::SelectWordAtCaret()
{
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    // The view is left alone, as for selecting all.
    if (m_buffer.WordAtCaret(start, end))
        Select(start, end, true);
}

RenderOperation* TextBox::GetTextBlitter() const
{
    // The placeholder is painted with the manager's half blitter, and a detached box has no
    // manager to ask.
    if (!HasText() && !m_placeholderText.empty() && IsAttached())
        return GetManager()->GetHalfBlitter();
    return m_textBlitter;
}

bool TextBox::HasFocusInside() const
{
    return HasFocusWithin();
}

// ---- Keys ----

void TextBox::MoveCaret(const KeyEventArgs& args, std::uint32_t position)
{
    // With Shift the anchor stays and the selection grows or shrinks from it.
    if (args.IsShiftDown())
        Select(GetAnchor(), position);
    else
        Select(position, position);
}

void TextBox::MarkRepeat(KeyPressEventArgs& args)
{
    args.MarkHandled();
    args.SetFlag(true);
}

void TextBox::DeleteSelectionOrStep(bool forward)
{
    if (!m_editable)
        return;
    // Without a selection the neighbouring character is selected first, so one deletion path
    // serves both cases. At the start or end of the text nothing gets selected.
    if (!m_buffer.HasSelection())
    {
        // A surrogate pair is deleted whole, never half.
        if (forward && GetCaret() < GetLength())
            Select(GetCaret(), m_buffer.NextPosition(GetCaret()));
        else if (!forward && GetAnchor() > 0)
            Select(m_buffer.PreviousPosition(GetAnchor()), GetAnchor());
    }
    InsertText(u"");
}

void TextBox::OnContentKeyDown(KeyPressEventArgs& args)
{
    const std::int32_t key = args.GetKey();
    if (args.IsControlDown())
    {
        // Shortcuts come before the digit and editing checks. Keys not listed fall through, so
        // Ctrl with an arrow, Home or End still reaches HandleEditingKey.
        switch (key)
        {
        case kKeyA:
            Select(0, GetLength(), true);
            args.MarkHandled();
            return;
        case kKeyC:
            Copy();
            args.MarkHandled();
            return;
        case kKeyV:
            Paste();
            args.MarkHandled();
            return;
        case kKeyX:
            Cut();
            args.MarkHandled();
            return;
        case kKeyY:
            // A read-only box keeps its text: the keys do nothing there, the API still undoes.
            if (m_editable)
                Redo();
            MarkRepeat(args);
            return;
        case kKeyZ:
            if (m_editable)
            {
                // Ctrl+Shift+Z redoes, like Ctrl+Y.
                if (args.IsShiftDown())
                    Redo();
                else
                    Undo();
            }
            MarkRepeat(args);
            return;
        default:
            break;
        }
    }

    // Only a digit that the buffer would admit is claimed; a refused one goes on to the checks
    // below. Inserting it here as well would type it twice.
    if (const char16_t digit = DigitOfKey(args); digit != 0 && m_buffer.AdmitsTyped(digit))
    {
        // The digit itself arrives as text input.
        MarkRepeat(args);
        return;
    }

    // In an empty box these keys have nothing to move over or delete, so they stay unhandled and
    // others may use them.
    if (HasText() && HandleEditingKey(args))
        return;

    if (key == kReturn || key == kKeypadEnter)
    {
        if (m_multiline)
        {
            if (m_editable)
                InsertChar(kLineFeed);
            // Return is claimed in a read-only multiline box too, although no line is added.
            args.MarkHandled();
            return;
        }
        // An empty entry completes only if that is allowed; otherwise the key stays unhandled.
        if (!HasText() && !m_completeWhenEmpty)
            return;
        CompleteEntry();
        args.MarkHandled();
    }
}

bool TextBox::HandleEditingKey(KeyPressEventArgs& args)
{
    std::int32_t key = args.GetKey();
    if (IsKeypadKey(key))
    {
        // With Num Lock on, the keypad types digits and a point, which is not navigation.
        if (args.IsNumLockOn())
            return false;
        key = KeypadNavigation(key);
        // An unchanged key has no navigation meaning, as with keypad 5.
        if (key == args.GetKey())
            return false;
    }
    const float width = GetViewportWidth();
    switch (key)
    {
    case kBackspace:
        DeleteSelectionOrStep(false);
        MarkRepeat(args);
        return true;
    case kSpace:
    case kComma:
    case kPeriod:
    case kBackquote:
        // Nothing is inserted for these keys; their characters come through OnContentTextInput.
        MarkRepeat(args);
        return true;
    case kEnd:
        // The line is looked up again because the text may have been wrapped to another width
        // since the caret was placed.
        m_layout.GetLineAndColumn(GetCaret(), width, m_caretLine, m_caretColumn);
        // The line list can be empty, and it must not be indexed then.
        if (!m_layout.GetLines().empty())
        {
            if (args.IsControlDown())
                MoveCaret(args, GetLength());
            else
            {
                // End stops at the end of the laid-out line, which in wrapped text need not be a
                // line feed: start 10 and length 5 give position 15.
                const FormattedLine& line = m_layout.GetLines()[m_caretLine];
                MoveCaret(args, static_cast<std::uint32_t>(
                                    std::min<std::size_t>(line.start + line.length, GetLength())));
            }
        }
        args.MarkHandled();
        return true;
    case kHome:
        m_layout.GetLineAndColumn(GetCaret(), width, m_caretLine, m_caretColumn);
        if (!m_layout.GetLines().empty())
            MoveCaret(args, args.IsControlDown()
                                ? 0
                                : static_cast<std::uint32_t>(m_layout.GetLines()[m_caretLine].start));
        args.MarkHandled();
        return true;
    case kDown:
        MoveCaret(args, VerticalMove(1));
        MarkRepeat(args);
        return true;
    case kUp:
        MoveCaret(args, VerticalMove(-1));
        MarkRepeat(args);
        return true;
    case kPageDown:
    case kPageUp:
    {
        const float spacing = m_layout.GetLineSpacing();
        // Adding half a line rounds to the nearest whole number of lines: a height of 100 with
        // spacing 18 gives 109 / 18, so 6 lines. Zero spacing gives a page of 0 and avoids the
        // division.
        const auto page =
            spacing > 0.0f ? static_cast<std::int32_t>((GetViewportHeight() + spacing / 2.0f) / spacing) : 0;
        MoveCaret(args, VerticalMove(key == kPageDown ? page : -page));
        MarkRepeat(args);
        return true;
    }
    case kLeft:
        // Control moves by words, otherwise by one position of the buffer; Shift is dealt with in
        // MoveCaret.
        MoveCaret(args,
                  args.IsControlDown() ? PreviousWordBoundary() : m_buffer.PreviousPosition(GetCaret()));
        MarkRepeat(args);
        return true;
    case kRight:
        MoveCaret(args, args.IsControlDown() ? NextWordBoundary() : m_buffer.NextPosition(GetCaret()));
        MarkRepeat(args);
        return true;
    case kDelete:
        DeleteSelectionOrStep(true);
        MarkRepeat(args);
        return true;
    case kLeftShift:
    case kRightShift:
        args.MarkHandled();
        return true;
    default:
        return false;
    }
}

void TextBox::OnContentTextInput(TextInputEventArgs& args)
{
    const char16_t unit = args.GetChar();
    // Control characters and DEL are not text; Return, Backspace and Delete act through the key
    // handler.
    if (!m_editable || unit < 32 || unit == 127)
        return;
    if (IsHighSurrogate(unit))
    {
        // Held until its other half comes, so the character is limited and recorded whole.
        m_pendingHighSurrogate = unit;
        args.MarkHandled();
        return;
    }
    std::u16string text(1, unit);
    // U+1F600 arrives as D83D and then DE00, and the two are inserted as one string. Any other
    // unit after a held half is inserted alone and the half is dropped.
    if (IsLowSurrogate(unit) && m_pendingHighSurrogate != 0)
        text.insert(text.begin(), m_pendingHighSurrogate);
    m_pendingHighSurrogate = 0;
    // A refused first character leaves the event unhandled.
    if (InsertText(text))
        args.MarkHandled();
}

void TextBox::OnContentKeyUp(KeyEventArgs&) {}

// ---- Mouse ----

void TextBox::OnContentMouseDown(MouseButtonEventArgs& args)
{
    if (m_textArea == nullptr)
        return;
    if (args.GetButton() == 0)
    {
        m_dragging = true;
        // The event may come from the viewport or the text area, so the point is converted to the
        // text area's coordinates in both cases.
        const PointI point = m_textArea->ScreenToClient(RoundedPoint(args));
        const std::uint32_t position = HitTestPoint(point.x, point.y);
        GuiManager* manager = GetManager();
        // A press with Shift extends from the existing anchor; a plain press sets a new one, which
        // a drag then extends from.
        if (manager->IsKeyDown(kLeftShift) || manager->IsKeyDown(kRightShift))
            Select(GetAnchor(), position);
        else
            Select(position, position);
        args.MarkHandled();
    }
    else if (args.GetButton() == 2)
    {
        // The selection is left as it is, so that the menu's commands act on what was selected
        // before the click.
        if (ContainerControl* parent = m_textArea->GetParent())
            Element::FocusChild(parent, m_textArea);
        Menu* menu = Menu::ShowPopupAtMouse(GetManager(), false);
        PopulateContextMenu(menu);
        args.MarkHandled();
    }
}

void TextBox::OnContentMouseMove(MouseMotionEventArgs& args)
{
    // The flag alone is not enough: a button released elsewhere may not reach OnContentMouseUp, so
    // the button state is tested as well.
    if (!m_dragging || !args.IsLeftButtonDown() || m_textArea == nullptr)
        return;
    const PointI point = m_textArea->ScreenToClient(RoundedPoint(args));
    Select(GetAnchor(), HitTestPoint(point.x, point.y));
    args.MarkHandled();
}

void TextBox::OnContentMouseUp(MouseButtonEventArgs& args)
{
    // A release that ends no drag is left to others.
    if (args.GetButton() == 0 && m_dragging)
    {
        m_dragging = false;
        args.MarkHandled();
    }
}

void TextBox::OnContentMouseWheel(MouseWheelEventArgs& args)
{
    OnMouseWheel(args);
}

void TextBox::OnContentMultiClick(MouseClickEventArgs& args)
{
    if (args.GetButton() != 0)
        return;
    if (args.GetClicks() == 2)
    {
        // The press before the double click has already put the caret under the pointer, so the
        // word at the caret is the clicked one.
        SelectWordAtCaret();
        args.MarkHandled();
    }
    else if (args.GetClicks() == 3)
    {
        SelectAll();
        args.MarkHandled();
    }
}

// ---- Context menu ----

void TextBox::PopulateContextMenu(Menu* menu)
{
    // An entry whose command cannot run now gets no action and shows disabled.
    const bool selection = m_buffer.HasSelection();
    // Commands that change the text are absent from a read-only box's menu, not just disabled.
    if (m_editable)
    {
        Menu::AddIconItem(menu, "@lang:Undo", "minicons:arrow-left@4x.png",
                          CanUndo() ? DelegateHolder::Create<&TextBox::MenuUndo>(this) : nullptr);
        Menu::AddIconItem(menu, "@lang:Redo", "minicons:arrow-right@4x.png",
                          CanRedo() ? DelegateHolder::Create<&TextBox::MenuRedo>(this) : nullptr);
    }
    // A password box offers neither Cut nor Copy, in line with Copy, which refuses it.
    if (m_editable && !m_password)
        Menu::AddIconItem(menu, "@lang:Cut", "minicons:cut@4x.png",
                          selection ? DelegateHolder::Create<&TextBox::MenuCut>(this) : nullptr);
    if (!m_password)
        Menu::AddIconItem(menu, "@lang:Copy", "minicons:copy@4x.png",
                          selection ? DelegateHolder::Create<&TextBox::MenuCopy>(this) : nullptr);
    if (m_editable)
    {
        Menu::AddIconItem(menu, "@lang:Paste", "minicons:paste@4x.png",
                          HasClipboardText() ? DelegateHolder::Create<&TextBox::MenuPaste>(this) : nullptr);
        Menu::AddIconItem(menu, "@lang:Delete", "minicons:close-no-2@4x.png",
                          selection ? DelegateHolder::Create<&TextBox::MenuDelete>(this) : nullptr);
    }
    if (m_multiline)
        Menu::AddIconItem(menu, "@lang:SelectAll", "",
                          HasText() ? DelegateHolder::Create<&TextBox::MenuSelectAll>(this) : nullptr);
}

void TextBox::FocusAgain()
{
    // Using the menu can take the focus away, so each menu command ends here to let typing go on
    // in the box.
    if (ContainerControl* parent = GetParent())
        Element::FocusChild(parent, this);
}

void TextBox::MenuUndo()
{
    Undo();
    FocusAgain();
}

void TextBox::MenuRedo()
{
    Redo();
    FocusAgain();
}

void TextBox::MenuCut()
{
    Cut();
    FocusAgain();
}

void TextBox::MenuCopy()
{
    Copy();
    FocusAgain();
}

void TextBox::MenuPaste()
{
    Paste();
    FocusAgain();
}

void TextBox::MenuDelete()
{
    Delete();
    FocusAgain();
}

void TextBox::MenuSelectAll()
{
    Select(0, GetLength(), true);
    FocusAgain();
}

// ---- Layouts ----

Element* TextBox::CreateFromXml(ElementXmlContext& context)
{
    bool multiline = false;
    // Read before the box is made, because the constructor takes it and CreateParts builds the
    // scroll control to match.
    context.ReadBool("Multiline", multiline);
    // The parent is null if the container is not a ContainerControl.
    return GC::New<TextBox>(dynamic_cast<ContainerControl*>(context.GetContainer()), multiline);
}

void TextBox::ReadAttributesFromXml(ElementXmlContext& context)
{
    ReadXml(context, context.Get<TextBox>());
}

void TextBox::ReadXml(ElementXmlContext& context, TextBox* textBox)
{
    ScrollHost::ReadXml(context);
    if (context.HasAlignment())
    {
        textBox->m_textAlignment = static_cast<TextAlignment::Type>(context.GetAlignment());
        textBox->Refresh();
    }
    bool flag = false;
    if (context.ReadBool("Editable", flag))
        textBox->SetEditable(flag);
    if (context.ReadBool("Password", flag))
        textBox->SetPassword(flag);
    std::int32_t maxLength = 0;
    if (context.ReadInt("MaxLength", maxLength))
        textBox->SetMaxLength(static_cast<std::uint32_t>(maxLength));
    std::string text;
    // A bad filter fails the layout, not the first key that would have met it.
    const auto readFilter = [&](const char* name, void (TextBox::*set)(const std::u16string&))
    {
        if (!context.ReadString(name, text))
            return;
        try
        {
            (textBox->*set)(FromUtf8(text));
        }
        catch (const std::invalid_argument& error)
        {
            ThrowCorruptXml(context.GetElementName() + " attribute " + name + ": " + error.what());
        }
    };
    // The length limit and both filters are in place before the text is read below.
    readFilter("Filter", &TextBox::SetFilter);
    readFilter("FirstCharacterFilter", &TextBox::SetFirstCharacterFilter);
    GuiManager* manager = textBox->GetManager();
    // Text and placeholder pass through Localize, so a layout may name a translated string.
    if (context.ReadString("Text", text))
        textBox->SetText(manager->Localize(text));
    if (context.ReadString("PlaceholderText", text))
        textBox->SetPlaceholderText(manager->Localize(text));
    textBox->Refresh();
}

std::size_t TextBox::GetExternalSize() const
{
    // Capacity is counted, not length, as that is the memory held: capacities of 100 and 20 units
    // make 240 bytes.
    return (m_buffer.GetText().capacity() + m_placeholderText.capacity()) * sizeof(char16_t);
}

void TextBox::Trace()
{
    // The base class reports its own references first; the events, the layout and the buffer are
    // traced as members because they are held by value.
    ScrollHost::Trace();
    GC::TraceMember(m_changed);
    GC::TraceMember(m_entryComplete);
    GC::AddRoot(m_textBlitter);
    GC::AddRoot(m_caretBlitter);
    GC::AddRoot(m_scrollArea);
    GC::AddRoot(m_textArea);
    m_layout.Trace();
    m_buffer.Trace();
}

} // namespace Corvanth
