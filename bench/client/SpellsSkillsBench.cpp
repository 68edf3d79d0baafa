// The spellbook's and the skills window's per-frame refresh with nothing changed, beside the one
// GetSelectedCreature each of them asks; and the skills binder's Fill of 200 skills after one was
// gained, beside a bare merge of the two sorted lists of shown names. All in one run of the
// client in the test game server's sample world through the harness; times are the client
// thread's CPU time. Run under scripts/with-xvfb.sh.

#include "ClientBenchSupport.h"
#include "client/forms/SelectedCreature.h"
#include "client/forms/character/SkillCollectionBinder.h"
#include "client/forms/character/SkillsForm.h"
#include "client/forms/character/SpellbookForm.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "core/GC.h"
#include "data/storage/KeyPath.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/model/creatures/Creature.h"
#include "gui/Desktop.h"
#include "gui/Element.h"
#include "gui/GuiManager.h"
#include "gui/controls/QuickAccessCollection.h"
#include "gui/controls/SForm.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr int kRefreshes = 20000;
constexpr int kSkills = 200;
constexpr int kFills = 200;

// One run of the client in the world, with both windows open, for every benchmark.
Testing::ClientHarness& Harness()
{
    return BenchHarness(
        [](Testing::ClientHarness& harness)
        {
            EnterWorldOrThrow(harness);
            harness.Call(
                [](GuiManager* manager)
                {
                    GetSpellbookMonitor(manager)->Open();
                    GetSkillsMonitor(manager)->Open();
                });
            harness.RunPasses(10);
        });
}

template <typename Work>
void MeasureOnClient(benchmark::State& state, int repeats, Work work)
{
    MeasureRounds(state, Harness(), repeats,
                  [&work, repeats](GuiManager* manager)
                  {
                      return TimeOnThread(
                          [&]
                          {
                              for (int repeat = 0; repeat < repeats; ++repeat)
                                  work(manager);
                          });
                  });
}

// The work and its reference in alternating rounds on the client's thread, so that a load that
// changes during the run weighs on both alike; the iteration time is the work's, and "ratio" is
// the work's time over the reference's.
template <typename Work, typename Reference>
void MeasureBeside(benchmark::State& state, int repeats, Work work, Reference reference)
{
    constexpr int kRounds = 10;
    Testing::ClientHarness& harness = Harness();
    double workTotal = 0.0;
    double referenceTotal = 0.0;
    for (auto _ : state)
    {
        const auto [workSeconds, referenceSeconds] = harness.Call(
            [&work, &reference, repeats](GuiManager* manager)
            {
                double measured[2] = {0.0, 0.0};
                for (int round = 0; round < kRounds; ++round)
                {
                    double start = ThreadSeconds();
                    for (int repeat = 0; repeat < repeats / kRounds; ++repeat)
                        work(manager);
                    measured[0] += ThreadSeconds() - start;
                    start = ThreadSeconds();
                    for (int repeat = 0; repeat < repeats / kRounds; ++repeat)
                        reference(manager);
                    measured[1] += ThreadSeconds() - start;
                }
                return std::pair{measured[0], measured[1]};
            });
        workTotal += workSeconds;
        referenceTotal += referenceSeconds;
        state.SetIterationTime(workSeconds / repeats);
    }
    state.counters["ratio"] = referenceTotal > 0.0 ? workTotal / referenceTotal : 0.0;
}

void SelectedCreatureOnce(GuiManager* manager)
{
    static GameSession* session = LowerGameToolbar::Find(manager)->GetSession();
    benchmark::DoNotOptimize(GetSelectedCreature(session));
}

void BM_GetSelectedCreature(benchmark::State& state)
{
    MeasureOnClient(state, kRefreshes, &SelectedCreatureOnce);
}
BENCHMARK(BM_GetSelectedCreature)->UseManualTime()->Unit(benchmark::kNanosecond)->Iterations(5);

void BM_SpellbookRefresh(benchmark::State& state)
{
    MeasureBeside(
        state, kRefreshes, [](GuiManager* manager) { GetSpellbookMonitor(manager)->GetController()->Refresh(); },
        &SelectedCreatureOnce);
}
BENCHMARK(BM_SpellbookRefresh)->UseManualTime()->Unit(benchmark::kNanosecond)->Iterations(5);

void BM_SkillsRefresh(benchmark::State& state)
{
    MeasureBeside(
        state, kRefreshes, [](GuiManager* manager) { GetSkillsMonitor(manager)->GetController()->Refresh(); },
        &SelectedCreatureOnce);
}
BENCHMARK(BM_SkillsRefresh)->UseManualTime()->Unit(benchmark::kNanosecond)->Iterations(5);

// 200 skill documents with shown names in another order than their keys, and a creature that
// knows the first 199; the 200th, "Skill 100" by name, is the one gained.
struct SkillSheet
{
    Model::Creature* creature = nullptr;
    SkillCollectionBinder* binder = nullptr;
    QuickAccessCollection* grid = nullptr;
    std::vector<std::string> keys;
    std::vector<std::u16string> shownBefore;
    std::vector<std::u16string> shownAfter;
};

std::u16string ShownName(int index)
{
    const std::string digits = std::to_string((index * 37 + 11) % 1000 + 1000);
    return u"Skill " + std::u16string(digits.begin(), digits.end());
}

SkillSheet& Sheet(GuiManager* manager)
{
    static SkillSheet sheet = [manager]
    {
        SkillSheet made;
        ObjectStorage* storage = manager->GetObjectStorage();
        for (int index = 0; index < kSkills; ++index)
        {
            const std::string key = "Bench/Skills.xml#" + std::to_string(index);
            storage->GetWithFlags(key, true)->SetText("Name", ShownName(index));
            made.keys.push_back(key);
            made.shownAfter.push_back(ShownName(index));
        }
        made.creature = Model::Creature::CreateCreature(GC::New<StorageObject>(storage));
        (*manager)["Bench Creature"] = made.creature;
        made.creature->LockSkills();
        for (int index = 0; index + 1 < kSkills; ++index)
            made.creature->SetSkill(made.keys[static_cast<std::size_t>(index)], 1.0f + static_cast<float>(index));
        made.creature->UnlockSkills();
        made.shownBefore.assign(made.shownAfter.begin(), made.shownAfter.end() - 1);
        std::sort(made.shownBefore.begin(), made.shownBefore.end());
        std::sort(made.shownAfter.begin(), made.shownAfter.end());
        // A hidden copy of the window without a controller, so that no per-frame binding meets
        // the measured one.
        const ElementKeyMap keys = Element::FromFile(SkillsForm::kLayoutPath, manager->GetDesktop());
        auto* form = dynamic_cast<SForm*>(keys.at("Form"));
        made.grid = dynamic_cast<QuickAccessCollection*>(keys.at("Skills"));
        form->SetFlag(Element::Hidden, true);
        made.binder = GC::New<SkillCollectionBinder>(form, made.grid);
        (*manager)["Bench Binder"] = made.binder;
        return made;
    }();
    return sheet;
}

void MergeNames(const SkillSheet& sheet)
{
    std::vector<std::u16string> merged;
    merged.reserve(sheet.shownAfter.size());
    std::set_union(sheet.shownBefore.begin(), sheet.shownBefore.end(), sheet.shownAfter.begin(),
                   sheet.shownAfter.end(), std::back_inserter(merged));
    benchmark::DoNotOptimize(merged.data());
}

// Each fill is followed by one bare merge; "ratio" is the fills' time over the merges'.
void BM_SkillsFillAfterGain(benchmark::State& state)
{
    Testing::ClientHarness& harness = Harness();
    double fillTotal = 0.0;
    double mergeTotal = 0.0;
    for (auto _ : state)
    {
        const auto [fills, merges] = harness.Call(
            [](GuiManager* manager)
            {
                SkillSheet& sheet = Sheet(manager);
                sheet.binder->SetCreature(sheet.creature, false);
                const KeyPath skills(sheet.creature->GetStorageObject(), sheet.creature->GetStorageObject(), {"Skill"});
                double measured[2] = {0.0, 0.0};
                for (int fill = 0; fill < kFills; ++fill)
                {
                    sheet.creature->LockSkills();
                    sheet.creature->SetSkill(sheet.keys.back(), 2.5f);
                    double start = ThreadSeconds();
                    sheet.binder->Fill(false);
                    measured[0] += ThreadSeconds() - start;
                    start = ThreadSeconds();
                    MergeNames(sheet);
                    measured[1] += ThreadSeconds() - start;
                    if (sheet.grid->GetIconCount() != kSkills)
                        throw std::runtime_error("The gained skill has no icon.");
                    skills.RemoveFloat(sheet.keys.back());
                    sheet.creature->UnlockSkills();
                    if (sheet.grid->GetIconCount() != kSkills - 1)
                        throw std::runtime_error("The gained skill was not taken out again.");
                }
                return std::pair{measured[0], measured[1]};
            });
        fillTotal += fills;
        mergeTotal += merges;
        state.SetIterationTime(fills / kFills);
    }
    state.counters["ratio"] = mergeTotal > 0.0 ? fillTotal / mergeTotal : 0.0;
    harness.Call([](GuiManager* manager) { Sheet(manager).binder->SetCreature(nullptr, false); });
}
BENCHMARK(BM_SkillsFillAfterGain)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

void BM_MergeSortedNames(benchmark::State& state)
{
    MeasureOnClient(state, kFills, [](GuiManager* manager) { MergeNames(Sheet(manager)); });
}
BENCHMARK(BM_MergeSortedNames)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

} // namespace
} // namespace Corvanth
