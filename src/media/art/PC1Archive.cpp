/*
 * Presents one picture file as a complete art archive. The constructor builds the loader, the
 * state graph and the single animation, but reads no picture. That happens when a chain is
 * finished: it collects load options through the installed hook, loads the picture named by the
 * archive, stores the anchor in the archive and puts the image in a 1 x 1 grid. The archive's
 * offset queries therefore depend on a finish having run.
 */
#include "PC1Archive.h"

#include "core/Console.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/vfs/VirtualFileSystem.h"
#include "media/animation/AnimationGraph.h"
#include "ArtDatabase.h"
#include "ArtHooks.h"
#include "media/image/ImageCodec.h"
#include "media/image/ImageLoader.h"
#include "media/animation/TransitionTable.h"
#include "platform/image/Image.h"

#include <utility>

namespace Corvanth
{

const std::string kPC1BitmapName = "bitmap";

namespace
{

constexpr const char* kCreatureArtPrefix = "ArtDir/3/";
constexpr const char* kPictureExtension = ".pc1";
constexpr std::int32_t kCreatureArtIdBase = 3000;
// Creatures stand this many pixels above the bottom of their picture.
constexpr std::int32_t kAnchorLift = 16;

// Builds a star around the first state, "idle": each of the other four, the unnamed one included,
// gets a transition to it and one back, 8 in all. Going from "walking" to "attacking" thus takes
// two transitions, through "idle".
AnimationGraph* MakeCreatureGraph()
{
    auto* states = GC::New<AnimationStateList>();
    AnimationState* idle = nullptr;
    std::vector<AnimationState*> others;
    for (const char* name : {"idle", "walking", "attacking", "dead", ""})
    {
        auto* state = GC::New<AnimationState>(GC::New<AnimationStateData>(name));
        states->Append(state);
        if (!idle)
            idle = state;
        else
            others.push_back(state);
    }
    for (AnimationState* other : others)
    {
        AnimationGraph::Connect(idle, other,
                                GC::New<AnimationTransitionData>(std::vector<std::string>{"animate"}, false));
        AnimationGraph::Connect(other, idle,
                                GC::New<AnimationTransitionData>(std::vector<std::string>{"animate"}, false));
    }
    return GC::New<LoadedAnimationGraph>(states, idle);
}

// The art number of "ArtDir/3/<number>.pc1" for 1 to 999, or 0.
std::int32_t CreatureArtNumber(const std::string& name)
{
    const std::string prefix = kCreatureArtPrefix;
    const std::string extension = kPictureExtension;
    // The length test demands at least one character between prefix and extension, which also
    // keeps the subtraction below from wrapping. "ArtDir/3/42.pc1" has 15 characters, less 9 and 4
    // leaves the 2 of "42".
    if (name.size() <= prefix.size() + extension.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
        return 0;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
    // At most three characters, all digits, so the conversion cannot throw or overflow. Leading
    // zeros pass: "007" gives 7, and "000" gives 0, the same as no match.
    if (digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoi(digits);
}

} // namespace

PC1Archive::PC1Archive(const RefPtr<VirtualFileSystem>& fileSystem, std::string name)
    : ArtArchive(std::move(name)), m_loader(nullptr), m_graph(nullptr), m_transitions(nullptr)
{
    if (!fileSystem)
        ThrowNullPointerException("##variable");
    m_loader = GC::New<ImageLoader>(fileSystem);
    m_graph = MakeCreatureGraph();
    m_transitions = GC::New<TransitionTable>();
    // Registered here because LoadAnimation only throws.
    AddAnimation(GC::New<PC1Animation>(), kPC1BitmapName);
}

bool PC1Archive::GetAnimationOffset(const std::string& pointName, std::int32_t& x, std::int32_t& y) const
{
    // Stays empty until a finish has loaded a picture whose options carry an anchor.
    if (m_anchor.IsEmpty())
        return false;
    if (pointName == "ul")
    {
        x = m_anchor.left;
        y = m_anchor.top;
        return true;
    }
    if (pointName == "dr")
    {
        x = m_anchor.right;
        y = m_anchor.bottom;
        return true;
    }
    return false;
}

ArtAnimation* PC1Archive::LoadAnimation(const std::string&)
{
    throw InvalidOperationException("PC1 animations are preloaded.");
}

ImageChain* PC1Archive::LoadImageChain(const std::string& name, std::int32_t direction, std::int32_t)
{
    if (name != kPC1BitmapName || direction != 0)
        return nullptr;
    return GC::New<PC1ImageChain>(this);
}

void PC1Archive::FillOptionsFromArtDatabase(const std::string& name, ImageLoadOptions& options)
{
    const std::int32_t number = CreatureArtNumber(name);
    if (number < 1 || number > 999)
        return;
    // Picture 42 looks up entry 3042. An unknown id yields the shared empty entry, which the file
    // name test below turns away.
    const ArtEntry& entry = ArtDatabase::GetEntry(number + kCreatureArtIdBase);
    if (entry.filename.empty() || !entry.HasSize())
        return;
    options.cropFlag = 1;
    options.crop = RectI{0, entry.width, 0, entry.height};
    // A height of 64 puts the anchor's last value at 48. At 16 or less it would be zero or
    // negative, so only the crop is set.
    if (entry.height > kAnchorLift)
    {
        options.anchorFlag = 1;
        options.anchor = RectI{0, entry.width, 0, entry.height - kAnchorLift};
    }
}

void PC1Archive::Trace()
{
    ArtArchive::Trace();
    GC::AddRoot(m_loader);
    GC::AddRoot(m_graph);
    GC::AddRoot(m_transitions);
}

PC1Animation::PC1Animation() : ArtAnimation(kPC1BitmapName) {}

PC1ImageChain::PC1ImageChain(PC1Archive* archive) : ImageChain(archive, kPC1BitmapName, 0) {}

void PC1ImageChain::Finish()
{
    // The cast holds because the constructor accepts only a PC1Archive.
    auto& archive = static_cast<PC1Archive&>(*GetArchive());
    ImageLoadOptions options;
    FillPC1LoadOptions(archive.GetName(), options);
    Image* image = nullptr;
    try
    {
        image = archive.GetImageLoader()->LoadNamedImage(options, archive.GetName());
    }
    catch (...)
    {
        // The error stops here, so a picture that cannot be loaded does not fail the caller; the
        // previous frame and anchor stay.
        Console::Write("*** PC1 LOAD FAILED: ");
        Console::WriteLine(archive.GetName().c_str());
        return;
    }
    if (!image)
        return;
    // Without an anchor in the options, one stored by an earlier finish is kept.
    if (options.anchorFlag)
        archive.SetAnchor(options.anchor);
    // The layout takes the image's own size, so the size check in SetFrame passes. Setting it also
    // drops the frame of an earlier finish.
    SetLayout(image->GetWidth(), image->GetHeight(), 1, 1);
    SetFrame(image, 0, 0);
}

} // namespace Corvanth
