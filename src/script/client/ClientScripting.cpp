#include "script/client/ClientScripting.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "game/model/creatures/Player.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/view/controls/OwnPlayerText.h"
#include "gui/GuiManager.h"
#include "script/classes/ScriptCall.h"
#include "script/host/ScriptHost.h"
#include "script/host/ScriptManager.h"

#include <exception>

namespace Corvanth::Script
{

ScriptHost* CreateClientScriptHost(VirtualFileSystem* fileSystem)
{
    auto* host = GC::New<ScriptHost>(GC::New<ScriptEnvironment>(fileSystem));
    host->SetScriptNamePattern(kClientScriptNamePattern);
    return host;
}

GCObject* FindScriptTestCreature(GuiManager* manager)
{
    ClientGameSession* session = GetClientGameSession(manager);
    return session ? static_cast<GCObject*>(session->FindPlayer()) : nullptr;
}

bool RunScriptTest(GuiManager* manager, GCObject* creature, const std::function<void(const std::u16string&)>& report)
{
    try
    {
        if (manager == nullptr)
            ThrowNullPointerException("manager");
        auto* host = dynamic_cast<ScriptHost*>(manager->GetCommandTable());
        if (host == nullptr)
            ThrowNullPointerException("host");
        host->GetEnvironment()->ClearSourceCache();
        ScriptManager* scripts = host->CreateScriptManager();
        scripts->FindClass(u"Test2@");
        HSQUIRRELVM vm = scripts->GetVm()->GetHandle();
        ScriptCall construct;
        construct.SetNoThrow(true);
        construct.Construct(vm);
        ScriptCall call;
        call.SetNoThrow(true);
        call.Arguments().PushObject(creature);
        call.CallMethod(vm, u"MyMethod", false);
        return true;
    }
    catch (const std::exception& error)
    {
        if (report)
            report(u"Script test failed: " + FromUtf8Lenient(error.what(), true));
        return false;
    }
}

} // namespace Corvanth::Script
