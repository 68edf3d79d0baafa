/*
 * Opens the chat-bridge shared object with dlopen and hands out one process-wide table of its
 * functions. The first call to Get runs Load, which opens the library and has Bind look up each
 * name and store the address in the matching field; a failure at either step throws. FunctionNames
 * is a separate list, so a function added to Load needs its name there too.
 */
#include "bridge/VelmorLibrary.h"

#include <dlfcn.h>
#include <stdexcept>

namespace Corvanth::Testing
{

namespace
{

template <typename Function>
void Bind(void* handle, const char* name, Function& target)
{
    void* symbol = ::dlsym(handle, name);
    if (!symbol)
        throw std::runtime_error(std::string("missing export ") + name);
    // The type comes from the field's decltype in the header, and the cast checks nothing: dlsym
    // returns a bare address, and only the name ties it to the signature.
    target = reinterpret_cast<Function>(symbol);
}

VelmorLibrary Load()
{
    VelmorLibrary library;
    // RTLD_NOW resolves undefined functions at load, so a missing dependency fails here and not in
    // the middle of a test. RTLD_LOCAL keeps the symbols out of the global scope; they are reached
    // through the handle.
    library.handle = ::dlopen(VelmorLibrary::Path(), RTLD_NOW | RTLD_LOCAL);
    if (!library.handle)
        throw std::runtime_error(std::string("dlopen: ") + ::dlerror());
    void* h = library.handle;
    Bind(h, "vc_init", library.init);
    Bind(h, "vc_uninit", library.uninit);
    Bind(h, "vc_request_connect", library.requestConnect);
    Bind(h, "vc_connect", library.connect);
    Bind(h, "vc_event_get", library.eventGet);
    Bind(h, "vc_event_type", library.eventType);
    Bind(h, "vc_event_connect_error", library.eventConnectError);
    Bind(h, "vc_event_chat_type", library.eventChatType);
    Bind(h, "vc_event_chat_message", library.eventChatMessage);
    Bind(h, "vc_event_chat_sender", library.eventChatSender);
    Bind(h, "vc_event_chat_sender_flags", library.eventChatSenderFlags);
    Bind(h, "vc_send_chat", library.sendChat);
    Bind(h, "vc_send_chat_tell", library.sendChatTell);
    Bind(h, "vc_event_player_type", library.eventPlayerType);
    Bind(h, "vc_event_player_name", library.eventPlayerName);
    Bind(h, "vc_event_player_name_flags", library.eventPlayerNameFlags);
    return library;
}

} // namespace

const VelmorLibrary& VelmorLibrary::Get()
{
    // A throw from Load leaves the static uninitialised, so the next Get tries the load again.
    static const VelmorLibrary library = Load();
    return library;
}

const std::vector<std::string>& VelmorLibrary::FunctionNames()
{
    static const std::vector<std::string> names = {"vc_init",
                                                   "vc_uninit",
                                                   "vc_request_connect",
                                                   "vc_connect",
                                                   "vc_event_get",
                                                   "vc_event_type",
                                                   "vc_event_connect_error",
                                                   "vc_event_chat_type",
                                                   "vc_event_chat_message",
                                                   "vc_event_chat_sender",
                                                   "vc_event_chat_sender_flags",
                                                   "vc_send_chat",
                                                   "vc_send_chat_tell",
                                                   "vc_event_player_type",
                                                   "vc_event_player_name",
                                                   "vc_event_player_name_flags"};
    return names;
}

} // namespace Corvanth::Testing
