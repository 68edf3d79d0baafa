/*
 * Switches a container between its inherited height and one computed from lines of its font, with
 * a line count of 0 as the switch. IsHeightAuto and GetHeight test the same field, so layout gets
 * matching answers. ReadXml goes through the setters, so values from a layout run the same hooks
 * and invalidation as values set in code.
 */
#include "gui/controls/ScrollHost.h"

#include "core/GC.h"
#include "gui/ElementXmlContext.h"
#include "platform/text/FontSize.h"

namespace Corvanth
{

ScrollHost::ScrollHost() = default;

ScrollHost::ScrollHost(ContainerControl* parent) : ContainerControl(parent) {}

bool ScrollHost::IsHeightAuto() const
{
    return m_heightInLines == 0 ? ContainerControl::IsHeightAuto() : false;
}

float ScrollHost::GetHeight() const
{
    return m_heightInLines == 0 ? ContainerControl::GetHeight() : GetLinesHeight();
}

void ScrollHost::OnFontChanging() {}

void ScrollHost::OnFontChanged() {}

void ScrollHost::SetFont(FontSize* font)
{
    // There is no equality test, so setting the same font runs both hooks again. During the first
    // one GetFont still returns the old font.
    OnFontChanging();
    m_font = font;
    // A height in lines is measured in the font's lines.
    if (m_heightInLines != 0)
        InvalidateMeasure();
    OnFontChanged();
}

void ScrollHost::SetHeightInLines(std::int32_t lines)
{
    if (lines == m_heightInLines)
        return;
    m_heightInLines = lines;
    InvalidateMeasure();
}

float ScrollHost::GetLinesHeight() const
{
    if (m_font == nullptr || m_heightInLines <= 0)
        return 0.0f;
    return m_font->GetLogicalTextHeight(m_heightInLines, true);
}

void ScrollHost::ReadXml(ElementXmlContext& context)
{
    auto* host = context.Get<ScrollHost>();
    if (context.HasFont())
        host->SetFont(context.GetFont());
    std::int32_t lines = 0;
    if (context.ReadInt("HeightInLines", lines))
        host->SetHeightInLines(lines);
}

void ScrollHost::Trace()
{
    ContainerControl::Trace();
    GC::AddRoot(m_font);
}

} // namespace Corvanth
