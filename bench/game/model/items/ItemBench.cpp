// Bonus parsing beside a bare strtod loop over the same texts, and an item made from numbers and
// described beside as many bare language lookups and storage reads as one description makes,
// counted in the same run by the call counters below.

#include "core/GC.h"
#include "core/TaskQueue.h"
#include "data/storage/EmbedArray.h"
#include "data/storage/KeyPath.h"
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
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

// Times the parsing of bonus texts beside strtod, and the making and describing of an item beside
// the bare storage and language calls behind it. For the second pair, wrappers put in by the
// linker send the calls through Counted, which adds to shared global counts while
// CountOneDescription has counting switched on. The bare benchmark takes those counts first and
// then repeats each kind of call that often. The documents come from ItemDocuments, and a
// Collector frees the finished items outside the timing.
std::vector<std::string> MixedBonusTexts()
{
    const char* const forms[] = {"+5", "-2.5", "=3", "12", "+10%", "-5%", "=-7", "0.75", "+125", ""};
    std::vector<std::string> texts;
    texts.reserve(100000);
    // The ten forms take turns, so each appears 10,000 times; the divisor has to match the number
    // of forms.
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

// strtod does less than the parser on some forms: it stops at the percent sign, so "+10%" gives
// 10, and it converts nothing in "=3", "=-7" or the empty text. The result is a lower bound for
// reading the numbers and not an equal task.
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
    // Builds the item and language documents side by side as text, so that each bonus key has a
    // matching description. All files are in the folder before the localizer is made over it.
    ItemDocuments() : m_fileSystem(MakeRef<VirtualFileSystem>())
    {
        // Opens the Object element, which each document built from it has to close itself.
        const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>";
        // The text ends inside an open Strings element, so that the loop below can append the
        // bonuses; the closing tags follow when the file is written.
        std::string item = head +
                           "<Floats><Float Key=\"Armor\" Value=\"8\"/><Float Key=\"Max Durability\" "
                           "Value=\"40\"/><Float Key=\"Current Durability\" Value=\"30\"/></Floats>"
                           "<Integers><Integer Key=\"Requires[Strength]\" Value=\"10\"/></Integers><Strings>"
                           "<String Key=\"Name (singular)\" Value=\"Sword\"/>";
        // Each entry serves twice: as the inner part of a bonus key in the item, and as the path
        // of its text in the language document. The skill entry names a document, which is written
        // further down under that same path.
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
            // Brackets nest here: "Stat[Strength]" becomes the key "Bonus[Stat[Strength]]".
            item += "<String Key=\"Bonus[" + std::string(key) + "]\" Value=\"+2\"/>";
            std::string path = key;
            // Turns the bracket form into the slash form of the language keys. "Stat[Strength]"
            // first becomes "Stat/Strength]" and, once the last bracket is dropped,
            // "Stat/Strength"; "Armor" has no brackets and stays as it is.
            for (char& c : path)
                c = c == '[' ? '/' : c;
            // The test for an empty path guards back(), which must not be called on an empty
            // string.
            if (!path.empty() && path.back() == ']')
                path.pop_back();
            language += "<String Key=\"Items/Bonuses/" + path + "\" Value=\"{Value} " + key + "\"/>";
        }
        m_folder.WriteFile("Data/Objects/1.xml", item + "</Strings></Object>");
        // The key is the name that the localizer is given below, and the value is the path of the
        // language file written next.
        m_folder.WriteFile("Gui/Languages.xml",
                           head +
                               "<Strings><String Key=\"English\" Value=\"English.xml\"/></Strings></Object>");
        m_folder.WriteFile("English.xml", language + "</Strings></Object>");
        m_folder.WriteFile("Data/Skills/1.xml",
                           head + "<Strings><String Key=\"Name\" Value=\"Swords\"/></Strings></Object>");
        // The three modifiers differ only in their file names. Both of their bonuses fall on keys
        // that the item has too, so the description has to deal with several bonuses on one key.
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

    // Raw pointers to collected objects: Collector::Collect names this storage and the localizer
    // as roots before each collection.
    ObjectStorage* storage;
    Localizer* localizer;

private:
    // Destroyed after the file system, which is declared below it, so the folder is still there
    // when the file system goes.
    Testing::TempDir m_folder;
    RefPtr<VirtualFileSystem> m_fileSystem;
};

// Collects the items of the last runs outside the timing, as the frame loop does between frames;
// without it every run would add to the heap and to the templates' instance lists.
class Collector
{
public:
    // Keeps a reference, so the documents have to outlive the collector; the benchmark declares
    // them first for that reason.
    explicit Collector(ItemDocuments& documents) : m_documents(documents) {}

    void AfterRun(benchmark::State& state)
    {
        // Runs 1 to 99 return at once and run 100 collects. Stopping and restarting the timer has
        // a cost of its own, so it is done rarely instead of after each run.
        if (++m_runs % 100 != 0)
            return;
        state.PauseTiming();
        Collect();
        state.ResumeTiming();
    }
    // The roots are named before the collection starts. The items are not among them, so this must
    // not be called while a caller still needs one.
    void Collect()
    {
        GC::RequestPause(false);
        TaskQueue::AddSharedQueuesAsRoots();
        GC::AddRoot(m_documents.storage);
        GC::AddRoot(m_documents.localizer);
        GC::Collect();
    }

private:
    ItemDocuments& m_documents;
    std::int64_t m_runs = 0;
};

// Used by the timed benchmark and by CountOneDescription alike, so that the counts belong to the
// very item that is timed. A change to the numbers here changes both together.
Model::ItemData* CreateItem(ItemDocuments& documents)
{
    Model::ItemData* item = Model::ItemData::CreateFromLegacy(documents.storage, 1, 1, 2, 0);
    Model::AddModifierByNumber(documents.storage, item, 3);
    return item;
}

void BM_CreateFromLegacyAndDescribe(benchmark::State& state)
{
    ItemDocuments documents;
    Collector collector(documents);
    for (auto _ : state)
    {
        // Nothing keeps the item once it is described, so it is garbage by the time the collector
        // gets its turn.
        benchmark::DoNotOptimize(CreateItem(documents)->Describe(documents.localizer));
        collector.AfterRun(state);
    }
    // Frees the up to 99 items left since the last full hundred. The loop has ended by now, so
    // this is not timed.
    collector.Collect();
}
BENCHMARK(BM_CreateFromLegacyAndDescribe)->Unit(benchmark::kMicrosecond);

// The calls of one item made and described, counted by the link-time wrappers below: language
// lookups, value reads, key and array listings, and documents fetched by path. Calls made inside
// a counted call (the reads of a lookup) belong to it.
struct CallCounts
{
    std::int64_t lookups = 0;
    // Takes in typed value reads, tests for a string, and the count and element access of embedded
    // arrays.
    std::int64_t reads = 0;
    // Key listings of a KeyPath and the listing of a whole embedded array.
    std::int64_t listings = 0;
    // Fetches of a document and tests whether one exists.
    std::int64_t documents = 0;
};

// The wrappers stay in place for the whole program, so calls from the other benchmarks pass
// through them too; this flag keeps those out of the counts.
bool g_counting = false;
// The number of wrapped calls now running inside one another; zero means that the next one is an
// outermost call.
int g_depth = 0;
CallCounts g_counts;

// Counts a call only if no other counted call is running. A lookup entered at depth 0 adds one and
// raises the depth to 1; a GetString made inside it sees 1 and adds nothing. The depth is kept
// even while counting is off, so it is right whenever counting starts. The result is returned by
// value, which suits the wrapped functions because none of them returns a reference.
template <typename Call>
auto Counted(std::int64_t& counter, Call call)
{
    if (g_counting && g_depth == 0)
        ++counter;
    ++g_depth;
    // The destructor runs after the result has been made, so the depth still covers the whole
    // call. It also runs when the call throws, which would otherwise leave the depth raised and
    // stop all later counting.
    struct Leave
    {
        ~Leave() { --g_depth; }
    } leave;
    return call();
}

// Clears the counts and records a single item from its making to its description. Counting is off
// again before the function returns, so the bare calls made afterwards do not add to the numbers
// that set their loops.
CallCounts CountOneDescription(ItemDocuments& documents)
{
    g_counts = {};
    g_counting = true;
    benchmark::DoNotOptimize(CreateItem(documents)->Describe(documents.localizer));
    g_counting = false;
    return g_counts;
}

// As many bare calls as one description makes, each kind timed with a call of its own kind: a
// lookup of a present text, a read of an inherited string, a listing of one bonus family, a fetch
// of a loaded document.
void BM_BareCallsOfOneDescription(benchmark::State& state)
{
    ItemDocuments documents;
    // Has to come before the loop, whose lengths it supplies. It is also the first use of these
    // documents, so the counted description starts with none of them fetched by this benchmark.
    const CallCounts counts = CountOneDescription(documents);
    // An object made from the item's document has no values of its own, so the reads and listings
    // below have to go on to its parent.
    StorageObject* instance = documents.storage->CreateObject(documents.storage->Get("Data/Objects/1.xml"));
    // Built once outside the loop, so only the lookup itself is timed. It names the text
    // "Items/Bonuses/Stat/Agility", which ItemDocuments writes.
    const std::vector<std::string> key = {"Items", "Bonuses", "Stat", "Agility"};
    // This family has four entries in the item: Strength, Agility, Stamina and Wisdom.
    const KeyPath family(instance, {"Bonus", "Stat"});
    for (auto _ : state)
    {
        for (std::int64_t index = 0; index < counts.lookups; ++index)
            benchmark::DoNotOptimize(documents.localizer->Lookup(key));
        // One kind of call stands for the whole group: all counted reads are replayed as string
        // reads, whatever type they had. With a count of 40, each run makes 40 of them.
        for (std::int64_t index = 0; index < counts.reads; ++index)
            benchmark::DoNotOptimize(instance->GetString("Bonus[Stat[Agility]]"));
        // The argument is ownOnly; it is false because all entries of this instance are inherited.
        for (std::int64_t index = 0; index < counts.listings; ++index)
            benchmark::DoNotOptimize(family.GetStrings(false));
        // The document was already fetched when the instance was made, so this times finding a
        // loaded document and not parsing one.
        for (std::int64_t index = 0; index < counts.documents; ++index)
            benchmark::DoNotOptimize(documents.storage->Get("Data/Objects/1.xml"));
    }
    // The counts are reported with the time, so that a change in the result can be traced to more
    // calls or to slower ones.
    state.counters["lookups"] = static_cast<double>(counts.lookups);
    state.counters["reads"] = static_cast<double>(counts.reads);
    state.counters["listings"] = static_cast<double>(counts.listings);
    state.counters["documents"] = static_cast<double>(counts.documents);
}
BENCHMARK(BM_BareCallsOfOneDescription)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace Corvanth

// The wrappers that the linker puts in front of every call of these functions from another object
// file (--wrap, see CMakeLists.txt): each counts and calls the real function. A member function
// takes its object first, so a free function with the object as first parameter has its ABI.
#define VELMOR_COUNTED(Return, name, mangled, counter, Params, Args)                                         \
    Return Real##name Params asm("__real_" mangled);                                                         \
    Return Wrapped##name Params asm("__wrap_" mangled);                                                      \
    Return Wrapped##name Params                                                                              \
    {                                                                                                        \
        return Counted(g_counts.counter, [&] { return Real##name Args; });                                   \
    }

namespace Corvanth::BenchCounting
{

using Strings = std::vector<std::string>;

// Each string is the mangled name of the real function and has to match its class, name,
// parameters and constness exactly, and the linker's --wrap option has to name the same symbol. If
// a signature changes, the __real_ name no longer resolves and linking fails until both are
// updated. An ordinary function's return type is not encoded as such, so the linker may miss a
// change there: the first macro argument has to be kept in step by hand. The fourth argument
// selects the field of CallCounts that a call adds to.
VELMOR_COUNTED(
    std::u16string, Lookup,
    "_ZN8Corvanth9Localizer6LookupERKSt6vectorINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESaIS7_EE",
    lookups, (Localizer * self, const Strings& parts), (self, parts))
VELMOR_COUNTED(bool, GetBoolean,
               "_ZN8Corvanth13StorageObject10GetBooleanESt17basic_string_viewIcSt11char_traitsIcEE", reads,
               (StorageObject * self, std::string_view key), (self, key))
VELMOR_COUNTED(std::int32_t, GetInteger,
               "_ZN8Corvanth13StorageObject10GetIntegerESt17basic_string_viewIcSt11char_traitsIcEE", reads,
               (StorageObject * self, std::string_view key), (self, key))
VELMOR_COUNTED(float, GetFloat,
               "_ZN8Corvanth13StorageObject8GetFloatESt17basic_string_viewIcSt11char_traitsIcEE", reads,
               (StorageObject * self, std::string_view key), (self, key))
VELMOR_COUNTED(std::string_view, GetString,
               "_ZN8Corvanth13StorageObject9GetStringESt17basic_string_viewIcSt11char_traitsIcEE", reads,
               (StorageObject * self, std::string_view key), (self, key))
VELMOR_COUNTED(std::u16string, GetText,
               "_ZN8Corvanth13StorageObject7GetTextB5cxx11ESt17basic_string_viewIcSt11char_traitsIcEE", reads,
               (StorageObject * self, std::string_view key), (self, key))
VELMOR_COUNTED(bool, HasString,
               "_ZN8Corvanth13StorageObject9HasStringESt17basic_string_viewIcSt11char_traitsIcEE", reads,
               (StorageObject * self, std::string_view key), (self, key))
VELMOR_COUNTED(Strings, GetStrings, "_ZNK8Corvanth7KeyPath10GetStringsB5cxx11Eb", listings,
               (const KeyPath* self, bool ownOnly), (self, ownOnly))
VELMOR_COUNTED(Strings, GetFloatKeys, "_ZNK8Corvanth7KeyPath12GetFloatKeysB5cxx11Eb", listings,
               (const KeyPath* self, bool ownOnly), (self, ownOnly))
VELMOR_COUNTED(Strings, GetIntegerKeys, "_ZNK8Corvanth7KeyPath14GetIntegerKeysB5cxx11Ev", listings,
               (const KeyPath* self), (self))
VELMOR_COUNTED(std::vector<StorageObject*>, ToList, "_ZNK8Corvanth10EmbedArray6ToListEv", listings,
               (const EmbedArray* self), (self))
VELMOR_COUNTED(std::uint32_t, Count, "_ZNK8Corvanth10EmbedArray5CountEv", reads, (const EmbedArray* self),
               (self))
VELMOR_COUNTED(StorageObject*, At, "_ZNK8Corvanth10EmbedArray2AtEj", reads,
               (const EmbedArray* self, std::uint32_t index), (self, index))
VELMOR_COUNTED(StorageObject*, Get,
               "_ZN8Corvanth13ObjectStorage3GetESt17basic_string_viewIcSt11char_traitsIcEE", documents,
               (ObjectStorage * self, std::string_view path), (self, path))
VELMOR_COUNTED(bool, Exists, "_ZN8Corvanth13ObjectStorage6ExistsESt17basic_string_viewIcSt11char_traitsIcEE",
               documents, (ObjectStorage * self, std::string_view path), (self, path))

} // namespace Corvanth::BenchCounting
