#pragma once
// A script host over a file system in a fresh temporary folder, helpers to write scripts and
// run code in a manager's VM, and a catcher of new managers, for the binding's tests.

#include "core/CollectTestSupport.h"
#include "core/GC.h"
#include "core/Text.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "script/host/ScriptEnvironment.h"
#include "script/host/ScriptHost.h"
#include "script/host/ScriptManager.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>

namespace Corvanth::Script::Testing
{

// Keeps the newest manager of the hosts it is installed in: a manager the host made for someone
// else (the "~test" command) is otherwise reachable only from its own VM.
class ManagerCatcher : public ScriptInstaller
{
public:
    void Install(ScriptHost*, ScriptManager* manager) override { last = manager; }
    void Trace() override { GC::AddRoot(last); }

    ScriptManager* last = nullptr;
};

class ScriptBindingTest : public Corvanth::Testing::CollectingTest
{
public:
    ScriptBindingTest()
    {
        m_fileSystem = MakeRef<VirtualFileSystem>();
        m_fileSystem->Mount(MakeRef<NativeFileSystem>(m_folder.Path().string()));
        m_environment = GC::New<ScriptEnvironment>(m_fileSystem.Get());
        m_host = GC::New<ScriptHost>(m_environment);
    }

    void WriteScript(const std::string& path, const std::string& text) { m_folder.WriteFile(path, text); }

    // Compiles and runs the code in the VM with the root table as this; false on failure.
    static bool Run(HSQUIRRELVM vm, const std::string& code)
    {
        const std::u16string text = FromUtf8(code);
        const SQInteger top = sq_gettop(vm);
        bool ok = sq_compilebuffer(vm, text.data(), static_cast<SQInteger>(text.size()), u"code", SQTrue) >= 0;
        if (ok)
        {
            sq_pushroottable(vm);
            ok = sq_call(vm, 1, SQFalse, SQTrue) >= 0;
        }
        sq_settop(vm, top);
        return ok;
    }

    // The root table's slot as an integer (-999 when it is missing or no number).
    static int RootInteger(HSQUIRRELVM vm, const char16_t* name)
    {
        const SQInteger top = sq_gettop(vm);
        sq_pushroottable(vm);
        sq_pushstring(vm, name, -1);
        SQInteger value = -999;
        if (sq_get(vm, -2) >= 0 && sq_gettype(vm, -1) == OT_INTEGER)
            sq_getinteger(vm, -1, &value);
        sq_settop(vm, top);
        return value;
    }

    // The root table's slot as text ("" when it is missing or no string).
    static std::string RootString(HSQUIRRELVM vm, const char16_t* name)
    {
        const SQInteger top = sq_gettop(vm);
        sq_pushroottable(vm);
        sq_pushstring(vm, name, -1);
        std::string result;
        const SQChar* text = nullptr;
        if (sq_get(vm, -2) >= 0 && sq_getstring(vm, -1, &text) >= 0)
            result = ToUtf8(text);
        sq_settop(vm, top);
        return result;
    }

    Corvanth::Testing::TempDir m_folder;
    RefPtr<VirtualFileSystem> m_fileSystem;
    ScriptEnvironment* m_environment = nullptr;
    ScriptHost* m_host = nullptr;
};

} // namespace Corvanth::Script::Testing
