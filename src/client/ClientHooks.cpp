#include "ClientHooks.h"

#include "client/forms/menus/ChatLogForm.h"

namespace Corvanth
{

ClientHooks& ClientHooks::Process()
{
    static ClientHooks hooks = []
    {
        ClientHooks filled;
        // The chat log window is the client's own; the in-game menu reaches it here.
        filled.openChatLog = [](GuiManager* manager) { GetChatLogMonitor(manager)->Open(); };
        return filled;
    }();
    return hooks;
}

} // namespace Corvanth
