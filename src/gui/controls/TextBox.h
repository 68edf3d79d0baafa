#pragma once
// The text entry control: one line or several lines of editable text with a caret, a selection,
// keyboard and mouse editing, an undo history, the client's clipboard, a right-click edit menu,
// character filters, a length limit, a password mode and a placeholder shown while it is empty.
// It raises Changed after every edit and EntryComplete when Enter completes a single-line entry.
// Its parts: a TextScrollControl child whose viewport, a TextAreaContainer, holds the TextBoxArea
// it draws on. Layouts make it from "TextBox". Collectable; main thread.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "gui/Blittable.h"
#include "gui/controls/FormattedText.h"
#include "gui/controls/ScrollHost.h"
#include "gui/controls/TextBoxLayout.h"
#include "gui/controls/TextEditBuffer.h"
#include "platform/text/TextAlignment.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Corvanth
{

class ElementXmlContext;
class Menu;
class MenuItem;
class RenderOperation;
class ScrollableControl;
class TextAreaContainer;
class TextBoxArea;

class TextBox : public ScrollHost, public Blittable, public TextProvider
{
public:
    using TextBoxEvent = Event<TextBox, EventArgs>;

    // Becomes the last child of parent; the parts come with CreateParts.
    TextBox(ContainerControl* parent, bool multiline);

    // ---- Element and control operations ----
    // Builds the scroll control, its viewport and the text area, takes the style file's font and
    // subscribes the input handlers; a failure takes the text box out of its parent again.
    void CreateParts() override;
    std::string_view GetTypeName() const override;
    // "Changed" and "EntryComplete", then the names every control knows.
    bool AddEventHandler(std::string_view name, EventHandlerHolder* handler) override;
    // "CompleteEntry" and "EntryComplete" complete a single-line entry.
    bool RunAction(std::string_view name, const AttributeMap& attributes) override;
    void OnMouseWheel(MouseWheelEventArgs& args) override;
    SizeF MeasureOverride(const SizeF& available) override;
    SizeF ArrangeOverride(const SizeF& finalSize) override;
    // "Text: " and the display text, so a password shows only bullets.
    std::u16string GetDebugText() const override;
    void OnFontChanged() override;

    // ---- Operations that subclasses replace ----
    // A null blitter throws NullPointerException.
    virtual void SetCaretBlitter(RenderOperation* blitter);
    virtual void OnChanged(EventArgs& args);
    virtual void OnEntryComplete(EventArgs& args);
    // The edit commands of the right-click menu.
    virtual void PopulateContextMenu(Menu* menu);
    virtual void OnContentKeyDown(KeyPressEventArgs& args);
    virtual void OnContentTextInput(TextInputEventArgs& args);
    virtual void OnContentKeyUp(KeyEventArgs& args);
    virtual void OnContentMouseDown(MouseButtonEventArgs& args);
    virtual void OnContentMouseMove(MouseMotionEventArgs& args);
    virtual void OnContentMouseUp(MouseButtonEventArgs& args);
    virtual void OnContentMouseWheel(MouseWheelEventArgs& args);
    virtual void OnContentMultiClick(MouseClickEventArgs& args);
    // Where the text starts from the left edge and how far its right edge lies from the right
    // edge; both 0 here.
    virtual void GetTextInsets(float& left, float& right) const;
    // The vertical range the text takes; unchanged here.
    virtual void AdjustVerticalExtent(float& top, float& bottom) const;

    // A null blitter throws NullPointerException.
    void SetBlitter(RenderOperation* blitter) override;
    std::u16string GetText() const override { return m_buffer.GetText(); }

    // ---- Text and selection ----
    // Carriage returns removed; the history starts again; Changed is not raised.
    void SetText(const std::u16string& text);
    // The text emptied, the caret at 0 and the history dropped.
    void Clear();
    // ArgumentOutOfRangeException "start: Not that many characters in the text box." or "end: ..."
    // past the length. Scrolls the caret into view unless noScroll.
    void Select(std::uint32_t start, std::uint32_t end, bool noScroll = false);
    void SetSelection(std::uint32_t start, std::uint32_t end);
    void SelectAll();
    void SetCaret(std::uint32_t position);
    void CaretToStart();
    void CaretToEnd();
    void MoveCaretTo(std::uint32_t position, bool extend);
    // The caret plus n, limited to 0 .. length.
    std::uint32_t OffsetFromCaret(std::int32_t n) const;
    std::uint32_t GetAnchor() const { return m_buffer.GetAnchor(); }
    std::uint32_t GetCaret() const { return m_buffer.GetCaret(); }
    void GetSelection(std::uint32_t& start, std::uint32_t& end) const;
    std::u16string GetSelectedText() const { return m_buffer.GetSelectedText(); }
    bool HasText() const { return !m_buffer.GetText().empty(); }
    std::uint32_t GetLength() const { return m_buffer.GetLength(); }
    // The bullets of a password, the text, or the placeholder while the text is empty.
    std::u16string GetDisplayText() const;

    // ---- Editing ----
    // Replaces the selection unless the length limit or a filter refuses; false only when the
    // first character of an empty text is refused (the input then travels on).
    bool InsertText(const std::u16string& text);
    bool InsertChar(char16_t unit);
    void Undo();
    void Redo();
    bool CanUndo() const { return m_buffer.CanUndo(); }
    bool CanRedo() const { return m_buffer.CanRedo(); }
    // Copy never copies a password; Cut then deletes when editable; Paste inserts the client's
    // own last copy.
    void Copy();
    void Cut();
    void Paste();
    void Delete();
    void CompleteEntry();
    static bool MatchesFilter(char16_t unit, std::u16string_view filter);
    const TextEditBuffer& GetBuffer() const { return m_buffer; }

    // ---- Settings ----
    void SetEditable(bool editable) { m_editable = editable; }
    bool IsEditable() const { return m_editable; }
    bool IsMultiline() const { return m_multiline; }
    void SetMaxLength(std::uint32_t maxLength) { m_buffer.SetMaxLength(maxLength); }
    std::uint32_t GetMaxLength() const { return m_buffer.GetMaxLength(); }
    // A bad filter throws std::invalid_argument and leaves the old one.
    void SetFilter(const std::u16string& filter) { m_buffer.SetFilter(filter); }
    const std::u16string& GetFilter() const { return m_buffer.GetFilter(); }
    void SetFirstCharacterFilter(const std::u16string& filter) { m_buffer.SetFirstCharacterFilter(filter); }
    const std::u16string& GetFirstCharacterFilter() const { return m_buffer.GetFirstCharacterFilter(); }
    RenderOperation* GetCaretBlitter() const { return m_caretBlitter; }
    TextAlignment::Type GetTextAlignment() const { return m_textAlignment; }
    void SetTextAlignment(TextAlignment::Type alignment);
    bool IsPassword() const { return m_password; }
    void SetPassword(bool password);
    const std::u16string& GetPlaceholderText() const { return m_placeholderText; }
    void SetPlaceholderText(const std::u16string& text);
    void SetCompleteWhenEmpty(bool complete) { m_completeWhenEmpty = complete; }
    bool GetCompleteWhenEmpty() const { return m_completeWhenEmpty; }

    // ---- Parts and layout (used by the text area) ----
    TextAreaContainer* GetContentArea() const;
    ScrollableControl* GetScrollArea() const { return m_scrollArea; }
    TextBoxArea* GetTextArea() const { return m_textArea; }
    TextBoxLayout& GetLayout() { return m_layout; }
    // Drops the laid-out text, places the caret again and asks for a new layout.
    void Refresh();
    void UpdateCaretGeometry(bool noScroll);
    std::uint32_t HitTestPoint(std::int32_t x, std::int32_t y);
    std::uint32_t VerticalMove(std::int32_t lines);
    std::uint32_t PreviousWordBoundary() const { return m_buffer.PreviousWordBoundary(); }
    std::uint32_t NextWordBoundary() const { return m_buffer.NextWordBoundary(); }
    void SelectWordAtCaret();
    // The client width and height of the viewport, at least 0.
    float GetViewportWidth() const;
    float GetViewportHeight() const;
    // The placeholder blitter while an attached box shows its placeholder, else the text blitter.
    RenderOperation* GetTextBlitter() const;
    // Whether the focused element is the text box or lies inside it.
    bool HasFocusInside() const;
    std::uint32_t GetAnchorLine() const { return m_anchorLine; }
    std::uint32_t GetCaretLine() const { return m_caretLine; }
    std::uint32_t GetAnchorColumn() const { return m_anchorColumn; }
    std::uint32_t GetCaretColumn() const { return m_caretColumn; }
    float GetCaretX() const { return m_caretX; }
    float GetCaretY() const { return m_caretY; }
    float GetAnchorX() const { return m_anchorX; }
    float GetAnchorY() const { return m_anchorY; }

    TextBoxEvent& Changed() { return m_changed; }
    TextBoxEvent& EntryComplete() { return m_entryComplete; }

    // Registry functions of "TextBox": "Multiline" at creation, then the text box attributes.
    static Element* CreateFromXml(ElementXmlContext& context);
    static void ReadAttributesFromXml(ElementXmlContext& context);
    // The text box attributes, for the readers of the subclasses too.
    static void ReadXml(ElementXmlContext& context, TextBox* textBox);

    std::size_t GetSize() const override { return sizeof(TextBox); }
    std::size_t GetExternalSize() const override;
    void Trace() override;

protected:
    ~TextBox() override = default;

    // Select (clamped anchor, p) with Shift held, else (p, p), scrolling either way.
    void MoveCaret(const KeyEventArgs& args, std::uint32_t position);
    // Undoes or redoes through the history and shows the result.
    void ShowEdit();

private:
    // The menu actions: each runs its command, then gives the focus back to the text box.
    void MenuUndo();
    void MenuRedo();
    void MenuCut();
    void MenuCopy();
    void MenuPaste();
    void MenuDelete();
    void MenuSelectAll();
    void FocusAgain();
    // Handles the keys of the editing table; false for a key that goes on to Enter's row.
    bool HandleEditingKey(KeyPressEventArgs& args);
    void MarkRepeat(KeyPressEventArgs& args);
    void DeleteSelectionOrStep(bool forward);

    TextBoxEvent m_changed;
    TextBoxEvent m_entryComplete;
    TextAlignment::Type m_textAlignment = TextAlignment::Left;
    RenderOperation* m_textBlitter = nullptr;
    RenderOperation* m_caretBlitter = nullptr;
    TextBoxLayout m_layout;
    bool m_editable = true;
    bool m_multiline;
    bool m_password = false;
    ScrollableControl* m_scrollArea = nullptr;
    bool m_dragging = false;
    std::u16string m_placeholderText;
    TextBoxArea* m_textArea = nullptr;
    TextEditBuffer m_buffer;
    std::uint32_t m_anchorColumn = 0;
    std::uint32_t m_caretColumn = 0;
    std::uint32_t m_anchorLine = 0;
    std::uint32_t m_caretLine = 0;
    float m_anchorX = 0.0f;
    float m_anchorY = 0.0f;
    float m_caretX = 0.0f;
    float m_caretY = 0.0f;
    bool m_completeWhenEmpty = false;
    // The first half of a character typed as a surrogate pair, held until its second half
    // arrives so that the pair is inserted, limited and recorded as one.
    char16_t m_pendingHighSurrogate = 0;
};

} // namespace Corvanth
