/*
 * Sets up the client's script host and runs the script test against it. The host gets its name
 * pattern and class installer before any manager is made, because each new manager receives both
 * on creation. RunScriptTest finds that host through the GUI manager, builds a Test2 in a new
 * script manager, calls its method and turns the outcome into a line of text for the caller.
 */
#include "script/client/ClientScripting.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "game/model/creatures/Player.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/view/controls/OwnPlayerText.h"
#include "gui/GuiManager.h"
#include "script/classes/ScriptCall.h"
#include "script/client/ClientScriptInstaller.h"
#include "script/host/ScriptHost.h"
#include "script/host/ScriptManager.h"

#include <exception>

namespace Corvanth::Script
{

ScriptHost* CreateClientScriptHost(VirtualFileSystem* fileSystem)
{
    auto* host = GC::New<ScriptHost>(GC::New<ScriptEnvironment>(fileSystem));
    host->SetScriptNamePattern(kClientScriptNamePattern);
    // Installers act on managers created afterwards, so this has to happen before the first
    // CreateScriptManager.
    host->AddInstaller(GC::New<ClientScriptInstaller>());
    return host;
}

GCObject* FindScriptTestCreature(GuiManager* manager)
{
    ClientGameSession* session = GetClientGameSession(manager);
    // Null without a session, and also when the session finds no player.
    return session ? static_cast<GCObject*>(session->FindPlayer()) : nullptr;
}

namespace
{

// The text a result shows as: strings as they are, whole numbers in decimal; nothing for others.
bool ResultText(const ScriptValue& result, std::u16string& text)
{
    // An integer 42 becomes "42". For other kinds the text stays untouched and false tells
    // RunScriptTest to report nothing.
    if (result.IsString())
        text = result.GetString();
    else if (result.IsInteger())
        text = IntToWString(result.GetInteger());
    else
        return false;
    return true;
}

} // namespace

namespace
{

// A status line holds one line: every run of line breaks becomes one space.
std::u16string OneLine(const std::u16string& text)
{
    std::u16string line;
    bool inBreak = false;
    for (const char16_t character : text)
    {
        // Carriage return and line feed count alike, so "a\r\n\nb\n" gives "a b": the first break
        // adds a space, the next ones add nothing, and the trailing space is cut below.
        const bool lineBreak = character == u'\n' || character == u'\r';
        if (lineBreak && !inBreak)
            line += u' ';
        else if (!lineBreak)
            line += character;
        inBreak = lineBreak;
    }
    while (!line.empty() && line.back() == u' ')
        line.pop_back();
    return line;
}

} // namespace

bool RunScriptTest(GuiManager* manager, GCObject* creature, const std::function<void(const std::u16string&)>& report)
{
    try
    {
        // Thrown inside the try, so a missing manager or host reaches the caller as a report and
        // false, not as an exception.
        if (manager == nullptr)
            ThrowNullPointerException("manager");
        auto* host = dynamic_cast<ScriptHost*>(manager->GetCommandTable());
        if (host == nullptr)
            ThrowNullPointerException("host");
        // Cached texts win over files, so without this an edited script would keep running in its
        // old form.
        host->GetEnvironment()->ClearSourceCache();
        ScriptManager* scripts = host->CreateScriptManager();
        scripts->FindClass(u"Test2@");
        HSQUIRRELVM vm = scripts->GetVm()->GetHandle();
        ScriptCall construct;
        construct.SetNoThrow(true);
        // The outcome is not looked at; the method call follows even when the constructor failed.
        construct.Construct(vm);
        ScriptCall call;
        call.SetNoThrow(true);
        call.Arguments().PushObject(creature);
        // Only a call that succeeded has a result to take from the stack.
        if (call.CallMethod(vm, u"MyMethod", true) >= 0)
        {
            // The instance stays on top, as after the class was found.
            ScriptValue result;
            PopScriptValue(vm, false, result);
            std::u16string text;
            if (report && ResultText(result, text))
                report(text);
        }
        // True means the steps ran without an exception, even if the script's own method failed.
        return true;
    }
    catch (const std::exception& error)
    {
        // An empty report is allowed; calling it here would throw out of the handler.
        if (report)
            report(u"Script test failed: " + OneLine(FromUtf8Lenient(error.what(), true)));
        return false;
    }
}

} // namespace Corvanth::Script
