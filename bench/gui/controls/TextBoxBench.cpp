// One character appended to a multiline text box of 20,000 units (the edit, its line layout, the
// caret's place and the layout pass of the tree) beside one Formatter::FormatLines of the same
// text at the same width. Run under scripts/with-xvfb.sh.

#include "ControlsBenchScreen.h"
#include "core/GC.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "gui/controls/TextBox.h"
#include "platform/text/Formatter.h"
#include "platform/text/TextBounds.h"
#include "platform/window/VideoWindow.h"

#include <benchmark/benchmark.h>
#include <string>

namespace Corvanth
{
namespace
{

constexpr std::size_t kTextUnits = 20000;
constexpr float kBoxWidth = 400.0f;
constexpr float kBoxHeight = 300.0f;

// Words of varied length in paragraphs of a few lines, as a chat log or a letter holds them.
std::u16string MakeText()
{
    static const char16_t* const words[] = {u"the",  u"market",  u"opens", u"at",     u"dawn",
                                            u"and",  u"traders", u"bring", u"silver", u"wool",
                                            u"salt", u"from",    u"the",   u"north"};
    std::u16string text;
    for (std::size_t word = 0; text.size() < kTextUnits; ++word)
    {
        text += words[word % std::size(words)];
        text += word % 37 == 36 ? u'\n' : u' ';
    }
    text.resize(kTextUnits);
    return text;
}

// The window, a GUI manager over a copy of the sample data and one multiline text box holding
// the text, laid out once, with the caret at the end.
struct Box
{
    Box() : text(MakeText())
    {
        manager = Bench::OpenControlsManager(640, 480);
        box = GC::New<TextBox>(manager->GetDesktop(), true);
        box->CreateParts();
        box->ApplyStyle();
        box->SetWidth(kBoxWidth);
        box->SetHeight(kBoxHeight);
        Reset();
    }

    void Reset()
    {
        box->SetText(text);
        box->CaretToEnd();
        manager->UpdateLayout();
    }

    static Box& Shared()
    {
        static Box box;
        return box;
    }

    std::u16string text;
    GuiManager* manager = nullptr;
    TextBox* box = nullptr;
};

void BM_AppendCharacterToMultilineText(benchmark::State& state)
{
    Box& shared = Box::Shared();
    for (auto _ : state)
    {
        shared.box->InsertChar(u'x');
        shared.manager->UpdateLayout();
        benchmark::DoNotOptimize(shared.box->GetCaretY());
        if (shared.box->GetLength() >= kTextUnits + 200)
        {
            state.PauseTiming();
            shared.Reset();
            state.ResumeTiming();
        }
    }
}

void BM_FormatLinesOfTheText(benchmark::State& state)
{
    Box& shared = Box::Shared();
    TextBounds* bounds = FixedWidthTextBounds::Create(shared.box->GetViewportWidth());
    for (auto _ : state)
    {
        auto lines = Formatter::FormatLines(shared.box->GetFont(), bounds, true, shared.text.c_str(),
                                            shared.text.size());
        benchmark::DoNotOptimize(lines.data());
    }
}

BENCHMARK(BM_FormatLinesOfTheText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendCharacterToMultilineText)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace Corvanth
