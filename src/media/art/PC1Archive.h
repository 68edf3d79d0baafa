#pragma once
// A single PC1 picture shown as animated art: one image chain and one animation, both "bitmap",
// one direction, and a fixed creature state graph so the animation player can drive it. Built
// wherever the archive manager opens it; the picture is read by each finish of its chain, on the
// thread that asks for the chain (which must own the OpenGL context: the picture becomes a texture).

#include "core/RefCounted.h"
#include "ArtArchive.h"
#include "ArtResource.h"
#include "ImageChain.h"
#include "platform/math/RectI.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

class AnimationGraph;
class ImageLoader;
class TransitionTable;
class VirtualFileSystem;
struct ImageLoadOptions;

// The name of a PC1 archive's only image chain and only animation.
extern const std::string kPC1BitmapName;

class PC1Archive final : public ArtArchive
{
public:
    // The name is the picture's file path; a null file system throws the argument-null error.
    PC1Archive(const RefPtr<VirtualFileSystem>& fileSystem, std::string name);

    std::uint32_t GetDirectionCount() const override { return 1; }
    std::string GetFirstImageChainName() const override { return kPC1BitmapName; }
    // "ul" gives the anchor's left and top, "dr" its right and bottom; false while the anchor is
    // empty or for any other name.
    bool GetAnimationOffset(const std::string& pointName, std::int32_t& x, std::int32_t& y) const override;
    bool AreAnimationsPreloaded() const override { return true; }
    AnimationGraph* GetAnimationGraph() override { return m_graph; }
    TransitionTable* GetTransitionTable() override { return m_transitions; }
    // Always throws InvalidOperationException "PC1 animations are preloaded.".
    ArtAnimation* LoadAnimation(const std::string& name) override;
    // A new chain for exactly "bitmap" in direction 0 (any season); null otherwise.
    ImageChain* LoadImageChain(const std::string& name, std::int32_t direction, std::int32_t season) override;

    ImageLoader* GetImageLoader() const { return m_loader; }
    const RectI& GetAnchor() const { return m_anchor; }
    void SetAnchor(const RectI& anchor) { m_anchor = anchor; }

    // The load-options hook the client installs: for "ArtDir/3/<1-999>.pc1" whose art entry
    // (number + 3000) has a file name and a positive size, crops to that size and, above 16
    // pixels of height, anchors at (0, width, 0, height - 16). Other names get no options.
    static void FillOptionsFromArtDatabase(const std::string& name, ImageLoadOptions& options);

    void Trace() override;
    std::string_view GetTypeName() const override { return "PC1 archive"; }
    std::size_t GetSize() const override { return sizeof(PC1Archive); }

private:
    ~PC1Archive() override = default;

    ImageLoader* m_loader;
    AnimationGraph* m_graph;
    TransitionTable* m_transitions;
    RectI m_anchor{0, 0, 0, 0};
};

// The archive's only animation: one frame, image 0, at one frame per second.
class PC1Animation final : public ArtAnimation
{
public:
    PC1Animation();

    float GetFrameRate() const override { return 1.0f; }
    const std::string& GetImageChainName() const override { return kPC1BitmapName; }
    std::uint32_t GetFrameCount() const override { return 1; }
    std::uint32_t GetFrameImage(std::uint32_t) const override { return 0; }

    std::string_view GetTypeName() const override { return "PC1 animation"; }
    std::size_t GetSize() const override { return sizeof(PC1Animation); }

private:
    ~PC1Animation() override = default;
};

// The archive's only chain. Reports itself loaded, so every request finishes it on the asking
// thread; each finish reads the picture again and replaces the frame.
class PC1ImageChain final : public ImageChain
{
public:
    explicit PC1ImageChain(PC1Archive* archive);

    // Reads the picture with the hook's options. Any failure writes "*** PC1 LOAD FAILED:
    // <archive name>" to standard error and leaves the chain as it was.
    void Finish() override;
    bool IsLoaded() const override { return true; }

    std::string_view GetTypeName() const override { return "PC1 image chain"; }
    std::size_t GetSize() const override { return sizeof(PC1ImageChain); }

private:
    ~PC1ImageChain() override = default;
};

} // namespace Corvanth
