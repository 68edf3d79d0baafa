/*
 * Shows an image at a scale, once or repeated as tiles. GetImageRect divides the image's pixel
 * size by m_scale to get layout units, and measuring, painting and changing the image work from
 * that rectangle. Painting and pixel hit tests multiply by the same scale to get back to image
 * pixels, starting at the source offset. Changes of size or tiling ask for a new layout, while the
 * source offset and the blitter are only stored. Layouts and named actions go through the same
 * setters.
 */
#include "gui/controls/Picture.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/ContainerControl.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "gui/LayoutNumbers.h"
#include "gui/Painter.h"
#include "gui/controls/ToolTip.h"
#include "platform/image/Image.h"
#include "platform/gl/RenderOperation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Corvanth
{

namespace
{

// Pictures are often icons whose art reaches their edge; their tips keep a little further off.
constexpr float kToolTipGap = 2.0f;

float NonNegative(float value)
{
    // NaN gives 0 as well, because the comparison is false for it.
    return value > 0.0f ? value : 0.0f;
}

std::int32_t ParseActionInt(const Element::AttributeMap& attributes, std::string_view key)
{
    // The key must be present, since the result of find is used directly; RunAction looks for both
    // keys first.
    const std::string& text = attributes.find(key)->second;
    std::int32_t value = 0;
    if (!TryParseLayoutInt(text, value))
        throw std::invalid_argument(std::string(key) + ": '" + text + "' is not valid.");
    return value;
}

// The cells of one tiled axis that meet [low, high): floor(low / size) up to ceil(high / size),
// exclusive. Computed in floats so that a tile narrower than one unit cannot divide by zero.
void TileRange(float low, float high, float size, std::int64_t& first, std::int64_t& end)
{
    // The bounds lose their fraction before the division. From 0 to 250.9 with tiles of 100, the
    // high bound becomes 250, so first is 0 and end is 3: cells 0, 1 and 2. The size must not be
    // zero, which Paint rules out before calling.
    first = static_cast<std::int64_t>(std::floor(static_cast<double>(static_cast<std::int32_t>(low)) / size));
    end = static_cast<std::int64_t>(std::ceil(static_cast<double>(static_cast<std::int32_t>(high)) / size));
}

} // namespace

Picture::Picture()
{
    SetFlag(Transparent, true);
}

Picture::Picture(ContainerControl* parent) : Picture()
{
    if (parent != nullptr)
        AddChild(parent, this);
}

RectF Picture::GetImageRect() const
{
    if (m_image == nullptr)
        return RectF{};
    const std::int32_t width = m_image->GetWidth();
    const std::int32_t height = m_image->GetHeight();
    if (width == 0 || height == 0)
        return RectF{};
    // An image of 64 by 32 pixels at scale 2 measures 32 by 16 units.
    return RectF{0.0f, static_cast<float>(width) / m_scale, 0.0f, static_cast<float>(height) / m_scale};
}

Element* Picture::HitTest(const PointI& point, std::uint32_t state, std::int32_t mode)
{
    Element* hit = Control::HitTest(point, state, mode);
    if (hit != this)
        return hit;
    // Without an image or the PixelPerfect flag the whole area accepted by the base test counts as
    // a hit.
    if (m_image == nullptr || !HasFlag(PixelPerfect))
        return this;
    const float s = m_scale;
    // The source offset is in layout units like the point, so both are scaled to pixels. At scale
    // 2 an offset of 8 starts at pixel 16, and a point at x 10 becomes 20.
    const float left = static_cast<float>(m_sourceX) * s;
    const float top = static_cast<float>(m_sourceY) * s;
    const RectI source{
        static_cast<std::int32_t>(left), static_cast<std::int32_t>(left + NonNegative(GetClientWidth()) * s),
        static_cast<std::int32_t>(top), static_cast<std::int32_t>(top + NonNegative(GetClientHeight()) * s)};
    const PointI pixel{static_cast<std::int32_t>(static_cast<float>(point.x) * s),
                       static_cast<std::int32_t>(static_cast<float>(point.y) * s)};
    return PixelHitTest(GetBlitter(), pixel, m_image, PointI{}, source) ? this : nullptr;
}

bool Picture::RunAction(std::string_view name, const AttributeMap& attributes)
{
    if (name == "AutoSize")
    {
        AutoSize();
        return true;
    }
    if (name == "SetPicture")
    {
        const auto found = attributes.find("ImageSource");
        if (found == attributes.end())
            throw std::invalid_argument("ImageSource key not found.");
        // An empty path gives a null image and so clears the picture, unlike SetImagePath, which
        // ignores an empty path.
        SetImage(LoadImage(found->second));
        return true;
    }
    if (name == "SetSourceLocation")
    {
        if (attributes.find("SX") == attributes.end() || attributes.find("SY") == attributes.end())
            throw std::invalid_argument("Source coordinates not properly specified.");
        // Both parsed before either is stored, so a bad number leaves the source as it was.
        const std::int32_t x = ParseActionInt(attributes, "SX");
        const std::int32_t y = ParseActionInt(attributes, "SY");
        SetSourceLocation(x, y);
        return true;
    }
    return Control::RunAction(name, attributes);
}

void Picture::Paint(Painter* painter)
{
    if (painter == nullptr)
        ThrowNullPointerException("##variable");
    const RectF clip = painter->GetCurrentClip();
    // Nothing would be visible in an empty clip, so the tile ranges are not even worked out.
    if (clip.Width() <= 0.0f || clip.Height() <= 0.0f)
        return;
    const RectF imageRect = GetImageRect();
    if (m_image == nullptr || imageRect.IsEmpty())
        return;
    const float w = NonNegative(imageRect.Width());
    const float h = NonNegative(imageRect.Height());
    // TileRange divides by these sizes, so zero must not get past this point.
    if (w == 0.0f || h == 0.0f)
        return;
    const float s = m_scale;
    const RectF client = GetClientRectangle();
    // An axis that is not tiled keeps the range 0 to 1, which draws a single cell at the origin.
    std::int64_t firstColumn = 0;
    std::int64_t endColumn = 1;
    std::int64_t firstRow = 0;
    std::int64_t endRow = 1;
    if (m_tileX)
        TileRange(client.left, client.right, w, firstColumn, endColumn);
    if (m_tileY)
        TileRange(client.top, client.bottom, h, firstRow, endRow);
    const float sourceLeft = static_cast<float>(m_sourceX) * s;
    const float sourceTop = static_cast<float>(m_sourceY) * s;
    // Multiplying by the scale gives back the size in pixels: 32 units at scale 2 cover 64 pixels.
    // Every tile shows this same part of the image.
    const RectF source{sourceLeft, sourceLeft + w * s, sourceTop, sourceTop + h * s};
    RenderOperation* blitter = GetBlitter();
    for (std::int64_t row = firstRow; row < endRow; ++row)
    {
        const float top = static_cast<float>(row) * h;
        for (std::int64_t column = firstColumn; column < endColumn; ++column)
        {
            // Positions are multiples of the tile size from the origin, and tiles are passed on
            // whole even where they only partly meet the client area.
            const float left = static_cast<float>(column) * w;
            painter->DrawImageCore(m_image, blitter,
                                   RenderOperation::QuadFromRect(RectF{left, left + w, top, top + h}), source,
                                   0);
        }
    }
}

SizeF Picture::MeasureContent(const SizeF& available)
{
    const RectF imageRect = GetImageRect();
    SizeF size{NonNegative(imageRect.Width()), NonNegative(imageRect.Height())};
    // A tiled axis takes all the space offered, since the tiles fill any length; the other axis
    // keeps the image's size, or 0 without an image.
    if (m_tileX)
        size.width = available.width;
    if (m_tileY)
        size.height = available.height;
    return size;
}

void Picture::ShowToolTip(ToolTipPopup* toolTip)
{
    // The cast also fails for null, so a null tip goes to the base class like any other kind of
    // popup.
    if (auto* tip = dynamic_cast<ToolTip*>(toolTip))
        ToolTip::SetAnchor(tip, this, kToolTipGap);
    else
        Control::ShowToolTip(toolTip);
}

RenderOperation* Picture::GetBlitter()
{
    // Looked up on first use and then kept, whether painting or a hit test asks first.
    if (m_blitter == nullptr)
        m_blitter = GetManager()->GetStandardOperation();
    return m_blitter;
}

void Picture::SetImage(Image* image)
{
    // The rectangle is compared before and after, so swapping in an image of equal size causes no
    // new layout.
    const RectF before = GetImageRect();
    m_image = image;
    const RectF after = GetImageRect();
    if (before.left != after.left || before.right != after.right || before.top != after.top ||
        before.bottom != after.bottom)
        InvalidateMeasure();
}

void Picture::SetTiling(bool tileX, bool tileY)
{
    if (tileX == m_tileX && tileY == m_tileY)
        return;
    m_tileX = tileX;
    m_tileY = tileY;
    InvalidateArrange();
}

void Picture::AutoSize() {}

void Picture::SetBlitter(RenderOperation* blitter)
{
    // Null brings back the standard operation the next time GetBlitter is called.
    m_blitter = blitter;
}

void Picture::SetImagePath(const std::string& path)
{
    // An empty path keeps the current image.
    if (path.empty())
        return;
    SetImage(GetManager()->GetImage(path));
}

void Picture::SetSourceLocation(std::int32_t x, std::int32_t y)
{
    m_sourceX = x;
    m_sourceY = y;
}

void Picture::SetScale(float scale)
{
    if (scale == m_scale)
        return;
    // The scale must be above zero, because GetImageRect divides by it. A larger scale makes the
    // picture smaller on the screen.
    m_scale = scale;
    InvalidateMeasure();
}

Image* Picture::LoadImage(const std::string& path)
{
    return path.empty() ? nullptr : GetManager()->GetImage(path);
}

Element* Picture::Create(ElementXmlContext& context)
{
    // A container of another type casts to null, and the picture is then created without a parent.
    return GC::New<Picture>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

void Picture::ReadXml(ElementXmlContext& context)
{
    auto* picture = context.Get<Picture>();
    std::string path;
    const bool hasImage = context.ReadString("ImageSource", path);
    bool tileX = false;
    bool tileY = false;
    context.ReadBool("TileX", tileX);
    context.ReadBool("TileY", tileY);
    picture->SetTiling(tileX, tileY);
    // Without the attribute the image stays as it is; an attribute that is present but empty sets
    // none.
    if (hasImage)
        picture->SetImage(picture->LoadImage(path));
    std::int32_t x = 0;
    std::int32_t y = 0;
    context.ReadInt("SX", x);
    context.ReadInt("SY", y);
    picture->SetSourceLocation(x, y);
}

void Picture::Trace()
{
    Control::Trace();
    // Image and blitter are held by plain pointers, so both have to be reported to the collector
    // here.
    GC::AddRoot(m_image);
    GC::AddRoot(m_blitter);
}

} // namespace Corvanth
