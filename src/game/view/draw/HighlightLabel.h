#pragma once
// The lines of one hover panel: an optional extra line, a blank separator, then the title rows
// of the hovered drawable, each line in its own colour. Its text areas and colour blitters are
// made once, with the label, so a panel that stays costs no layout per frame. Collectable; main
// thread.

#include "core/GCObject.h"
#include "gui/Painter.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class RenderOperation;

struct HighlightLine
{
    // r, g, b, a; alpha takes part in comparisons only.
    std::array<float, 4> color{1.0f, 1.0f, 1.0f, 1.0f};
    std::u16string text;
    // r, g, b as the window blends them (linear light on an sRGB window).
    std::array<float, 3> blendColor{1.0f, 1.0f, 1.0f};
    RenderOperation* colorBlitter = nullptr;
    Painter::TextArea* textArea = nullptr;

    // Same colour components and text; a NaN component is never equal.
    bool HasSameContent(const HighlightLine& other) const;
};

class HighlightLabel : public virtual GCObject
{
public:
    explicit HighlightLabel(std::vector<HighlightLine> lines);

    const std::vector<HighlightLine>& GetLines() const { return m_lines; }
    // Line by line the same content and as many lines.
    bool HasLines(const std::vector<HighlightLine>& lines) const;

    std::string_view GetTypeName() const override { return "HighlightLabel"; }
    std::size_t GetSize() const override { return sizeof(HighlightLabel); }
    std::size_t GetExternalSize() const override { return m_lines.capacity() * sizeof(HighlightLine); }
    void Trace() override;

protected:
    ~HighlightLabel() override = default;

private:
    std::vector<HighlightLine> m_lines;
};

} // namespace Corvanth
