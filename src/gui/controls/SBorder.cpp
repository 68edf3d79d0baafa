/*
 * Lays out a container's children inside a frame and paints that frame from border images.
 * Measuring adds the frame's width on both sides and arranging moves the content in by the same
 * amount, so the two must change together. The setters only empty the image cache; PaintBackground
 * refills it through LoadPieces and then paints background, shading and the four edges, each over
 * the one before. For layouts, Create chooses the padding from the element name and ReadXml
 * applies the switches.
 */
#include "gui/controls/SBorder.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "gui/controls/SDivider.h"
#include "platform/gl/GLContext.h"
#include "platform/image/Image.h"

#include <string>

namespace Corvanth
{

namespace
{

// In the order of the pieces: the frame, then the plain edges.
constexpr const char* kPlainNames[] = {"IBorder-UL@4x",  "IBorder-TOP@4x", "IBorder-UR@4x",
                                       "IBorder-RGT@4x", "IBorder-DR@4x",  "IBorder-BOT@4x",
                                       "IBorder-DL@4x",  "IBorder-LFT@4x", "IBorder-TOP@4x",
                                       "IBorder-RGT@4x", "IBorder-BOT@4x", "IBorder-LFT@4x"};
// The decorative frame pieces are spelt without "@4x".
constexpr const char* kDecorativeNames[] = {
    "IBorder-UL-Decorative", "IBorder-U-Decorative", "IBorder-UR-Decorative", "IBorder-R-Decorative",
    "IBorder-DR-Decorative", "IBorder-D-Decorative", "IBorder-DL-Decorative", "IBorder-L-Decorative",
    "IBorder-TOP@4x",        "IBorder-RGT@4x",       "IBorder-BOT@4x",        "IBorder-LFT@4x"};

float NonNegative(float value)
{
    // A NaN also gives 0, because it fails the comparison.
    return value > 0.0f ? value : 0.0f;
}

} // namespace

SBorder::SBorder(ContainerControl* parent, float padding)
{
    SetFlag(PickChildrenOnly, true);
    SetPadding(Thickness{padding, padding, padding, padding});
    if (parent != nullptr)
        AddChild(parent, this);
}

// Takes the frame off before the base class measures and adds it again afterwards. With 100 by 50
// available the base is offered 96 by 46, and an answer of 60 by 20 becomes 64 by 24.
SizeF SBorder::MeasureOverride(const SizeF& available)
{
    const float frame = 2.0f * kFrameWidth;
    const SizeF content = ContainerControl::MeasureOverride(
        SizeF{NonNegative(available.width - frame), NonNegative(available.height - frame)});
    return SizeF{content.width + frame, content.height + frame};
}

SizeF SBorder::ArrangeOverride(const SizeF& finalSize)
{
    const float frame = 2.0f * kFrameWidth;
    // Mirrors the measuring: a final size of 64 by 24 leaves 60 by 20 for the content, starting at
    // (2, 2).
    ArrangeChildren(SizeF{NonNegative(finalSize.width - frame), NonNegative(finalSize.height - frame)},
                    PointF{kFrameWidth, kFrameWidth});
    return finalSize;
}

void SBorder::SetBright(bool bright)
{
    // An unchanged value keeps the loaded pieces, so setting it repeatedly costs no reload.
    if (bright == m_bright)
        return;
    m_bright = bright;
    DropPieces();
}

void SBorder::SetDecorative(bool decorative)
{
    if (decorative == m_decorative)
        return;
    m_decorative = decorative;
    DropPieces();
}

void SBorder::SetShaded(bool shaded)
{
    if (shaded == m_shaded)
        return;
    m_shaded = shaded;
    DropPieces();
}

std::uint8_t SBorder::GetShadingAlpha()
{
    return GLContext::IsUsingSrgb() ? 0xE2 : 0xA0;
}

// Fetches only the empty slots, so it costs little on each paint. When GetImage throws halfway,
// the pieces already stored stay, and the next paint goes on with the missing ones.
void SBorder::LoadPieces()
{
    GuiManager* manager = GetManager();
    // Both name tables are indexed by Piece, so their order and the enum's must change together,
    // or an image ends up on the wrong edge.
    const auto& names = m_decorative ? kDecorativeNames : kPlainNames;
    for (std::size_t i = 0; i < PieceCount; ++i)
        if (m_pieces[i] == nullptr)
            m_pieces[i] = manager->GetImage(std::string("Gui/Art/Skin/Borders/") + names[i] + ".png");
    // PaintBackground reads m_background only when bright, so a plain border never loads it.
    if (m_bright && m_background == nullptr)
        m_background = manager->GetImage("Gui/Art/Skin/Background@4x.png");
}

void SBorder::DropPieces()
{
    m_pieces.fill(nullptr);
    m_background = nullptr;
}

void SBorder::PaintBackground(Painter* painter)
{
    if (painter == nullptr)
        ThrowNullPointerException("##variable");
    const float w = NonNegative(GetClientWidth());
    const float h = NonNegative(GetClientHeight());
    LoadPieces();
    GuiManager* manager = GetManager();
    RenderOperation* operation = manager->GetStandardOperation();
    // The order is left, right, top, bottom. For a client area of 100 by 50 this spans 1 to 99
    // across and 3 to 49 down, which is the w - 2 by h - 4 that roomInside tests; a smaller border
    // skips both fills.
    const RectF inside{1.0f, w - 1.0f, 3.0f, h - 1.0f};
    const bool roomInside = w - 2.0f > 0.0f && h - 4.0f > 0.0f;
    if (m_bright && roomInside)
        painter->DrawImageCore(m_background, manager->GetTintBlitter(1.5f, 1.5f, 1.0f, 1.0f),
                               RenderOperation::QuadFromRect(inside),
                               RectF::FromRectI(m_background->GetBounds()), 0);
    // Comes after the background, so a border that is both bright and shaded shows the background
    // darkened.
    if (m_shaded && roomInside)
        painter->FillRectangle(inside, operation, Color::FromArgb(GetShadingAlpha(), 0, 0, 0));

    using LinePieces = SDivider::LinePieces;
    // The edges come last because the filled area starts only 1 unit from the left and would
    // otherwise cover part of the frame.
    SDivider::DrawLine(
        painter, operation, true, w, 0,
        LinePieces{m_pieces[UpperLeft], m_pieces[UpperRight], m_pieces[Top], m_pieces[PlainTop]});
    SDivider::DrawLine(
        painter, operation, true, w, 0,
        LinePieces{m_pieces[LowerLeft], m_pieces[LowerRight], m_pieces[Bottom], m_pieces[PlainBottom]}, h);
    // The corners were drawn with the top and bottom edges.
    SDivider::DrawLine(
        painter, operation, false, h, 0,
        LinePieces{m_pieces[UpperLeft], m_pieces[LowerLeft], m_pieces[Left], m_pieces[PlainLeft]}, -1.0f,
        false);
    // Corners are left out here too; blending a translucent corner twice would make it denser than
    // the edges.
    SDivider::DrawLine(
        painter, operation, false, h, 0,
        LinePieces{m_pieces[UpperRight], m_pieces[LowerRight], m_pieces[Right], m_pieces[PlainRight]}, w,
        false);
}

Element* SBorder::Create(ElementXmlContext& context)
{
    const std::string& name = context.GetElementName();
    // The padding is a constructor argument, so the name is examined before the border exists. The
    // three names here get 2 units, any other name gets 5.
    const bool narrow = name == "ListBorder" || name == "ListBoxBorder" || name == "TextBoxBorder";
    return GC::New<SBorder>(dynamic_cast<ContainerControl*>(context.GetContainer()),
                            narrow ? kNarrowPadding : kPanelPadding);
}

void SBorder::ReadXml(ElementXmlContext& context)
{
    auto* border = context.Get<SBorder>();
    // The layout's children of a border are its content.
    context.SetChildContainer(border);
    // Shared by the three reads, and used only when ReadBool returns true, so a missing attribute
    // leaves the border's own default.
    bool value = false;
    if (context.ReadBool("Bright", value))
        border->SetBright(value);
    if (context.ReadBool("Decorative", value))
        border->SetDecorative(value);
    if (context.ReadBool("Shaded", value))
        border->SetShaded(value);
}

void SBorder::Trace()
{
    ContainerControl::Trace();
    // An image freed while its slot is still set would not be fetched again, since LoadPieces
    // fills only null slots.
    for (Image* piece : m_pieces)
        GC::AddRoot(piece);
    GC::AddRoot(m_background);
}

} // namespace Corvanth
