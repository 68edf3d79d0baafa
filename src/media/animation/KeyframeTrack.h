#pragma once
// Turns an animation player's state into what is drawn: the current frame and its neighbour's
// blend, the image chains of every layer for the facing direction and season, the frame's colour
// matrix with its render operation, its offset and its events. Chains are requested on the art
// worker and swapped in only when every layer of a request has arrived, so a sprite never shows
// a half-loaded set. Main thread only; the game view's map-object drawers derive from it.

#include "core/GCObject.h"
#include "core/WeakReference.h"
#include "media/art/ArtResource.h"
#include "platform/math/Matrix4.h"
#include "platform/math/RectF.h"
#include "platform/math/RectI.h"

#include <cstdint>
#include <map>
#include <string>

namespace Corvanth
{

class AnimationPlayer;
class ArchiveOpenedEventArgs;
class ArtArchive;
class ArtArchiveManager;
class ImageChain;
class ImageChainLoadedEventArgs;
class KeyframeTrack;
class RenderOperation;
class TransitionTable;

// One layer to load: the value is passed through to the layer's drawing.
struct KeyframeEntry
{
    std::int32_t value = 0;
    std::string archivePath;
    std::string imageChainName;
};

struct KeyframeLayer : Traceable
{
    KeyframeLayer() = default;
    KeyframeLayer(std::int32_t layerValue, ImageChain* layerChain) : value(layerValue), chain(layerChain) {}

    void Trace() override;

    std::int32_t value = 0;
    ImageChain* chain = nullptr;
};

using KeyframeEntries = std::map<std::int32_t, KeyframeEntry>;
using KeyframeLayers = std::map<std::int32_t, KeyframeLayer>;

// One load of a set of layers. It reaches its track only through a weak reference, and the track
// keeps only its newest request, so an older one is silenced once a newer one is made.
class TrackArtRequest : public virtual GCObject
{
public:
    // Throws InvalidOperationException "Archive manager not set." when the track's player has no
    // manager; asks for every entry's archive.
    TrackArtRequest(KeyframeTrack* track, ArtArchive* archive, ArtAnimation* animation,
                    std::string imageChainName, std::int32_t direction, std::int32_t season);

    // Asks for every entry's archive; deliveries may arrive before this returns.
    void Start(ArtArchiveManager* manager);

    void Trace() override;
    std::string_view GetTypeName() const override { return "track art request"; }
    std::size_t GetSize() const override { return sizeof(TrackArtRequest); }

protected:
    ~TrackArtRequest() override = default;

private:
    void OnArchiveOpened(ArchiveOpenedEventArgs& args);
    void OnChainLoaded(ArtArchive* sender, ImageChainLoadedEventArgs& args);
    void TryComplete();
    // The track, when this is still the request it waits for.
    KeyframeTrack* GetCurrentTrack() const;

    ArtArchive* m_archive;
    ArtAnimation* m_animation;
    WeakReference* m_track;
    std::string m_imageChainName;
    std::int32_t m_direction;
    std::int32_t m_season;
    KeyframeEntries m_entries;
    KeyframeLayers m_results;
};

class KeyframeTrack : public virtual GCObject
{
public:
    KeyframeTrack();

    // The current frame's colour matrix, blended towards the next frame's where both are diagonal.
    virtual void Evaluate(Matrix4& matrix) const;
    virtual bool IsInterpolating() const;
    // Null without a blit manager.
    virtual RenderOperation* GetColorOperation(const Matrix4& matrix);
    virtual void Refresh();
    virtual float GetFacingAngle() const;
    // The day of the year, for the season of the chains.
    virtual std::uint16_t GetDay() const { return 0; }
    // Layer 0: the player's archive and the image chain.
    virtual void DescribeLayers(KeyframeEntries& entries, const std::string& imageChainName,
                                std::int32_t direction);
    // Hands every transition-table record named by the event to OnEventEntry; the record count.
    virtual std::size_t OnFrameEvent(const std::string& text);
    virtual void OnEventEntry(TransitionTable*, std::size_t) {}

    // Stores the player and clears when it is another one.
    void SetPlayer(AnimationPlayer* player);
    void Clear();
    // Follows the player after it advanced; new chains are requested only when the direction,
    // season, archive or image chain change, or when forced.
    void Update(bool force);
    void Update() { Update(false); }
    void UpdateForced() { Update(true); }

    // Neutral values without an animation or frames.
    Matrix4 GetFrameMatrix() const;
    // The matrix of the next frame while between two frames.
    bool GetNextFrameMatrix(Matrix4& matrix) const;
    std::uint32_t GetFrameImage() const;
    ArtFrameExtra GetFrameExtra() const;
    std::int32_t GetFrameValue() const;
    // Between the offsets of this frame and the next (the last at most) by the fraction.
    void GetFrameOffset(float& x, float& y) const;

    // Not equal, and both diagonal (off-diagonal entries within 0.0001).
    static bool CanInterpolate(const Matrix4& a, const Matrix4& b);

    // Counts, for this thread, every change of a track's frame or its player's archive: what
    // keeps a frame's geometry knows by one comparison that no track or player moved on.
    static std::uint64_t GetChangeCount() { return s_changeCount; }
    static void CountChange() { ++s_changeCount; }

    AnimationPlayer* GetPlayer() const { return m_player; }
    RenderOperation* GetRenderOperation() const { return m_renderOperation; }
    const RectF& GetFrameRectangle() const { return m_frameRectangle; }
    const RectI& GetFrameSizeRectangle() const { return m_frameSizeRectangle; }
    ArtArchive* GetArchive() const { return m_archive; }
    ArtAnimation* GetAnimation() const { return m_animation; }
    const std::string& GetImageChainName() const { return m_imageChainName; }
    std::int32_t GetDirection() const { return m_direction; }
    std::int32_t GetSeason() const { return m_season; }
    std::int32_t GetImageRow() const { return m_imageRow; }
    std::uint32_t GetFrame() const { return m_frame; }
    float GetProgress() const { return m_progress; }
    float GetFraction() const { return m_fraction; }
    bool IsDelayed() const { return m_delayed; }
    const KeyframeLayers& GetLayers() const { return m_layers; }
    // Whether the current frame casts no shadow. None of the art formats carries the flag, so
    // every frame casts one.
    bool IsShadowOff() const { return false; }
    bool HasPendingRequest() const { return m_pendingArchive != nullptr; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "keyframe track"; }
    std::size_t GetSize() const override { return sizeof(KeyframeTrack); }

protected:
    ~KeyframeTrack() override = default;

private:
    friend class TrackArtRequest;

    bool HasFrame() const;
    bool IsPending(const ArtArchive* archive, const std::string& name, std::int32_t direction,
                   std::int32_t season) const;
    void ClearPending();
    void Complete(TrackArtRequest& request, ArtArchive* archive, ArtAnimation* animation,
                  const std::string& name, std::int32_t direction, std::int32_t season,
                  const KeyframeLayers& results);
    void SyncFrame(ArtAnimation* animation, bool force);
    void FireFrames(ArtAnimation* animation, std::uint32_t first, std::uint32_t last);
    void ComputeRectangles();

    static thread_local std::uint64_t s_changeCount;

    AnimationPlayer* m_player = nullptr;
    RenderOperation* m_renderOperation = nullptr;
    RectF m_frameRectangle;
    RectI m_frameSizeRectangle;
    ArtArchive* m_archive = nullptr;
    ArtAnimation* m_animation = nullptr;
    std::string m_imageChainName;
    std::int32_t m_direction = 0;
    std::int32_t m_season = 0;
    std::int32_t m_imageRow = 0;
    std::uint32_t m_frame = 0;
    std::uint32_t m_imageIndex = 0;
    float m_progress = 0.0f;
    float m_fraction = 0.0f;
    bool m_delayed = false;
    KeyframeLayers m_layers;
    ArtArchive* m_pendingArchive = nullptr;
    std::string m_pendingName;
    std::int32_t m_pendingDirection = -1;
    std::int32_t m_pendingSeason = -1;
    // Holds the request in flight: its handlers reach it only through weak references.
    TrackArtRequest* m_pendingRequest = nullptr;
};

} // namespace Corvanth
