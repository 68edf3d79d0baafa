// Laying out 1,000 chat lines of 80 characters with three colour spans each (as glyph quads in a
// document cache, and rasterised into memory), beside a bare loop of FreeType small-bitmap cache
// lookups over the same characters (what one lookup per glyph would cost, before any layout or
// pixel). All caches warm, the font sizes' own glyph copies and glyph pages included. Run under
// scripts/with-xvfb.sh; items are lines.

#include "core/GC.h"
#include "core/TaskQueue.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "platform/image/BufferImage.h"
#include "platform/color/ColorSpans.h"
#include "platform/text/DocumentCache.h"
#include "platform/text/FontFace.h"
#include "platform/text/FontManager.h"
#include "platform/text/FontSize.h"
#include "platform/text/Formatter.h"
#include "platform/gl/GLBlitManager.h"
#include "platform/gl/GLWindowBuffer.h"
#include "platform/gl/RenderOperation.h"
#include "platform/image/PixelFormat.h"
#include "platform/text/TextBounds.h"
#include "support/gl/GLTestWindow.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <ft2build.h>
#include <stdexcept>
#include <string>
#include <vector>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_MODULE_H

namespace Corvanth
{
namespace
{

constexpr int kLines = 1000;
constexpr int kLineLength = 80;
constexpr int kPixelSize = 16;
const char* const kFontFolder = "/usr/share/fonts/truetype/dejavu";
const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Lines of words, each "name: text", joined by line feeds; spans colour the name, the colon and
// the text.
struct Chat
{
    Chat()
    {
        std::uint32_t seed = 12345;
        auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
        const char16_t letters[] = u"etaoinshrdlucmfwypvbgkjqxzETAOINSHRDLU0123456789.,!?'";
        for (int line = 0; line < kLines; ++line)
        {
            const std::size_t start = text.size();
            std::u16string row = u"Player" + std::u16string(1, char16_t(u'A' + line % 26)) + u": ";
            while (row.size() < kLineLength)
            {
                const std::size_t word = 1 + next() % 8;
                for (std::size_t i = 0; i < word && row.size() < kLineLength; ++i)
                    row += letters[next() % (sizeof(letters) / sizeof(char16_t) - 1)];
                if (row.size() < kLineLength)
                    row += u' ';
            }
            text += row;
            const auto s = static_cast<std::uint32_t>(start);
            spans.Add(Color::FromArgb(255, 255, 200, 0), 7, s);
            spans.Add(Color::FromArgb(255, 255, 255, 255), 2, s + 7);
            spans.Add(Color::FromArgb(255, 120, 200, 255), kLineLength - 9, s + 9);
            if (line + 1 < kLines)
                text += u'\n';
        }
    }

    std::u16string text;
    ColorSpans spans;
};

// The window, the blit manager and a font manager over the installed DejaVu fonts.
struct TextScene
{
    TextScene() : window(64, 64), fileSystem(MakeRef<VirtualFileSystem>())
    {
        const RefPtr<PixelFormat> format = PixelFormat::FromName("gl-rgba8");
        manager = GLBlitManager::Create(MakeRef<GLWindowBuffer>(64u, 64u, format), format);
        fileSystem->Mount(MakeRef<NativeFileSystem>(kFontFolder));
        fonts = GC::New<FontManager>(fileSystem, 1.0f);
        font = fonts->GetFace("DejaVuSans.ttf")->GetSize(kPixelSize);
        bounds = FixedWidthTextBounds::Create(4000.0f);
    }

    std::vector<FormattedLine> Format() const
    {
        std::vector<FormattedLine> lines =
            Formatter::FormatLines(font, bounds, true, chat.text.c_str(), chat.text.size());
        if (lines.size() != kLines)
            throw std::logic_error("chat lines were wrapped");
        return lines;
    }

    // Frees the line images of earlier iterations, keeping the scene.
    void Collect()
    {
        GC::RequestPause(false);
        TaskQueue::AddSharedQueuesAsRoots();
        GC::AddRoot(&window.Context());
        GC::AddRoot(manager);
        GC::AddRoot(fonts);
        GC::AddRoot(bounds);
        GC::Collect();
    }

    Testing::GLTestWindow window;
    RefPtr<VirtualFileSystem> fileSystem;
    GLBlitManager* manager = nullptr;
    FontManager* fonts = nullptr;
    FontSize* font = nullptr;
    TextBounds* bounds = nullptr;
    Chat chat;
};

// Each line measured and rasterised into an image of its own in memory: the cost of one image a
// line, without its texture, beside the document cache's glyph quads.
std::size_t LayOutAndRasterize(const TextScene& scene)
{
    std::size_t pixels = 0;
    ColorSpanCursor cursor(scene.chat.spans);
    for (const FormattedLine& line : scene.Format())
    {
        const char16_t* text = scene.chat.text.c_str() + line.start;
        int advance = 0;
        const RectI ink = scene.font->MeasureText(text, line.length, advance);
        benchmark::DoNotOptimize(advance);
        const ColorSpans spans = cursor.Slice(static_cast<std::uint32_t>(line.start),
                                              static_cast<std::uint32_t>(line.length), true);
        pixels += scene.font->RasterizeText(text, line.length, ink, spans, false)->GetWidth();
    }
    return pixels;
}

void BM_DocumentCacheChat(benchmark::State& state)
{
    TextScene scene;
    GC::New<DocumentCache>(scene.chat.spans, scene.chat.text, scene.Format(), scene.font);
    for (auto _ : state)
    {
        DocumentCache* cache =
            GC::New<DocumentCache>(scene.chat.spans, scene.chat.text, scene.Format(), scene.font);
        benchmark::DoNotOptimize(cache);
        state.PauseTiming();
        scene.Collect();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

// Drawing the whole document of 1,000 chat lines once, every glyph inside the clip, through the
// default operation (the window shows little of it: the cost is the submission).
void BM_DocumentCacheChatDraw(benchmark::State& state)
{
    TextScene scene;
    DocumentCache* cache = GC::New<DocumentCache>(scene.chat.spans, scene.chat.text, scene.Format(), scene.font);
    GC::AddRoot(cache);
    RenderOperation* operation = scene.manager->GetDefaultOperation();
    scene.window.PushPixelProjection();
    const RectF clip{0.0f, 4000.0f, 0.0f, 40000.0f};
    for (auto _ : state)
    {
        cache->Draw(clip, operation, 0.0f, 0.0f, scene.bounds);
        Testing::GLTestWindow::Finish();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_LayoutAndRasterChat(benchmark::State& state)
{
    TextScene scene;
    LayOutAndRasterize(scene);
    for (auto _ : state)
        benchmark::DoNotOptimize(LayOutAndRasterize(scene));
    state.SetItemsProcessed(state.iterations() * kLines);
}

// FreeType's caches opened directly on the same font file and size, over cleared memory as the
// engine's are (this FreeType's cache manager starts from an uninitialised weight otherwise, and
// then flushes and rasterises again on most lookups).
struct BareCache
{
    static void* Allocate(FT_Memory, long size) { return std::calloc(1, static_cast<std::size_t>(size)); }
    static void Free(FT_Memory, void* block) { std::free(block); }
    static void* Reallocate(FT_Memory, long, long size, void* block)
    {
        return std::realloc(block, static_cast<std::size_t>(size));
    }

    static FT_Error Request(FTC_FaceID, FT_Library library, FT_Pointer, FT_Face* face)
    {
        return FT_New_Face(library, kFontPath, 0, face);
    }

    BareCache()
    {
        if (FT_New_Library(&memory, &library))
            throw std::runtime_error("FreeType set-up failed");
        FT_Add_Default_Modules(library);
        FT_Set_Default_Properties(library);
        if (FTC_Manager_New(library, 0, 0, 0, &Request, nullptr, &manager) ||
            FTC_SBitCache_New(manager, &sbits) || FTC_CMapCache_New(manager, &cmaps))
            throw std::runtime_error("FreeType set-up failed");
        type.face_id = faceId;
        type.width = 0;
        type.height = kPixelSize;
        type.flags = 0;
    }
    ~BareCache()
    {
        FTC_Manager_Done(manager);
        FT_Done_Library(library);
    }

    FT_UInt Index(char16_t character) { return FTC_CMapCache_Lookup(cmaps, faceId, -1, character); }
    FTC_SBit Lookup(FT_UInt index)
    {
        FTC_SBit sbit = nullptr;
        if (FTC_SBitCache_Lookup(sbits, &type, index, &sbit, nullptr))
            throw std::runtime_error("lookup failed");
        return sbit;
    }

    FT_MemoryRec_ memory{nullptr, &Allocate, &Free, &Reallocate};
    FT_Library library = nullptr;
    FTC_Manager manager = nullptr;
    FTC_SBitCache sbits = nullptr;
    FTC_CMapCache cmaps = nullptr;
    FTC_FaceID faceId = reinterpret_cast<FTC_FaceID>(std::uintptr_t(1));
    FTC_ImageTypeRec type{};
};

// One small-bitmap lookup per character of the chat, glyph indices resolved beforehand.
void BM_BareSBitLookupChat(benchmark::State& state)
{
    const Chat chat;
    BareCache cache;
    std::vector<FT_UInt> indices;
    for (char16_t character : chat.text)
        if (character != u'\n')
            indices.push_back(cache.Index(character));
    for (FT_UInt index : indices)
        cache.Lookup(index);
    for (auto _ : state)
    {
        for (FT_UInt index : indices)
            benchmark::DoNotOptimize(cache.Lookup(index));
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

// The same with the char-map lookup of each character, as every glyph operation makes it.
void BM_BareCMapAndSBitLookupChat(benchmark::State& state)
{
    const Chat chat;
    BareCache cache;
    for (char16_t character : chat.text)
        cache.Lookup(cache.Index(character));
    for (auto _ : state)
    {
        for (char16_t character : chat.text)
            if (character != u'\n')
                benchmark::DoNotOptimize(cache.Lookup(cache.Index(character)));
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

BENCHMARK(BM_BareSBitLookupChat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCMapAndSBitLookupChat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutAndRasterChat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentCacheChat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentCacheChatDraw)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Corvanth
