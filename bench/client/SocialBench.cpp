// The who's-online window built for 500 players beside 500 bare ListBox::AddTextItem calls, and
// the party's status text recomputed on each of 50 MemberAdded events beside the list formatting
// alone; both in one run of the client in the test game server's sample world through the
// harness. Times are the client thread's CPU time. Run under scripts/with-xvfb.sh.

#include "ClientBenchSupport.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "client/forms/social/PartyTracker.h"
#include "client/forms/social/SocialWindowSlots.h"
#include "client/forms/social/WhosOnlineForm.h"
#include "core/GC.h"
#include "game/model/creatures/Player.h"
#include "game/session/models/ClientOnlinePlayerListModel.h"
#include "game/session/party/PartyModel.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/view/controls/OwnPlayerText.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/SForm.h"
#include "net/wire/ipacket.h"
#include "support/gameserver/GameScript.h"

#include <benchmark/benchmark.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

// The number of names in the packet, in the window's list and among the bare text items, so that
// the two list benchmarks can be compared row for row.
constexpr int kPlayers = 500;
// The number of members added to the party after the player's own, and of texts in the formatting
// baseline. They take the ids 2 to 51, which fit the single byte an id is cast to.
constexpr int kMembers = 50;

// Gives distinct ASCII names such as "Player 7", so the callers can widen them char by char to
// UTF-16.
std::string PlayerName(int index)
{
    return "Player " + std::to_string(index);
}

// A who-list packet of the players: flags byte and the length-prefixed name each.
std::vector<std::uint8_t> WhoListBytes()
{
    std::vector<std::uint8_t> bytes;
    for (int index = 0; index < kPlayers; ++index)
    {
        using namespace Testing;
        // The flags byte runs from 0 to 63 and starts again at index 64, so every combination of
        // the six low bits occurs among the 500 players and the two high bits stay clear.
        const ScriptBytes record = Byte(static_cast<std::uint8_t>(index % 64)) + Subpacket(Latin1(PlayerName(index)));
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

// Measures WhosOnlineForm::Open alone; the packet and the model made from it are ready before the
// timer starts. BenchHarness() is called without a `prepare`, so the first benchmark to run brings
// the client into the world, where the toolbar and its game control exist, and the others reuse
// that run.
void BM_WhosOnlineWindow(benchmark::State& state)
{
    MeasureRounds(state, BenchHarness(), 1,
                  [](GuiManager* manager)
                  {
                      std::vector<std::uint8_t> bytes = WhoListBytes();
                      ipacket packet(56, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
                      auto* players = GC::New<ClientOnlinePlayerListModel>(packet);
                      GameControlBase* view = LowerGameToolbar::Find(manager)->GetGameControl();
                      WhosOnlineForm* window = nullptr;
                      const double elapsed = TimeOnThread(
                          [&] { window = WhosOnlineForm::Open(manager->GetDesktop(), players, view); });
                      if (window->GetPlayerList()->GetItemCount() != kPlayers)
                          throw std::runtime_error("The window lacks rows.");
                      // Closed in the same round, outside the timer, so that windows of 500 rows
                      // do not pile up on the desktop and weigh on later rounds.
                      window->GetForm()->Close();
                      return elapsed;
                  });
    state.counters["players"] = kPlayers;
}
BENCHMARK(BM_WhosOnlineWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The baseline for BM_WhosOnlineWindow: opening the window is left out, and only the 500
// AddTextItem calls on its list are timed.
void BM_BareTextItems(benchmark::State& state)
{
    MeasureRounds(state, BenchHarness(), 1,
                  [](GuiManager* manager)
                  {
                      // The same window's list, emptied, takes the names as plain text items.
                      std::vector<std::uint8_t> none(1);
                      // The length of 0 makes the list empty. The vector still holds one byte
                      // because data() of an empty vector may be null, and so the packet gets a
                      // real pointer.
                      ipacket packet(56, none.data(), 0);
                      auto* players = GC::New<ClientOnlinePlayerListModel>(packet);
                      WhosOnlineForm* window = WhosOnlineForm::Open(manager->GetDesktop(), players,
                                                                    LowerGameToolbar::Find(manager)->GetGameControl());
                      std::vector<std::u16string> names;
                      for (int index = 0; index < kPlayers; ++index)
                      {
                          const std::string name = PlayerName(index);
                          // Converted ahead of the timer, so that making the strings is not
                          // counted as list work.
                          names.emplace_back(name.begin(), name.end());
                      }
                      ListBox* list = window->GetPlayerList();
                      const double elapsed = TimeOnThread(
                          [&]
                          {
                              for (const std::u16string& name : names)
                                  list->AddTextItem(name);
                          });
                      window->GetForm()->Close();
                      return elapsed;
                  });
    state.counters["players"] = kPlayers;
}
BENCHMARK(BM_BareTextItems)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Names for the online table, so every member has one.
void TellNames(ClientGameSession* session)
{
    for (int id = 2; id < 2 + kMembers; ++id)
    {
        const std::string name = PlayerName(id);
        session->SetOnlinePlayer(static_cast<std::uint8_t>(id), std::u16string(name.begin(), name.end()));
    }
}

// Measures 50 AddMember calls with the handlers that run inside them. The reported time is for all
// 50 together, as the repeats are 1, and the text to be made grows with each member.
void BM_PartyTextOnMemberAdded(benchmark::State& state)
{
    MeasureRounds(state, BenchHarness(), 1,
                  [](GuiManager* manager)
                  {
                      ClientGameSession* session = GetClientGameSession(manager);
                      TellNames(session);
                      PartyModel* party = session->GetParty();
                      // The player's own id goes in first, before the timer, and the tracker must
                      // then be active; otherwise the calls below would be timed without the text
                      // being recomputed.
                      party->AddMember(static_cast<std::uint8_t>(session->FindPlayer()->GetId()));
                      PartyTracker* tracker = GetPartyTracker(*LowerGameToolbar::Find(manager));
                      if (!tracker->IsActive())
                          throw std::runtime_error("The tracker did not follow the party.");
                      const double elapsed = TimeOnThread(
                          [party]
                          {
                              for (int id = 2; id < 2 + kMembers; ++id)
                                  party->AddMember(static_cast<std::uint8_t>(id));
                          });
                      benchmark::DoNotOptimize(tracker->GetText().size());
                      // Empties the party for the next round, which would otherwise add ids that
                      // are already members.
                      party->Clear();
                      return elapsed;
                  });
    state.counters["members"] = kMembers;
}
BENCHMARK(BM_PartyTextOnMemberAdded)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);

// The baseline for BM_PartyTextOnMemberAdded: the same number of texts formatted from ready lists,
// without party, events or tracker.
void BM_FormatListOnly(benchmark::State& state)
{
    MeasureRounds(state, BenchHarness(), 1,
                  [](GuiManager* manager)
                  {
                      // The names each of the 50 texts lists, last joined first.
                      std::vector<std::vector<std::u16string>> lists;
                      std::vector<std::u16string> names;
                      for (int id = 2; id < 2 + kMembers; ++id)
                      {
                          const std::string name = PlayerName(id);
                          names.insert(names.begin(), std::u16string(name.begin(), name.end()));
                          // Stores a copy at each step, so the lists hold 1, 2 and so on up to 50
                          // names: the first is "Player 2", the second "Player 3", "Player 2".
                          // Together that is 1,275 names, all copied before the timer starts.
                          lists.push_back(names);
                      }
                      std::size_t characters = 0;
                      const double elapsed = TimeOnThread(
                          [&]
                          {
                              for (const auto& list : lists)
                                  characters += manager->FormatList(list, 5).size();
                          });
                      // The sum of the lengths is used here so that the compiler cannot drop the
                      // formatting as work without a result.
                      benchmark::DoNotOptimize(characters);
                      return elapsed;
                  });
    state.counters["texts"] = kMembers;
}
BENCHMARK(BM_FormatListOnly)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);

} // namespace
} // namespace Corvanth
