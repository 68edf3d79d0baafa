#pragma once
// How wide each laid-out line of a text may be and how far it is indented, in logical units by
// line index. Immutable once made; collectable; main thread.

#include "core/GCObject.h"

#include <cstddef>

namespace Corvanth
{

class DpiScale;

// The measures of one line in device pixels, each rounded half away from zero.
struct TextLinePixels
{
    // Width less both indents.
    int lineWidth = 0;
    int leftIndent = 0;
    int width = 0;
    int rightIndent = 0;
};

class TextBounds : public virtual GCObject
{
public:
    virtual float LeftIndent(std::size_t line) const;
    virtual float Width(std::size_t line) const = 0;
    virtual float RightIndent(std::size_t line) const;

    TextLinePixels GetPixelMeasures(std::size_t line, const DpiScale& scale) const;

protected:
    TextBounds() = default;
    ~TextBounds() override = default;
};

// One width for every line.
class FixedWidthTextBounds : public TextBounds
{
public:
    // A width that is not positive throws std::out_of_range "width: Must be positive.".
    explicit FixedWidthTextBounds(float width);
    static FixedWidthTextBounds* Create(float width);

    float Width(std::size_t line) const override;

    std::string_view GetTypeName() const override { return "fixed-width text bounds"; }
    std::size_t GetSize() const override { return sizeof(FixedWidthTextBounds); }

protected:
    ~FixedWidthTextBounds() override = default;

private:
    float m_width;
};

// A hanging indent: line 0 uses the full width, every later line is indented on both sides.
class IndentedTextBounds : public FixedWidthTextBounds
{
public:
    // Throws std::out_of_range for a negative indent ("leftIndent: Must not be negative.",
    // "rightIndent: ...") and for indents wider together than the width ("leftIndent,
    // rightIndent: Total indentation must not exceed width.").
    IndentedTextBounds(float width, float leftIndent, float rightIndent);
    static IndentedTextBounds* Create(float width, float leftIndent, float rightIndent);

    float LeftIndent(std::size_t line) const override;
    float RightIndent(std::size_t line) const override;

    std::string_view GetTypeName() const override { return "indented text bounds"; }
    std::size_t GetSize() const override { return sizeof(IndentedTextBounds); }

protected:
    ~IndentedTextBounds() override = default;

private:
    float m_leftIndent;
    float m_rightIndent;
};

} // namespace Corvanth
