// The trade windows' list fills beside the bare list work, in one run of the client in the test
// game server's sample world through the harness: a market category of 2,000 listings (titles,
// the sort, two-column rows) beside ListBox::AddRow of the same 2,000 prepared rows (goal: at
// most 1.5x), and 200 creation recipes with their requirement checks beside AddTextItem of 200
// texts (goal: at most 2x). Times are the client thread's CPU time. Run under
// scripts/with-xvfb.sh.

#include "../ClientBenchSupport.h"
#include "client/forms/market/MarketListItemsForm.h"
#include "client/forms/market/SkillCreationForm.h"
#include "core/GC.h"
#include "core/Text.h"
#include "data/storage/EmbedArray.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/model/creatures/Player.h"
#include "game/model/items/ItemData.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/view/controls/OwnPlayerText.h"
#include "game/view/input/CreationEntryList.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "gui/controls/ListBox.h"
#include "net/models/MarketQuery.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr int kListings = 2'000;
constexpr int kRecipes = 200;

// A completed category of listings made here rather than read from a reply: swords, bows,
// shields, coins and scrolls at scattered prices, so that the sort has work at every level.
class BenchMarket final : public MarketQuery
{
public:
    explicit BenchMarket(ObjectStorage* storage)
    {
        for (int i = 0; i < kListings; ++i)
        {
            const int object = 1 + i % 5;
            m_items.push_back(Model::ItemData::CreateFromLegacy(storage, object, 0, 0, object == 4 ? 1 + i % 50 : 0));
            m_prices.push_back(static_cast<float>((i * 7919) % 100'000) * 0.01f);
        }
        FinishDefault(true);
    }
    GCObject* GetItem(int index) const override { return m_items[static_cast<std::size_t>(index)]; }
    int GetCount() const override { return static_cast<int>(m_items.size()); }
    float GetUnitPrice(int index) const override { return m_prices[static_cast<std::size_t>(index)]; }
    std::int64_t GetPrice(int, std::int64_t) const override { return 0; }
    std::u16string GetName(int) const override { return {}; }
    GCObject* Buy(int, std::int64_t) override { return nullptr; }
    bool CanSell(GCObject*) const override { return false; }
    std::int64_t GetListingTax(GCObject*) const override { return 0; }
    GCObject* Sell(GCObject*, double) override { return nullptr; }
    std::size_t GetSize() const override { return sizeof(BenchMarket); }
    void Trace() override
    {
        MarketQuery::Trace();
        for (Model::ItemData* item : m_items)
            GC::AddRoot(item);
    }

protected:
    ~BenchMarket() override = default;

private:
    std::vector<Model::ItemData*> m_items;
    std::vector<float> m_prices;
};

// Holds what the benchmarks fill, made once on the client's thread.
struct Fixture
{
    BenchMarket* market = nullptr;
    ListBox* list = nullptr;
    CreationEntryList* recipes = nullptr;
    Model::Player* player = nullptr;
};

// A third of the recipes need nothing, a third are 10 strength and a skill short, a third are
// out of reach.
StorageObject* MakeRecipes(ObjectStorage* storage)
{
    StorageObject* data = storage->CreateObject(nullptr);
    const EmbedArray entries(data, CreationEntryList::kElementKey);
    data->SetInteger(entries.LengthKey(), kRecipes);
    for (int i = 0; i < kRecipes; ++i)
    {
        StorageObject* entry = storage->CreateObject(nullptr);
        entry->SetString("Name", "Recipe " + std::to_string(i));
        entry->SetString("Code", "2b0a");
        if (i % 3 == 1)
        {
            entry->SetInteger("Requires[Strength]", 10);
            entry->SetFloat("Requires[Skill[Data/Skills/1.xml]]", 5.0f);
        }
        else if (i % 3 == 2)
            entry->SetInteger("Requires[Strength]", 40);
        data->SetEmbed(std::string(CreationEntryList::kElementKey) + "[" + std::to_string(i) + "]", entry);
    }
    return data;
}

Fixture& Shared()
{
    static Fixture fixture = []
    {
        Fixture made;
        BenchHarness().Call(
            [&made](GuiManager* manager)
            {
                ObjectStorage* storage = manager->GetObjectStorage();
                made.market = GC::New<BenchMarket>(storage);
                made.list = GC::New<ListBox>(manager->GetDesktop());
                made.list->CreateParts();
                made.list->ApplyStyle();
                made.list->SetWidth(410.0f);
                made.list->SetHeight(262.0f);
                GC::AddRoot(made.market);
                made.recipes = CreateCreationEntryList(MakeRecipes(storage));
                made.player = GetClientGameSession(manager)->FindPlayer();
            });
        return made;
    }();
    return fixture;
}

void BM_FillList(benchmark::State& state)
{
    Fixture& fixture = Shared();
    MeasureRounds(state, BenchHarness(), 1,
                  [&fixture](GuiManager* manager)
                  {
                      return TimeOnThread(
                          [&]
                          { AddListingRows(fixture.list, SortedListings(fixture.market, manager->GetLocalizer())); });
                  });
    state.counters["rows"] = kListings;
}
BENCHMARK(BM_FillList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AddRowPrepared(benchmark::State& state)
{
    Fixture& fixture = Shared();
    MeasureRounds(state, BenchHarness(), 1,
                  [&fixture](GuiManager* manager)
                  {
                      // The same rows, titled, sorted and priced before the clock starts.
                      std::vector<std::vector<ListColumn>> rows;
                      for (const MarketListing& listing : SortedListings(fixture.market, manager->GetLocalizer()))
                      {
                          ListColumn title(listing.title, 0.65f, true);
                          title.leftIndent = 10.0f;
                          rows.push_back({title, ListColumn(FormatGroupedInteger(static_cast<std::int64_t>(listing.price)) + u" gp", 0.35f, 2)});
                      }
                      return TimeOnThread(
                          [&]
                          {
                              fixture.list->Clear();
                              for (std::size_t row = 0; row < rows.size(); ++row)
                                  fixture.list->AddRow(rows[row], reinterpret_cast<void*>(row));
                          });
                  });
    state.counters["rows"] = kListings;
}
BENCHMARK(BM_AddRowPrepared)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FillEntries(benchmark::State& state)
{
    Fixture& fixture = Shared();
    MeasureRounds(state, BenchHarness(), 1,
                  [&fixture](GuiManager* manager)
                  {
                      return TimeOnThread(
                          [&]
                          {
                              fixture.list->Clear();
                              AddCreationEntries(fixture.list, fixture.recipes, fixture.player, manager);
                          });
                  });
    state.counters["recipes"] = kRecipes;
}
BENCHMARK(BM_FillEntries)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

void BM_AddTextItems(benchmark::State& state)
{
    Fixture& fixture = Shared();
    std::vector<std::u16string> texts;
    for (int i = 0; i < kRecipes; ++i)
        texts.push_back(FromUtf8("Recipe " + std::to_string(i)));
    MeasureRounds(state, BenchHarness(), 1,
                  [&fixture, &texts](GuiManager*)
                  {
                      return TimeOnThread(
                          [&]
                          {
                              fixture.list->Clear();
                              for (std::size_t i = 0; i < texts.size(); ++i)
                                  fixture.list->AddTextItem(texts[i], reinterpret_cast<void*>(i));
                          });
                  });
    state.counters["texts"] = kRecipes;
}
BENCHMARK(BM_AddTextItems)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

} // namespace
} // namespace Corvanth
