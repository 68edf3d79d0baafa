#pragma once
// The check box: a box button that shows the skin image of the checked state and a label beside
// it whose clicks go to the box. A click on either (or Space on the focused box) toggles the
// state, unless a CheckedChanging handler marks the toggle handled. The base of the radio box.
// Collectable; main thread.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "gui/Blittable.h"
#include "gui/ContainerControl.h"
#include "gui/TextBinding.h"
#include "gui/controls/Button.h"
#include "gui/controls/FormattedText.h"
#include "gui/controls/Label.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Corvanth
{

class ElementXmlContext;
class RenderOperation;

// The box of a check box: a button that only Space activates, so Return reaches the window.
class CheckButton : public Button
{
public:
    explicit CheckButton(ContainerControl* parent);

    std::string_view GetTypeName() const override { return "CheckButton"; }
    bool IsActivationKey(std::int32_t key) const override;

    std::size_t GetSize() const override { return sizeof(CheckButton); }

protected:
    ~CheckButton() override = default;
};

// The text of a check box: a label whose presses and clicks are delivered to the box.
class CheckLabel : public Label
{
public:
    CheckLabel(ContainerControl* parent, Element* clickTarget);

    std::string_view GetTypeName() const override { return "CheckLabel"; }
    Element* GetClickTarget() override;

    std::size_t GetSize() const override { return sizeof(CheckLabel); }
    void Trace() override;

protected:
    ~CheckLabel() override = default;

private:
    Element* m_clickTarget;
};

class CheckBox : public ContainerControl, public Blittable, public TextProvider, public TextReceiver
{
public:
    using CheckEvent = Event<CheckBox, EventArgs>;
    using ChangingEvent = Event<CheckBox, HandledEventArgs>;

    // A null parent throws NullPointerException; a failure after the insertion (a missing style
    // file) takes the check box out of parent again.
    explicit CheckBox(ContainerControl* parent);
    // The label also takes the font of that name and size.
    CheckBox(ContainerControl* parent, std::string_view fontName, std::uint32_t fontSize);

    std::string_view GetTypeName() const override { return "CheckBox"; }
    // The box, the spacing and the label in one row, as high as the higher of the two.
    SizeF MeasureOverride(const SizeF& available) override;
    SizeF ArrangeOverride(const SizeF& finalSize) override;

    virtual bool GetChecked() const;
    // Raises CheckedChanged when the state changes.
    virtual void SetChecked(bool checked);
    // The box's image and glow image for the current state.
    virtual void UpdateImages();
    virtual void OnCheckedChanging(HandledEventArgs& args);
    virtual void OnCheckedChanged(EventArgs& args);

    // The label's text.
    std::u16string GetText() const override;
    void SetText(const std::u16string& text) override;
    // Null throws NullPointerException.
    void SetBlitter(RenderOperation* blitter) override;
    RenderOperation* GetBlitter() const { return m_blitter; }

    CheckButton* GetBox() const { return m_box; }
    CheckLabel* GetLabel() const { return m_label; }
    std::int32_t GetSpacing() const { return m_spacing; }
    ChangingEvent& CheckedChanging() { return m_checkedChanging; }
    CheckEvent& CheckedChanged() { return m_checkedChanged; }

    // The layout element "CheckBox": "Text" (language keys stay bound), the element's font for
    // the label, and "Checked".
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(CheckBox); }
    void Trace() override;

protected:
    ~CheckBox() override = default;

    // The measure follows the state, and the images when the state shown is another.
    void Refresh();
    // The box's ButtonClick: asks CheckedChanging, then flips the state.
    void Toggle();
    // What the radio box's reader shares: text and font, without "Checked".
    static void ReadTextAndFont(ElementXmlContext& context, CheckBox* checkBox);
    // Sets the box's face, its glow face, and turns its focus faces off.
    void SetBoxImages(const std::string& image, const std::string& glowImage);

private:
    // Adds the check box to parent and builds its parts; finish runs last. Any failure after the
    // insertion takes it out of parent again.
    template <typename Finish>
    void Construct(ContainerControl* parent, Finish&& finish);

    ChangingEvent m_checkedChanging;
    CheckEvent m_checkedChanged;
    RenderOperation* m_blitter = nullptr;
    CheckButton* m_box = nullptr;
    bool m_checked = false;
    // The checked value the box images were last set for; -1 before the first.
    std::int32_t m_displayedState = -1;
    CheckLabel* m_label = nullptr;
    std::int32_t m_spacing = 0;
};

} // namespace Corvanth
