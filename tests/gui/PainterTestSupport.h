/*
 * Test doubles that let a test check drawing geometry without a renderer. Code under test calls
 * the recording operation through the RenderOperation interface; each call appends its arguments,
 * in call order, to the vector for its kind, and the test reads those vectors afterwards. The
 * image supplies only dimensions, which is all that fitting and source rectangles need.
 */
#pragma once
// What the painter tests share: a render operation that records what reaches it, and an image
// of a given size without pixels.

#include "core/GC.h"
#include "platform/image/Image.h"
#include "platform/gl/RenderOperation.h"

#include <cstdint>
#include <vector>

namespace Corvanth::Testing
{

class RecordingOperation final : public RenderOperation
{
public:
    struct DrawCall
    {
        Image* image;
        Quad quad;
        RectF source;
        std::uint32_t time;
    };
    struct FillCall
    {
        Color color;
        Quad quad;
        std::uint32_t depth;
        int colorMode;
    };
    struct HitCall
    {
        Image* image;
        RectF destination;
        RectF source;
        RectF test;
    };

    void Draw(Image* image, const Quad& quad, const RectF& source, std::uint32_t time) override
    {
        draws.push_back({image, quad, source, time});
    }
    void Fill(Color color, const Quad& quad, std::uint32_t depth, int colorMode) override
    {
        fills.push_back({color, quad, depth, colorMode});
    }
    bool HitTest(Image* image, const RectF& destination, const RectF& source, const RectF& test) override
    {
        hits.push_back({image, destination, source, test});
        return hitAnswer;
    }
    std::string_view GetTypeName() const override { return "recording operation"; }
    std::size_t GetSize() const override { return sizeof(RecordingOperation); }

    std::vector<DrawCall> draws;
    std::vector<FillCall> fills;
    std::vector<HitCall> hits;
    // Returned by HitTest for every call, whatever its arguments; set it to false to play a miss.
    // The call is recorded either way.
    bool hitAnswer = true;
};

class SizedImage final : public Image
{
public:
    SizedImage(std::int32_t width, std::int32_t height) { SetWholeGeometry(width, height); }
    int GetAlphaMode() const override { return AlphaMode::Premultiplied; }
    BufferImage* GetBufferImage() override { return nullptr; }
    std::string_view GetTypeName() const override { return "sized image"; }
    std::size_t GetSize() const override { return sizeof(SizedImage); }
};

// The rectangle of an axis-aligned quad, left, right, top, bottom.
inline RectF RectOf(const Quad& quad)
{
    // Corner 0 is the top left and corner 3 the bottom right: (0, 4) and (16, 12) give {0, 16, 4,
    // 12}. A rotated quad would lose its other two corners here.
    return RectF{quad[0].x, quad[3].x, quad[0].y, quad[3].y};
}

} // namespace Corvanth::Testing
