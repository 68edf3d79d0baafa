#pragma once
// The scale between logical GUI units and device pixels, with its inverse, and the conversions the
// renderer, the text renderer and the GUI share. Products are formed in double from the float
// operands and stored as floats before any rounding; round is half away from zero. A plain value;
// any thread.

#include "platform/math/PointF.h"
#include "platform/math/PointI.h"
#include "platform/math/RectF.h"
#include "platform/math/RectI.h"

#include <array>
#include <cstdint>
#include <utility>

namespace Corvanth
{

// (round(width), round(height)) of a float record whose third and fourth values are a width and
// a height.
std::pair<int, int> RoundSizeF(const std::array<float, 4>& record);

class DpiScale
{
public:
    DpiScale() = default;
    explicit DpiScale(float scale) { Set(scale); }

    float GetScale() const { return m_scale; }
    float GetInverseScale() const { return m_inverseScale; }

    void Set(float scale);
    void Reset();

    float ToLogical(float x) const;
    float ToLogical(int x) const;
    int ToLogicalCeil(int n) const;
    int ToLogicalRounded(int n) const;

    int ToDeviceCeil(float x) const;
    int ToDeviceCeil(int x) const;
    int ToDeviceCeil4() const;
    int ToDeviceRounded(float x) const;
    int ToDeviceRounded(int x) const;
    // value times factor, rounded.
    static int ScaleRound(std::uint32_t value, float factor);

    std::pair<int, int> CeilSizeToDevice(float width, float height) const;
    // A logical size rounded up to whole device pixels.
    std::pair<float, float> CeilSize(float width, float height) const;
    float CeilValue(float x) const;

    PointI ToDevicePoint(const PointF& point) const;
    PointF ToLogicalPoint(const PointF& point) const;
    PointF ToLogicalPoint(const PointI& point) const;
    PointI ToLogicalPointRounded(const PointF& point) const;
    PointI ToLogicalPointRounded(const PointI& point) const;

    // Snaps values to whole device pixels, in logical units.
    void SnapPoint(float& x, float& y) const;
    float SnapValue(float value) const;
    PointF SnappedPoint(const PointF& point) const;

    // Device to logical; an empty rectangle gives the zero rectangle.
    RectF ToLogicalRect(const RectI& rect) const;
    // Each edge times factor, truncated toward zero; an empty rectangle gives the zero rectangle.
    static RectI ToDeviceRect(const RectF& rect, float factor);

    bool operator==(const DpiScale&) const = default;

private:
    float m_scale = 1.0f;
    float m_inverseScale = 1.0f;
};

} // namespace Corvanth
