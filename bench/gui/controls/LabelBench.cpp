// Frames of 1,000 labels that do not change, painted through the element tree (each label's
// paint pass, its text-bounds check and the painter's text call), beside the same texts laid out
// once and drawn through DocumentCache::Draw directly. Nothing is laid out again in either. Run
// under scripts/with-xvfb.sh; times are per frame, each ending in glFinish.

#include "ControlsBenchScreen.h"
#include "core/GC.h"
#include "gui/ContainerControl.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "gui/controls/Label.h"
#include "platform/text/DocumentCache.h"
#include "platform/text/Formatter.h"
#include "platform/text/TextBounds.h"
#include "platform/window/VideoWindow.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr int kLabels = 1000;
constexpr int kColumns = 20;
constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr float kCellWidth = 64.0f;
constexpr float kCellHeight = 16.0f;

// The window, a GUI manager over a copy of the sample data, and 1,000 labels in a grid inside
// one container, laid out and painted once. The projection stays pushed for the run.
struct Frame
{
    Frame()
    {
        manager = Bench::OpenControlsManager(kWidth, kHeight);
        root = GC::New<ContainerControl>(manager->GetDesktop());
        root->SetWidth(static_cast<float>(kWidth));
        root->SetHeight(static_cast<float>(kHeight));
        for (int i = 0; i < kLabels; ++i)
        {
            auto* label = GC::New<Label>(root, u"Label " + std::u16string(1, char16_t(u'A' + i % 26)) +
                                                   std::u16string(1, char16_t(u'0' + i % 10)));
            label->SetPosition(PointF{static_cast<float>(i % kColumns) * kCellWidth,
                                      static_cast<float>(i / kColumns) * kCellHeight});
            labels.push_back(label);
        }
        manager->UpdateLayout();
        manager->PushOrthoProjection(false);
        root->PaintIfVisible(manager->GetPainter());
        Bench::FinishDrawing();
    }

    // One for the whole run: both benchmarks draw the same labels, and their repetitions
    // interleave.
    static Frame& Shared()
    {
        static Frame frame;
        return frame;
    }

    GuiManager* manager = nullptr;
    ContainerControl* root = nullptr;
    std::vector<Label*> labels;
};

void BM_PaintUnchangedLabels(benchmark::State& state)
{
    Frame& frame = Frame::Shared();
    Painter* painter = frame.manager->GetPainter();
    for (auto _ : state)
    {
        frame.root->PaintIfVisible(painter);
        Bench::FinishDrawing();
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}

void BM_DrawLaidOutTextsDirectly(benchmark::State& state)
{
    Frame& frame = Frame::Shared();
    struct Text
    {
        DocumentCache* document;
        TextBounds* bounds;
        PointF position;
    };
    // The same font, text and width as each label's own layout.
    std::vector<Text> texts;
    for (Label* label : frame.labels)
    {
        TextBounds* bounds = FixedWidthTextBounds::Create(label->GetClientWidth());
        const std::u16string text = label->GetText();
        const std::vector<FormattedLine> lines =
            Formatter::FormatLines(label->GetFont(), bounds, true, text.c_str(), text.size());
        texts.push_back(Text{GC::New<DocumentCache>(label->GetFont(), text, lines), bounds,
                             label->ClientToScreen(PointF{})});
    }
    RenderOperation* operation = frame.manager->GetStandardOperation();
    const RectF clip = frame.manager->GetScreenRectangleF();
    for (auto _ : state)
    {
        for (const Text& text : texts)
            text.document->Draw(clip, operation, text.position.x, text.position.y, text.bounds,
                                TextAlignment::Left, true);
        Bench::FinishDrawing();
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}

BENCHMARK(BM_DrawLaidOutTextsDirectly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintUnchangedLabels)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Corvanth
