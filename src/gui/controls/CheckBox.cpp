/*
 * Builds a check box from a button and a label in one row and keeps the button's images in step
 * with the checked state. Construct creates the box first, because the label needs it as its click
 * target. A click on the box runs Toggle, which raises the changing event and, if that is not
 * handled, calls SetChecked; this stores the value, refreshes the images and raises the changed
 * event. Arranging relies on the sizes that measuring left in the two parts, so measuring has to
 * come first.
 */
#include "gui/controls/CheckBox.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"

#include <algorithm>

namespace Corvanth
{

namespace
{

constexpr std::int32_t kSpaceKey = 32;
constexpr const char* kStyleFile = "Gui/Controls/CheckBox.xml";

} // namespace

CheckButton::CheckButton(ContainerControl* parent) : Button(parent) {}

// Button's key handlers ask this override on press and on release, so Return and keypad Enter go
// on to the base handlers without activating the box.
bool CheckButton::IsActivationKey(std::int32_t key) const
{
    return key == kSpaceKey;
}

CheckLabel::CheckLabel(ContainerControl* parent, Element* clickTarget)
    : Label(parent), m_clickTarget(clickTarget)
{
}

Element* CheckLabel::GetClickTarget()
{
    return m_clickTarget != nullptr ? m_clickTarget : Label::GetClickTarget();
}

void CheckLabel::Trace()
{
    Label::Trace();
    GC::AddRoot(m_clickTarget);
}

template <typename Finish>
void CheckBox::Construct(ContainerControl* parent, Finish&& finish)
{
    // Tab moves on from the check box instead of cycling between its box and label.
    SetFlag(TabCycle, false);
    SetFlag(TabStop, true);
    if (parent == nullptr)
        ThrowNullPointerException("parent");
    AddChild(parent, this);
    try
    {
        GuiManager* manager = GetManager();
        m_spacing = manager->GetStorage(kStyleFile)->GetInteger("Spacing.X");
        m_blitter = manager->GetDefaultBlitter();
        m_box = GC::New<CheckButton>(this);
        m_box->ButtonClick().Subscribe<&CheckBox::Toggle>(this);
        m_box->SetVAlign(VAlign::VCenter);
        m_label = GC::New<CheckLabel>(this, m_box);
        m_label->SetVAlign(VAlign::VCenter);
        // Runs inside the try, so a failure while setting the font also takes the check box out of
        // its parent.
        finish();
    }
    catch (...)
    {
        if (GetParentElement() == parent)
            RemoveChild(parent, this);
        throw;
    }
}

CheckBox::CheckBox(ContainerControl* parent)
{
    Construct(parent, [] {});
}

CheckBox::CheckBox(ContainerControl* parent, std::string_view fontName, std::uint32_t fontSize)
{
    Construct(parent, [&] { m_label->SetFont(GetManager()->GetFont(fontSize, fontName)); });
}

SizeF CheckBox::MeasureOverride(const SizeF& available)
{
    // The displayed state starts at -1, so a check box that was not refreshed before gets its
    // first images here.
    if ((GetChecked() ? 1 : 0) != m_displayedState)
        Refresh();
    m_box->Measure(available);
    const SizeF box = m_box->GetDesiredSize();
    const float spacing = static_cast<float>(m_spacing);
    // The label gets what the box and the spacing leave: of a width of 200, with a box of 16 and a
    // spacing of 4, it may use 180.
    m_label->Measure(SizeF{std::max(available.width - spacing - box.width, 0.0f), available.height});
    const SizeF label = m_label->GetDesiredSize();
    return SizeF{box.width + spacing + label.width, std::max(box.height, label.height)};
}

SizeF CheckBox::ArrangeOverride(const SizeF& finalSize)
{
    const SizeF box = m_box->GetDesiredSize();
    m_box->ArrangeAt(0.0f, 0.0f, std::max(box.width, 0.0f), std::max(box.height, 0.0f));
    const SizeF label = m_label->GetDesiredSize();
    const float x = box.width + static_cast<float>(m_spacing);
    const float labelWidth = std::min(label.width, finalSize.width - x);
    m_label->Arrange(RectF{x, x + std::max(labelWidth, 0.0f), 0.0f, label.height});
    // Uses the label width before clamping: with x at 20 and a final width of 10 it is -10, so the
    // result is 10 and stays within the final width, while the rectangle above got a width of 0.
    return SizeF{x + labelWidth, std::max(box.height, label.height)};
}

bool CheckBox::GetChecked() const
{
    return m_checked;
}

void CheckBox::SetChecked(bool checked)
{
    if (checked == m_checked)
        return;
    // The value and the images change before the event is raised, so handlers see the new state.
    // CheckedChanging is not asked here; Toggle does that before it calls.
    m_checked = checked;
    Refresh();
    EventArgs args;
    OnCheckedChanged(args);
}

void CheckBox::UpdateImages()
{
    if (GetChecked())
        SetBoxImages("Gui/Art/Skin/CheckBox (checked)@4x.png", "Gui/Art/Skin/CheckBox (checked glow)@4x.png");
    else
        SetBoxImages("Gui/Art/Skin/CheckBox@4x.png", "Gui/Art/Skin/CheckBox (glow)@4x.png");
}

void CheckBox::SetBoxImages(const std::string& image, const std::string& glowImage)
{
    m_box->SetImagePath(image);
    // Glow fills the focus and hover records, pressed and unpressed; with focus images off, it
    // shows on hover alone.
    m_box->SetStateImagePath("Glow", glowImage, 0, 0);
    m_box->SetDisplayFocusImages(false);
}

void CheckBox::OnCheckedChanging(HandledEventArgs& args)
{
    m_checkedChanging.Raise(this, args);
}

void CheckBox::OnCheckedChanged(EventArgs& args)
{
    m_checkedChanged.Raise(this, args);
}

std::u16string CheckBox::GetText() const
{
    return m_label->GetText();
}

void CheckBox::SetText(const std::u16string& text)
{
    m_label->SetText(text);
    Refresh();
}

void CheckBox::SetBlitter(RenderOperation* blitter)
{
    if (blitter == nullptr)
        ThrowNullPointerException("blitter");
    m_blitter = blitter;
    Refresh();
}

void CheckBox::Refresh()
{
    InvalidateMeasure();
    const std::int32_t state = GetChecked() ? 1 : 0;
    if (state != m_displayedState)
    {
        // Stored before UpdateImages runs, so an override that calls Refresh does not recurse.
        m_displayedState = state;
        UpdateImages();
    }
}

void CheckBox::Toggle()
{
    HandledEventArgs args;
    OnCheckedChanging(args);
    if (!args.IsHandled())
        SetChecked(!GetChecked());
}

Element* CheckBox::Create(ElementXmlContext& context)
{
    return GC::New<CheckBox>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

void CheckBox::ReadTextAndFont(ElementXmlContext& context, CheckBox* checkBox)
{
    std::string text;
    context.ReadString("Text", text);
    checkBox->GetManager()->BindText(text, checkBox);
    if (context.HasFont())
        checkBox->m_label->SetFont(context.GetFont());
}

void CheckBox::ReadXml(ElementXmlContext& context)
{
    auto* checkBox = context.Get<CheckBox>();
    ReadTextAndFont(context, checkBox);
    bool checked = false;
    // A true value goes through SetChecked and so can raise CheckedChanged while the layout is
    // being read.
    if (context.ReadBool("Checked", checked))
        checkBox->SetChecked(checked);
}

void CheckBox::Trace()
{
    ContainerControl::Trace();
    GC::TraceMember(m_checkedChanging);
    GC::TraceMember(m_checkedChanged);
    GC::AddRoot(m_blitter);
    GC::AddRoot(m_box);
    GC::AddRoot(m_label);
}

} // namespace Corvanth
