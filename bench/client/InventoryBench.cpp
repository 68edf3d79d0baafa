// The inventory window's per-frame refresh with a creature that does not change (the grid keeps
// its container, the paperdoll its slots), beside the lookup of the player's creature alone that
// the refresh starts with; both 10,000 times in one run of the client in the test game server's
// sample world, whose character carries arrows, a sword and a shield and wears a breastplate.
// Times are the client thread's CPU time. Run under scripts/with-xvfb.sh.

#include "ClientBenchSupport.h"
#include "client/GuiNamedObjects.h"
#include "client/forms/SelectedCreature.h"
#include "client/forms/WindowAnchor.h"
#include "client/forms/character/CharacterWindowSlots.h"
#include "client/forms/character/InventoryForm.h"
#include "client/forms/character/InventoryWindow.h"
#include "client/forms/game/GameWindowSlots.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "gameserver/CharacterKitWorld.h"
#include "gui/GuiManager.h"
#include "gui/controls/Form.h"
#include "net/session/GameSession.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace Corvanth
{
namespace
{

constexpr int kRefreshes = 10000;

InventoryForm* OpenForm(GuiManager* manager)
{
    InventoryWindow* window = GetInventoryWindow(*LowerGameToolbar::Find(manager));
    if (!window->IsOpen())
        window->Open(true);
    return dynamic_cast<InventoryForm*>(GetFormController(window->GetForm()));
}

// One run of the client in the world, with the expanded inventory open, for both benchmarks.
Testing::ClientHarness& Harness()
{
    return BenchHarness(
        [](Testing::ClientHarness& harness)
        {
            FillCharacterWindowSlots(GameWindowSlots::Process());
            harness.CallServer(
                [](Testing::TestGameServer& server)
                {
                    server.SetWorld(std::make_unique<Testing::CharacterKitWorld>(
                        server, std::string(VELMOR_SOURCE_DIR) + "/data"));
                });
            EnterWorldOrThrow(harness);
            harness.Call([](GuiManager* manager) { OpenForm(manager); });
            harness.RunPasses(20);
        });
}

void BM_InventoryRefresh(benchmark::State& state)
{
    MeasureRounds(state, Harness(), kRefreshes,
                  [](GuiManager* manager)
                  {
                      InventoryForm* form = OpenForm(manager);
                      return TimeOnThread(
                          [form]
                          {
                              for (int refresh = 0; refresh < kRefreshes; ++refresh)
                                  form->Refresh();
                          });
                  });
    state.counters["refreshes"] = kRefreshes;
}
BENCHMARK(BM_InventoryRefresh)->UseManualTime()->Unit(benchmark::kNanosecond)->Iterations(5);

void BM_SelectedCreatureOnly(benchmark::State& state)
{
    MeasureRounds(state, Harness(), kRefreshes,
                  [](GuiManager* manager)
                  {
                      GameSession* session = LowerGameToolbar::Find(manager)->GetSession();
                      return TimeOnThread(
                          [session]
                          {
                              for (int refresh = 0; refresh < kRefreshes; ++refresh)
                                  benchmark::DoNotOptimize(GetSelectedCreature(session));
                          });
                  });
    state.counters["lookups"] = kRefreshes;
}
BENCHMARK(BM_SelectedCreatureOnly)->UseManualTime()->Unit(benchmark::kNanosecond)->Iterations(5);

} // namespace
} // namespace Corvanth
