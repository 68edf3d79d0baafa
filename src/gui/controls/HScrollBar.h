#pragma once
// The horizontal scroll bar ("HScrollBar"), 16 units high, or 28 with the slider thumb.
// Collectable; main thread.

#include "gui/controls/ScrollBar.h"

namespace Corvanth
{

class HScrollBar : public ScrollBar
{
public:
    static constexpr float kThickness = 16.0f;
    static constexpr float kSliderThickness = 28.0f;

    // Null parent throws NullPointerException; a missing skin file fails as GuiManager::GetImage
    // does, and the bar is taken out of parent again.
    explicit HScrollBar(ContainerControl* parent);

    std::string_view GetTypeName() const override { return "HScrollBar"; }
    float GetThickness() const override;
    bool IsHorizontal() const override { return true; }

    bool GetSliderMode() const { return m_sliderMode; }
    // Swaps the thumb's pictures and invalidates the measure.
    void SetSliderMode(bool on);

    // Registry functions of "HScrollBar": the bar's attributes and "Slider".
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(HScrollBar); }

protected:
    ~HScrollBar() override = default;

private:
    bool m_sliderMode = false;
};

} // namespace Corvanth
