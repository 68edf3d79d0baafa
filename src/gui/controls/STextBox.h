#pragma once
// The text box drawn on the skinned text plate (left piece or decal, tiled middle, right piece):
// the text keeps inside the plate and the box is never lower than the plate. Layouts make it
// from "STextBox". Collectable; main thread.

#include "gui/controls/SkinDecoration.h"
#include "gui/controls/TextBox.h"

namespace Corvanth
{

class STextBox : public TextBox, public SkinDecoration
{
public:
    // Becomes the last child of parent.
    STextBox(ContainerControl* parent, bool multiline = false);

    std::string_view GetTypeName() const override { return "STextBox"; }
    // The text box's, at least 28 high with a decal and 24 without.
    SizeF MeasureOverride(const SizeF& available) override;
    void PaintBackground(Painter* painter) override;
    // The plate's insets for its decal and style.
    void GetTextInsets(float& left, float& right) const override;
    // From 4 to the larger of 5 and the middle piece's height less 4.
    void AdjustVerticalExtent(float& top, float& bottom) const override;

    // The plate and its icon in the manager's standard operation.
    RenderOperation* GetIconBlitter() override;
    RenderOperation* GetDecorationBlitter() override;
    GuiManager* GetManager() override;
    const GuiManager* GetManager() const override;
    void OnDecorationChanged() override;

    // Registry functions of "STextBox": the text box attributes, then the plate's.
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(STextBox); }
    void Trace() override;

protected:
    ~STextBox() override = default;
};

} // namespace Corvanth
