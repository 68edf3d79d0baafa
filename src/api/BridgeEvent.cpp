#include "api/BridgeEvent.h"

#include <new>

namespace Corvanth
{

namespace
{

std::unique_ptr<BridgeEvent> MakeEvent(BridgeEventKind kind) noexcept
{
    std::unique_ptr<BridgeEvent> event(new (std::nothrow) BridgeEvent());
    if (event)
        event->kind = kind;
    return event;
}

// The texts are copied up to their first zero byte: callers read them as C strings.
bool CopyText(std::string& target, std::string_view text) noexcept
{
    try
    {
        target.assign(text.substr(0, text.find('\0')));
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

} // namespace

std::unique_ptr<BridgeEvent> BridgeEvent::MakeConnect(bool failed) noexcept
{
    auto event = MakeEvent(BridgeEventKind::Connect);
    if (event)
        event->failed = failed ? 1 : 0;
    return event;
}

std::unique_ptr<BridgeEvent> BridgeEvent::MakeDisconnect() noexcept
{
    return MakeEvent(BridgeEventKind::Disconnect);
}

std::unique_ptr<BridgeEvent> BridgeEvent::MakeChat(std::uint8_t chatType, std::string_view message,
                                                   std::string_view sender,
                                                   std::uint16_t senderFlags) noexcept
{
    auto event = MakeEvent(BridgeEventKind::Chat);
    if (!event || !CopyText(event->text, message) || !CopyText(event->sender, sender))
        return nullptr;
    event->type = chatType;
    event->flags = senderFlags;
    return event;
}

std::unique_ptr<BridgeEvent> BridgeEvent::MakePlayer(std::uint8_t playerType, std::string_view name,
                                                     std::uint16_t nameFlags) noexcept
{
    auto event = MakeEvent(BridgeEventKind::Player);
    if (!event || !CopyText(event->text, name))
        return nullptr;
    event->type = playerType;
    event->flags = nameFlags;
    return event;
}

} // namespace Corvanth
