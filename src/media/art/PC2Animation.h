#pragma once
// An animation of a PC2 archive, read from its "ANIM" section: frames that each name an image of
// one chain, and a frame rate. Complete once built, on the thread that asked the archive; read
// only afterwards.

#include "ArtResource.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Corvanth
{

struct PC2AnimationFrame
{
    std::uint16_t image = 0;
    std::uint16_t value1 = 0;
    std::uint16_t value2 = 0;
};

class PC2Animation final : public ArtAnimation
{
public:
    static constexpr std::size_t kHeaderSize = 8;
    static constexpr std::size_t kFrameSize = 32;

    // A null payload throws the argument-null error; BadImageFormatException "Section too small
    // to contain a valid PC2 animation.", "Must have a positive framerate." or "Section size wrong
    // for the number of PC2 animation frames.". The stored rate counts frames per 30 s tick.
    PC2Animation(const std::uint8_t* payload, std::string name, std::size_t length);

    float GetFrameRate() const override { return m_frameRate; }
    // The chain named by the last frame; empty without frames.
    const std::string& GetImageChainName() const override { return m_imageChainName; }
    std::uint32_t GetFrameCount() const override { return static_cast<std::uint32_t>(m_frames.size()); }
    std::uint32_t GetFrameImage(std::uint32_t frame) const override { return m_frames.at(frame).image; }
    const PC2AnimationFrame& GetFrame(std::uint32_t frame) const { return m_frames.at(frame); }

    std::string_view GetTypeName() const override { return "PC2 animation"; }
    std::size_t GetSize() const override { return sizeof(PC2Animation); }
    std::size_t GetExternalSize() const override { return m_frames.capacity() * sizeof(PC2AnimationFrame); }

private:
    ~PC2Animation() override = default;

    float m_frameRate = 0.0f;
    std::string m_imageChainName;
    std::vector<PC2AnimationFrame> m_frames;
};

} // namespace Corvanth
