/*
 * Supplies the base behaviour of an item shown as an image, with the geometry for painting and hit
 * testing it. DrawAt takes a render operation from the caller or the item, fits the image into a
 * rectangle and paints it. HitTestImage fits the image by the same call, so both agree on its
 * place in the rectangle. Several other methods just return plain defaults.
 */
#include "gui/QuickAccessItem.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "platform/gl/BlitManager.h"
#include "platform/image/Image.h"
#include "platform/gl/RenderOperation.h"

namespace Corvanth
{
namespace
{

// The quotient in double, rounded to float, then the product truncated toward zero.
std::int32_t ScaleSide(std::int32_t side, std::int32_t numerator, std::int32_t denominator)
{
    const auto quotient =
        static_cast<float>(static_cast<double>(numerator) / static_cast<double>(denominator));
    return static_cast<std::int32_t>(static_cast<float>(side) * quotient);
}

} // namespace

RectI FitRectangle(const RectI& rectangle, std::int32_t width, std::int32_t height, bool enlarge)
{
    const std::int32_t areaWidth = std::max(rectangle.right - rectangle.left, 0);
    const std::int32_t areaHeight = std::max(rectangle.bottom - rectangle.top, 0);
    const std::int32_t centreX = (rectangle.left + rectangle.right) / 2;
    const std::int32_t centreY = (rectangle.top + rectangle.bottom) / 2;
    // No aspect ratio to keep: scaling would divide by zero.
    if (width <= 0 || height <= 0)
        return RectI{centreX, centreX, centreY, centreY};
    std::int32_t w = width;
    std::int32_t h = height;
    if (enlarge)
    {
        // Growing to the full width may overshoot the height, which the shrinking below corrects:
        // 10x20 in a 40x40 area grows to 40x80, then shrinks to 20x40.
        if (w < areaWidth)
        {
            h = ScaleSide(h, areaWidth, w);
            w = areaWidth;
        }
        if (h < areaHeight)
        {
            w = ScaleSide(w, areaHeight, h);
            h = areaHeight;
        }
    }
    if (w > areaWidth)
    {
        // The other side is scaled first, while w still holds the old width that the ratio needs.
        h = ScaleSide(h, areaWidth, w);
        w = areaWidth;
    }
    if (h > areaHeight)
    {
        w = ScaleSide(w, areaHeight, h);
        h = areaHeight;
    }
    // An 80x40 image in an area from 0 to 40 on both axes becomes 40x20, at x 0 to 40 and y 10 to
    // 30.
    const std::int32_t x1 = centreX - w / 2;
    const std::int32_t y1 = centreY - h / 2;
    return RectI{x1, x1 + w, y1, y1 + h};
}

QuickAccessItem::QuickAccessItem(GuiManager* manager) : m_manager(manager)
{
    // Use and GetBlitter call through m_manager without a check, so null has to be refused here.
    if (manager == nullptr)
        ThrowNullPointerException("manager");
}

std::string QuickAccessItem::GetDropSound(Element*)
{
    return std::string();
}

std::string QuickAccessItem::GetGrabSound()
{
    return std::string();
}

bool QuickAccessItem::GetFlag()
{
    return false;
}

void QuickAccessItem::Use()
{
    m_manager->PlaySound(GetUseSound());
}

float QuickAccessItem::GetImageScale()
{
    return 1.0f;
}

Image* QuickAccessItem::GetNamedImage(std::string_view)
{
    return GetImage();
}

Element* QuickAccessItem::CreateToolTip(Element*)
{
    return nullptr;
}

std::string QuickAccessItem::GetUseSound()
{
    return std::string();
}

RenderOperation* QuickAccessItem::GetBlitter(float factor)
{
    Matrix4 matrix = GetColorMatrix();
    // Every entry is scaled, so the identity matrix with a factor of 0.5 gets 0.5 along its
    // diagonal.
    for (float& value : matrix.m)
        value *= factor;
    return m_manager->GetBlitter(matrix);
}

Matrix4 QuickAccessItem::GetColorMatrix()
{
    return Matrix4::Identity();
}

void QuickAccessItem::Notify(EventArgs& argument)
{
    Notification.Raise(this, argument);
}

// blitter is the caller's cache for full strength: a call that finds it null fills it from its
// item, and later calls reuse it even for another item. A factor below 1 asks the item for an
// operation and leaves blitter alone. When neither path gives an operation, nothing is drawn.
void QuickAccessItem::DrawAt(QuickAccessItem* item, RenderOperation*& blitter, Image* image, float factor,
                             Painter* painter, const RectI& rectangle)
{
    if (image == nullptr)
        ThrowNullPointerException("image");
    if (painter == nullptr)
        ThrowNullPointerException("painter");
    RenderOperation* operation = nullptr;
    if (factor >= 1.0f)
    {
        if (blitter == nullptr && item != nullptr)
            blitter = item->GetBlitter(1.0f);
        operation = blitter;
    }
    else if (item != nullptr)
        operation = item->GetBlitter(factor);
    if (operation == nullptr)
        return;
    const std::int32_t width = image->GetWidth();
    const std::int32_t height = image->GetHeight();
    painter->DrawImage(image, operation, FitRectangle(rectangle, width, height, false),
                       RectI{0, width, 0, height});
}

// point must be in the same coordinates as rectangle, since no painter offset is applied here.
bool QuickAccessItem::HitTestImage(Image* image, const PointI& point, const RectI& rectangle)
{
    if (image == nullptr)
        ThrowNullPointerException("image");
    const std::int32_t width = image->GetWidth();
    const std::int32_t height = image->GetHeight();
    return BlitManager::Instance().GetDefaultOperation()->HitTest(
        image, FitRectangle(rectangle, width, height, false), RectI{0, width, 0, height},
        RectI{point.x, point.x + 1, point.y, point.y + 1});
}

void QuickAccessItem::Trace()
{
    // Collectable members must be reported here, or the collector could miss that the item still
    // uses them.
    GC::AddRoot(m_manager);
    GC::TraceMember(Notification);
}

} // namespace Corvanth
