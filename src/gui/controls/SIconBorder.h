#pragma once
// A 36 x 36 skinned frame around one 32 x 32 icon (its children, placed at (2, 2)). Only the
// children take the mouse; a press on the frame falls through. Layouts make it from "SIconBorder"
// and "IconBorder". Collectable; main thread.

#include "gui/ContainerControl.h"

#include <string_view>

namespace Corvanth
{

class ElementXmlContext;
class Image;

class SIconBorder : public ContainerControl
{
public:
    // Joins parent unless it is null.
    explicit SIconBorder(ContainerControl* parent);

    std::string_view GetTypeName() const override { return "SIconBorder"; }
    // The children measured in 32 x 32; always 36 x 36.
    SizeF MeasureOverride(const SizeF& available) override;
    // The children in 32 x 32 at (2, 2); always 36 x 36.
    SizeF ArrangeOverride(const SizeF& finalSize) override;
    // The frame at (-1, -1), fetched on first use.
    void PaintBackground(Painter* painter) override;

    // The decorative frame art; a change is seen at the next paint.
    void SetDecorative(bool decorative);
    bool IsDecorative() const { return m_decorative; }
    // Null until the first paint after a change.
    Image* GetFrameImage() const { return m_frame; }

    // Registry functions of "SIconBorder" and "IconBorder".
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(SIconBorder); }
    void Trace() override;

protected:
    ~SIconBorder() override = default;

private:
    bool m_decorative = false;
    Image* m_frame = nullptr;
};

} // namespace Corvanth
