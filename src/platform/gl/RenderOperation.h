#pragma once
// The base of the draw operations that the blit manager builds for a draw style: draw an image
// through a quad, fill a quad, hit-test. Collectable; main thread only.

#include "core/GCObject.h"
#include "platform/color/Color.h"
#include "platform/math/PointF.h"
#include "platform/math/PointI.h"
#include "platform/math/RectF.h"
#include "platform/math/RectI.h"

#include <array>
#include <cstdint>

namespace Corvanth
{

class BlitManager;
class Image;

// Corners top-left, top-right, bottom-left, bottom-right.
using Quad = std::array<PointF, 4>;
using QuadI = std::array<PointI, 4>;

class RenderOperation : public virtual GCObject
{
public:
    BlitManager* GetManager() const { return m_manager; }
    // Set by the manager right after construction.
    void SetManager(BlitManager* manager) { m_manager = manager; }

    // sourceRect is in the image's logical pixels; depth is a layer number.
    virtual void Draw(Image* image, const Quad& quad, const RectF& sourceRect, std::uint32_t depth) = 0;
    // color is premultiplied; colorMode as ConvertColorForFrame takes it.
    virtual void Fill(Color color, const Quad& quad, std::uint32_t depth, int colorMode) = 0;
    // Whether the part sourceRect of the image, drawn into destRect, has a hit pixel under testRect.
    virtual bool HitTest(Image* image, const RectF& destRect, const RectF& sourceRect, const RectF& testRect);
    // Runs once, after the manager is set.
    virtual void Prepare() {}

    // A null image throws NullPointerException in each of these.
    void DrawRect(Image* image, const RectF& destRect, const RectF& sourceRect);
    void DrawRect(Image* image, const RectI& destRect, const RectI& sourceRect);
    void DrawPoints(Image* image, const QuadI& points, const RectF& sourceRect, std::uint32_t depth);
    void FillRect(Color color, const RectF& rect, std::uint32_t depth, int colorMode);
    void FillRect(Color color, const RectI& rect, std::uint32_t depth, int colorMode);
    void FillPoints(Color color, const QuadI& points, std::uint32_t depth, int colorMode);
    bool HitTest(Image* image, const RectI& destRect, const RectI& sourceRect, const RectI& testRect);

    static Quad QuadFromRect(const RectF& rect);

    void Trace() override;

protected:
    RenderOperation() = default;
    ~RenderOperation() override = default;

private:
    BlitManager* m_manager = nullptr;
};

// Draws nothing; stands in where the driver lacks what a style needs.
class NullOperation : public RenderOperation
{
public:
    NullOperation() = default;

    std::string_view GetTypeName() const override { return "null operation"; }
    std::size_t GetSize() const override { return sizeof(NullOperation); }
    void Draw(Image*, const Quad&, const RectF&, std::uint32_t) override {}
    void Fill(Color, const Quad&, std::uint32_t, int) override {}

protected:
    ~NullOperation() override = default;
};

} // namespace Corvanth
