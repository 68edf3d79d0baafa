/*
 * Turns a decal name and two flags into three plate images, an icon position and text insets, and
 * paints them. A setter stores its value, drops the cached pieces and calls OnDecorationChanged;
 * GetDecorationInsets and PaintDecoration both begin with LoadImages, which fetches whatever is
 * null and works out the icon position again. Loading a missing piece goes through the manager, so
 * the control must have one by then. The small shift of a plain left end appears in both the
 * insets and the painting, and the two must be changed together.
 */
#include "gui/controls/SkinDecoration.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "platform/image/Image.h"
#include "platform/math/RectF.h"

#include <algorithm>

namespace Corvanth
{

namespace
{

constexpr const char* kSkinFolder = "Gui/Art/Skin/";

// What a decal changes: its left piece, the icon's centre on it and how far the text reaches
// back over the left piece.
struct DecalShape
{
    const char* name;
    PointI iconPosition;
    float textOverlap;
};

constexpr DecalShape kDecals[] = {
    {"Circle", {14, 15}, 4.0f},
    {"Shield", {14, 14}, 5.0f},
    {"Stat", {14, 16}, 4.0f},
};

const DecalShape* FindDecal(const std::string& decal)
{
    // The match is exact and case-sensitive; an empty or unlisted name gives null.
    for (const DecalShape& shape : kDecals)
        if (decal == shape.name)
            return &shape;
    return nullptr;
}

float WidthOf(Image* image)
{
    // A missing image counts as zero wide, so the insets can still be computed.
    return image == nullptr ? 0.0f : static_cast<float>(image->GetWidth());
}

float HeightOf(Image* image)
{
    return image == nullptr ? 0.0f : static_cast<float>(image->GetHeight());
}

} // namespace

void SkinDecoration::OnIconChanged()
{
    OnDecorationChanged();
}

void SkinDecoration::SetDecal(const std::string& decal)
{
    m_decal = decal;
    InvalidateImages();
}

void SkinDecoration::SetHeader(bool header)
{
    m_header = header;
    InvalidateImages();
}

void SkinDecoration::SetDecorative(bool decorative)
{
    m_decorative = decorative;
    InvalidateImages();
}

void SkinDecoration::InvalidateImages()
{
    // The left piece depends on the decal and both ends depend on the decorative flag, so all the
    // pieces go together.
    m_left = m_middle = m_right = nullptr;
    OnDecorationChanged();
}

float SkinDecoration::GetMinimumHeight() const
{
    return m_decal.empty() ? 24.0f : 28.0f;
}

void SkinDecoration::LoadImages()
{
    const DecalShape* decal = FindDecal(m_decal);
    if (m_left == nullptr)
    {
        GuiManager* manager = GetManager();
        std::string path = std::string(kSkinFolder) + "Text-L";
        // A decal wins over the decorative flag for the left piece, while the right piece looks at
        // the flag alone.
        if (decal != nullptr)
            path += std::string("-") + decal->name;
        else if (m_decorative)
            path += "-Decorative";
        m_left = manager->GetImage(path + "@4x.png");
    }
    if (m_middle == nullptr)
        m_middle = GetManager()->GetImage(std::string(kSkinFolder) + "Text-M@4x.png");
    if (m_right == nullptr)
        m_right = GetManager()->GetImage(std::string(kSkinFolder) +
                                         (m_decorative ? "Text-R-Decorative@4x.png" : "Text-R@4x.png"));
    if (decal != nullptr)
        m_iconPosition = decal->iconPosition;
    else
        m_iconPosition = m_decorative ? PointI{17, 13} : PointI{11, 13};
}

void SkinDecoration::GetDecorationInsets(float& left, float& right)
{
    LoadImages();
    const DecalShape* decal = FindDecal(m_decal);
    const bool plain = decal == nullptr && !m_decorative;
    // Example for a plain end without icon: a left piece 20 wide gives 20 + 1 - 15 = 6, so the
    // text starts over the piece; an icon moves it to 23.
    left = WidthOf(m_left) + (plain ? 1.0f : 0.0f);
    if (decal != nullptr)
        left -= decal->textOverlap;
    else
        left -= m_decorative ? 12.0f : 15.0f;
    // Negative means inside the right edge: a plain right piece 20 wide gives -20 + 15 = -5.
    right = -WidthOf(m_right) + (m_decorative ? 11.0f : 15.0f);
    // The text moves right of an icon that sits on a plain end.
    if (decal == nullptr && HasIcon())
        left += m_decorative ? 16.0f : 17.0f;
}

void SkinDecoration::PaintDecoration(Painter* painter, float width)
{
    if (painter == nullptr)
        ThrowNullPointerException("##variable");
    LoadImages();
    const bool hasDecal = !m_decal.empty();
    const float x0 = !hasDecal && !m_decorative ? 1.0f : 0.0f;
    const float y0 = hasDecal ? -2.0f : 0.0f;
    RenderOperation* blitter = GetDecorationBlitter();
    const float rightWidth = WidthOf(m_right);
    if (!m_header)
    {
        painter->DrawImage(m_left, blitter, PointF{x0, y0});
        painter->DrawImage(m_right, blitter, PointF{width - rightWidth, 0.0f});
        const float start = x0 + WidthOf(m_left);
        // With width 100, plain ends and both pieces 20 wide, the middle starts at 21 and is 59
        // long; if the ends already meet, it is left out.
        const float length = width - rightWidth - start;
        if (length > 0.0f)
            painter->DrawImageRegion(m_middle, blitter,
                                     RectF{start, start + length, 0.0f, HeightOf(m_middle)});
    }
    // The icon takes the same x0 and y0 as the left piece, so it stays centred on it.
    DrawIcon(painter,
             PointF{x0 + static_cast<float>(m_iconPosition.x), y0 + static_cast<float>(m_iconPosition.y)});
}

void SkinDecoration::ReadXml(ElementXmlContext& context)
{
    IconHolder::ReadXml(context);
    std::string decal;
    if (context.ReadString("Decal", decal))
        SetDecal(decal);
    bool decorative = false;
    if (context.ReadBool("Decorative", decorative))
        SetDecorative(decorative);
    bool header = false;
    if (context.ReadBool("Header", header))
        SetHeader(header);
    // Tested last, so the element name wins over a "Header" attribute that says false.
    if (context.GetElementName() == "SHeader")
        SetHeader(true);
}

void SkinDecoration::Trace()
{
    IconHolder::Trace();
    // The cache holds bare pointers, so the collector learns here that the images are in use.
    GC::AddRoot(m_left);
    GC::AddRoot(m_middle);
    GC::AddRoot(m_right);
}

} // namespace Corvanth
