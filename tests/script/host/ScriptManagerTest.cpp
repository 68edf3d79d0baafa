/*
 * Checks how a script manager loads scripts into its VM and finds classes in them. LoadRootScript
 * normalises the name, loads the leading include lines depth first and then compiles and runs the
 * script, once per manager if it succeeds. The scripts add a letter to the root's "loaded" text as
 * they run, so that text shows both which ones ran and in what order. FindClass builds on the same
 * loading and leaves an instance on the VM stack. The other tests cover failed loads, after which
 * the stack must be empty and the manager still usable, and the objects a manager keeps by name.
 */
#include "script/host/ScriptManager.h"

#include "core/Exceptions.h"
#include "script/ScriptBindingTestSupport.h"
#include "script/machine/ScriptError.h"
#include "support/ExpectThrowText.h"

#include <algorithm>
#include <vector>

namespace Corvanth::Script::Testing
{
namespace
{

using Corvanth::Testing::ExpectThrowText;

// Records the compile errors a manager reports.
class ManagerErrorRecorder : public virtual GCObject
{
public:
    void OnCompileError(ScriptManager* sender, ScriptCompileErrorEventArgs& arguments)
    {
        senders.push_back(sender);
        messages.push_back(ToUtf8(arguments.GetMessage()));
    }

    std::vector<ScriptManager*> senders;
    std::vector<std::string> messages;
};

class ScriptManagerTest : public ScriptBindingTest
{
public:
    // The slot has to exist before any script loads, because += on a missing slot is an error in
    // Squirrel.
    ScriptManagerTest() : m_manager(m_host->CreateScriptManager()), m_vm(m_manager->GetVm()->GetHandle())
    {
        // Each script appends its name to the root's "loaded" text when it runs.
        Run(m_vm, "loaded <- \"\";");
    }

    // Declared before m_vm, whose initialiser reads it; members are initialised in the order of
    // their declaration.
    ScriptManager* m_manager;
    HSQUIRRELVM m_vm;
};

TEST_F(ScriptManagerTest, IncludesLoadDepthFirstAndEachScriptRunsOnce)
{
    // Script a asks for b, and b first asks for c, so c runs, then b. The second include of a, "
    // scripts/C", normalises to the c that already ran and is skipped, then a itself runs: "CBA".
    WriteScript("Scripts/a", "//i:Scripts/b\r\n//i: scripts/C\r\n::loaded += \"A\";\r\n");
    WriteScript("Scripts/b", "//i:Scripts/c\n::loaded += \"B\";");
    WriteScript("Scripts/c", "::loaded += \"C\";");
    m_manager->LoadRootScript(u"Scripts/a");
    EXPECT_EQ(RootString(m_vm, u"loaded"), "CBA");
    m_manager->LoadRootScript(u" SCRIPTS/A");
    EXPECT_EQ(RootString(m_vm, u"loaded"), "CBA");
    // Loading a known script again is quietly skipped, but compiling under its name directly is an
    // error, even with a different text.
    ExpectThrowText<ScriptError>([this] { m_manager->CompileScript(u"scripts/b", u"::loaded += \"X\";"); },
                                 "Code already compiled.");
    EXPECT_EQ(sq_gettop(m_vm), 0);
}

TEST_F(ScriptManagerTest, OnlyTheLeadingBlockOfIncludeLinesIncludes)
{
    // The empty first line already ends the include block, which leaves the include below it an
    // ordinary comment. Scripts/other does not exist, so following it would fail the load.
    WriteScript("Scripts/main", "\n//i:Scripts/other\n::loaded += \"M\";");
    m_manager->LoadRootScript(u"Scripts/main");
    EXPECT_EQ(RootString(m_vm, u"loaded"), "M");
}

TEST_F(ScriptManagerTest, CircularIncludesAreRefused)
{
    WriteScript("Scripts/a", "//i:Scripts/b\n::loaded += \"A\";");
    WriteScript("Scripts/b", "//i:Scripts/a\n::loaded += \"B\";");
    WriteScript("Scripts/c", "::loaded += \"C\";");
    ExpectThrowText<ScriptError>([this] { m_manager->LoadRootScript(u"Scripts/a"); },
                                 "Circular dependency among scripts.");
    // The failed load's leftovers do not stop the next one.
    m_manager->LoadRootScript(u"Scripts/c");
    // Exactly "C" also shows that neither script of the circle ran before the load was refused.
    EXPECT_EQ(RootString(m_vm, u"loaded"), "C");
}

TEST_F(ScriptManagerTest, MissingFileNamesTheNormalisedPath)
{
    ExpectThrowText<FileNotFoundException>([this] { m_manager->LoadRootScript(u"scripts/X"); },
                                           "File 'Scripts/x' was not found.");
}

TEST_F(ScriptManagerTest, SyntaxErrorFailsEarlyWithLinesCountedAfterTheIncludes)
{
    auto* recorder = GC::New<ManagerErrorRecorder>();
    m_manager->CompileError.Subscribe<&ManagerErrorRecorder::OnCompileError>(recorder);
    WriteScript("Scripts/inc", "");
    WriteScript("Scripts/bad", "//i:Scripts/inc\r\n//i:Scripts/inc\r\nlocal fine = 1;\r\nlocal x = ;\r\n");
    testing::internal::CaptureStderr();
    ExpectThrowText<ScriptError>([this] { m_manager->LoadRootScript(u"Scripts/bad"); }, "Compilation failed early.");
    // Ends the capture before the first ASSERT, which could otherwise leave the test with stderr
    // still redirected.
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->senders[0], m_manager);
    EXPECT_TRUE(recorder->messages[0].starts_with("Scripts/bad(2,")) << recorder->messages[0];
    EXPECT_TRUE(errors.starts_with("Compile error: ")) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(sq_gettop(m_vm), 0);
}

TEST_F(ScriptManagerTest, FailingTopLevelCodeFailsLateAndRunsAgainOnTheNextLoad)
{
    m_environment->SetSource(u"Scripts/late", u"::loaded += \"L\"; throw \"no\";");
    ExpectThrowText<ScriptError>([this] { m_manager->LoadRootScript(u"Scripts/late"); }, "Compilation failed late.");
    EXPECT_EQ(sq_gettop(m_vm), 0);
    ExpectThrowText<ScriptError>([this] { m_manager->LoadRootScript(u"Scripts/late"); }, "Compilation failed late.");
    // Each attempt added its "L" before the throw. A script that failed does not count as loaded,
    // so the second load ran it again instead of skipping it.
    EXPECT_EQ(RootString(m_vm, u"loaded"), "LL");
}

TEST_F(ScriptManagerTest, ClassSpecificationsLoadWhatTheyName)
{
    m_manager->SetScriptNamePattern(u"Scripts/{Class Name}");
    WriteScript("Scripts/test2", "class Test2 { ran = false; constructor() { ran = true; } }\n::loaded += \"T\";");
    WriteScript("Other", "class Test2 { ran = false; }\n::loaded += \"O\";");
    const struct
    {
        // The loaded texts build up over the cases. "Test2@" fills the name into the pattern and
        // loads Scripts/test2, "Test2@Other" loads the script named after the sign, and plain
        // "Test2" loads nothing and takes the class already there.
        const char16_t* classReference;
        const char* loaded;
    } cases[] = {
        {u"Test2@", "T"},
        {u"Test2@Other", "TO"},
        {u"Test2", "TO"},
    };
    for (const auto& item : cases)
    {
        m_manager->FindClass(item.classReference);
        EXPECT_EQ(RootString(m_vm, u"loaded"), item.loaded) << ToUtf8(item.classReference);
        ASSERT_EQ(sq_gettop(m_vm), 1);
        EXPECT_EQ(sq_gettype(m_vm, -1), OT_INSTANCE);
        // No constructor ran.
        sq_pushstring(m_vm, u"ran", -1);
        ASSERT_GE(sq_get(m_vm, -2), 0);
        // Starts out true, so a read that fails cannot pass for the expected false.
        SQBool ran = SQTrue;
        sq_getbool(m_vm, -1, &ran);
        EXPECT_EQ(ran, SQFalse);
        // FindClass leaves its instance to the caller; without this the next case would not find a
        // height of 1.
        sq_settop(m_vm, 0);
    }
}

TEST_F(ScriptManagerTest, EmptyPatternLoadsNothing)
{
    WriteScript("Scripts/test2", "::loaded += \"T\";");
    // No pattern was set on this manager, so the file written above is not looked for and the
    // class stays unknown.
    ExpectThrowText<ScriptError>([this] { m_manager->FindClass(u"Test2@"); }, "Class resolution failed.");
    EXPECT_EQ(RootString(m_vm, u"loaded"), "");
    EXPECT_EQ(sq_gettop(m_vm), 0);
}

TEST_F(ScriptManagerTest, NamedObjectsAreKeptByTheManager)
{
    auto* object = GC::New<Corvanth::Testing::Node>();
    m_manager->SetNamedObject("thing", object);
    EXPECT_EQ(m_manager->GetNamedObject("thing"), object);
    EXPECT_EQ(m_manager->GetNamedObject("other"), nullptr);
    // The manager is the only root passed in, so the object can be reached only through its name
    // there.
    Corvanth::Testing::CollectWithRoots(m_manager);
    EXPECT_EQ(object->GetMarkState(), 1);
    EXPECT_THROW(GC::New<ScriptManager>(nullptr), NullPointerException);
}

} // namespace
} // namespace Corvanth::Script::Testing
