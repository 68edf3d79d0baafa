/*
 * Paints one text box in layers, with the selection first, then the text, then the caret, reading
 * positions, text and operations from the owner and its layout on every call. Measuring and
 * arranging both go to the layout's MeasureArea and differ only in the arranging flag. The object
 * itself keeps just the two selection colours and the owner pointer, which it reports to the
 * collector when traced.
 */
#include "gui/controls/TextBoxArea.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "gui/controls/TextAreaContainer.h"
#include "gui/controls/TextBox.h"

#include <algorithm>

namespace Corvanth
{
namespace
{

constexpr std::uint8_t kUnfocusedSelectionAlpha = 45;
constexpr std::uint8_t kFocusedSelectionAlpha = 64;

ContainerControl* CheckedViewport(TextAreaContainer* viewport)
{
    if (viewport == nullptr)
        ThrowNullPointerException("viewport");
    return viewport;
}

} // namespace

TextBoxArea::TextBoxArea(TextAreaContainer* viewport, TextBox* owner) : m_owner(owner)
{
    CheckedViewport(viewport);
    if (owner == nullptr)
        ThrowNullPointerException("owner");
    GuiManager* manager = owner->GetManager();
    StorageObject* style = manager->GetSettingsFile("Gui/Controls/TextBox.xml");
    if (style == nullptr)
        ThrowNullPointerException("style");
    Color color;
    ColorFromStorage(style->GetString("Selection.Color.Default"), manager->GetColors(), color);
    // The style gives only red, green and blue; whatever alpha it carries is replaced by 45 or 64
    // of 255, about 18% and 25%.
    m_unfocusedSelectionColor = Color::FromArgb(kUnfocusedSelectionAlpha, color.r, color.g, color.b);
    m_focusedSelectionColor = Color::FromArgb(kFocusedSelectionAlpha, color.r, color.g, color.b);
    Element::AddChild(viewport, this);
}

void TextBoxArea::Paint(Painter* painter)
{
    if (painter == nullptr)
        ThrowNullPointerException("painter");
    if (m_owner->GetFont() == nullptr)
        return;
    if (m_owner->GetAnchor() != m_owner->GetCaret())
        PaintSelection(painter);
    if (m_owner->HasText() || !m_owner->GetPlaceholderText().empty())
        m_owner->GetLayout().DrawText(painter, m_owner->GetTextBlitter(), m_owner->GetViewportWidth());
    if (m_owner->IsAttached() && m_owner->HasFocusInside())
        PaintCaret(painter);
}

void TextBoxArea::PaintSelection(Painter* painter)
{
    TextBoxLayout& layout = m_owner->GetLayout();
    const float width = m_owner->GetViewportWidth();
    // GetLines returns the stored lines as they are, so they must be brought up to date for this
    // width first.
    layout.UpdateLines(width);
    const auto& lines = layout.GetLines();
    if (lines.empty())
        return;
    // A selection made backwards has its caret before its anchor, so the ends are put in order
    // here. With anchor 9 and caret 4 the low end takes the caret's line and column.
    const bool anchorFirst = m_owner->GetAnchor() <= m_owner->GetCaret();
    const std::uint32_t lowLine = anchorFirst ? m_owner->GetAnchorLine() : m_owner->GetCaretLine();
    const std::uint32_t lowColumn = anchorFirst ? m_owner->GetAnchorColumn() : m_owner->GetCaretColumn();
    const std::uint32_t highLine = anchorFirst ? m_owner->GetCaretLine() : m_owner->GetAnchorLine();
    const std::uint32_t highColumn = anchorFirst ? m_owner->GetCaretColumn() : m_owner->GetAnchorColumn();
    const float spacing = layout.GetLineSpacing();
    const Color color = m_owner->IsAttached() && m_owner->HasFocusInside() ? m_focusedSelectionColor
                                                                           : m_unfocusedSelectionColor;
    RenderOperation* blitter = m_owner->GetTextBlitter();
    const float originY = painter->GetCurrentOffset().y;
    const RectF clip = painter->GetCurrentClip();
    for (std::uint32_t line = lowLine; line <= highLine && line < lines.size(); ++line)
    {
        const float top = static_cast<float>(line) * spacing + 1.0f;
        // Lines out of the painter's clip are not measured.
        if (originY + top + spacing < clip.top || originY + top > clip.bottom)
            continue;
        const std::size_t first = line == lowLine ? lowColumn : 0;
        const std::size_t end = line == highLine ? highColumn : lines[line].length;
        const float x0 = layout.GetLineX(line, first, width);
        // An empty line inside the selection has equal ends, so one unit of width keeps it
        // visible.
        const float x1 = std::max(x0 + 1.0f, layout.GetLineX(line, end, width));
        painter->FillRectangle(RectF{x0, x1, top, top + spacing}, blitter, color);
    }
}

void TextBoxArea::PaintCaret(Painter* painter)
{
    TextBoxLayout& layout = m_owner->GetLayout();
    float x = m_owner->GetCaretX();
    const float y = m_owner->GetCaretY();
    const float rightEdge = x + layout.GetCaretOffset() + layout.GetCaretWidth();
    // The right edge is cut to whole units, and a caret reaching past it is moved left by the
    // excess. With an edge of 100.7, x 99, offset 1 and width 2, the caret ends at 102 against
    // 100, so x becomes 97.
    const auto clientRight = static_cast<float>(static_cast<std::int32_t>(GetClientRectangle().right));
    if (rightEdge > clientRight)
        x -= rightEdge - clientRight;
    layout.DrawCaret(painter, m_owner->GetCaretBlitter(), x - 2.0f, y - 1.0f);
}

SizeF TextBoxArea::MeasureOverride(const SizeF& available)
{
    return m_owner->GetLayout().MeasureArea(available.width, false, m_owner->GetHeightInLines());
}

SizeF TextBoxArea::ArrangeOverride(const SizeF& finalSize)
{
    return m_owner->GetLayout().MeasureArea(finalSize.width, true, m_owner->GetHeightInLines());
}

void TextBoxArea::Trace()
{
    Control::Trace();
    GC::AddRoot(m_owner);
}

} // namespace Corvanth
