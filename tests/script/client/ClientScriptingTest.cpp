/*
 * Checks what RunScriptTest does from end to end: which scripts it reads, the state it leaves in
 * the VM and the lines it reports. A run needs a script host as the GUI manager's command table;
 * RunTest then starts it and gathers its lines in m_lines. Where the script's own state matters, a
 * ManagerCatcher added to the host gives the test the manager of the latest run, and ReadRecord
 * reads the root table of that manager's VM. The catcher must be added before the run, because
 * installers run when a manager is made.
 */
#include "script/client/ClientScripting.h"

#include "script/ScriptBindingTestSupport.h"
#include "gui/GuiManager.h"
#include "script/host/ScriptHost.h"

#include <vector>

namespace Corvanth::Script::Testing
{
namespace
{

// The scripts' own record of the last test: "lastScriptTest" is the Test2 instance.
struct TestRecord
{
    bool constructed = false;
    // Stays -1 when the count could not be read, so a missing slot cannot pass for a real count.
    int calls = -1;
    // The default differs from OT_NULL on purpose: OT_NULL means the script ran and was given no
    // creature, OT_INTEGER that the slot was never filled.
    SQObjectType creatureType = OT_INTEGER;
};

// Walks the VM stack down from the root table. sq_get replaces the key on top with its value when
// the slot exists and only pops the key when it does not, so its result is checked before index -1
// is read.
TestRecord ReadRecord(ScriptManager* manager)
{
    TestRecord record;
    HSQUIRRELVM vm = manager->GetVm()->GetHandle();
    const SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    sq_pushstring(vm, u"lastScriptTest", -1);
    if (sq_get(vm, -2) >= 0)
    {
        SQBool constructed = SQFalse;
        sq_pushstring(vm, u"constructed", -1);
        if (sq_get(vm, -2) >= 0 && sq_getbool(vm, -1, &constructed) >= 0)
            record.constructed = constructed != SQFalse;
        sq_pop(vm, 1);
        sq_pushstring(vm, u"calls", -1);
        if (sq_get(vm, -2) >= 0)
            sq_getinteger(vm, -1, &record.calls);
        // With the count found, this drops it together with the instance, so the root table is on
        // top again for the next lookup.
        sq_pop(vm, 2);
    }
    sq_pushstring(vm, u"lastScriptTestCreature", -1);
    if (sq_get(vm, -2) >= 0)
        record.creatureType = sq_gettype(vm, -1);
    // Puts the stack back to its height on entry, so a test can still check afterwards what the
    // run itself left there.
    sq_settop(vm, top);
    return record;
}

class ClientScriptingTest : public ScriptBindingTest
{
public:
    ClientScriptingTest() : m_gui(GC::New<GuiManager>(RectI{0, 640, 0, 480}, 1.0f)) {}

    void Report(const std::u16string& line) { m_lines.push_back(ToUtf8(line)); }
    bool RunTest(GCObject* creature)
    {
        return RunScriptTest(m_gui, creature, [this](const std::u16string& line) { Report(line); });
    }

    GuiManager* m_gui;
    // Lines pile up over several runs; a test that looks at one run alone has to clear them first.
    std::vector<std::string> m_lines;
};

TEST_F(ClientScriptingTest, SampleTestScriptRunsItsConstructorAndMethod)
{
    auto data = MakeRef<VirtualFileSystem>();
    data->Mount(MakeRef<NativeFileSystem>(std::string(VELMOR_SOURCE_DIR) + "/data"));
    ScriptHost* host = CreateClientScriptHost(data.Get());
    auto* catcher = GC::New<ManagerCatcher>();
    host->AddInstaller(catcher);
    m_gui->SetCommandTable(host);

    EXPECT_TRUE(RunTest(nullptr));
    // What MyMethod returns is the player's line.
    EXPECT_EQ(m_lines, std::vector<std::string>{"Test2 sees no creature (call 1)."});
    ASSERT_NE(catcher->last, nullptr);
    const TestRecord record = ReadRecord(catcher->last);
    EXPECT_TRUE(record.constructed);
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.creatureType, OT_NULL);
    // The instance stays on top of the new manager's stack.
    EXPECT_EQ(sq_gettop(catcher->last->GetVm()->GetHandle()), 1);

    // Every run reads the scripts again into a manager of its own.
    ScriptManager* first = catcher->last;
    // The count is 1 again and not 2, because the second run's instance lives in another VM and
    // shares nothing with the first.
    EXPECT_TRUE(RunTest(nullptr));
    EXPECT_NE(catcher->last, first);
    EXPECT_EQ(ReadRecord(catcher->last).calls, 1);
}

// The class starts calls at 7 and its method sets 8, so 8 proves that the method ran. The second
// script throws before it changes anything, so 7 proves both that the new text was read and that a
// new instance was made.
TEST_F(ClientScriptingTest, ChangedScriptsAreReadAgainOnTheNextRun)
{
    ScriptHost* host = CreateClientScriptHost(m_fileSystem.Get());
    auto* catcher = GC::New<ManagerCatcher>();
    host->AddInstaller(catcher);
    m_gui->SetCommandTable(host);
    WriteScript("Scripts/test2", "class Test2 { constructor() { ::lastScriptTest <- this; } calls = 7; constructed = "
                                 "true; function MyMethod(c) { calls = 8; } }");
    EXPECT_TRUE(RunTest(nullptr));
    EXPECT_EQ(ReadRecord(catcher->last).calls, 8);
    WriteScript("Scripts/test2", "class Test2 { constructor() { ::lastScriptTest <- this; } calls = 7; constructed = "
                                 "true; function MyMethod(c) { throw \"fails quietly\"; } }");
    // An error thrown inside MyMethod does not fail the run: the result is still true and no line
    // is reported.
    EXPECT_TRUE(RunTest(nullptr));
    EXPECT_EQ(ReadRecord(catcher->last).calls, 7);
    EXPECT_TRUE(m_lines.empty());
}

TEST_F(ClientScriptingTest, TextsAndWholeNumbersMyMethodReturnsAreShown)
{
    m_gui->SetCommandTable(CreateClientScriptHost(m_fileSystem.Get()));
    struct Case
    {
        const char* returned;
        std::vector<std::string> shown;
    };
    // Strings and integers give one line, and an empty string still gives an empty one. A float,
    // null, an array, an instance or a bool gives no line at all, yet the run succeeds.
    const Case cases[] = {
        {"\"seen\"", {"seen"}}, {"-12", {"-12"}}, {"\"\"", {""}},  {"1.5", {}},
        {"null", {}},           {"[1]", {}},      {"this", {}},    {"true", {}},
    };
    for (const Case& entry : cases)
    {
        WriteScript("Scripts/test2",
                    std::string("class Test2 { function MyMethod(c) { return ") + entry.returned + "; } }");
        m_lines.clear();
        EXPECT_TRUE(RunTest(nullptr)) << entry.returned;
        EXPECT_EQ(m_lines, entry.shown) << entry.returned;
    }
}

TEST_F(ClientScriptingTest, FailuresBecomeOneReportedLine)
{
    // No host on the GUI manager.
    EXPECT_FALSE(RunTest(nullptr));
    m_gui->SetCommandTable(CreateClientScriptHost(m_fileSystem.Get()));
    // No script file.
    EXPECT_FALSE(RunTest(nullptr));
    // A creature whose type has no script class cannot be handed to the script.
    WriteScript("Scripts/test2", "class Test2 { function MyMethod(c) {} }");
    // The script file exists by now, so the run gets as far as pushing the argument, and that is
    // what fails.
    EXPECT_FALSE(RunTest(GC::New<Corvanth::Testing::Node>()));
    // Nothing was cleared in between, so the three failed runs left one line each, in the order
    // they were made.
    ASSERT_EQ(m_lines.size(), 3u);
    EXPECT_EQ(m_lines[0], "Script test failed: m_commandTable: Must not be null.");
    EXPECT_EQ(m_lines[1], "Script test failed: File 'Scripts/test2' was not found.");
    // The error's own lines are joined into the one line.
    EXPECT_TRUE(m_lines[2].starts_with(
        "Script test failed: Parameter is a GC object without a proper type. Can't push. Type: "))
        << m_lines[2];
    EXPECT_EQ(m_lines[2].find_first_of("\r\n"), std::string::npos) << m_lines[2];
}

} // namespace
} // namespace Corvanth::Script::Testing
