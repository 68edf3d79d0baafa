// libFuzzer target of the PC3 reader. The input is a flags byte (bit 0: art scale 2.0 instead
// of 1.0; bit 1: the chain member belongs to season 1) and then three parts, each a 16-bit
// little-endian length and that many bytes: the index, the animation member and the member of
// chain "A" in direction 0. They are packed into a ZGF container and opened as an archive; the
// chain is decoded into its surface (not uploaded: there is no OpenGL here) and the tables read.

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/MemoryStream.h"
#include "data/vfs/VirtualFileSystem.h"
#include "data/zgf/Zgf.h"
#include "media/animation/AnimationGraph.h"
#include "media/art/ArtArchiveManager.h"
#include "media/art/PC3Archive.h"
#include "media/art/PC3ImageChain.h"
#include "media/animation/TransitionTable.h"
#include "platform/image/BufferImage.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

using namespace Corvanth;

namespace
{

// Serves the one packed container whatever path is asked for, so the name the archive is opened by
// selects nothing here. Each Open makes a new stream object over the shared buffer, and List
// reports no entries.
class InputFileSystem : public FileSystem
{
public:
    explicit InputFileSystem(RefPtr<MemoryBuffer> container) : m_container(std::move(container)) {}

    RefPtr<Stream> Open(const std::string&, std::uint32_t, VirtualFileSystem&) override
    {
        return MakeRef<MemoryStream>(m_container);
    }
    void List(const std::string&, std::vector<std::string>&) override {}

private:
    RefPtr<MemoryBuffer> m_container;
};

// The I/O callbacks capture nothing, so the context's user pointer is their only way to the stream
// that Pack writes to.
Stream& StreamOf(ZgfContext* context)
{
    return *static_cast<Stream*>(zgf_get_user(context));
}

// Writes the members into a growing memory buffer in the order given. The stream and the context
// are local to this call; the returned reference keeps the bytes alive for InputFileSystem.
RefPtr<MemoryBuffer> Pack(const std::vector<std::pair<std::string, std::string>>& members)
{
    auto buffer = MakeRef<MemoryBuffer>();
    MemoryStream stream(buffer, true);
    ZgfContext* context = nullptr;
    zgf_create(&context);
    // The read and write callbacks report success as 0 and turn a short transfer into -1.
    zgf_set_io(
        context,
        [](ZgfContext* c, void* data, std::uint32_t count)
        { return StreamOf(c).Read(data, count) == count ? 0 : -1; },
        [](ZgfContext* c, const void* data, std::uint32_t count)
        { return StreamOf(c).Write(data, count) == count ? 0 : -1; },
        [](ZgfContext* c, std::uint32_t low, std::uint32_t high)
        {
            // The offset arrives as two 32-bit halves. The high half is widened before the shift,
            // so low 0x10 with high 1 gives 0x100000010.
            StreamOf(c).Seek(static_cast<std::int64_t>(low | (std::uint64_t{high} << 32)), SeekOrigin::Begin);
            return StreamOf(c).HasError() ? -1 : 0;
        },
        [](ZgfContext* c, std::uint64_t* position)
        {
            *position = static_cast<std::uint64_t>(StreamOf(c).GetPosition());
            return 0;
        },
        [](ZgfContext* c, std::uint64_t* length)
        {
            *length = static_cast<std::uint64_t>(StreamOf(c).GetLength());
            return 0;
        });
    // Set before the writing starts, because every callback dereferences this pointer.
    zgf_set_user(context, &stream);
    zgf_write_begin(context, static_cast<std::uint32_t>(members.size()));
    for (const auto& [name, bytes] : members)
        zgf_write_add(context, name.c_str(), bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    zgf_write_finish(context);
    zgf_destroy(&context);
    return buffer;
}

// Takes one length-prefixed part and moves data and size past it, so successive calls read
// successive parts. With fewer than two bytes left it returns an empty string and moves nothing.
std::string TakePart(const std::uint8_t*& data, std::size_t& size)
{
    if (size < 2)
        return {};
    std::size_t length = data[0] | (std::size_t{data[1]} << 8);
    data += 2;
    size -= 2;
    // A length beyond the input is cut to what remains instead of refused: for the bytes 03 00 41
    // 42 the length 3 becomes 2 and the part is "AB".
    if (length > size)
        length = size;
    std::string part(reinterpret_cast<const char*>(data), length);
    data += length;
    size -= length;
    return part;
}

void Exercise(ArtArchiveManager& manager, std::int32_t season)
{
    ArtArchive* archive = manager.OpenArchive("Art/fuzz.pc3");
    // The volatile sink makes each result count as used, so the compiler cannot drop the reads
    // that produce it.
    volatile std::uint32_t sink = archive->GetSeasonForDay(100) + archive->GetSeasonForDay(65535) +
                                  static_cast<std::uint32_t>(archive->GetDirectionIndex(-30.0f));
    AnimationGraph* graph = archive->GetAnimationGraph();
    // Without an entry state there is no start for a path, so the search is skipped and the
    // transition table is still read.
    if (AnimationState* entry = graph->GetEntryState())
        for (AnimationState* state : graph->GetStates()->GetStates())
        {
            AnimationGraph::Path path;
            AnimationGraph::FindPath(entry, graph->GetStates(), state, path);
            sink = sink + static_cast<std::uint32_t>(path.size());
        }
    TransitionTable* table = archive->GetTransitionTable();
    for (std::size_t i = 0; i < table->GetRecordCount(); ++i)
        sink = sink + static_cast<std::uint32_t>(table->GetName1(i).size());
    (void)sink;
    // A missing chain and one of another type both end as null here and are passed over.
    if (auto* chain = dynamic_cast<PC3ImageChain*>(archive->FindImageChain("A", 0, season)))
    {
        chain->Load();
        if (BufferImage* surface = chain->GetSurface())
            sink = sink + surface->GetWidth();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // Set before the archive is opened, so the chain loaded in Exercise already falls under this
    // limit.
    PC3ImageChain::SetSurfaceLimitForTesting(2048);
    const std::uint8_t flags = data[0];
    ++data;
    --size;
    // These three calls must keep their order, as each starts where the one before stopped. Short
    // input leaves the later parts empty, and they are packed as empty members.
    const std::string index = TakePart(data, size);
    const std::string animations = TakePart(data, size);
    const std::string chain = TakePart(data, size);
    // The same season names the packed member and is asked for in Exercise; if the two differed,
    // the lookup would not be for the member that was packed. Flags 3 gives season 1 and scale
    // 2.0.
    const std::int32_t season = (flags & 2) ? 1 : 0;
    try
    {
        auto fileSystem = MakeRef<VirtualFileSystem>();
        fileSystem->Mount(MakeRef<InputFileSystem>(Pack({{"index.pc3i", index},
                                                         {"anims.pc3a", animations},
                                                         {PC3Archive::MemberName("A", 0, season), chain}})));
        auto* manager = GC::New<ArtArchiveManager>(fileSystem, (flags & 1) ? 2.0f : 1.0f);
        Exercise(*manager, season);
    }
    catch (const std::exception&)
    {
        // Every refusal is an exception; the sanitizers watch for anything worse.
    }
    // Placed after the try block so that it also runs for refused inputs. The manager pointer is
    // out of scope by now, and collecting per input keeps objects from piling up over a long run.
    GC::RequestPause(false);
    GC::Collect();
    return 0;
}
