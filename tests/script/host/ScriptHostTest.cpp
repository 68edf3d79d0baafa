/*
 * Checks how a script host prepares managers and keeps track of classes, together with its
 * helpers: script name normalisation, the tag table and the environment's source cache. The host
 * runs its installers on each manager it creates, and registering a class draws a tag by which the
 * class name can be found again. The environment looks sources up by normalised name, so different
 * spellings share one cached text. The tests work on the host and environment of the shared
 * fixture, and some expected numbers depend on that host having given out no tag before.
 */
#include "script/host/ScriptHost.h"

#include "core/Exceptions.h"
#include "script/ScriptBindingTestSupport.h"
#include "script/classes/ScriptClassBinding.h"
#include "script/host/ScriptTypeTagTable.h"
#include "support/ExpectThrowText.h"

#include <set>
#include <stdexcept>
#include <vector>

namespace Corvanth::Script::Testing
{
namespace
{

using Corvanth::Testing::ExpectThrowText;
using Corvanth::Testing::Node;

// Records the order in which installers run, with what they were given.
class RecordingInstaller : public ScriptInstaller
{
public:
    // The vector belongs to the test and is shared by its installers, so it has to outlive the
    // last manager created.
    RecordingInstaller(std::vector<int>* order, int id) : m_order(order), m_id(id) {}

    void Install(ScriptHost* host, ScriptManager* manager) override
    {
        m_order->push_back(m_id);
        // The manager is complete when installers run: its VM knows its host.
        EXPECT_EQ(GetScriptRuntime(manager->GetVm()->GetHandle()), host);
    }

private:
    std::vector<int>* m_order;
    int m_id;
};

class ScriptHostTest : public ScriptBindingTest
{
};

TEST_F(ScriptHostTest, ScriptNamesAreNormalised)
{
    // Surrounding white space goes, the first letter of a word becomes upper case and the others
    // lower case. A space starts a new word but a slash does not, hence "My Script" but
    // "Scripts/test". The full-width S of the last case folds to a plain one.
    const struct
    {
        const char16_t* name;
        const char16_t* normalised;
    } cases[] = {
        {u" scripts/TEST", u"Scripts/test"},
        {u"Scripts/test", u"Scripts/test"},
        {u"my script\n", u"My Script"},
        {u"\uFF33cripts/x", u"Scripts/x"},
    };
    for (const auto& item : cases)
        EXPECT_EQ(NormalizeScriptName(item.name), item.normalised) << ToUtf8(item.name);
}

TEST_F(ScriptHostTest, TagTableHandsOutTheSameTagsInEveryRun)
{
    auto* table = GC::New<ScriptTypeTagTable>();
    std::vector<std::uint32_t> tags;
    std::vector<GCObject*> objects;
    for (int i = 0; i < 5; ++i)
    {
        objects.push_back(GC::New<Node>());
        tags.push_back(table->Allocate(objects.back()));
    }
    // A new table gives this same sequence each time, so a change in how numbers are drawn shows
    // up here.
    EXPECT_EQ(tags, (std::vector<std::uint32_t>{92, 118, 110, 121, 44}));
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(table->Lookup(tags[i]), objects[i]);
        EXPECT_TRUE(table->HasObject(objects[i]));
    }
    // Tag 0 is never handed out but does not count as free either: looking it up gives null, while
    // looking up a free number such as 1 throws.
    EXPECT_EQ(table->Lookup(0), nullptr);
    EXPECT_FALSE(table->IsFree(0));
    EXPECT_TRUE(table->IsFree(1));
    ExpectThrowText<std::invalid_argument>([&] { table->Allocate(objects[0]); }, "o: Already has a number.");
    ExpectThrowText<std::invalid_argument>([&] { table->Lookup(1); }, "number: Number is currently free.");
    EXPECT_THROW(table->Allocate(nullptr), NullPointerException);

    // Many objects: never tag 0, never a tag twice, and the table keeps every object alive.
    std::set<std::uint32_t> seen(tags.begin(), tags.end());
    // The set starts with the five tags from above, so a repeat of one of those is caught as well
    // as a repeat among the new ones.
    for (int i = 0; i < 2000; ++i)
    {
        const std::uint32_t tag = table->Allocate(GC::New<Node>());
        EXPECT_NE(tag, 0u);
        EXPECT_TRUE(seen.insert(tag).second);
    }
    Corvanth::Testing::CollectWithRoots(table);
    EXPECT_EQ(table->Lookup(tags[2]), objects[2]);
    EXPECT_EQ(table->Lookup(tags[2])->GetMarkState(), 1);
}

TEST_F(ScriptHostTest, InstallersRunInOrderOnEveryNewManager)
{
    std::vector<int> order;
    auto* first = GC::New<RecordingInstaller>(&order, 1);
    m_host->AddInstaller(first);
    m_host->AddInstaller(GC::New<RecordingInstaller>(&order, 2));
    ExpectThrowText<std::invalid_argument>([&] { m_host->AddInstaller(first); }, "installer: Already registered.");
    EXPECT_THROW(m_host->AddInstaller(nullptr), NullPointerException);

    ScriptManager* manager = m_host->CreateScriptManager();
    m_host->CreateScriptManager();
    // Two installers and two managers make four entries; the refused second registration of the
    // first installer added none.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 1, 2}));

    // Looks at the first manager after a second one was made: its VM still leads back to its own
    // manager and to the common host.
    HSQUIRRELVM vm = manager->GetVm()->GetHandle();
    EXPECT_EQ(GetScriptEnvironment(vm), manager);
    EXPECT_EQ(GetScriptRuntime(vm), m_host);
    // The math and string libraries are in the root table.
    ASSERT_TRUE(Run(vm, "r <- abs(-3) * 100 + format(\"%d\", 42).len() + floor(2.5).tointeger() * 10;"));
    // abs(-3) * 100 gives 300, the text "42" has length 2, and floor(2.5) * 10 gives 20, which
    // makes 322.
    EXPECT_EQ(RootInteger(vm, u"r"), 322);
}

TEST_F(ScriptHostTest, RegisteredClassesAreFoundByTypeNameAndTag)
{
    const ScriptClassBinding binding(u"Game.Creature");
    const std::uint32_t tag = m_host->RegisterClass(binding, "Corvanth.Creature");
    // The first number of the tag table's fixed sequence, as nothing was registered on this host
    // before.
    EXPECT_EQ(tag, 92u);
    EXPECT_EQ(m_host->GetClassName("Corvanth.Creature"), u"Game.Creature");
    EXPECT_EQ(m_host->GetClassNameForTag(tag), u"Game.Creature");
    // Unknown types and tags give an empty name instead of an error, even for tag 1, on which the
    // tag table's own Lookup throws.
    EXPECT_EQ(m_host->GetClassName("Corvanth.Item"), u"");
    EXPECT_EQ(m_host->GetClassNameForTag(0), u"");
    EXPECT_EQ(m_host->GetClassNameForTag(1), u"");

    // Registering the type again gives a further tag and the new name.
    const std::uint32_t again = m_host->RegisterClass(ScriptClassBinding(u"Creature"), "Corvanth.Creature");
    EXPECT_NE(again, tag);
    EXPECT_EQ(m_host->GetClassName("Corvanth.Creature"), u"Creature");
    // The earlier tag keeps the name it was registered with; only the lookup by type name moves on
    // to the newer one.
    EXPECT_EQ(m_host->GetClassNameForTag(tag), u"Game.Creature");
    EXPECT_THROW(GC::New<ScriptHost>(nullptr), NullPointerException);
    EXPECT_THROW(GC::New<ScriptEnvironment>(nullptr), NullPointerException);
}

TEST_F(ScriptHostTest, EnvironmentCachesTextsUntilCleared)
{
    // Plain words will do as content, since GetSource only returns the text and compiles nothing.
    WriteScript("Scripts/cached", "first");
    EXPECT_EQ(m_environment->GetSource(u"scripts/CACHED"), u"first");
    WriteScript("Scripts/cached", "second");
    EXPECT_EQ(m_environment->GetSource(u"Scripts/cached"), u"first");
    m_environment->ClearSourceCache();
    EXPECT_EQ(m_environment->GetSource(u"Scripts/cached"), u"second");

    m_environment->SetSource(u" scripts/set", u"given");
    EXPECT_EQ(m_environment->GetSource(u"Scripts/set"), u"given");
    // With the given text removed, the lookup falls back to the file system, where this script was
    // never written.
    m_environment->RemoveSource(u"Scripts/set");
    EXPECT_THROW(m_environment->GetSource(u"Scripts/set"), FileNotFoundException);
}

} // namespace
} // namespace Corvanth::Script::Testing
