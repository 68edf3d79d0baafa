#pragma once
// The PC3 art archive: one ZGF container holding "index.pc3i" (header and chain list),
// "anims.pc3a" (matrices, animations, state graph, offsets, transition table) and one member per
// chain, direction and season. Both tables are read once by Load, on the art worker or the main
// thread; afterwards the archive answers from memory and opens chain members on request.

#include "data/stream/MemoryStream.h"
#include "ArtArchive.h"
#include "LoadOnceGuard.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Corvanth
{

class AnimationGraph;
class ArtArchiveManager;
class FrameMatrixTable;
class Path;
class TransitionTable;
class ZgfArchive;

struct PC3ChainEntry
{
    std::uint16_t frameCount = 0;
    std::uint16_t reserved[4] = {0, 0, 0, 0};
};

struct PC3SeasonEntry
{
    std::uint32_t season = 0;
    std::uint16_t firstDay = 0;
};

class PC3Archive final : public ArtArchive
{
public:
    // Nothing is read here; a null manager or path throws the argument-null error.
    PC3Archive(ArtArchiveManager* manager, std::string name, const RefPtr<Path>& source);

    // Reads both tables once. A failure ("Bad zoom level.", "Bad season number.", a truncated
    // member) keeps what was read and is thrown again to every later caller.
    void Load() override;
    // A failed load does not count, so asynchronous opens go on reporting the failure.
    bool IsLoaded() const override { return m_loadGuard.IsDone() && !m_loadGuard.HasFailed(); }
    std::uint32_t GetDirectionCount() const override { return m_directionCount; }
    std::uint32_t GetFrameGroupCount() const override { return m_frameGroupCount; }
    std::uint32_t GetSeasonCount() const override { return m_seasonCount; }
    // The season whose first day lies most recently before the day (days wrap at 65536).
    std::uint32_t GetSeasonForDay(std::uint16_t day) const override;
    std::int32_t GetAnimationCount() const override
    {
        return static_cast<std::int32_t>(GetCachedAnimationCount());
    }
    std::int32_t GetImageChainCount() const override { return static_cast<std::int32_t>(m_chains.size()); }
    // Asks the chain index only; no member is opened.
    bool HasImageChain(const std::string& name) override { return m_chains.count(name) != 0; }
    std::string GetFirstImageChainName() const override { return m_firstChainName; }
    bool GetAnimationOffset(const std::string& pointName, std::int32_t& x, std::int32_t& y) const override;
    AnimationGraph* GetAnimationGraph() override { return m_graph; }
    TransitionTable* GetTransitionTable() override { return m_transitions; }
    bool GetFlag1() const override { return (m_flags & 0x01) != 0; }
    bool GetFlag2() const override { return (m_flags & 0x02) != 0; }
    bool GetFlag3() const override { return (m_flags & 0x04) != 0; }
    bool GetFlag4() const override { return (m_flags & 0x10) != 0; }
    bool AreAnimationsPreloaded() const override { return true; }
    // Always throws InvalidOperationException "PC3 animations are preloaded.".
    ArtAnimation* LoadAnimation(const std::string& name) override;
    // Null for a name outside the index or a missing member; the member is
    // "<chain>.d<direction>[.s<season>].pc3". A member too short for the chain's frames throws
    // FileException "Image chain member too short.".
    ImageChain* LoadImageChain(const std::string& name, std::int32_t direction, std::int32_t season) override;

    std::uint32_t GetFrameWidth() const { return m_frameWidth; }
    std::uint32_t GetFrameHeight() const { return m_frameHeight; }
    std::uint32_t GetFlags() const { return m_flags; }
    std::uint32_t GetScale() const { return m_scale; }
    std::uint32_t GetZoomFactor() const { return m_zoomFactor; }
    std::uint32_t GetShift() const { return m_shift; }
    const std::map<std::string, PC3ChainEntry>& GetChainIndex() const { return m_chains; }
    FrameMatrixTable* GetMatrixTable() const { return m_matrices; }

    // The chain member's name for a direction and season (season 0 adds nothing).
    static std::string MemberName(const std::string& chain, std::int32_t direction, std::int32_t season);

    void Trace() override;
    std::string_view GetTypeName() const override { return "PC3 archive"; }
    std::size_t GetSize() const override { return sizeof(PC3Archive); }

private:
    ~PC3Archive() override;

    void LoadTables();
    void ParseIndex(MemoryStream& stream);
    void ParseAnimations(MemoryStream& stream);
    void ParseStateGraph(MemoryStream& stream, std::uint16_t stateCount);

    LoadOnceGuard m_loadGuard;
    RefPtr<Path> m_source;
    ArtArchiveManager* m_manager;
    FrameMatrixTable* m_matrices = nullptr;
    AnimationGraph* m_graph = nullptr;
    TransitionTable* m_transitions = nullptr;
    RefPtr<ZgfArchive> m_container;
    std::uint32_t m_frameWidth = 0;
    std::uint32_t m_frameHeight = 0;
    std::uint32_t m_directionCount = 0;
    std::uint32_t m_frameGroupCount = 0;
    std::uint32_t m_seasonCount = 0;
    std::uint32_t m_flags = 0;
    std::uint32_t m_scale = 1;
    std::uint32_t m_zoomFactor = 1;
    std::uint32_t m_shift = 0;
    std::map<std::string, PC3ChainEntry> m_chains;
    std::string m_firstChainName;
    std::map<std::string, std::pair<std::int32_t, std::int32_t>> m_offsets;
    std::vector<PC3SeasonEntry> m_seasons;
};

} // namespace Corvanth
