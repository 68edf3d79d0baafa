#pragma once
// The image chain of one PC3 chain member (one chain, direction and season). Loading packs every
// frame into one surface in memory and decodes them into it (the art worker may do this);
// finishing uploads the surface as one texture shared by all frames, on the main thread only.

#include "core/RefCounted.h"
#include "ImageChain.h"
#include "LoadOnceGuard.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

class BufferImage;
class ImageAlphaHitTest;
class PC3Archive;
class Stream;

class PC3ImageChain final : public ImageChain
{
public:
    // A null member or archive throws the argument-null error.
    PC3ImageChain(const std::string& name, const RefPtr<Stream>& member, std::int32_t direction,
                  std::uint32_t frameWidth, std::uint32_t frameHeight, std::uint32_t columns,
                  std::uint32_t rows, PC3Archive* archive);

    // LoadFrames once; a failure is thrown again to every later caller.
    void Load() override { LoadFrames(); }
    void Finish() override { FinishLoad(); }
    bool IsLoaded() const override { return m_loadGuard.IsDone(); }

    void LoadFrames();
    // Uploads the surface and hands the texture to every frame. Off the thread that owns the
    // OpenGL context it posts itself to the main-thread queue instead; without a surface (not yet
    // loaded, failed or already finished) it does nothing.
    void FinishLoad();

    // Test-only: a smaller limit for surface sides than the texture limit (0 restores it), so
    // that fuzzing does not spend its time clearing legal but huge surfaces.
    static void SetSurfaceLimitForTesting(std::uint32_t side);

    // Between loading and finishing: the decoded frames; null otherwise.
    BufferImage* GetSurface() const { return m_surface.Get(); }
    const RefPtr<ImageAlphaHitTest>& GetHitMask() const { return m_hitMask; }

    std::string_view GetTypeName() const override { return "PC3 image chain"; }
    std::size_t GetSize() const override { return sizeof(PC3ImageChain); }
    std::size_t GetExternalSize() const override;

private:
    ~PC3ImageChain() override;

    void Decode();

    LoadOnceGuard m_loadGuard;
    RefPtr<BufferImage> m_surface;
    RefPtr<Stream> m_member;
    RefPtr<ImageAlphaHitTest> m_hitMask;
};

} // namespace Corvanth
