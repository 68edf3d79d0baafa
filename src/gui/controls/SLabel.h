#pragma once
// The label drawn on a skinned text plate (left piece or decal, tiled middle, right piece) with an
// optional icon; in header mode only the text and icon. Layouts make it from "SLabel" and
// "SHeader". Collectable; main thread.

#include "gui/controls/Label.h"
#include "gui/controls/SkinDecoration.h"

#include <cstdint>
#include <string_view>

namespace Corvanth
{

class ContainerControl;
class ElementXmlContext;

class SLabel : public Label, public SkinDecoration
{
public:
    // As the label constructors; the label is transparent to the mouse.
    explicit SLabel(ContainerControl* parent);
    SLabel(ContainerControl* parent, std::uint32_t width);

    // "SLabel", also for one read from "SHeader".
    std::string_view GetTypeName() const override { return "SLabel"; }
    // At least as high as the plate: 28 with a decal, else 24.
    SizeF MeasureContent(const SizeF& available) override;
    // Five units below the label.
    void ShowToolTip(ToolTipPopup* toolTip) override;
    void PaintBackground(Painter* painter) override;
    void GetTextInsets(float& left, float& right) const override;
    void GetTextTop(float& top) const override;

    // The icon in the label's own blitter; the plate in the manager's standard operation.
    RenderOperation* GetIconBlitter() override;
    RenderOperation* GetDecorationBlitter() override;
    GuiManager* GetManager() override;
    const GuiManager* GetManager() const override;
    // The text moves and the size changes with the plate.
    void OnDecorationChanged() override;

    // Registry functions of "SLabel" and "SHeader".
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(SLabel); }
    void Trace() override;

protected:
    ~SLabel() override = default;
};

} // namespace Corvanth
