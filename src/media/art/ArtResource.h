#pragma once
// The named art objects that archives hand out: the base of archives, image chains and
// animations, and the animation interface that players and frame tracks read. Built on the
// thread that loads the archive, read on the main thread.

#include "core/GCObject.h"
#include "platform/math/Matrix4.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

class ArtResource : public virtual GCObject
{
public:
    const std::string& GetName() const { return m_name; }

    std::string_view GetTypeName() const override { return "art resource"; }
    std::size_t GetSize() const override { return sizeof(ArtResource); }

protected:
    explicit ArtResource(std::string name);
    ~ArtResource() override = default;

private:
    std::string m_name;
};

// Per-frame values whose meaning belongs to the players and frame tracks.
struct ArtFrameExtra
{
    std::int16_t integer1 = 0;
    std::int16_t integer2 = 0;
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// One animation: a frame rate and frames that each name an image of one image chain. Callers
// pass frame numbers below GetFrameCount.
class ArtAnimation : public ArtResource
{
public:
    virtual float GetFrameRate() const = 0;
    virtual const std::string& GetImageChainName() const = 0;
    virtual std::uint32_t GetFrameCount() const = 0;
    virtual Matrix4 GetFrameMatrix(std::uint32_t frame) const;
    // The image's index in the chain.
    virtual std::uint32_t GetFrameImage(std::uint32_t frame) const = 0;
    virtual void GetFrameOffset(std::uint32_t frame, float& x, float& y) const;
    // Empty: the frame raises no event.
    virtual std::string GetFrameEvent(std::uint32_t frame) const;
    virtual ArtFrameExtra GetFrameExtra(std::uint32_t frame) const;
    virtual std::int32_t GetFrameValue(std::uint32_t frame) const;

    // Seconds per frame.
    float GetFrameDuration() const { return 1.0f / GetFrameRate(); }
    // Frame count over frame rate, in seconds.
    float GetDuration() const { return static_cast<float>(GetFrameCount()) / GetFrameRate(); }

    std::string_view GetTypeName() const override { return "art animation"; }

protected:
    explicit ArtAnimation(std::string name);
    ~ArtAnimation() override = default;
};

} // namespace Corvanth
