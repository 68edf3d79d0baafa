// Loading generated layouts of 200 and 1,000 elements (containers of nine sized, keyed leaves,
// every tenth leaf with a two-command script) from a file held in memory: the whole
// Element::FromFile, its parse into our element tree and its build into a desktop timed apart,
// beside a bare TinyXML parse of the same bytes. The goal: build at most three times the bare
// parse. The manager has all its services over SDL's off-screen window, so no display is needed.

#include "core/GC.h"
#include "core/TaskQueue.h"
#include "data/vfs/FileSystem.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/MemoryStream.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "data/stream/XmlElement.h"
#include "gui/ContainerControl.h"
#include "gui/Control.h"
#include "gui/Desktop.h"
#include "gui/Element.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "gui/LayoutCommand.h"
#include "platform/window/SdlDriver.h"
#include "platform/window/VideoWindow.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <tinyxml.h>

namespace Corvanth
{
namespace
{

// The one path MemoryFileSystem answers; BM_LayoutFromFile must ask for exactly this string.
constexpr const char* kLayoutPath = "Gui/Forms/Generated/Layout.xml";

// Serves both as the element behind each Panel tag and as the empty window that a load fills.
class BenchPanel final : public ContainerControl
{
public:
    explicit BenchPanel(ContainerControl* parent) : ContainerControl(parent) {}
    std::size_t GetSize() const override { return sizeof(BenchPanel); }
};

// Unlike BenchPanel, which hands its parent to the base constructor, a leaf has to join its parent
// itself through AddChild.
class BenchLeaf final : public Control
{
public:
    explicit BenchLeaf(ContainerControl* parent) { AddChild(parent, this); }
    std::size_t GetSize() const override { return sizeof(BenchLeaf); }
};

Element* CreatePanel(ElementXmlContext& context)
{
    return GC::New<BenchPanel>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

// Makes the new panel the container for the elements nested in it. Without this step the leaves'
// CreateLeaf would not get the panel from GetContainer.
void ReadPanel(ElementXmlContext& context)
{
    context.SetChildContainer(context.GetElement());
}

Element* CreateLeaf(ElementXmlContext& context)
{
    return GC::New<BenchLeaf>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

// One panel per ten elements, each with nine leaves.
std::string MakeLayout(int elements)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<Gui>\n";
    int leaf = 0;
    // A panel counts as an element along with its nine leaves: 200 elements give 20 panels and 180
    // leaves. The division drops a remainder, so 205 would give the same layout.
    for (int panel = 0; panel < elements / 10; ++panel)
    {
        text += "  <Panel Key=\"p" + std::to_string(panel) +
                "\" Margin=\"4\" Padding=\"2,2,2,2\" Align=\"Fill\">\n";
        // The leaf number runs on across panels while i starts again, so keys stay unique and
        // positions repeat: panel 2 begins with key l18 at X 0 and ends with l26 at X 96.
        for (int i = 0; i < 9; ++i, ++leaf)
        {
            const std::string key = "l" + std::to_string(leaf);
            text += "    <Leaf Key=\"" + key + "\" X=\"" + std::to_string(i * 12) +
                    "\" Y=\"4\" Width=\"40\" Height=\"20\" Margin=\"1,2,1,2\" HAlign=\"Right\" "
                    "AcceptsFocus=\"True\"";
            // The first leaf of each panel carries the script. Its SetWidth names the leaf's own
            // key, so the target exists in every panel, and the value 41 differs from the width of
            // 40 given above.
            if (i == 0)
                text += ">\n      <Event Name=\"MouseEnter\"><Set Flag=\"Hot\"/><SetWidth Key=\"" + key +
                        "\" Value=\"41\"/></Event>\n    </Leaf>\n";
            else
                text += "/>\n";
        }
        text += "  </Panel>\n";
    }
    return text + "</Gui>\n";
}

// Serves the one generated layout from memory.
class MemoryFileSystem final : public FileSystem
{
public:
    // Null for any other path leaves the request to the data folder mounted beneath. Each call
    // wraps the current layout text in a new stream, so every load starts reading at the first
    // byte.
    RefPtr<Stream> Open(const std::string& path, std::uint32_t, VirtualFileSystem&) override
    {
        if (path != kLayoutPath)
            return nullptr;
        return MakeRef<MemoryStream>(
            MakeRef<MemoryBuffer>(layout.data(), static_cast<std::uint32_t>(layout.size())));
    }
    // Adds nothing, so the generated layout can be opened by its path but does not show up in a
    // listing.
    void List(const std::string&, std::vector<std::string>&) override {}

    std::string layout;
};

// Services and desktop shared by the two benchmarks that build elements. The manager and desktop
// are garbage-collected objects held here by plain pointers, which is why Clear names them as
// roots.
struct Session
{
    Session()
    {
        // The drivers are chosen through the environment, so these must be set before SDL and the
        // audio library start. The final 1 replaces a value already set by the caller.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        SdlDriver::Initialize();
        VideoWindow* window = VideoWindow::Instance();
        window->Initialize(64, 64, 32);
        RefPtr<VirtualFileSystem> fileSystem = MakeRef<VirtualFileSystem>();
        // The client's icon aliases, which the desktop's own button uses.
        fileSystem->SetAlias("icons:", "Gui/Art/Icons/Small/");
        fileSystem->SetAlias("minicons:", "Gui/Art/Icons/Mini/");
        // The last mount is asked first.
        fileSystem->Mount(MakeRef<NativeFileSystem>(VELMOR_DATA_DIR));
        // Kept as a member as well as mounted, so that BM_LayoutFromFile can change the served
        // text after the session is built.
        memory = MakeRef<MemoryFileSystem>();
        fileSystem->Mount(memory);
        manager = GC::New<GuiManager>(fileSystem, window, 1.0f, nullptr, nullptr, nullptr, false);
        desktop = GC::New<Desktop>(manager);
        manager->AttachDesktop(desktop);
        // The commands and the two tags used by MakeLayout have to be registered before the first
        // load. Leaf has no read function, because it does not become a container for other
        // elements.
        RegisterLayoutCommands();
        Element::Register("Panel", &CreatePanel, &ReadPanel);
        Element::Register("Leaf", &CreateLeaf, nullptr);
    }

    // Takes the loaded window out again and, now and then, collects it.
    void Clear(ContainerControl* window)
    {
        Element::RemoveChild(desktop, window);
        // The count is raised before the test, so collections fall on loads 32, 64 and so on,
        // across all the benchmarks that share the session.
        if (++loads % 32 == 0)
        {
            GC::RequestPause(false);
            // The roots are named again before each collection: the queues, the manager and the
            // desktop must survive it, while the window just removed from the desktop is no longer
            // reached through it.
            TaskQueue::AddSharedQueuesAsRoots();
            GC::AddRoot(manager);
            GC::AddRoot(desktop);
            GC::Collect();
        }
    }

    RefPtr<MemoryFileSystem> memory;
    GuiManager* manager = nullptr;
    Desktop* desktop = nullptr;
    int loads = 0;
};

// Built on the first call, so the two parse-only benchmarks, which never ask for it, need no
// window or manager.
Session& GetSession()
{
    static Session session;
    return session;
}

void BM_TinyXmlParse(benchmark::State& state)
{
    const std::string layout = MakeLayout(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        // The document is created and destroyed inside the loop, so the time includes freeing its
        // nodes as well as parsing.
        TiXmlDocument document;
        document.Parse(layout.c_str(), nullptr, TIXML_ENCODING_UTF8);
        benchmark::DoNotOptimize(document.RootElement());
    }
}

void BM_LayoutParse(benchmark::State& state)
{
    const std::string layout = MakeLayout(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        // Scoped to the iteration like the TinyXML document, so that both parsers pay for building
        // and freeing a fresh tree.
        XmlElement document;
        benchmark::DoNotOptimize(XmlDocument::Parse(layout, document));
    }
}

void BM_LayoutBuild(benchmark::State& state)
{
    Session& session = GetSession();
    XmlElement document;
    // Parsed once, before the loop: every iteration builds from this same tree, which keeps
    // parsing out of the build time.
    XmlDocument::Parse(MakeLayout(static_cast<int>(state.range(0))), document);
    for (auto _ : state)
    {
        // Making the empty window and clearing it, with the occasional collection, happen while
        // the clock is stopped. Only FromXml is timed, and each iteration fills a new window.
        state.PauseTiming();
        auto* window = GC::New<BenchPanel>(session.desktop);
        state.ResumeTiming();
        benchmark::DoNotOptimize(Element::FromXml(window, document));
        state.PauseTiming();
        session.Clear(window);
        state.ResumeTiming();
    }
}

void BM_LayoutFromFile(benchmark::State& state)
{
    Session& session = GetSession();
    // Replaces the text left by an earlier run of another size; it must be set before the first
    // FromFile.
    session.memory->layout = MakeLayout(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        state.PauseTiming();
        auto* window = GC::New<BenchPanel>(session.desktop);
        state.ResumeTiming();
        benchmark::DoNotOptimize(Element::FromFile(kLayoutPath, window));
        state.PauseTiming();
        session.Clear(window);
        state.ResumeTiming();
    }
}

// The argument is the element count given to MakeLayout: 20 panels for 200, 100 panels for 1,000.
BENCHMARK(BM_TinyXmlParse)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutParse)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutBuild)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutFromFile)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace Corvanth
