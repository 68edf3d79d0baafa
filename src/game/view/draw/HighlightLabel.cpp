/*
 * Compares a panel's lines with freshly gathered ones, so that a label can be reused, and keeps
 * their drawing objects alive.
 */
#include "HighlightLabel.h"

#include "core/GC.h"

#include <utility>

namespace Corvanth
{

bool HighlightLine::HasSameContent(const HighlightLine& other) const
{
    // The blend colour, blitter and text area are left out because freshly gathered lines do not
    // have them filled in yet.
    return color[0] == other.color[0] && color[1] == other.color[1] && color[2] == other.color[2] &&
           color[3] == other.color[3] && text == other.text;
}

HighlightLabel::HighlightLabel(std::vector<HighlightLine> lines) : m_lines(std::move(lines)) {}

bool HighlightLabel::HasLines(const std::vector<HighlightLine>& lines) const
{
    // Equal sizes also keep the index below within both vectors.
    if (lines.size() != m_lines.size())
        return false;
    for (std::size_t index = 0; index < lines.size(); ++index)
        if (!m_lines[index].HasSameContent(lines[index]))
            return false;
    return true;
}

void HighlightLabel::Trace()
{
    for (const HighlightLine& line : m_lines)
    {
        GC::AddRoot(line.colorBlitter);
        GC::AddRoot(line.textArea);
    }
}

} // namespace Corvanth
