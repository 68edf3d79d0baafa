/*
 * Draws a button of fixed height from a left cap, a tiled middle and a right cap, with text, an
 * icon and an optional hot-key text on top. LoadSkin caches the twelve skin images, and measuring
 * and the three face painters call it before they use one. Paint runs the base class first and
 * then adds icon and texts at positions worked out earlier: OnResize, OnTextChanged and
 * SetHotkeyText keep m_textTop and m_hotkeyTop current. For layouts, ReadXml runs the readers of
 * the base classes and then sets the fixed height itself.
 */
#include "gui/controls/SButton.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "gui/ContainerControl.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "platform/image/Image.h"
#include "platform/gl/RenderOperation.h"
#include "platform/text/TextAlignment.h"
#include "platform/text/TextBounds.h"

#include <algorithm>

namespace Corvanth
{

namespace
{

constexpr const char* kStyleFile = "Gui/Controls/SButton.xml";
// GetFaceBlitter takes the tint of a selected button from here, so a changed selection colour in
// this file also changes the buttons.
constexpr const char* kSelectionStyleFile = "Gui/Controls/TextBox.xml";
constexpr float kSkinHeight = 30.0f;
// The caps are drawn 20 wide, the middle tiled from a 32-wide source between them.
constexpr float kCapWidth = 20.0f;
constexpr std::int32_t kMiddleSourceWidth = 32;
constexpr float kIconPadding = 12.0f;
// The hot-key text ends this far left of the right edge, and sits this far up.
constexpr float kHotkeyRightGap = 7.0f;
constexpr float kHotkeyLift = 2.0f;

} // namespace

SButton::SButton(ContainerControl* parent) : SButtonFace(parent)
{
    try
    {
        ResetFont();
        GetTextArea()->SetAlignment(TextAlignment::Center);
        SetDisplayFocusImages(false);
    }
    catch (...)
    {
        // The parent must not keep a button whose constructor failed, so it is taken out again
        // before the exception goes on.
        if (GetParentElement() == parent)
            Element::RemoveChild(parent, this);
        throw;
    }
}

// Packs the twelve images as two pressed states, each with two glow states of three parts, where
// part runs from -1 (left) to 1 (right). Pressed, without glow, right gives 6 + 0 + 2 = 8.
std::size_t SButton::SkinIndex(bool pressed, bool glow, std::int32_t part)
{
    return static_cast<std::size_t>((pressed ? 6 : 0) + (glow ? 3 : 0) + (part + 1));
}

Image* SButton::GetSkinImage(bool pressed, bool glow, std::int32_t part) const
{
    // The range check matters because a wrong part could name another state's image: part 2
    // without pressed or glow gives index 3, the glowing left cap.
    if (part < kLeftPart || part > kRightPart)
        return nullptr;
    return m_skin[SkinIndex(pressed, glow, part)];
}

void SButton::LoadSkin()
{
    if (!m_skinDirty)
        return;
    GuiManager* manager = GetManager();
    // All fetched before any is stored, so a missing file leaves the old skin in place.
    std::array<Image*, 12> skin{};
    for (bool pressed : {false, true})
        for (bool glow : {false, true})
            for (std::int32_t part = kLeftPart; part <= kRightPart; ++part)
                skin[SkinIndex(pressed, glow, part)] = manager->GetImage(GetSkinPath(part, glow, pressed));
    m_skin = skin;
    // Cleared only after every image has arrived, so a failed load is tried again at the next
    // call.
    m_skinDirty = false;
}

void SButton::Paint(Painter* painter)
{
    if (painter == nullptr)
        ThrowNullPointerException("##variable");
    // The face goes first, since icon and text would vanish beneath it.
    SButtonFace::Paint(painter);
    DrawIcon(painter, GetIconCentre());
    const PointF offset = GetTextOffset();
    FormattedText::Draw(painter, PointF{offset.x, m_textTop + offset.y});
    if (m_hotkeyTextArea == nullptr)
        return;
    const RectF clip = painter->GetCurrentClip();
    // An empty clip, with no width or no height, leaves no room for the hot-key text.
    if (clip.left == clip.right || clip.top == clip.bottom)
        return;
    // The text is right-aligned in an area as wide as the button, so moving the area 7 units left
    // leaves the gap: on a button 100 wide it ends at 93, before the text offset.
    painter->DrawTextArea(GetManager()->GetHalfBlitter(), m_hotkeyTextArea,
                          PointF{-kHotkeyRightGap + offset.x, -kHotkeyLift + m_hotkeyTop + offset.y});
}

// Ignores the available size. Without text the button is at least as wide as high: a 24-wide icon
// gives max(30, 24 + 12) = 36. With text, caps of 40 in total, a text of 50 and an icon of 24 give
// 114.
SizeF SButton::MeasureContent(const SizeF&)
{
    LoadSkin();
    const SizeF text = MeasureUnbounded();
    const float iconWidth = GetIconWidth();
    const float height = GetSkinHeight();
    if (GetText().empty())
        return SizeF{std::max(height, iconWidth + kIconPadding), height};
    // The caps are used without a null check, which relies on the LoadSkin call above.
    Image* left = GetSkinImage(false, false, kLeftPart);
    Image* right = GetSkinImage(false, false, kRightPart);
    const float caps = static_cast<float>(left->GetWidth() + right->GetWidth());
    return SizeF{caps + std::max(text.width + iconWidth, 1.0f), height};
}

void SButton::SetBounds(const RectF& rectangle)
{
    SButtonFace::SetBounds(rectangle);
    // At least 1, so a button without width never gives its text area a zero width.
    GetTextArea()->SetWidth(std::max(GetClientWidth(), 1.0f), 0.0f, 0.0f);
}

std::u16string SButton::GetDebugText() const
{
    return u"Text: " + GetText();
}

void SButton::OnResize(EventArgs& args)
{
    SButtonFace::OnResize(args);
    // The new width must be set before UpdateTextTop, which reads the text's height, and that can
    // depend on the width.
    GetTextArea()->SetFormatter(FixedWidthTextBounds::Create(std::max(GetClientWidth(), 1.0f)));
    UpdateTextTop();
    UpdateHotkeyLayout();
}

void SButton::PaintHover(Painter* painter)
{
    LoadSkin();
    DrawSkin(painter, true);
}

// Focus shows the same glowing images as hover; the separate focus images are switched off in the
// constructor and in ReadXml.
void SButton::PaintFocus(Painter* painter)
{
    LoadSkin();
    DrawSkin(painter, true);
}

void SButton::PaintNormal(Painter* painter)
{
    LoadSkin();
    DrawSkin(painter, false);
}

// The caps keep their width and the middle takes the rest: at a width of 100 the middle runs from
// 20 to 80. At 40 or less there is no middle, and below 40 the caps overlap.
void SButton::DrawSkin(Painter* painter, bool glow)
{
    const bool pressed = IsPressed();
    Image* left = GetSkinImage(pressed, glow, kLeftPart);
    Image* middle = GetSkinImage(pressed, glow, kMiddlePart);
    Image* right = GetSkinImage(pressed, glow, kRightPart);
    RenderOperation* blitter = GetFaceBlitter();
    const float width = std::max(GetClientWidth(), 0.0f);
    const RectF cap{0.0f, kCapWidth, 0.0f, kSkinHeight};
    painter->DrawImageCore(left, blitter, RenderOperation::QuadFromRect(cap), cap, 0);
    const float middleWidth = width - 2.0f * kCapWidth;
    if (middleWidth > 0.0f)
        painter->DrawImageRegion(middle, blitter,
                                 RectF{kCapWidth, kCapWidth + middleWidth, 0.0f, GetClientHeight()}, 0,
                                 RectI{0, kMiddleSourceWidth, 0, static_cast<std::int32_t>(kSkinHeight)});
    // The left cap's rectangle serves as source again, because source coordinates count from each
    // image's own corner.
    painter->DrawImageCore(right, blitter,
                           RenderOperation::QuadFromRect(RectF{width - kCapWidth, width, 0.0f, kSkinHeight}),
                           cap, 0);
}

float SButton::GetSkinHeight() const
{
    return kSkinHeight;
}

std::string SButton::GetSkinPath(std::int32_t part, bool glow, bool pressed) const
{
    std::string path = "Gui/Art/Skin/Button";
    if (pressed)
        path += "-Pressed";
    if (glow)
        path += "-Glow";
    path += part < 0 ? "-L@4x.png" : part == 0 ? "-M@4x.png" : "-R@4x.png";
    return path;
}

PointF SButton::GetTextOffset()
{
    return PointF{0.0f, -2.0f};
}

// Beside text, an icon up to 24 wide is centred at x = 15 and a wider one moves right by half the
// excess, so 40 wide gives 23. Without text the centre is 1 unit left of the middle.
PointF SButton::GetIconCentre()
{
    const float iconWidth = GetIconWidth();
    PointF centre{0.0f, 15.0f};
    if (GetText().empty())
        centre.x = GetClientWidth() / 2.0f - 1.0f;
    else
        centre.x = 15.0f + std::max((iconWidth - 24.0f) / 2.0f, 0.0f);
    const DpiScale& scale = GetManager()->GetDpiScale();
    return scale.ToLogicalPoint(scale.ToDevicePoint(centre));
}

RenderOperation* SButton::GetFaceBlitter()
{
    // Selection replaces the base class's choice entirely, so whatever tint that would give has no
    // effect on a selected button.
    if (!m_selected)
        return SButtonFace::GetFaceBlitter();
    GuiManager* manager = GetManager();
    StorageObject* style = manager->GetStorage(kSelectionStyleFile);
    return manager->GetTintBlitter(manager->GetColor(style->GetString("Selection.Color.Default")));
}

RenderOperation* SButton::GetTextBlitter()
{
    GuiManager* manager = GetManager();
    return m_dimmed ? manager->GetHalfBlitter() : manager->GetStandardOperation();
}

RenderOperation* SButton::GetIconBlitter()
{
    // Shares the text's choice, so that a dimmed button dims both together.
    return GetTextBlitter();
}

GuiManager* SButton::GetManager()
{
    return Control::GetManager();
}

const GuiManager* SButton::GetManager() const
{
    return Control::GetManager();
}

std::string SButton::GetStyleFile() const
{
    return kStyleFile;
}

void SButton::OnTextChanged()
{
    UpdateTextTop();
    // Re-centring alone would let a longer text spill over the caps until some other change
    // measured the button again.
    if (IsWidthAuto())
        InvalidateMeasure();
}

// Builds and fills a new text area before storing it, so a failing font lookup leaves the old
// hot-key text in place. An empty text removes the area, which Paint and UpdateHotkeyLayout take
// as nothing to show.
void SButton::SetHotkeyText(const std::u16string& text)
{
    if (text.empty())
    {
        m_hotkeyTextArea = nullptr;
        return;
    }
    GuiManager* manager = GetManager();
    auto* area = GC::New<Painter::TextArea>();
    area->SetAlignment(TextAlignment::Right);
    area->SetFont(manager->GetStyleFont(kStyleFile, "Hotkey.Font.Default", "Hotkey.Font.Size.Default"));
    area->SetMultiline(false);
    area->SetText(text);
    m_hotkeyTextArea = area;
    UpdateHotkeyLayout();
}

std::u16string SButton::GetHotkeyText() const
{
    return m_hotkeyTextArea == nullptr ? std::u16string() : m_hotkeyTextArea->GetText();
}

void SButton::UpdateTextTop()
{
    // An unattached button keeps its old value until the next resize or text change.
    if (!IsAttached())
        return;
    const float textHeight = GetTextArea()->GetHeight();
    float x = 0.0f;
    // A text 16 high in a button 30 high starts at 7, before snapping. The x of 0 is there only
    // because SnapPoint takes a pair.
    float top = (GetClientHeight() - textHeight) / 2.0f;
    GetManager()->GetDpiScale().SnapPoint(x, top);
    m_textTop = top;
}

void SButton::UpdateHotkeyLayout()
{
    if (!IsAttached() || m_hotkeyTextArea == nullptr)
        return;
    const float width = GetClientWidth();
    // Written as a negation so that NaN is refused too. A later resize calls this again once there
    // is a width.
    if (!(width > 0.0f))
        return;
    m_hotkeyTextArea->SetFormatter(FixedWidthTextBounds::Create(width));
    float x = 0.0f;
    // Sits on the bottom edge: 30 high with a text of 14 gives 16, and Paint then lifts it by the
    // hot-key lift and the text offset.
    float top = GetClientHeight() - m_hotkeyTextArea->GetHeight();
    GetManager()->GetDpiScale().SnapPoint(x, top);
    m_hotkeyTop = top;
}

Element* SButton::Create(ElementXmlContext& context)
{
    return GC::New<SButton>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

void SButton::ReadXml(ElementXmlContext& context)
{
    // Refused instead of ignored, because the last line of this method sets the height to the
    // skin's.
    if (context.HasAttribute("Height"))
        ThrowCorruptXml("SButtons cannot have a Height attribute. Their height is fixed.");
    // Must come before the calls below, which correct or add to what it has read.
    Button::ReadXml(context);
    auto* button = context.Get<SButton>();
    // The button reader may have turned the focus images on again; skinned buttons never show them.
    button->SetDisplayFocusImages(false);
    button->IconHolder::ReadXml(context);
    button->FormattedText::ReadXml(context);
    std::string hotkey;
    if (context.ReadString("HotkeyText", hotkey))
        button->SetHotkeyText(button->GetManager()->Localize(hotkey));
    context.SetHeight(button->GetSkinHeight());
}

void SButton::Trace()
{
    // Each base that holds collectable objects of its own is traced by name, as one base's Trace
    // does not stand in for another's.
    SButtonFace::Trace();
    IconHolder::Trace();
    FormattedText::Trace();
    // LoadSkin does not fetch again while the skin is clean, so a cached image must stay alive as
    // long as the button.
    for (Image* image : m_skin)
        GC::AddRoot(image);
    GC::AddRoot(m_hotkeyTextArea);
}

} // namespace Corvanth
