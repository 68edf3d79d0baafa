// The spawn editor's list: 1,024 row updates as the window makes them (the monster type's name
// read from the object storage, the row text, two colour spans) beside 1,024 text changes of
// prepared texts on the same rows, in the same run. Run under scripts/with-xvfb.sh; times are for
// all 1,024 rows.

#include "ControlsBenchScreen.h"
#include "core/Text.h"
#include "data/storage/ObjectStorage.h"
#include "gui/Desktop.h"
#include "gui/controls/Label.h"
#include "gui/controls/ListBox.h"
#include "tools/editors/SpawnEditorForm.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr std::int32_t kRows = SpawnEditorForm::kSlotCount;

struct SpawnList
{
    SpawnList()
    {
        manager = Bench::OpenControlsManager(800, 600);
        RefPtr<VirtualFileSystem> data = MakeRef<VirtualFileSystem>();
        data->Mount(MakeRef<NativeFileSystem>(std::string(VELMOR_SOURCE_DIR) + "/data"));
        storage = GC::New<ObjectStorage>(data);
        list = GC::New<ListBox>(manager->GetDesktop());
        list->CreateParts();
        list->ApplyStyle();
        for (std::int32_t row = 0; row < kRows; ++row)
        {
            list->AddTextItem(u"");
            prepared.push_back(IntToWString(row) + u". Giant Rat X=300 Y=250 Z=0");
        }
    }

    GuiManager* manager;
    ObjectStorage* storage;
    ListBox* list;
    std::vector<std::u16string> prepared;
};

SpawnList& List()
{
    static SpawnList list;
    return list;
}

void BM_SpawnRowUpdates(benchmark::State& state)
{
    SpawnList& list = List();
    std::int32_t pass = 0;
    for (auto _ : state)
    {
        for (std::int32_t row = 0; row < kRows; ++row)
        {
            // The types the sample data names, so that each row reads a stored creature.
            const std::int32_t type = 1 + (row + pass) % 2;
            const std::u16string prefix = IntToWString(row) + u". ";
            const std::u16string text = prefix + MonsterTypeName(list.storage, type, true) + u" X=" +
                                        IntToWString(300 + row % 7) + u" Y=250 Z=0";
            auto* label = static_cast<Label*>(list.list->GetItem(static_cast<std::size_t>(row)));
            label->SetText(text);
            label->SetColorSpans(
                {ColorSpan{0, static_cast<std::uint32_t>(prefix.size()), Color::FromPacked(SpawnEditorForm::kPrefixColor)},
                 ColorSpan{static_cast<std::uint32_t>(prefix.size()), static_cast<std::uint32_t>(text.size()),
                           Color::FromPacked(SpawnEditorForm::kNormalColor)}});
        }
        ++pass;
    }
}
BENCHMARK(BM_SpawnRowUpdates)->Unit(benchmark::kMillisecond);

void BM_PreparedRowTexts(benchmark::State& state)
{
    SpawnList& list = List();
    std::int32_t pass = 0;
    for (auto _ : state)
    {
        for (std::int32_t row = 0; row < kRows; ++row)
        {
            // Alternating texts, so that every call changes the row.
            const std::u16string& text = list.prepared[static_cast<std::size_t>((row + pass) % kRows)];
            static_cast<Label*>(list.list->GetItem(static_cast<std::size_t>(row)))->SetText(text);
        }
        ++pass;
    }
}
BENCHMARK(BM_PreparedRowTexts)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Corvanth
