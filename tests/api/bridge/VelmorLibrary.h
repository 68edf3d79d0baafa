#pragma once
// The chat-bridge library as a program loads it: dlopen of the built shared object and the
// sixteen functions looked up by name. Loaded once per test process, never unloaded.

#include "VelmorAPI.h"

#include <string>
#include <vector>

namespace Corvanth::Testing
{

struct VelmorLibrary
{
    // The loaded library; throws std::runtime_error when it or one of its functions is missing.
    static const VelmorLibrary& Get();
    // The names of the functions in export order.
    static const std::vector<std::string>& FunctionNames();
    static const char* Path() { return VELMOR_API_LIBRARY; }

    decltype(&::vc_init) init = nullptr;
    decltype(&::vc_uninit) uninit = nullptr;
    decltype(&::vc_request_connect) requestConnect = nullptr;
    decltype(&::vc_connect) connect = nullptr;
    decltype(&::vc_event_get) eventGet = nullptr;
    decltype(&::vc_event_type) eventType = nullptr;
    decltype(&::vc_event_connect_error) eventConnectError = nullptr;
    decltype(&::vc_event_chat_type) eventChatType = nullptr;
    decltype(&::vc_event_chat_message) eventChatMessage = nullptr;
    decltype(&::vc_event_chat_sender) eventChatSender = nullptr;
    decltype(&::vc_event_chat_sender_flags) eventChatSenderFlags = nullptr;
    decltype(&::vc_send_chat) sendChat = nullptr;
    decltype(&::vc_send_chat_tell) sendChatTell = nullptr;
    decltype(&::vc_event_player_type) eventPlayerType = nullptr;
    decltype(&::vc_event_player_name) eventPlayerName = nullptr;
    decltype(&::vc_event_player_name_flags) eventPlayerNameFlags = nullptr;

    void* handle = nullptr;
};

} // namespace Corvanth::Testing
