#pragma once
// A quick-access zone whose item can be dragged away, or used with the right button. A press
// and a release without moving picks the item up; moving 4 units while pressed starts a held
// drag, which ends at the release. The source keeps showing its item: whoever takes the drop
// decides whether it moves. Collectable; main thread.

#include "gui/controls/QuickAccessZone.h"

namespace Corvanth
{

class QuickAccessSource : public QuickAccessZone
{
public:
    explicit QuickAccessSource(ContainerControl* parent);

    std::string_view GetTypeName() const override { return "QuickAccessSource"; }
    void OnMouseDown(MouseButtonEventArgs& args) override;
    void OnMouseMove(MouseMotionEventArgs& args) override;
    void OnMouseUp(MouseButtonEventArgs& args) override;

    // Hands the current item to the manager as what is dragged; nothing without an item.
    void StartDrag(bool held);
    bool IsPressed() const { return m_pressed; }

    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(QuickAccessSource); }

protected:
    ~QuickAccessSource() override = default;

    // Uses the current item; nothing without one.
    virtual void UseItem();
    virtual void OnDragStarting();

private:
    float m_pressX = 0.0f;
    float m_pressY = 0.0f;
    bool m_pressed = false;
};

} // namespace Corvanth
