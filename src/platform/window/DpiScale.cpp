/*
 * Converts between logical units and device pixels by one factor and its stored inverse. Products
 * are narrowed to float, then rounded where the conversion asks for it, and pass through ToInt
 * when an integer is wanted. The snapping functions go to device pixels and back, which puts a
 * logical value on a whole pixel.
 */
#include "DpiScale.h"

#include <climits>
#include <cmath>

namespace Corvanth
{

namespace
{

float Product(float a, float b)
{
    return static_cast<float>(static_cast<double>(a) * b);
}

// The sum is formed in double and stored as a float before the floor or ceiling.
float RoundHalfAway(float x)
{
    // Choosing the direction by sign sends ties outward: 2.5 becomes 3 and -2.5 becomes -3.
    if (x > 0.0f)
        return std::floor(static_cast<float>(static_cast<double>(x) + 0.5));
    return std::ceil(static_cast<float>(static_cast<double>(x) - 0.5));
}

// Values past the integer range saturate and NaN gives 0, instead of undefined conversions.
int ToInt(float whole)
{
    if (!(whole == whole))
        return 0;
    // 2147483648 is the first float above INT_MAX, which has no exact float itself. The lower
    // bound is exact and still fits an int, hence the strict test below.
    if (whole >= 2147483648.0f)
        return INT_MAX;
    if (whole < -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(whole);
}

} // namespace

std::pair<int, int> RoundSizeF(const std::array<float, 4>& record)
{
    return {ToInt(RoundHalfAway(record[2])), ToInt(RoundHalfAway(record[3]))};
}

void DpiScale::Set(float scale)
{
    m_scale = scale;
    // Both fields must change together. A scale of 0 would make the inverse infinite, so callers
    // must pass a non-zero one.
    m_inverseScale = 1.0f / scale;
}

void DpiScale::Reset()
{
    m_scale = 1.0f;
    m_inverseScale = 1.0f;
}

float DpiScale::ToLogical(float x) const
{
    return Product(x, m_inverseScale);
}

float DpiScale::ToLogical(int x) const
{
    // The integer enters the product as a double; a float would lose low digits above 16777216.
    return static_cast<float>(x * static_cast<double>(m_inverseScale));
}

int DpiScale::ToLogicalCeil(int n) const
{
    // Narrowing before the ceiling matters: at scale 1.5 the stored inverse is slightly above 2/3,
    // and 3 times it in double would round up to 3, while the float is exactly 2.
    return ToInt(std::ceil(ToLogical(n)));
}

int DpiScale::ToLogicalRounded(int n) const
{
    return ToInt(RoundHalfAway(ToLogical(n)));
}

int DpiScale::ToDeviceCeil(float x) const
{
    return ToInt(std::ceil(Product(x, m_scale)));
}

int DpiScale::ToDeviceCeil(int x) const
{
    return ToInt(std::ceil(static_cast<float>(x * static_cast<double>(m_scale))));
}

int DpiScale::ToDeviceCeil4() const
{
    return ToDeviceCeil(4.0f);
}

int DpiScale::ToDeviceRounded(float x) const
{
    return ToInt(RoundHalfAway(Product(x, m_scale)));
}

int DpiScale::ToDeviceRounded(int x) const
{
    return ToInt(RoundHalfAway(static_cast<float>(x * static_cast<double>(m_scale))));
}

int DpiScale::ScaleRound(std::uint32_t value, float factor)
{
    return ToInt(RoundHalfAway(static_cast<float>(value * static_cast<double>(factor))));
}

std::pair<int, int> DpiScale::CeilSizeToDevice(float width, float height) const
{
    return {ToDeviceCeil(width), ToDeviceCeil(height)};
}

std::pair<float, float> DpiScale::CeilSize(float width, float height) const
{
    return {CeilValue(width), CeilValue(height)};
}

float DpiScale::CeilValue(float x) const
{
    // At scale 1.5, 3 becomes 4.5, then 5 pixels, and returns as about 3.33.
    return Product(std::ceil(Product(x, m_scale)), m_inverseScale);
}

PointI DpiScale::ToDevicePoint(const PointF& point) const
{
    return PointI{ToDeviceRounded(point.x), ToDeviceRounded(point.y)};
}

PointF DpiScale::ToLogicalPoint(const PointF& point) const
{
    return PointF{ToLogical(point.x), ToLogical(point.y)};
}

PointF DpiScale::ToLogicalPoint(const PointI& point) const
{
    return PointF{ToLogical(point.x), ToLogical(point.y)};
}

PointI DpiScale::ToLogicalPointRounded(const PointF& point) const
{
    PointF logical = ToLogicalPoint(point);
    return PointI{ToInt(RoundHalfAway(logical.x)), ToInt(RoundHalfAway(logical.y))};
}

PointI DpiScale::ToLogicalPointRounded(const PointI& point) const
{
    PointF logical = ToLogicalPoint(point);
    return PointI{ToInt(RoundHalfAway(logical.x)), ToInt(RoundHalfAway(logical.y))};
}

void DpiScale::SnapPoint(float& x, float& y) const
{
    x = SnapValue(x);
    y = SnapValue(y);
}

float DpiScale::SnapValue(float value) const
{
    // At scale 2, 3.3 becomes 6.6, rounds to 7 pixels and returns as 3.5.
    return Product(RoundHalfAway(Product(value, m_scale)), m_inverseScale);
}

PointF DpiScale::SnappedPoint(const PointF& point) const
{
    return PointF{SnapValue(point.x), SnapValue(point.y)};
}

RectF DpiScale::ToLogicalRect(const RectI& rect) const
{
    if (rect.IsEmpty())
        return RectF{};
    // The initialiser order is left, right, top, bottom.
    return RectF{ToLogical(rect.left), ToLogical(rect.right), ToLogical(rect.top), ToLogical(rect.bottom)};
}

RectI DpiScale::ToDeviceRect(const RectF& rect, float factor)
{
    if (rect.IsEmpty())
        return RectI{};
    // With factor 2, an edge at 1.75 gives 3 and one at -1.75 gives -3.
    auto edge = [factor](float value) { return ToInt(std::trunc(Product(value, factor))); };
    return RectI{edge(rect.left), edge(rect.right), edge(rect.top), edge(rect.bottom)};
}

} // namespace Corvanth
