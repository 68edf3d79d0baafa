// The library's C surface: checks the arguments, forwards to the context and never lets an
// exception cross into the caller.

#include "api/VelmorAPI.h"

#include "api/BridgeClient.h"

#include <memory>

// The opaque handles of the C interface are the context and event objects themselves.
namespace
{

using Corvanth::BridgeClient;
using Corvanth::BridgeEvent;
using Corvanth::BridgeEventKind;

BridgeClient* ClientOf(vc_context* context)
{
    return reinterpret_cast<BridgeClient*>(context);
}

// Null for a null event or one of another kind, so each reader below falls back to its default
// instead of reading a field that means something else for that kind.
const BridgeEvent* EventOf(const vc_event* event, BridgeEventKind kind)
{
    const auto* record = reinterpret_cast<const BridgeEvent*>(event);
    return record && record->kind == kind ? record : nullptr;
}

} // namespace

extern "C"
{

    int32_t VC_CALL vc_init(vc_context** context, int32_t version)
    {
        if (!context)
            return -1;
        // Checked before the handle is cleared: a wrong version leaves the caller's variable as it
        // was, while a later failure leaves it null.
        if (version != VC_VERSION)
            return -2;
        *context = nullptr;
        try
        {
            std::unique_ptr<BridgeClient> client = BridgeClient::Create();
            if (!client)
                return -1;
            *context = reinterpret_cast<vc_context*>(client.release());
            return 0;
        }
        catch (...)
        {
            return -1;
        }
    }

    void VC_CALL vc_uninit(vc_context** context)
    {
        if (!context)
            return;
        // Takes back the ownership that vc_init released. A null handle gives an empty pointer,
        // and since the variable is cleared, a second call through it does nothing.
        std::unique_ptr<BridgeClient> client(ClientOf(*context));
        *context = nullptr;
        try
        {
            client.reset();
        }
        catch (...)
        {
        }
    }

    // Does not wait: the outcome comes later as a connect event from vc_event_get.
    int32_t VC_CALL vc_request_connect(vc_context* context)
    {
        if (!context)
            return -1;
        return ClientOf(context)->RequestConnect();
    }

    // Waits without a time limit and discards events queued ahead of the connect outcome. It also
    // ends the life of an event the caller still holds.
    int32_t VC_CALL vc_connect(vc_context* context)
    {
        if (!context)
            return -1;
        return ClientOf(context)->Connect();
    }

    int32_t VC_CALL vc_event_get(vc_context* context, int32_t timeoutMs, vc_event** event)
    {
        if (!context || timeoutMs < -1 || !event)
            return -1;
        const BridgeEvent* next = nullptr;
        const int result = ClientOf(context)->GetEvent(timeoutMs, next);
        // Written only on success. The record stays the context's own, and the cast only fits the
        // handle type.
        if (result == 0)
            *event = reinterpret_cast<vc_event*>(const_cast<BridgeEvent*>(next));
        return result;
    }

    int32_t VC_CALL vc_event_type(const vc_event* event)
    {
        if (!event)
            return -1;
        return static_cast<int32_t>(reinterpret_cast<const BridgeEvent*>(event)->kind);
    }

    int32_t VC_CALL vc_event_connect_error(const vc_event* event)
    {
        const BridgeEvent* record = EventOf(event, BridgeEventKind::Connect);
        return record ? record->failed : -1;
    }

    // The type is one byte, so a real value is 0 to 255 and cannot be mistaken for -1.
    int32_t VC_CALL vc_event_chat_type(const vc_event* event)
    {
        const BridgeEvent* record = EventOf(event, BridgeEventKind::Chat);
        return record ? record->type : -1;
    }

    // The text belongs to the context: copy it to keep it past the next vc_event_get or
    // vc_connect.
    const char* VC_CALL vc_event_chat_message(const vc_event* event)
    {
        const BridgeEvent* record = EventOf(event, BridgeEventKind::Chat);
        return record ? record->text : nullptr;
    }

    const char* VC_CALL vc_event_chat_sender(const vc_event* event)
    {
        const BridgeEvent* record = EventOf(event, BridgeEventKind::Chat);
        return record ? record->sender : nullptr;
    }

    // The fallback is 0, which a sender without flags gives too, so check the event's type first.
    int32_t VC_CALL vc_event_chat_sender_flags(const vc_event* event)
    {
        const BridgeEvent* record = EventOf(event, BridgeEventKind::Chat);
        return record ? record->flags : 0;
    }

    int32_t VC_CALL vc_send_chat(vc_context* context, int32_t type, const char* text)
    {
        if (!text || !context)
            return -1;
        // Only the low byte is sent: 300 goes out as 44, and -1 as 255.
        return ClientOf(context)->SendChat(static_cast<uint8_t>(type & 0xFF), text);
    }

    int32_t VC_CALL vc_send_chat_tell(vc_context* context, const char* name, const char* text)
    {
        if (!name || !text || !context)
            return -1;
        return ClientOf(context)->SendTell(name, text);
    }

    int32_t VC_CALL vc_event_player_type(const vc_event* event)
    {
        const BridgeEvent* record = EventOf(event, BridgeEventKind::Player);
        return record ? record->type : -1;
    }

    const char* VC_CALL vc_event_player_name(const vc_event* event)
    {
        const BridgeEvent* record = EventOf(event, BridgeEventKind::Player);
        // A player event keeps its name in the field that holds a chat event's message.
        return record ? record->text : nullptr;
    }

    int32_t VC_CALL vc_event_player_name_flags(const vc_event* event)
    {
        const BridgeEvent* record = EventOf(event, BridgeEventKind::Player);
        return record ? record->flags : 0;
    }

} // extern "C"
