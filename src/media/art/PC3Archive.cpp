/*
 * Turns a container's two table members into in-memory lookups and later opens chain members by
 * name. Load runs LoadTables through the guard; that opens the container, lets ParseIndex fill the
 * sizes, seasons and chain list, then lets ParseAnimations fill the matrices, animations, state
 * graph, offsets and transitions. LoadImageChain depends on the results, taking frame counts from
 * the chain list and frame sizes and group count from the index header. The parsers read strictly
 * in sequence, so a field that is not needed must still be read past.
 */
#include "PC3Archive.h"

#include "core/Console.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/stream/MemoryBuffer.h"
#include "data/vfs/Path.h"
#include "data/zgf/ZgfArchive.h"
#include "data/zgf/ZgfEntryStream.h"
#include "media/animation/AnimationGraph.h"
#include "ArtArchiveManager.h"
#include "ArtHooks.h"
#include "PC3Animation.h"
#include "PC3ImageChain.h"
#include "PC3Stream.h"
#include "media/animation/TransitionTable.h"

#include <vector>

namespace Corvanth
{

namespace
{

// The smallest frame: a reserved byte and four coordinates of an empty box.
constexpr std::uint64_t kMinFrameBytes = 9;

// Copies the whole member into memory, so the parsers work on a MemoryStream and no longer depend
// on the container's entry stream.
RefPtr<MemoryStream> ReadMember(Stream& member)
{
    return MakeRef<MemoryStream>(Stream::ReadAll(member));
}

} // namespace

PC3Archive::PC3Archive(ArtArchiveManager* manager, std::string name, const RefPtr<Path>& source)
    : ArtArchive(std::move(name)), m_source(source), m_manager(manager)
{
    if (!m_manager || !m_source)
        ThrowNullPointerException("##variable");
}

PC3Archive::~PC3Archive() = default;

void PC3Archive::Load()
{
    m_loadGuard.Run([this] { LoadTables(); });
}

void PC3Archive::LoadTables()
{
    // The destructor drops the path on every way out, exceptions included, so another pass through
    // LoadTables would stop at the null check below.
    struct ReleaseSource
    {
        PC3Archive& archive;
        ~ReleaseSource() { archive.m_source = nullptr; }
    } releaseSource{*this};
    if (!m_source)
        return;
    // An archive whose container cannot be opened keeps these zeros and reports no directions,
    // groups or seasons.
    m_frameWidth = m_frameHeight = m_directionCount = m_frameGroupCount = m_seasonCount = 0;
    m_seasons.clear();
    m_flags = 0;
    m_firstChainName.clear();

    try
    {
        m_container = MakeRef<ZgfArchive>(m_source->Open(FileAccess::Read));
    }
    catch (...)
    {
        // A missing or broken container is an archive without members.
        m_container = nullptr;
    }
    // Whatever the members hold, the graph and the table are there afterwards.
    struct InstallDefaults
    {
        PC3Archive& archive;
        // Runs on the early return and during unwinding as well. The null tests keep whatever a
        // parser had installed before it stopped, even if only partly filled.
        ~InstallDefaults()
        {
            if (!archive.m_graph)
                archive.m_graph = GC::New<EmptyAnimationGraph>();
            if (!archive.m_transitions)
                archive.m_transitions = GC::New<TransitionTable>();
        }
    } installDefaults{*this};
    if (!m_container)
        return;
    if (RefPtr<ZgfEntryStream> index = m_container->OpenEntry("index.pc3i"))
        ParseIndex(*ReadMember(*index));
    // Must exist before ParseAnimations, which appends to it and hands it to each PC3Animation,
    // whose constructor rejects null.
    m_matrices = GC::New<FrameMatrixTable>();
    if (RefPtr<ZgfEntryStream> animations = m_container->OpenEntry("anims.pc3a"))
        ParseAnimations(*ReadMember(*animations));
}

void PC3Archive::ParseIndex(MemoryStream& stream)
{
    // The version decides which header fields are present: a skipped byte from 3 on, the zoom
    // factor from 5 on, a skipped float in 4 alone and the season list from 6 on. Testing the
    // wrong version would shift all later reads.
    const std::uint8_t version = Stream::ReadUInt8(stream);
    m_flags = Stream::ReadUInt32(stream);
    if (version >= 3)
        Stream::ReadUInt8(stream);
    m_zoomFactor = 1;
    if (version >= 5)
    {
        m_zoomFactor = Stream::ReadUInt8(stream);
        if (m_zoomFactor == 0)
            throw FileException("Bad zoom level.");
    }
    // The manager is needed just for its art scale and is let go afterwards. The reduction becomes
    // a shift that is taken out of the zoom factor: factor 4 with shift 1 leaves scale 2, and the
    // images are halved once while decoding.
    if (m_manager)
    {
        m_shift = static_cast<std::uint32_t>(
            ArtScaleReduction(static_cast<int>(m_zoomFactor), m_manager->GetArtScale(), GetName()));
        m_scale = m_zoomFactor >> m_shift;
        m_manager = nullptr;
    }
    if (version == 4)
        Stream::ReadFloat(stream);
    std::uint16_t width, height, directions, groups;
    PC3Stream::ReadUInt16Quad(stream, width, height, directions, groups);
    m_frameWidth = width;
    m_frameHeight = height;
    m_directionCount = directions;
    m_frameGroupCount = groups;
    // Files before version 6 carry no season list and count as having a single season.
    m_seasonCount = 1;
    if (version >= 6)
    {
        std::uint16_t seasonCount, entryCount;
        PC3Stream::ReadUInt16Pair(stream, seasonCount, entryCount);
        m_seasonCount = seasonCount;
        for (std::uint32_t i = 0; i < entryCount; ++i)
        {
            std::uint16_t season, firstDay;
            PC3Stream::ReadUInt16Pair(stream, season, firstDay);
            // Valid season numbers run from 0 to the season count less one.
            if (season >= m_seasonCount)
                throw FileException("Bad season number.");
            m_seasons.push_back(PC3SeasonEntry{season, firstDay});
        }
    }
    // The chain list has no count and fills the rest of the member. A record is a name followed by
    // ten bytes: the frame count and four reserved words.
    while (stream.HasMore())
    {
        const std::string name = PC3Stream::ReadShortString(stream);
        PC3ChainEntry entry;
        entry.frameCount = Stream::ReadUInt16(stream);
        PC3Stream::ReadUInt16Quad(stream, entry.reserved[0], entry.reserved[1], entry.reserved[2],
                                  entry.reserved[3]);
        // A repeated name replaces the earlier entry, while the first chain name stays with the
        // first non-empty name in file order, which the sorted map could not tell.
        m_chains[name] = entry;
        if (m_firstChainName.empty() && !name.empty())
            m_firstChainName = name;
    }
}

void PC3Archive::ParseAnimations(MemoryStream& stream)
{
    Stream::ReadUInt8(stream);
    const std::uint16_t matrixCount = Stream::ReadUInt16(stream);
    // Matrices come before the animations because a PC3Animation checks its matrix indices against
    // the table's size while it is being read.
    for (std::uint32_t i = 0; i < matrixCount; ++i)
        m_matrices->Append(PC3Stream::ReadSparseMatrix(stream));

    const std::uint16_t animationCount = Stream::ReadUInt16(stream);
    for (std::uint32_t i = 0; i < animationCount; ++i)
    {
        std::string name = PC3Stream::ReadShortString(stream);
        // The constructor reads the rest of the record from the same stream, so it has to follow
        // the name directly and leaves the stream at the next record.
        auto* animation = GC::New<PC3Animation>(name, stream, m_matrices, this);
        AddAnimation(animation, name);
    }

    // A count of 0 means that no graph data follows at all, not even a transition count;
    // LoadTables then installs the empty graph.
    const std::uint16_t stateCount = Stream::ReadUInt16(stream);
    if (stateCount > 0)
        ParseStateGraph(stream, stateCount);

    const std::uint16_t offsetCount = Stream::ReadUInt16(stream);
    for (std::uint32_t i = 0; i < offsetCount; ++i)
    {
        std::string name = PC3Stream::ReadShortString(stream);
        const std::int16_t x = Stream::ReadInt16(stream);
        const std::int16_t y = Stream::ReadInt16(stream);
        // A repeated point name overwrites the earlier offset.
        m_offsets[std::move(name)] = {x, y};
    }

    // Installed before it is filled, so a truncated list leaves the entries read so far in place.
    m_transitions = GC::New<TransitionTable>();
    const std::uint16_t transitionCount = Stream::ReadUInt16(stream);
    for (std::uint32_t i = 0; i < transitionCount; ++i)
    {
        std::string name1 = PC3Stream::ReadShortString(stream);
        std::string name2 = PC3Stream::ReadShortString(stream);
        std::string name3 = PC3Stream::ReadShortString(stream);
        const std::uint16_t flags = Stream::ReadUInt16(stream);
        m_transitions->Append(std::move(name1), std::move(name2), std::move(name3), (flags & 1) != 0,
                              (flags & 2) != 0);
    }
}

// Reads the states, the transitions between them, one automatic transition number per state and
// the entry state, in that order. Transitions name states by zero-based index, while the automatic
// and entry numbers are one-based so that 0 can mean none.
void PC3Archive::ParseStateGraph(MemoryStream& stream, std::uint16_t stateCount)
{
    const std::uint16_t transitionCount = Stream::ReadUInt16(stream);
    auto* states = GC::New<AnimationStateList>();
    auto* graph = GC::New<LoadedAnimationGraph>(states, nullptr);
    // Stored before the contents are read: if a bad state number throws below, the partial graph
    // stays and is not replaced by the empty one.
    m_graph = graph;
    for (std::uint32_t i = 0; i < stateCount; ++i)
        states->Append(
            GC::New<AnimationState>(GC::New<AnimationStateData>(PC3Stream::ReadShortString(stream))));

    // Keeps the transitions in file order, since the automatic numbers below refer to that order.
    std::vector<AnimationTransition*> transitions;
    transitions.reserve(transitionCount);
    for (std::uint32_t i = 0; i < transitionCount; ++i)
    {
        const std::uint16_t nameCount = Stream::ReadUInt16(stream);
        std::vector<std::string> animations;
        for (std::uint32_t n = 0; n < nameCount; ++n)
            animations.push_back(PC3Stream::ReadShortString(stream));
        const std::uint32_t flags = Stream::ReadUInt32(stream);
        Stream::ReadUInt16(stream);
        std::uint16_t from, to;
        PC3Stream::ReadUInt16Pair(stream, from, to);
        // Refused rather than clamped: a transition to a state that does not exist has no meaning.
        if (from >= stateCount || to >= stateCount)
            throw FileException("Bad state number.");
        auto* data = GC::New<AnimationTransitionData>(std::move(animations), (flags & 1) != 0);
        transitions.push_back(AnimationGraph::Connect(states->GetState(from), states->GetState(to), data));
    }

    for (std::uint32_t i = 0; i < stateCount; ++i)
    {
        // Read before any continue, so that a rejected entry does not put the following ones out
        // of step. Number 3 selects transitions[2].
        const std::uint16_t number = Stream::ReadUInt16(stream);
        if (number == 0)
            continue;
        AnimationState* state = states->GetState(i);
        if (number > transitionCount)
        {
            Console::WriteLine("Automatic edge error 1.");
            continue;
        }
        AnimationTransition* automatic = transitions[number - 1u];
        // An automatic transition has to start at the state it is set on. A mismatch is only
        // logged and the state stays without one, whereas a bad state number ends the load.
        if (automatic->GetFrom() != state)
        {
            Console::WriteLine("Automatic edge error 2.");
            continue;
        }
        state->GetData()->SetAutomatic(automatic);
    }

    const std::uint16_t entry = Stream::ReadUInt16(stream);
    // The number is one-based, so a value equal to stateCount is valid and names the last state.
    if (entry > stateCount)
        throw FileException("Bad state number.");
    if (entry != 0)
        graph->SetEntryState(states->GetState(entry - 1u));
}

std::uint32_t PC3Archive::GetSeasonForDay(std::uint16_t day) const
{
    if (m_seasonCount < 2 || m_seasons.empty())
        return 0;
    std::uint32_t best = 65535;
    std::uint32_t season = 0;
    for (const PC3SeasonEntry& entry : m_seasons)
    {
        // The 16-bit cast makes the distance wrap around: for day 10 and first day 65530 it is 16,
        // so a season that began before the wrap still counts as recent.
        const std::uint32_t distance = static_cast<std::uint16_t>(day - entry.firstDay);
        // Starting from 65535 and accepting equality lets even the largest distance match, and
        // among entries with the same first day the last one wins.
        if (distance <= best)
        {
            best = distance;
            season = entry.season;
        }
    }
    return season;
}

bool PC3Archive::GetAnimationOffset(const std::string& pointName, std::int32_t& x, std::int32_t& y) const
{
    const auto found = m_offsets.find(pointName);
    // On a miss x and y are left untouched.
    if (found == m_offsets.end())
        return false;
    x = found->second.first;
    y = found->second.second;
    return true;
}

ArtAnimation* PC3Archive::LoadAnimation(const std::string&)
{
    throw InvalidOperationException("PC3 animations are preloaded.");
}

std::string PC3Archive::MemberName(const std::string& chain, std::int32_t direction, std::int32_t season)
{
    // Chain "walk" in direction 3 gives "walk.d3.pc3", and with season 2 "walk.d3.s2.pc3".
    std::string member = chain + ".d" + std::to_string(direction);
    if (season != 0)
        member += ".s" + std::to_string(season);
    return member + ".pc3";
}

ImageChain* PC3Archive::LoadImageChain(const std::string& name, std::int32_t direction, std::int32_t season)
{
    const auto found = m_chains.find(name);
    if (found == m_chains.end() || !m_container)
        return nullptr;
    RefPtr<ZgfEntryStream> member = m_container->OpenEntry(MemberName(name, direction, season));
    if (!member)
        return nullptr;
    // Widened before multiplying so that large counts cannot wrap. With 10 frames in each of 3
    // groups the member needs at least 270 bytes.
    const std::uint64_t frames = std::uint64_t{found->second.frameCount} * m_frameGroupCount;
    // The frame list is made before the member is read: its count must fit the member.
    if (frames * kMinFrameBytes > static_cast<std::uint64_t>(member->GetLength()))
        throw FileException("Image chain member too short.");
    return GC::New<PC3ImageChain>(name, RefPtr<Stream>(member), direction, m_frameWidth, m_frameHeight,
                                  found->second.frameCount, m_frameGroupCount, this);
}

// Reports the collected objects held by raw pointer; the container and the path are held by RefPtr
// and are not listed.
void PC3Archive::Trace()
{
    ArtArchive::Trace();
    GC::AddRoot(m_manager);
    GC::AddRoot(m_matrices);
    GC::AddRoot(m_graph);
    GC::AddRoot(m_transitions);
}

} // namespace Corvanth
