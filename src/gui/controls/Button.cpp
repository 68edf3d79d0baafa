/*
 * Turns mouse and keyboard input into select and click events and paints the state the button is
 * in. Mouse and key presses meet in Press, which raises the select event and marks the button
 * pressed; a release clears that mark. Without multi-click the click event comes from the release
 * of an activation key or from OnClick; with it, RunRepeatStep raises the clicks, first from Press
 * and then from OnUpdate while the button is held. Paint uses the same mark to choose among five
 * image records, which are filled by state name.
 */
#include "gui/controls/Button.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "gui/ContainerControl.h"
#include "gui/ElementXmlContext.h"
#include "gui/EventHandlerAdapter.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "platform/image/Image.h"
#include "platform/math/Matrix4.h"
#include "platform/gl/RenderOperation.h"
#include "platform/window/Timer.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

namespace Corvanth
{

namespace
{

constexpr std::int32_t kReturnKey = 13;
constexpr std::int32_t kSpaceKey = 32;
constexpr std::int32_t kKeypadEnterKey = 0x40000058;
// Each repeat comes sooner by this factor, down to the fourteenth power.
constexpr double kRepeatFactor = 0.8299999833106995;
// After fourteen steps the wait stays at 0.83 to the fourteenth power, about 0.074 seconds,
// instead of shrinking towards zero.
constexpr std::int32_t kFastestRepeat = 14;

constexpr const char* kStyleFile = "Gui/Controls/Button.xml";

struct StateName
{
    std::string_view name;
    // The list does not own its indices: their array lives as long as the static table below, so a
    // StateName built elsewhere from a temporary list would be left with dangling records.
    std::initializer_list<std::size_t> records;
};

// Record indices: Focus 0, Hover 1, PressedFocus 2, PressedHover 3, Pressed 4. Later names
// override earlier ones for the records they share.
const StateName kStateNames[] = {
    {"Pressed", {4}},        {"Glow", {0, 2, 1, 3}}, {"Focus", {0, 2}},     {"Hover", {1, 3}},
    {"PressedGlow", {2, 3}}, {"PressedFocus", {2}},  {"PressedHover", {3}},
};

const StateName* FindState(std::string_view name)
{
    for (const StateName& state : kStateNames)
        if (state.name == name)
            return &state;
    return nullptr;
}

Matrix4 UniformScale(float factor)
{
    Matrix4 matrix = Matrix4::Identity();
    matrix[0] = matrix[5] = matrix[10] = matrix[15] = factor;
    return matrix;
}

} // namespace

Button::Button(ContainerControl* parent)
{
    SetFlag(AcceptsFocus | TabStop, true);
    SetFlag(Transparent, false);
    if (parent == nullptr)
        ThrowNullPointerException("##variable");
    // From here on the parent holds the button, so anything thrown by the lookups below has to
    // take it out again before it leaves the constructor.
    AddChild(parent, this);
    try
    {
        GuiManager* manager = GetManager();
        StorageObject* style = manager->GetStorage(kStyleFile);
        m_focusOutlineBlitter = manager->GetBlitter(UniformScale(0.25f));
        m_focusOutlineColor = manager->GetColor(style->GetString("Selection.Color.Default"));
        m_hoverOutlineBlitter = manager->GetBlitter(UniformScale(0.2f));
        m_hoverOutlineColor = manager->GetColor(style->GetString("Highlight.Color.Default"));
    }
    catch (...)
    {
        RemoveChild(parent, this);
        throw;
    }
}

bool Button::AddEventHandler(std::string_view name, EventHandlerHolder* handler)
{
    ButtonEvent* event = name == "ButtonClick"    ? &m_buttonClick
                         : name == "ButtonSelect" ? &m_buttonSelect
                                                  : nullptr;
    if (event == nullptr)
        return Picture::AddEventHandler(name, handler);
    if (handler == nullptr)
        ThrowNullPointerException("##variable");
    event->Subscribe(EventHandlerAdapter<Button, EventArgs>(handler));
    return true;
}

bool Button::RunAction(std::string_view name, const AttributeMap& attributes)
{
    if (name == "ButtonClick")
    {
        EventArgs args;
        OnButtonClick(args);
        return true;
    }
    if (name == "ButtonSelect")
    {
        // Goes through OnButtonSelect, so the click sound plays too, but the button is not marked
        // pressed and no repeat starts.
        EventArgs args;
        OnButtonSelect(args);
        return true;
    }
    if (name == "SetPictureHighlight")
    {
        const auto type = attributes.find("Type");
        const auto source = attributes.find("ImageSource");
        if (type == attributes.end() || source == attributes.end())
            throw std::invalid_argument("ImageSource key and/or Type key not found.");
        // An unknown Type changes nothing and the action still counts as done. On a match just the
        // image is replaced; the source offsets stay, and an initial -1 is drawn as 0 by
        // DrawStateImage.
        if (const StateName* state = FindState(type->second))
        {
            Image* image = LoadImage(source->second);
            for (std::size_t record : state->records)
                m_stateImages[record].image = image;
        }
        return true;
    }
    return Picture::RunAction(name, attributes);
}

void Button::OnUpdate()
{
    Picture::OnUpdate();
    if (!m_pressed || !m_multiClick)
        return;
    m_repeatTimer -= GetManager()->GetFrameClock()->GetFrameSeconds();
    RunRepeatStep();
}

void Button::Paint(Painter* painter)
{
    if (painter == nullptr)
        ThrowNullPointerException("##variable");
    Picture::Paint(painter);
    // Hover takes precedence over focus. A focused button with focus images off falls through to
    // PaintNormal, which can still show the plain pressed image.
    if (IsHoveredHere())
        PaintHover(painter);
    else if (IsFocusedHere() && m_displayFocusImages)
        PaintFocus(painter);
    else
        PaintNormal(painter);
}

void Button::OnKeyDown(KeyPressEventArgs& args)
{
    if (IsActivationKey(args.GetKey()) && IsFocusedHere())
    {
        Press();
        args.MarkHandled();
        return;
    }
    Picture::OnKeyDown(args);
}

void Button::OnKeyUp(KeyEventArgs& args)
{
    if (IsActivationKey(args.GetKey()) && IsFocusedHere())
    {
        m_pressed = false;
        if (!m_multiClick)
        {
            EventArgs click;
            OnButtonClick(click);
        }
        args.MarkHandled();
        return;
    }
    // A release that does not activate, for instance after the focus has moved away, still ends
    // the pressed state and with it the repeats.
    m_pressed = false;
    Picture::OnKeyUp(args);
}

void Button::OnClick(MouseButtonEventArgs& args)
{
    if (args.GetButton() != 0)
    {
        Picture::OnClick(args);
        return;
    }
    // With multi-click, Press has already raised the first click for this press, so another one
    // here would count it twice.
    if (!m_multiClick)
    {
        EventArgs click;
        OnButtonClick(click);
    }
    args.MarkHandled();
}

void Button::OnMouseDown(MouseButtonEventArgs& args)
{
    if (args.GetButton() == 0)
    {
        Press();
        args.MarkHandled();
    }
    Picture::OnMouseDown(args);
}

void Button::OnMouseUp(MouseButtonEventArgs& args)
{
    Picture::OnMouseUp(args);
    m_pressed = false;
}

bool Button::SetStateImage(std::string_view state, Image* image, std::int32_t sourceX, std::int32_t sourceY)
{
    const StateName* found = FindState(state);
    if (found == nullptr)
        return false;
    // For the hover and focus overlays, a null image with offsets 0, 0 counts as drawn and
    // suppresses the outline; null with -1, -1 makes the record empty again and brings the outline
    // back.
    for (std::size_t record : found->records)
        m_stateImages[record] = StateImage{sourceX, sourceY, image};
    return true;
}

bool Button::SetStateImagePath(std::string_view state, const std::string& path, std::int32_t sourceX,
                               std::int32_t sourceY)
{
    return SetStateImage(state, GetManager()->GetImage(path), sourceX, sourceY);
}

std::string Button::GetClickSound()
{
    return m_clickSound.empty() ? GetManager()->GetDefaultClickSound() : m_clickSound;
}

void Button::OnButtonClick(EventArgs& args)
{
    m_buttonClick.Raise(this, args);
}

void Button::OnButtonSelect(EventArgs& args)
{
    GetManager()->PlaySound(GetClickSound());
    m_buttonSelect.Raise(this, args);
}

bool Button::IsActivationKey(std::int32_t key) const
{
    return key == kReturnKey || key == kSpaceKey || key == kKeypadEnterKey;
}

void Button::PaintHover(Painter* painter)
{
    // An empty pressed record does not fall back to the unpressed one: PaintOverlay draws the
    // outline instead.
    PaintOverlay(painter, m_pressed ? PressedHoverRecord : HoverRecord, m_hoverOutlineBlitter,
                 m_hoverOutlineColor);
}

void Button::PaintFocus(Painter* painter)
{
    PaintOverlay(painter, m_pressed ? PressedFocusRecord : FocusRecord, m_focusOutlineBlitter,
                 m_focusOutlineColor);
}

void Button::PaintNormal(Painter* painter)
{
    if (m_pressed)
        DrawStateImage(painter, m_stateImages[PressedRecord]);
}

// Select handlers run before the pressed mark is set. With multi-click the zeroed timer makes
// RunRepeatStep raise the first click at once, within the press; the count is reset first, or a
// new hold would go on at the pace of the last one.
void Button::Press()
{
    EventArgs select;
    OnButtonSelect(select);
    m_pressed = true;
    if (!m_multiClick)
        return;
    m_repeatCount = 0;
    m_repeatTimer = 0.0f;
    RunRepeatStep();
}

// Raises at most one click per call. After the first click the wait is 1 second, then 0.83, then
// about 0.69, down to the cap. The count rises after the click, so the first handler still reads a
// repeat count of 0.
void Button::RunRepeatStep()
{
    if (m_repeatTimer > 0.0f)
        return;
    EventArgs click;
    OnButtonClick(click);
    const std::int32_t done = m_repeatCount;
    m_repeatCount = done + 1;
    // Set, not added to: the time past zero is lost.
    m_repeatTimer = static_cast<float>(std::pow(kRepeatFactor, std::min(done, kFastestRepeat)));
}

bool Button::IsFocusedHere() const
{
    return IsAttached() && GetManager()->GetFocusedElement() == this;
}

bool Button::IsHoveredHere() const
{
    return IsAttached() && GetManager()->GetHoveredElement() == this;
}

bool Button::DrawStateImage(Painter* painter, const StateImage& record)
{
    if (record.IsEmpty())
        return false;
    // Offsets were given without an image: there is nothing to draw, but returning true keeps
    // PaintOverlay from drawing the outline.
    if (record.image == nullptr)
        return true;
    const float w = std::max(GetClientWidth(), 0.0f);
    const float h = std::max(GetClientHeight(), 0.0f);
    // The source part has the size of the client area: with 100 by 30 and offsets 10, 5 it spans
    // 10 to 110 across and 5 to 35 down. Negative offsets count as 0.
    const auto x = static_cast<float>(std::max(record.sourceX, 0));
    const auto y = static_cast<float>(std::max(record.sourceY, 0));
    const RectF client = GetClientRectangle();
    painter->DrawImageCore(
        record.image, GetBlitter(),
        RenderOperation::QuadFromRect(RectF{client.left, client.left + w, client.top, client.top + h}),
        RectF{x, x + w, y, y + h}, 0);
    return true;
}

void Button::PaintOverlay(Painter* painter, StateRecord record, RenderOperation* outline, Color color)
{
    if (!DrawStateImage(painter, m_stateImages[record]))
        painter->DrawRectangleOutline(GetClientRectangle().Truncated(), outline, color);
}

Element* Button::Create(ElementXmlContext& context)
{
    return GC::New<Button>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

void Button::ReadXml(ElementXmlContext& context)
{
    Picture::ReadXml(context);
    auto* button = context.Get<Button>();
    bool anyStateImage = false;
    // Table order lets the narrower names win: with Glow and PressedHover both given, Glow fills
    // records 0 to 3 and PressedHover then replaces record 3.
    for (const StateName& state : kStateNames)
    {
        const std::string prefix(state.name);
        std::string path;
        if (!context.ReadString(prefix + "ImageSource", path))
            continue;
        // A layout that brings state images turns the focus overlay off unless DisplayFocusImages
        // says otherwise.
        anyStateImage = true;
        std::int32_t x = 0;
        std::int32_t y = 0;
        context.ReadInt(prefix + "SX", x);
        context.ReadInt(prefix + "SY", y);
        Image* image = button->LoadImage(path);
        for (std::size_t record : state.records)
            button->m_stateImages[record] = StateImage{x, y, image};
    }
    // ReadBool gives false for an absent attribute, so it must not overwrite the default.
    bool display = !anyStateImage;
    bool given = false;
    if (context.ReadBool("DisplayFocusImages", given))
        display = given;
    button->m_displayFocusImages = display;
    std::string sound;
    context.ReadString("ClickSound", sound);
    button->m_clickSound = sound;
    bool multiClick = false;
    context.ReadBool("MultiClick", multiClick);
    button->m_multiClick = multiClick;
}

void Button::Trace()
{
    Picture::Trace();
    GC::TraceMember(m_buttonClick);
    GC::TraceMember(m_buttonSelect);
    GC::AddRoot(m_focusOutlineBlitter);
    GC::AddRoot(m_hoverOutlineBlitter);
    for (const StateImage& record : m_stateImages)
        GC::AddRoot(record.image);
}

} // namespace Corvanth
