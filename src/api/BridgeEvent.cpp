/*
 * Fills one event record in place for each kind. The other setters start from SetConnect(false),
 * which resets every field, so nothing of an earlier event remains, then set their own kind and
 * values. The chat and player setters return false when memory for a text runs out, with kind and
 * numbers already set.
 */
#include "api/BridgeEvent.h"

#include <new>

namespace Corvanth
{

namespace
{

bool CopyText(std::string& target, std::string_view text) noexcept
{
    try
    {
        // Without a zero byte find gives npos and substr keeps the whole text.
        target.assign(text.substr(0, text.find('\0')));
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

} // namespace

void BridgeEvent::SetConnect(bool connectFailed) noexcept
{
    kind = BridgeEventKind::Connect;
    failed = connectFailed ? 1 : 0;
    type = 0;
    flags = 0;
    text.clear();
    sender.clear();
}

void BridgeEvent::SetDisconnect() noexcept
{
    SetConnect(false);
    kind = BridgeEventKind::Disconnect;
}

bool BridgeEvent::SetChat(std::uint8_t chatType, std::string_view message, std::string_view senderName,
                          std::uint16_t senderFlags) noexcept
{
    SetConnect(false);
    kind = BridgeEventKind::Chat;
    type = chatType;
    flags = senderFlags;
    return CopyText(text, message) && CopyText(sender, senderName);
}

bool BridgeEvent::SetPlayer(std::uint8_t playerType, std::string_view name, std::uint16_t nameFlags) noexcept
{
    SetConnect(false);
    kind = BridgeEventKind::Player;
    type = playerType;
    flags = nameFlags;
    return CopyText(text, name);
}

} // namespace Corvanth
