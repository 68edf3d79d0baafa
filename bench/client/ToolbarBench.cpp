// The lower toolbar's per-frame work (bars, toggles, status header) over 10,000 frames, beside a
// whole frame of the client with an empty desktop, and the receiving of 1,000 chat lines (parse,
// history item, chat log) beside the parsing alone; all in one run of the client in the test
// game server's sample world through the harness. Times are the client thread's CPU time. Run
// under scripts/with-xvfb.sh.

#include "ClientBenchSupport.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "game/session/messages/MessageEventArgs.h"
#include "game/view/controls/OwnPlayerText.h"
#include "gui/Desktop.h"
#include "gui/Element.h"
#include "gui/GuiManager.h"
#include "net/session/GameSession.h"
#include "world/messages/GameMessage.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

// The empty desktop is timed first and the world's benchmarks after it, because all of them share
// one client whose state carries over from one to the next. The first hides the login screen's
// elements; EnterWorldOnce shows them again and enters the world, which it does a single time.
// Work on the GUI runs in lambdas on the client's thread, and setup such as building lines or
// finding the toolbar is done before the clock starts. The parse benchmark takes the same lines as
// the receiving one, so the two times can be compared directly.
constexpr int kFrames = 10000;
constexpr int kEmptyPasses = 200;
constexpr int kLines = 1000;

// One run of the client for every benchmark of the program, in registration order: the empty
// desktop first, then the world.
Testing::ClientHarness& Harness()
{
    // The setup only starts the client and stops short of the world, since the empty-desktop
    // benchmark needs the state before the login.
    return BenchHarness([](Testing::ClientHarness& harness) { harness.Start(); });
}

void EnterWorldOnce()
{
    static bool entered = false;
    if (entered)
        return;
    Testing::ClientHarness& harness = Harness();
    // The login screen comes back from the empty-desktop measurement.
    harness.Call(
        [](GuiManager* manager)
        {
            Element* desktop = manager->GetDesktop();
            for (std::size_t index = 0; index < desktop->GetChildCount(); ++index)
                desktop->GetChild(index)->SetFlag(Element::Hidden, false);
        });
    EnterWorldOrThrow(harness);
    // Set last, so that if entering throws, the next benchmark tries again instead of measuring
    // outside the world.
    entered = true;
}

std::vector<MessageEventArgs> ChatLines()
{
    std::vector<MessageEventArgs> lines;
    // The number is one digit, so all lines have the same length: index 13 gives "number 3" in
    // PaleGreen, index 14 "number 4" in White. The batch thus repeats ten different lines.
    for (int index = 0; index < kLines; ++index)
        lines.emplace_back(MessageText::FromPlainText(u"Trader: \\cGold;fine\\c; blades, number " +
                                                      std::u16string(1, static_cast<char16_t>(u'0' + index % 10))),
                           index % 2 == 0 ? "White" : "PaleGreen", false);
    return lines;
}

// Must stay registered before the world's benchmarks: run later, it would hide the world's
// windows, and EnterWorldOnce would return early without showing them again.
void BM_EmptyDesktopFrame(benchmark::State& state)
{
    Testing::ClientHarness& harness = Harness();
    // Hiding reaches only the children that exist at that moment, so the desktop must have some
    // first.
    harness.RunUntil([](GuiManager* manager) { return manager->GetDesktop()->GetChildCount() > 0; });
    harness.Call(
        [](GuiManager* manager)
        {
            Element* desktop = manager->GetDesktop();
            for (std::size_t index = 0; index < desktop->GetChildCount(); ++index)
                desktop->GetChild(index)->SetFlag(Element::Hidden, true);
        });
    harness.RunPasses(20);
    for (auto _ : state)
    {
        // The clock is read inside Call because it counts the CPU time of the thread that asks;
        // read here, it would measure the waiting benchmark thread. 0.4 s over 200 passes gives 2
        // ms a frame.
        const double start = harness.Call([](GuiManager*) { return ThreadSeconds(); });
        harness.RunPasses(kEmptyPasses);
        const double end = harness.Call([](GuiManager*) { return ThreadSeconds(); });
        state.SetIterationTime((end - start) / kEmptyPasses);
    }
    state.counters["frames"] = kEmptyPasses;
}
// The fixed iteration count spares the library's trial runs, so the setup above the loop runs once
// per run of the benchmark.
BENCHMARK(BM_EmptyDesktopFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

void BM_ToolbarFrameWork(benchmark::State& state)
{
    EnterWorldOnce();
    // The lambda returns the time of all its frames together, so the count passed here must match
    // its loop.
    MeasureRounds(state, Harness(), kFrames,
                  [](GuiManager* manager)
                  {
                      LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
                      return TimeOnThread(
                          [toolbar]
                          {
                              for (int frame = 0; frame < kFrames; ++frame)
                              {
                                  toolbar->UpdateBars(0.016f);
                                  toolbar->RefreshToggles();
                              }
                          });
                  });
    state.counters["frames"] = kFrames;
}
BENCHMARK(BM_ToolbarFrameWork)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

void BM_ReceiveChatLines(benchmark::State& state)
{
    EnterWorldOnce();
    // With a count of 1 the result is for the whole batch: 5 ms means 5 microseconds a line.
    MeasureRounds(state, Harness(), 1,
                  [](GuiManager* manager)
                  {
                      GameSession* session = GetGameSession(manager);
                      std::vector<MessageEventArgs> lines = ChatLines();
                      return TimeOnThread(
                          [&]
                          {
                              for (MessageEventArgs& line : lines)
                                  session->RaiseMessageReceived(line);
                          });
                  });
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_ReceiveChatLines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ParseChatLinesOnly(benchmark::State& state)
{
    EnterWorldOnce();
    MeasureRounds(state, Harness(), 1,
                  [](GuiManager* manager)
                  {
                      std::vector<MessageEventArgs> lines = ChatLines();
                      std::size_t characters = 0;
                      return TimeOnThread(
                          [&]
                          {
                              for (MessageEventArgs& line : lines)
                              {
                                  // The message, text and spans are made anew for each line, so
                                  // their construction counts as part of the parsing.
                                  const GameMessage message(line.GetText(), line.GetColour(), 0);
                                  std::u16string text;
                                  ColorSpans spans;
                                  ParseChatText(manager->GetLocalizer(), message, manager->GetColors(), text, spans);
                                  characters += text.size();
                              }
                              // Using the sum keeps the compiler from dropping the parsing as
                              // unused work.
                              benchmark::DoNotOptimize(characters);
                          });
                  });
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_ParseChatLinesOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace Corvanth
