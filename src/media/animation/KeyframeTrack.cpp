/*
 * Keeps a track's frame, layers, colour operation and rectangles in step with its player. Update
 * works out the wanted archive, chain name, direction and season; when they equal the shown ones,
 * SyncFrame only moves the frame, otherwise a TrackArtRequest opens the archives, asks for the
 * chains and gathers the results by layer key. The pending fields name the load being waited for
 * and are checked on each delivery, so they must be set before Start. Complete clears them, takes
 * the layers over and ends in a forced SyncFrame.
 */
#include "KeyframeTrack.h"

#include "core/Delegate.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "AnimationPlayer.h"
#include "media/art/ArtArchive.h"
#include "media/art/ArtArchiveManager.h"
#include "media/art/ImageChain.h"
#include "TransitionTable.h"
#include "platform/gl/BlitManager.h"
#include "platform/image/Image.h"
#include "platform/gl/RenderOperation.h"

#include <cmath>
#include <utility>

namespace Corvanth
{

namespace
{

constexpr float kDiagonalTolerance = 0.0001f;

// Row and column are treated alike, so the result is the same for a matrix and its transpose.
bool IsDiagonalWithin(const Matrix4& matrix)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            if (column != row && std::fabs(matrix[4 * column + row]) > kDiagonalTolerance)
                return false;
    return true;
}

} // namespace

void KeyframeLayer::Trace()
{
    GC::AddRoot(chain);
}

TrackArtRequest::TrackArtRequest(KeyframeTrack* track, ArtArchive* archive, ArtAnimation* animation,
                                 std::string imageChainName, std::int32_t direction, std::int32_t season)
    : m_archive(archive), m_animation(animation), m_track(GC::GetWeakReference(track)),
      m_imageChainName(std::move(imageChainName)), m_direction(direction), m_season(season)
{
    // The layers are described once, here, and m_entries does not change afterwards. The member
    // name is passed because the parameter has already been moved from.
    track->DescribeLayers(m_entries, m_imageChainName, m_direction);
}

void TrackArtRequest::Start(ArtArchiveManager* manager)
{
    // Copied: a delivery made at once may already have completed the request.
    const KeyframeEntries entries = m_entries;
    for (const auto& [key, entry] : entries)
        manager->OpenArchiveAsync(
            entry.archivePath,
            MethodDelegate<&TrackArtRequest::OnArchiveOpened, ArtArchiveManager, ArchiveOpenedEventArgs>(
                this));
}

// Null means the delivery is stale: the track is gone, has no player, or its pending key no longer
// equals this request's. Clear, Complete and a request for another key all make older deliveries
// end here.
KeyframeTrack* TrackArtRequest::GetCurrentTrack() const
{
    auto* track = dynamic_cast<KeyframeTrack*>(m_track ? m_track->Get() : nullptr);
    if (!track || !track->GetPlayer() ||
        !track->IsPending(m_archive, m_imageChainName, m_direction, m_season))
        return nullptr;
    return track;
}

void TrackArtRequest::OnArchiveOpened(ArchiveOpenedEventArgs& args)
{
    if (!GetCurrentTrack())
        return;
    // There is no break, since several layers may share one archive path. GetImageChainAsync can
    // reach OnChainLoaded before it returns, so the request may complete inside this loop;
    // m_entries stays as it is, which keeps the iteration valid.
    for (const auto& [key, entry] : m_entries)
    {
        if (entry.archivePath != args.GetPath())
            continue;
        if (ArtArchive* archive = args.GetArchive())
            archive->GetImageChainAsync(
                entry.imageChainName, m_direction, m_season,
                MethodDelegate<&TrackArtRequest::OnChainLoaded, ArtArchive, ImageChainLoadedEventArgs>(this));
        else
        {
            // An archive that failed to open leaves an empty layer.
            m_results[key] = KeyframeLayer(0, nullptr);
            TryComplete();
        }
    }
}

void TrackArtRequest::OnChainLoaded(ArtArchive* sender, ImageChainLoadedEventArgs& args)
{
    if (!sender || !GetCurrentTrack())
        return;
    ImageChain* chain = args.GetChain();
    // Without a chain, the name in the arguments is what still ties the delivery to its layers.
    const std::string& name = chain ? chain->GetName() : args.GetName();
    for (const auto& [key, entry] : m_entries)
        if (entry.archivePath == sender->GetName() && entry.imageChainName == name)
        {
            // A missing chain completes its layer as empty rather than leaving the request
            // waiting for ever with the pending key set.
            m_results[key] = KeyframeLayer(chain ? entry.value : 0, chain);
            TryComplete();
        }
}

void TrackArtRequest::TryComplete()
{
    // Results are keyed by layer, so a repeated delivery overwrites its slot instead of raising
    // the count: with three entries, two deliveries for layer 0 and one for layer 1 give a size of
    // 2, and the wait goes on.
    if (m_results.size() < m_entries.size())
        return;
    KeyframeTrack* track = GetCurrentTrack();
    if (!track)
        return;
    track->Complete(*this, m_archive, m_animation, m_imageChainName, m_direction, m_season, m_results);
}

void TrackArtRequest::Trace()
{
    GC::AddRoot(m_archive);
    GC::AddRoot(m_animation);
    GC::AddRoot(m_track);
    for (auto& [key, layer] : m_results)
        GC::TraceMember(layer);
}

thread_local std::uint64_t KeyframeTrack::s_changeCount = 0;

KeyframeTrack::KeyframeTrack() = default;

void KeyframeTrack::SetPlayer(AnimationPlayer* player)
{
    // Setting the same player again keeps the frame, the layers and a load in flight.
    if (player == m_player)
        return;
    m_player = player;
    Clear();
}

// Resets everything but the player. Dropping the pending key also makes late deliveries of a load
// in flight fail the test in GetCurrentTrack.
void KeyframeTrack::Clear()
{
    CountChange();
    m_frameRectangle = RectF{};
    m_frameSizeRectangle = RectI{};
    m_archive = nullptr;
    m_animation = nullptr;
    m_renderOperation = nullptr;
    m_layers.clear();
    m_imageChainName.clear();
    m_direction = 0;
    m_season = 0;
    m_imageRow = 0;
    m_frame = 0;
    m_imageIndex = 0;
    m_progress = 0.0f;
    m_fraction = 0.0f;
    m_delayed = false;
    ClearPending();
}

void KeyframeTrack::ClearPending()
{
    m_pendingArchive = nullptr;
    m_pendingName.clear();
    m_pendingDirection = -1;
    m_pendingSeason = -1;
    m_pendingRequest = nullptr;
}

bool KeyframeTrack::IsPending(const ArtArchive* archive, const std::string& name, std::int32_t direction,
                              std::int32_t season) const
{
    return m_pendingArchive == archive && m_pendingDirection == direction && m_pendingSeason == season &&
           m_pendingName == name;
}

void KeyframeTrack::Update(bool force)
{
    if (!m_player)
        return;
    ArtArchive* archive = m_player->GetArchive();
    ArtAnimation* animation = m_player->GetCurrentAnimation();
    const bool animated = archive && animation;
    if (!animated && !m_player->IsStillImage())
        return;

    std::string firstChain;
    // A pointer avoids copying the name on each update. While the animation is the one already
    // shown, m_imageChainName holds its chain name, so the animation need not be asked again.
    const std::string* name = &firstChain;
    if (animated)
        name = animation == m_animation ? &m_imageChainName : &animation->GetImageChainName();
    else
        firstChain = archive->GetFirstImageChainName();
    if (name->empty())
        return;

    const std::int32_t direction = archive->GetDirectionIndex(GetFacingAngle());
    const auto season = static_cast<std::int32_t>(archive->GetSeasonForDay(GetDay()));
    // The animation is not part of this test: another animation that uses the same chain needs no
    // load and only changes the frame.
    if (!force && archive == m_archive && direction == m_direction && season == m_season &&
        *name == m_imageChainName)
    {
        SyncFrame(animation, false);
        return;
    }

    m_player->NotifyOwner();
    // Returning here leaves the shown state alone, so the old frame stays up until the load
    // arrives, and a busy owner is asked again on the next update. Force skips both tests and
    // replaces the pending request.
    if (!force && (IsPending(archive, *name, direction, season) || m_player->IsOwnerBusy()))
        return;

    ArtArchiveManager* manager = m_player->GetArchiveManager();
    // Thrown before the pending fields are written, so they keep their former values.
    if (!manager)
        throw InvalidOperationException("Archive manager not set.");
    m_pendingArchive = archive;
    m_pendingName = *name;
    m_pendingDirection = direction;
    m_pendingSeason = season;
    auto* request =
        GC::New<TrackArtRequest>(this, archive, animated ? animation : nullptr, *name, direction, season);
    // Stored before Start, which may run through Complete to ClearPending before it returns; a
    // later assignment would bring a finished request back.
    m_pendingRequest = request;
    request->Start(manager);
}

void KeyframeTrack::Complete(TrackArtRequest&, ArtArchive* archive, ArtAnimation* animation,
                             const std::string& name, std::int32_t direction, std::int32_t season,
                             const KeyframeLayers& results)
{
    // From here on, repeated deliveries of this load find no matching key and are ignored.
    ClearPending();
    m_archive = archive;
    m_imageChainName = name;
    m_direction = direction;
    m_season = season;
    m_layers.clear();
    // Empty layers had to be counted for completeness but are dropped here, so m_layers holds only
    // entries with a chain and can itself be empty.
    for (const auto& [key, layer] : results)
        if (layer.chain)
            m_layers.emplace(key, layer);
    // Forced, because new chains need new rectangles even when animation, image and row are the
    // same as before.
    SyncFrame(animation, true);
}

// Needs a player: Update and GetCurrentTrack both test for one before control gets here. The old
// values are read before m_animation and m_frame change, since GetFrameMatrix depends on both.
void KeyframeTrack::SyncFrame(ArtAnimation* animation, bool force)
{
    CountChange();
    ArtAnimation* const oldAnimation = m_animation;
    const std::uint32_t oldFrame = m_frame;
    const std::uint32_t oldImage = m_imageIndex;
    const Matrix4 oldMatrix = GetFrameMatrix();
    const std::int32_t oldRow = m_imageRow;
    const bool oldDelayed = m_delayed;

    m_animation = animation;
    std::uint32_t count = 0;
    if (animation)
    {
        m_progress = m_player->GetProgress();
        m_delayed = m_player->IsDelayed();
        count = animation->GetFrameCount();
        // With 8 frames and a progress of 0.5625 the position is 4.5: frame 4, fraction 0.5. At
        // progress 1 it is 8, which is held at frame 7 with fraction 0, so nothing blends past the
        // end.
        float position = static_cast<float>(count) * m_progress;
        // Converting a negative float to an unsigned integer is undefined, so this must come
        // before the cast.
        if (position < 0.0f)
            position = 0.0f;
        m_frame = static_cast<std::uint32_t>(position);
        // An animation without frames stays at frame 0 and shows nothing of its own.
        if (count == 0)
            m_frame = 0;
        else if (m_frame > count - 1)
            m_frame = count - 1;
        m_fraction = position - std::floor(position);
    }
    else
    {
        m_progress = 0.0f;
        m_fraction = 0.0f;
        m_frame = 0;
        m_delayed = false;
    }
    m_imageRow = m_player->GetImageRow();
    m_imageIndex = HasFrame() ? animation->GetFrameImage(m_frame) : 0;

    // Frames passed since the last sync raise their events, across the end of the animation too.
    ArtAnimation* const firedOld = oldDelayed ? nullptr : oldAnimation;
    // A delayed animation counts as none for events, so its first frames fire when the delay ends
    // and not when it is set.
    ArtAnimation* const firedNew = m_delayed ? nullptr : animation;
    // With no old animation to finish and the progress already at 1, no events are raised.
    if (firedOld || m_progress < 1.0f)
    {
        // Going from frame 2 to 5 fires 3, 4 and 5, and staying on a frame fires nothing. A loop
        // from 6 to 1 in 8 frames takes the other branch: 7 from the old pass, then 0 and 1. A
        // change of animation likewise finishes the old one first.
        if (firedOld == firedNew && oldFrame <= m_frame)
            FireFrames(firedNew, oldFrame + 1, m_frame);
        else
        {
            if (firedOld)
                FireFrames(firedOld, oldFrame + 1, firedOld->GetFrameCount() - 1);
            if (firedNew)
                FireFrames(firedNew, 0, m_frame);
        }
    }

    // While blending, the fraction alters the matrix even within one frame, so the operation is
    // renewed on each sync. Otherwise it is renewed only if it is null or the frame's matrix
    // differs.
    const bool changed = force || IsInterpolating();
    if (m_frame != oldFrame || animation != oldAnimation || changed)
        if (!m_renderOperation || changed || GetFrameMatrix().m != oldMatrix.m)
            Refresh();

    // The rectangles depend on image, row and layers; new layers arrive with force set.
    if (m_imageIndex == oldImage && animation == oldAnimation && m_imageRow == oldRow && !force)
        return;
    ComputeRectangles();
}

void KeyframeTrack::FireFrames(ArtAnimation* animation, std::uint32_t first, std::uint32_t last)
{
    if (!animation)
        return;
    const std::uint32_t count = animation->GetFrameCount();
    // Both ends are inclusive. The test against the count also covers an animation without frames,
    // for which the caller's count minus 1 wraps to the largest unsigned value.
    for (std::uint32_t frame = first; frame <= last && frame < count; ++frame)
    {
        const std::string text = animation->GetFrameEvent(frame);
        if (!text.empty())
            OnFrameEvent(text);
    }
}

void KeyframeTrack::ComputeRectangles()
{
    m_frameRectangle = RectF{};
    m_frameSizeRectangle = RectI{};
    for (const auto& [key, layer] : m_layers)
    {
        // A layer without an image for this index and row adds nothing to either rectangle.
        Image* image = layer.chain
                           ? layer.chain->GetFrame(static_cast<std::int32_t>(m_imageIndex), m_imageRow)
                           : nullptr;
        if (!image)
            continue;
        const Image::InnerRectangle& inner = image->GetInnerRectangle();
        m_frameRectangle = RectF::Union(m_frameRectangle, RectF{inner.x1, inner.x2, inner.y1, inner.y2});
        m_frameSizeRectangle =
            RectI::Union(m_frameSizeRectangle, RectI{0, image->GetWidth(), 0, image->GetHeight()});
    }
}

// Guards the frame getters: an animation with no frames keeps m_frame at 0, which this test
// rejects, so none of them reads a frame that does not exist.
bool KeyframeTrack::HasFrame() const
{
    return m_animation && m_frame < m_animation->GetFrameCount();
}

Matrix4 KeyframeTrack::GetFrameMatrix() const
{
    return HasFrame() ? m_animation->GetFrameMatrix(m_frame) : Matrix4::Identity();
}

// On false the output is left untouched. That is the case exactly on a frame, where the fraction
// is 0, and on the last frame, which has no successor.
bool KeyframeTrack::GetNextFrameMatrix(Matrix4& matrix) const
{
    if (!HasFrame() || m_fraction <= 0.0f || m_frame + 1 >= m_animation->GetFrameCount())
        return false;
    matrix = m_animation->GetFrameMatrix(m_frame + 1);
    return true;
}

std::uint32_t KeyframeTrack::GetFrameImage() const
{
    return HasFrame() ? m_animation->GetFrameImage(m_frame) : 0;
}

ArtFrameExtra KeyframeTrack::GetFrameExtra() const
{
    return HasFrame() ? m_animation->GetFrameExtra(m_frame) : ArtFrameExtra{};
}

std::int32_t KeyframeTrack::GetFrameValue() const
{
    return HasFrame() ? m_animation->GetFrameValue(m_frame) : 0;
}

void KeyframeTrack::GetFrameOffset(float& x, float& y) const
{
    x = 0.0f;
    y = 0.0f;
    if (!HasFrame())
        return;
    // On the last frame the next one is the frame itself, so the blend gives its own offset. The
    // count is above 0 here because HasFrame held.
    const std::uint32_t next = std::min(m_frame + 1, m_animation->GetFrameCount() - 1);
    float currentX = 0.0f, currentY = 0.0f, nextX = 0.0f, nextY = 0.0f;
    m_animation->GetFrameOffset(m_frame, currentX, currentY);
    m_animation->GetFrameOffset(next, nextX, nextY);
    // Offsets of 10 and 20 at fraction 0.25 give 12.5. Unlike the matrices, offsets blend without
    // any condition on their values.
    x = m_fraction * nextX + (1.0f - m_fraction) * currentX;
    y = m_fraction * nextY + (1.0f - m_fraction) * currentY;
}

bool KeyframeTrack::CanInterpolate(const Matrix4& a, const Matrix4& b)
{
    return a.m != b.m && IsDiagonalWithin(a) && IsDiagonalWithin(b);
}

bool KeyframeTrack::IsInterpolating() const
{
    Matrix4 next;
    return GetNextFrameMatrix(next) && CanInterpolate(GetFrameMatrix(), next);
}

// Blends each entry linearly: 1.0 towards 0.5 at fraction 0.5 gives 0.75. When blending is not
// possible, the current frame's matrix is used until the frame changes.
void KeyframeTrack::Evaluate(Matrix4& matrix) const
{
    const Matrix4 current = GetFrameMatrix();
    Matrix4 next;
    if (!GetNextFrameMatrix(next) || !CanInterpolate(current, next))
    {
        matrix = current;
        return;
    }
    for (std::size_t k = 0; k < 16; ++k)
        matrix[k] = current[k] + (next[k] - current[k]) * m_fraction;
}

RenderOperation* KeyframeTrack::GetColorOperation(const Matrix4& matrix)
{
    BlitManager* blitManager = BlitManager::Current();
    return blitManager ? blitManager->GetColorMatrixOperation(matrix) : nullptr;
}

// Goes through two virtual methods, so a derived track can change the matrix or the operation
// alone. A null result is tried again when the frame or animation next changes.
void KeyframeTrack::Refresh()
{
    Matrix4 matrix;
    Evaluate(matrix);
    m_renderOperation = GetColorOperation(matrix);
}

float KeyframeTrack::GetFacingAngle() const
{
    return m_player ? m_player->GetFacingAngle() : 0.0f;
}

// The archive path is compared with the path reported on opening and with the archive's own name,
// so an override must give a path that equals both, or its layer stays unfilled.
void KeyframeTrack::DescribeLayers(KeyframeEntries& entries, const std::string& imageChainName, std::int32_t)
{
    entries[0] = KeyframeEntry{0, m_player ? m_player->GetArchiveName() : std::string(), imageChainName};
}

std::size_t KeyframeTrack::OnFrameEvent(const std::string& text)
{
    ArtArchive* archive = m_player ? m_player->GetArchive() : nullptr;
    TransitionTable* table = archive ? archive->GetTransitionTable() : nullptr;
    if (!table)
        return 0;
    const std::size_t count = table->GetRecordCount();
    // Several records may share a name and each is handed on. The result counts the whole table: 2
    // matches among 5 records still return 5.
    for (std::size_t index = 0; index < count; ++index)
        if (table->GetName1(index) == text)
            OnEventEntry(table, index);
    return count;
}

void KeyframeTrack::Trace()
{
    GC::AddRoot(m_player);
    GC::AddRoot(m_renderOperation);
    GC::AddRoot(m_archive);
    GC::AddRoot(m_animation);
    for (auto& [key, layer] : m_layers)
        GC::TraceMember(layer);
    // The pending archive is rooted too, as it may differ from the one shown.
    GC::AddRoot(m_pendingArchive);
    GC::AddRoot(m_pendingRequest);
}

} // namespace Corvanth
