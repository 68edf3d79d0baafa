// The mail and trade windows' own work in one run of the client in the test game server's sample
// world, through the harness: the message list window of 1,000 letters built, beside the same
// layout with the same 1,000 rows of six plain controls built straight into its ListBox; and
// the trading window's update on a state change, beside setting its five texts on bare labels.
// Times are the client thread's CPU time. Run under scripts/with-xvfb.sh.

#include "ClientBenchSupport.h"
#include "client/RelativeDateTime.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "client/forms/mail/PostOfficeMessageListForm.h"
#include "client/forms/social/TradingForm.h"
#include "core/EventArgs.h"
#include "data/storage/StorageObject.h"
#include "game/model/creatures/Creature.h"
#include "game/view/controls/OwnPlayerText.h"
#include "gui/Desktop.h"
#include "gui/Element.h"
#include "gui/GuiManager.h"
#include "gui/controls/CheckBox.h"
#include "gui/controls/Grid.h"
#include "gui/controls/Label.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Picture.h"
#include "gui/controls/SForm.h"
#include "net/models/MessageListModel.h"
#include "net/models/TradeModel.h"
#include "net/session/GameSession.h"
#include "support/gameserver/GameScript.h"
#include "support/gameserver/TestMailbox.h"

#include <benchmark/benchmark.h>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Testing;

// The number of letters put into the mailbox, of rows expected in the window, and the value of the
// "letters" counter. The list benchmarks report the time of a whole list.
constexpr int kLetters = 1000;
// One update is short beside the cost of reading the clock, so a round runs this many between two
// readings and MeasureRounds divides by it: a round of 10 ms is reported as 5 microseconds.
constexpr int kUpdates = 2000;

// Searches depth first, testing the element itself before its children, and returns the first form
// controller of type T or null. With two windows of one type, the one met first wins, so a
// benchmark that makes a second window has to take it off again. The element must not be null; the
// pointer returned gives no ownership.
template <typename T>
T* FindWindow(Element* element)
{
    if (auto* window = dynamic_cast<T*>(GetFormController(element)))
        return window;
    for (std::size_t index = 0; index < element->GetChildCount(); ++index)
        if (T* found = FindWindow<T>(element->GetChild(index)))
            return found;
    return nullptr;
}

// One client in the world for every benchmark, with a mailbox of 1,000 letters opened and a
// trade with Ann running. The letters' texts are short so that the whole list fits one packet.
ClientHarness& World()
{
    // The order inside matters: the mailbox is filled before the client enters the world and asks
    // for it, and the trade record is sent only once the client is there to take it. BenchHarness
    // keeps the run only after this function returns, so a throw on the way leaves no
    // half-prepared client in the slot.
    return BenchHarness(
        [](ClientHarness& harness)
        {
            harness.CallServer(
                [](TestGameServer& server)
                {
                    TestMailbox& mailbox = TestMailbox::Install(server);
                    // Ids start at 1. The month runs from 01 to 09 and the day from 10 to 19, so
                    // one digit each always makes a valid date: index 12 gives 2026-04-12. Every
                    // third letter, from index 0 on, is unread, 334 of the 1,000, so the rows are
                    // a mix of both kinds.
                    for (int index = 0; index < kLetters; ++index)
                        mailbox.AddLetter("Newcomer", {.id = static_cast<std::uint32_t>(index + 1),
                                                       .sender = "S" + std::to_string(index % 10),
                                                       .subject = std::to_string(index),
                                                       .body = "Hello.",
                                                       .date = "2026-0" + std::to_string(1 + index % 9) + "-1" +
                                                               std::to_string(index % 10) + " 10:30:00",
                                                       .read = index % 3 != 0});
                });
            EnterWorldOrThrow(harness);
            harness.Call([](GuiManager* manager) { GetGameSession(manager)->OpenMailbox(); });
            harness.CallServer([](TestGameServer& server)
                               { server.SendToGame(57, TradeStateRecord(7, 2, 3, {}, HumanoidAppearance("Ann", true))); });
            // Both windows open as a result of traffic with the server, so the client has to run
            // on until they are there. The benchmarks use what FindWindow returns without a null
            // check and rely on this wait.
            if (!harness.RunUntil(
                    [](GuiManager* manager)
                    {
                        return FindWindow<PostOfficeMessageListForm>(manager->GetDesktop()) != nullptr &&
                               FindWindow<TradingForm>(manager->GetDesktop()) != nullptr;
                    }))
                throw std::runtime_error("The mailbox and the trade did not open.");
        });
}

// To be called on the client's thread after World() has returned, as the window is taken to be
// open. The model belongs to the window that World() opened and is shared by every round.
MessageListModel* Mailbox(GuiManager* manager)
{
    return FindWindow<PostOfficeMessageListForm>(manager->GetDesktop())->GetModel();
}

// Measures the building of a second message list window over the model that is already loaded, so
// neither the server's answer nor the reading of the packet is in the time.
// MessageListMonitor::CreateWindow is called directly, without opening the mailbox again.
void BM_MessageListWindow(benchmark::State& state)
{
    MeasureRounds(state, World(), 1,
                  [](GuiManager* manager)
                  {
                      Element* parent = LowerGameToolbar::Find(manager)->GetParent();
                      MessageListModel* model = Mailbox(manager);
                      PostOfficeMessageListForm* window = nullptr;
                      const double elapsed = TimeOnThread(
                          [&] { window = MessageListMonitor::CreateWindow(parent, model, GetGameSession(manager)); });
                      // A window with fewer rows would look faster than it is, so a wrong count
                      // ends the run instead of giving a time.
                      if (window->GetMessageList()->GetItemCount() != static_cast<std::size_t>(kLetters))
                          throw std::runtime_error("The window lost letters.");
                      // Taken off without closing, so that the model stays open for the next round.
                      Element::RemoveChild(parent, window->GetForm());
                      return elapsed;
                  });
    state.counters["letters"] = kLetters;
}
// Manual time makes the library take the seconds passed to SetIterationTime instead of its own
// clock. Ten rounds are repeated three times, and only the aggregates, such as mean and median,
// are printed.
BENCHMARK(BM_MessageListWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);

// The baseline for BM_MessageListWindow: the same layout file, parent and model, but the rows are
// made here by hand. The difference between the two times is what the window's own code adds.
void BM_PlainRowsInListBox(benchmark::State& state)
{
    MeasureRounds(
        state, World(), 1,
        [](GuiManager* manager)
        {
            Element* parent = LowerGameToolbar::Find(manager)->GetParent();
            MessageListModel* model = Mailbox(manager);
            // One width for each entry of `cells` below, in the same order: check box, envelope,
            // parcel, sender, subject, date. Changing one array means changing the other.
            const std::array<const char*, 6> widths = {"20", "16", "16", "1*", "1.5*", "1.5*"};
            // Declared outside the timed work because the form has to be found in it again for
            // removal once the timer has stopped.
            ElementKeyMap keys;
            const double elapsed = TimeOnThread(
                [&]
                {
                    // Loading the layout is timed here because the window's time is meant to be
                    // compared with the same layout.
                    keys = Element::FromFile(PostOfficeMessageListForm::kLayoutPath, parent);
                    auto* list = dynamic_cast<ListBox*>(keys.at("Messages"));
                    for (int index = 0; index < model->GetCount(); ++index)
                    {
                        Grid* row = list->CreateRow();
                        auto* checkBox = GC::New<CheckBox>(row);
                        auto* envelope = GC::New<Picture>(row);
                        envelope->SetImagePath(model->IsUnopened(index) ? "minicons:mail-unopened@4x.png"
                                                                        : "minicons:mail-open@4x.png");
                        auto* parcel = GC::New<Picture>(row);
                        // The picture is made even for a letter without a package and just stays
                        // without an image, so each row has six controls.
                        if (model->HasPackage(index))
                            parcel->SetImagePath("minicons:mail-package@4x.png");
                        auto* sender = GC::New<Label>(row, model->GetFrom(index), 512u);
                        auto* subject = GC::New<Label>(row, model->GetSubject(index), 512u);
                        auto* date = GC::New<Label>(row, FormatTimestamp(model->GetDate(index), false), 512u);
                        const std::array<Element*, 6> cells = {checkBox, envelope, parcel, sender, subject, date};
                        for (std::size_t column = 0; column < cells.size(); ++column)
                        {
                            // The width text is parsed again for every cell, 6,000 times for a
                            // whole list, and this is part of the measured time.
                            row->SetDefinition(Grid::Columns, static_cast<std::uint32_t>(column),
                                               Grid::ParseLength(widths[column]));
                            row->SetChildColumn(cells[column], static_cast<std::int32_t>(column));
                            row->SetChildRow(cells[column], 0);
                        }
                        list->AddItem(row, nullptr);
                    }
                });
            // Removed outside the timer, so that the next round does not build its list beside
            // this one.
            Element::RemoveChild(parent, keys.at("Form"));
            return elapsed;
        });
    state.counters["letters"] = kLetters;
}
BENCHMARK(BM_PlainRowsInListBox)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);

// Nothing in the trade changes between the updates, so this is the cost of handling a notice that
// brings nothing new. The window is looked up before the timer starts; only the raising of the
// event, with its handlers, is measured.
void BM_TradeStateChanged(benchmark::State& state)
{
    MeasureRounds(state, World(), kUpdates,
                  [](GuiManager* manager)
                  {
                      TradeModel* trade = FindWindow<TradingForm>(manager->GetDesktop())->GetModel();
                      return TimeOnThread(
                          [trade]
                          {
                              for (int update = 0; update < kUpdates; ++update)
                              {
                                  EventArgs changed;
                                  trade->RaiseUpdated(changed);
                              }
                          });
                  });
    state.counters["updates"] = kUpdates;
}
BENCHMARK(BM_TradeStateChanged)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);

// The baseline for BM_TradeStateChanged: each label is given the text it already shows. The time
// is divided by the updates and not by the single calls, so one reported time covers five SetText
// calls, as one update does for the window.
void BM_FiveLabelTexts(benchmark::State& state)
{
    MeasureRounds(state, World(), kUpdates,
                  [](GuiManager* manager)
                  {
                      TradingForm* window = FindWindow<TradingForm>(manager->GetDesktop());
                      std::array<Label*, 5> labels{};
                      std::array<std::u16string, 5> texts;
                      for (std::size_t line = 0; line < labels.size(); ++line)
                      {
                          labels[line] = window->GetMessage(line);
                          // Read before the timer, so that the loop measures SetText without
                          // GetText.
                          texts[line] = labels[line]->GetText();
                      }
                      return TimeOnThread(
                          [&]
                          {
                              for (int update = 0; update < kUpdates; ++update)
                                  for (std::size_t line = 0; line < labels.size(); ++line)
                                      labels[line]->SetText(texts[line]);
                          });
                  });
    state.counters["updates"] = kUpdates;
}
BENCHMARK(BM_FiveLabelTexts)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);

// The same with a change at every update: the partner's "Sex" flips, so two texts change each
// time; beside five labels taking one of two texts in turn.
void BM_TradeStateChangedWithNewTexts(benchmark::State& state)
{
    MeasureRounds(state, World(), kUpdates,
                  [](GuiManager* manager)
                  {
                      TradeModel* trade = FindWindow<TradingForm>(manager->GetDesktop())->GetModel();
                      StorageObject* partner =
                          dynamic_cast<Model::Creature*>(trade->GetPartner())->GetStorageObject();
                      return TimeOnThread(
                          [&]
                          {
                              for (int update = 0; update < kUpdates; ++update)
                              {
                                  // Even updates write "Male", odd ones "Female". As kUpdates is
                                  // even, a round ends on "Female" and the next begins with
                                  // "Male", so the value also changes from one round to the next.
                                  // Writing the string is part of the measured time.
                                  partner->SetString("Sex", update % 2 == 0 ? "Male" : "Female");
                                  EventArgs changed;
                                  trade->RaiseUpdated(changed);
                              }
                          });
                  });
    state.counters["updates"] = kUpdates;
}
BENCHMARK(BM_TradeStateChangedWithNewTexts)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);

// The baseline for BM_TradeStateChangedWithNewTexts. It changes all five labels at an update,
// where the window has two new texts, so it is not an exact match of the work.
void BM_FiveLabelNewTexts(benchmark::State& state)
{
    MeasureRounds(state, World(), kUpdates,
                  [](GuiManager* manager)
                  {
                      TradingForm* window = FindWindow<TradingForm>(manager->GetDesktop());
                      std::array<Label*, 5> labels{};
                      std::array<std::array<std::u16string, 5>, 2> texts;
                      for (std::size_t line = 0; line < labels.size(); ++line)
                      {
                          labels[line] = window->GetMessage(line);
                          texts[0][line] = labels[line]->GetText();
                          // One added space makes the two texts unequal, so that consecutive
                          // updates never give a label the same text twice.
                          texts[1][line] = labels[line]->GetText() + u" ";
                      }
                      return TimeOnThread(
                          [&]
                          {
                              // Update 0 takes the first set, update 1 the second, update 2 the
                              // first again. Both sets are built before the timer, so no strings
                              // are joined inside it.
                              for (int update = 0; update < kUpdates; ++update)
                                  for (std::size_t line = 0; line < labels.size(); ++line)
                                      labels[line]->SetText(texts[static_cast<std::size_t>(update % 2)][line]);
                          });
                  });
    state.counters["updates"] = kUpdates;
}
BENCHMARK(BM_FiveLabelNewTexts)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
} // namespace Corvanth
