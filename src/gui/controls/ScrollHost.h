#pragma once
// The base of the list box and the text box: a container whose height may be given as a number
// of text lines of its font. Collectable; main thread.

#include "gui/ContainerControl.h"

#include <cstdint>

namespace Corvanth
{

class ElementXmlContext;
class FontSize;

class ScrollHost : public ContainerControl
{
public:
    // Not added anywhere.
    ScrollHost();
    // Becomes the last child of parent.
    explicit ScrollHost(ContainerControl* parent);

    // With a line count, the height is fixed at that many lines of the font.
    bool IsHeightAuto() const override;
    float GetHeight() const override;

    // Both empty here; the list box and the text box follow their font through them.
    virtual void OnFontChanging();
    virtual void OnFontChanged();

    FontSize* GetFont() const { return m_font; }
    // OnFontChanging, store, OnFontChanged.
    void SetFont(FontSize* font);
    std::int32_t GetHeightInLines() const { return m_heightInLines; }
    // 0 turns the line height off; a change invalidates the measure.
    void SetHeightInLines(std::int32_t lines);
    // (lines - 1) x line advance + ascender - descender device pixels of the font, in GUI units;
    // 0 without a font.
    float GetLinesHeight() const;

    // The context's font when it carries one, then "HeightInLines"; the list box and the text
    // box call it from their readers.
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(ScrollHost); }
    void Trace() override;

protected:
    ~ScrollHost() override = default;

private:
    FontSize* m_font = nullptr;
    std::int32_t m_heightInLines = 0;
};

} // namespace Corvanth
