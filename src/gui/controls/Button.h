#pragma once
// The clickable picture: takes the focus, plays its click sound and raises ButtonSelect on a
// press and ButtonClick on a click, draws hover, focus and pressed overlays (state images or a
// one-unit outline), and with multi-click repeats ButtonClick ever faster while it is held.
// Collectable; main thread.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "gui/controls/Picture.h"
#include "platform/color/Color.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Corvanth
{

class Button : public Picture
{
public:
    // The event kind of a button's own two events; layouts bind to them by name through
    // EventHandlerAdapter<Button, EventArgs>.
    using ButtonEvent = Event<Button, EventArgs>;

    // A null parent throws NullPointerException; a failure after the insertion takes the button
    // out of parent again.
    explicit Button(ContainerControl* parent);

    std::string_view GetTypeName() const override { return "Button"; }
    // "ButtonClick" and "ButtonSelect", then the names every control knows. Binding one holder
    // twice throws "eventHandler: Already registered.".
    bool AddEventHandler(std::string_view name, EventHandlerHolder* handler) override;
    // "ButtonClick", "ButtonSelect", "SetPictureHighlight" (needs "Type" and "ImageSource"), then
    // the picture's actions.
    bool RunAction(std::string_view name, const AttributeMap& attributes) override;
    void OnUpdate() override;
    void Paint(Painter* painter) override;
    void OnKeyDown(KeyPressEventArgs& args) override;
    void OnKeyUp(KeyEventArgs& args) override;
    void OnClick(MouseButtonEventArgs& args) override;
    void OnMouseDown(MouseButtonEventArgs& args) override;
    void OnMouseUp(MouseButtonEventArgs& args) override;

    // Every record the state name addresses ("Pressed", "Glow", "Focus", "Hover", "PressedGlow",
    // "PressedFocus", "PressedHover") takes the image and source; false for another name.
    virtual bool SetStateImage(std::string_view state, Image* image, std::int32_t sourceX,
                               std::int32_t sourceY);
    virtual bool SetStateImagePath(std::string_view state, const std::string& path, std::int32_t sourceX,
                                   std::int32_t sourceY);
    // The button's own sound, else the manager's default click sound.
    virtual std::string GetClickSound();
    virtual void OnButtonClick(EventArgs& args);
    // Plays the click sound, then raises ButtonSelect.
    virtual void OnButtonSelect(EventArgs& args);
    // Return, Space and keypad Enter.
    virtual bool IsActivationKey(std::int32_t key) const;
    virtual void PaintHover(Painter* painter);
    virtual void PaintFocus(Painter* painter);
    virtual void PaintNormal(Painter* painter);

    ButtonEvent& ButtonClick() { return m_buttonClick; }
    ButtonEvent& ButtonSelect() { return m_buttonSelect; }

    bool IsPressed() const { return m_pressed; }
    bool IsMultiClick() const { return m_multiClick; }
    void SetMultiClick(bool multiClick) { m_multiClick = multiClick; }
    bool GetDisplayFocusImages() const { return m_displayFocusImages; }
    void SetDisplayFocusImages(bool display) { m_displayFocusImages = display; }
    void SetClickSound(std::string sound) { m_clickSound = std::move(sound); }
    std::int32_t GetRepeatCount() const { return m_repeatCount; }

    // Registry functions of "Button".
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(Button); }
    void Trace() override;

protected:
    ~Button() override = default;

private:
    enum StateRecord : std::size_t
    {
        FocusRecord,
        HoverRecord,
        PressedFocusRecord,
        PressedHoverRecord,
        PressedRecord,
        RecordCount,
    };
    struct StateImage
    {
        std::int32_t sourceX = -1;
        std::int32_t sourceY = -1;
        Image* image = nullptr;

        bool IsEmpty() const { return image == nullptr && sourceX == -1 && sourceY == -1; }
    };

    void Press();
    void RunRepeatStep();
    bool IsFocusedHere() const;
    bool IsHoveredHere() const;
    // False when the record is empty; a record without image counts as drawn.
    bool DrawStateImage(Painter* painter, const StateImage& record);
    void PaintOverlay(Painter* painter, StateRecord record, RenderOperation* outline, Color color);

    ButtonEvent m_buttonClick;
    ButtonEvent m_buttonSelect;
    RenderOperation* m_focusOutlineBlitter = nullptr;
    Color m_focusOutlineColor{};
    RenderOperation* m_hoverOutlineBlitter = nullptr;
    Color m_hoverOutlineColor{};
    bool m_displayFocusImages = true;
    std::string m_clickSound;
    std::int32_t m_repeatCount = 0;
    float m_repeatTimer = 0.0f;
    bool m_multiClick = false;
    std::array<StateImage, RecordCount> m_stateImages{};
    bool m_pressed = false;
};

} // namespace Corvanth
