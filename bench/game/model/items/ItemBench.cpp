// Bonus parsing beside a bare strtod loop over the same texts, and an item made from numbers and
// described beside the bare language lookups and storage reads of the same size.

#include "core/GC.h"
#include "data/storage/Localizer.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "game/model/catalog/LegacyItems.h"
#include "game/model/items/Bonus.h"
#include "game/model/items/ItemData.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

std::vector<std::string> MixedBonusTexts()
{
    const char* const forms[] = {"+5", "-2.5", "=3", "12", "+10%", "-5%", "=-7", "0.75", "+125", ""};
    std::vector<std::string> texts;
    texts.reserve(100000);
    for (int index = 0; index < 100000; ++index)
        texts.emplace_back(forms[index % 10]);
    return texts;
}

void BM_BonusParse(benchmark::State& state)
{
    const std::vector<std::string> texts = MixedBonusTexts();
    for (auto _ : state)
    {
        for (const std::string& text : texts)
            benchmark::DoNotOptimize(Model::Bonus::Parse(text));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_BonusParse);

void BM_BareStrtod(benchmark::State& state)
{
    const std::vector<std::string> texts = MixedBonusTexts();
    for (auto _ : state)
    {
        for (const std::string& text : texts)
            benchmark::DoNotOptimize(std::strtod(text.c_str(), nullptr));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_BareStrtod);

// Documents of an item with ten bonus keys and three modifiers, and the texts that describe it.
class ItemDocuments
{
public:
    ItemDocuments() : m_fileSystem(MakeRef<VirtualFileSystem>())
    {
        const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>";
        std::string item = head +
                           "<Floats><Float Key=\"Armor\" Value=\"8\"/><Float Key=\"Max Durability\" "
                           "Value=\"40\"/><Float Key=\"Current Durability\" Value=\"30\"/></Floats>"
                           "<Integers><Integer Key=\"Requires[Strength]\" Value=\"10\"/></Integers><Strings>"
                           "<String Key=\"Name (singular)\" Value=\"Sword\"/>";
        const char* const keys[] = {"Stat[Strength]",
                                    "Stat[Agility]",
                                    "Stat[Stamina]",
                                    "Stat[Wisdom]",
                                    "Resistance[Fire]",
                                    "Resistance[Ice]",
                                    "Resistance[Poison]",
                                    "Skill[Data/Skills/1.xml]",
                                    "Armor",
                                    "Attack Rate"};
        std::string language = head +
                               "<Strings><String Key=\"Items/Durability\" Value=\"{Current}/{Maximum}\"/>"
                               "<String Key=\"Items/Armor/Armor\" Value=\"Armor {Value}\"/>"
                               "<String Key=\"Items/Requires\" Value=\"Requires:\"/>"
                               "<String Key=\"Items/Requires/Strength\" Value=\"{Value} strength\"/>"
                               "<String Key=\"Items/Bonuses/Skill\" Value=\"{Value} {Skill}\"/>";
        for (const char* key : keys)
        {
            item += "<String Key=\"Bonus[" + std::string(key) + "]\" Value=\"+2\"/>";
            std::string path = key;
            for (char& c : path)
                c = c == '[' ? '/' : c;
            if (!path.empty() && path.back() == ']')
                path.pop_back();
            language += "<String Key=\"Items/Bonuses/" + path + "\" Value=\"{Value} " + key + "\"/>";
        }
        m_folder.WriteFile("Data/Objects/1.xml", item + "</Strings></Object>");
        m_folder.WriteFile("Gui/Languages.xml",
                           head +
                               "<Strings><String Key=\"English\" Value=\"English.xml\"/></Strings></Object>");
        m_folder.WriteFile("English.xml", language + "</Strings></Object>");
        m_folder.WriteFile("Data/Skills/1.xml",
                           head + "<Strings><String Key=\"Name\" Value=\"Swords\"/></Strings></Object>");
        for (int index = 0; index < 3; ++index)
            m_folder.WriteFile(
                "Data/Objects/Modifiers/" + std::to_string(index) + ".xml",
                head + "<Strings><String Key=\"Format\" Value=\"Fine {Object Name}\"/>"
                       "<String Key=\"Bonus[Stat[Agility]]\" Value=\"+1\"/>"
                       "<String Key=\"Bonus[Resistance[Fire]]\" Value=\"+5%\"/></Strings></Object>");
        m_fileSystem->Mount(MakeRef<NativeFileSystem>(m_folder.Path().string()));
        storage = GC::New<ObjectStorage>(m_fileSystem);
        localizer = GC::New<Localizer>(m_fileSystem, storage, "Gui/Languages.xml", "English");
    }

    ObjectStorage* storage;
    Localizer* localizer;

private:
    Testing::TempDir m_folder;
    RefPtr<VirtualFileSystem> m_fileSystem;
};

void BM_CreateFromLegacyAndDescribe(benchmark::State& state)
{
    ItemDocuments documents;
    for (auto _ : state)
    {
        Model::ItemData* item = Model::ItemData::CreateFromLegacy(documents.storage, 1, 1, 2, 0);
        Model::AddModifierByNumber(documents.storage, item, 3);
        benchmark::DoNotOptimize(item->Describe(documents.localizer));
    }
}
BENCHMARK(BM_CreateFromLegacyAndDescribe)->Unit(benchmark::kMicrosecond);

// The bare calls of one description: the language lookups it makes (about 60) and the storage
// reads of its keys through the instance, its modifiers and the template (about 400).
void BM_BareLookupsAndReads(benchmark::State& state)
{
    ItemDocuments documents;
    StorageObject* instance = documents.storage->CreateObject(documents.storage->Get("Data/Objects/1.xml"));
    const std::vector<std::string> key = {"Items", "Bonuses", "Stat", "Agility"};
    for (auto _ : state)
    {
        for (int index = 0; index < 60; ++index)
            benchmark::DoNotOptimize(documents.localizer->Lookup(key));
        for (int index = 0; index < 400; ++index)
            benchmark::DoNotOptimize(instance->GetString("Bonus[Stat[Agility]]"));
    }
}
BENCHMARK(BM_BareLookupsAndReads)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace Corvanth
