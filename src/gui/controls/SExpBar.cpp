/*
 * Paints a progress bar as two complete bars, a filled and an empty one, each laid out over the
 * full width and clipped to its own side of the progress point, so a change of progress moves only
 * the clip edge and not the pieces. Paint first has LoadImages fill the null slots of the shared
 * image array, as DrawSet throws on a missing piece. SetType empties that array, while SetProgress
 * only changes the number that the next Paint reads.
 */
#include "gui/controls/SExpBar.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/ContainerControl.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "platform/image/Image.h"

#include <algorithm>

namespace Corvanth
{

namespace
{

constexpr float kBarHeight = 32.0f;
// At either end this much of the other set stays in view.
constexpr std::int32_t kEndMargin = 5;
// In the order of Piece, which LoadImages uses as the index.
constexpr const char* kSuffixes[] = {"-L", "-R", "-M", ""};

float ClampProgress(float progress)
{
    // Written so that NaN also becomes 0.
    return progress > 0.0f ? (progress < 1.0f ? progress : 1.0f) : 0.0f;
}

} // namespace

SExpBar::SExpBar(ContainerControl* parent)
{
    SetFlag(Unpickable, true);
    if (parent != nullptr)
        AddChild(parent, this);
}

void SExpBar::SetType(const std::string& type)
{
    m_type = type;
    // Both sets are dropped, although only the filled one takes its path from the type.
    m_images.fill(nullptr);
    InvalidateMeasure();
}

void SExpBar::SetProgress(float progress)
{
    m_progress = ClampProgress(progress);
}

void SExpBar::LoadImages()
{
    GuiManager* manager = GetManager();
    for (std::size_t set = 0; set < 2; ++set)
        for (std::size_t piece = 0; piece < PieceCount; ++piece)
        {
            // Slots 0 to 3 hold the empty set and 4 to 7 the filled one; the filled right cap is 1
            // * 4 + 1 = 5.
            Image*& image = m_images[set * PieceCount + piece];
            if (image == nullptr)
                image =
                    manager->GetImage("Gui/Art/Skin/ExpBars/" + (set == 0 ? std::string("Empty") : m_type) +
                                      kSuffixes[piece] + "@4x.png");
        }
}

void SExpBar::Paint(Painter* painter)
{
    if (painter == nullptr)
        ThrowNullPointerException("##variable");
    LoadImages();
    const auto w = static_cast<std::int32_t>(std::max(GetClientWidth(), 0.0f));
    // With w = 200, progress 0 gives 5, 0.5 gives 190 * 0.5 + 5 = 100 and 1 gives 195.
    const auto fill =
        static_cast<std::int32_t>(static_cast<double>(w - 2 * kEndMargin) * m_progress + kEndMargin);
    const auto h = static_cast<float>(static_cast<std::int32_t>(std::max(GetClientHeight(), 0.0f)));
    if (fill > 0)
    {
        // Each push needs its Pop, or the clip would stay on for whatever is painted next.
        painter->PushClippedOffset(PointF{}, RectF{0.0f, static_cast<float>(fill), 0.0f, h});
        DrawSet(painter, 1, w);
        painter->Pop();
    }
    if (w - fill >= 1)
    {
        painter->PushClippedOffset(PointF{}, RectF{static_cast<float>(fill), static_cast<float>(w), 0.0f, h});
        DrawSet(painter, 0, w);
        painter->Pop();
    }
}

void SExpBar::DrawSet(Painter* painter, std::size_t set, std::int32_t f)
{
    Image* images[PieceCount];
    for (std::size_t piece = 0; piece < PieceCount; ++piece)
    {
        images[piece] = m_images[set * PieceCount + piece];
        if (images[piece] == nullptr)
            ThrowNullPointerException("image");
    }
    RenderOperation* blitter = GetManager()->GetStandardOperation();
    const auto stretch = [&](Image* image, std::int32_t left, std::int32_t right)
    {
        painter->DrawImage(image, blitter,
                           RectF{static_cast<float>(left), static_cast<float>(right), 0.0f,
                                 static_cast<float>(image->GetHeight())});
    };
    const std::int32_t leftWidth = images[LeftPiece]->GetWidth();
    const std::int32_t rightWidth = images[RightPiece]->GetWidth();
    const std::int32_t middleWidth = images[MiddlePiece]->GetWidth();
    // A middle piece wider than the bar is left out; m is then 0 and the two body spans meet at f
    // / 2.
    const bool hasMiddle = f >= middleWidth;
    const std::int32_t m = hasMiddle ? middleWidth : 0;
    // For f = 200, caps of 10 and a middle of 20, g is 100 - 10 = 90 and r is 190, so the body
    // covers 10 to 90 and 110 to 190.
    const std::int32_t g = f / 2 - m / 2;
    const std::int32_t r = f - rightWidth;
    if (g > leftWidth)
        stretch(images[BodyPiece], leftWidth, g);
    if (r > g + m)
        stretch(images[BodyPiece], g + m, r);
    if (leftWidth > 0)
        stretch(images[LeftPiece], 0, leftWidth);
    if (hasMiddle)
        stretch(images[MiddlePiece], g, g + middleWidth);
    if (rightWidth >= 1)
        stretch(images[RightPiece], r, f);
}

SizeF SExpBar::MeasureOverride(const SizeF& available)
{
    return SizeF{available.width, kBarHeight};
}

SizeF SExpBar::ArrangeOverride(const SizeF& finalSize)
{
    return SizeF{finalSize.width, kBarHeight};
}

Element* SExpBar::Create(ElementXmlContext& context)
{
    // A container that is no ContainerControl casts to null, and the constructor then adds the bar
    // to no parent.
    return GC::New<SExpBar>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

void SExpBar::ReadXml(ElementXmlContext& context)
{
    auto* bar = context.Get<SExpBar>();
    std::string type;
    if (context.ReadString("Type", type))
        bar->SetType(type);
    float progress = 0.0f;
    if (context.ReadFloat("Progress", progress))
        bar->SetProgress(progress);
}

void SExpBar::Trace()
{
    Control::Trace();
    for (Image* image : m_images)
        GC::AddRoot(image);
}

} // namespace Corvanth
