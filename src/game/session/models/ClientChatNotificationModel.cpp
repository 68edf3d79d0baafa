/*
 * Keeps two bit masks over the notification categories, one requested and one confirmed.
 * SetCategoryEnabled changes only the requested mask and sends it; what IsCategoryEnabled answers
 * changes only once Confirm brings the server's mask.
 */
#include "ClientChatNotificationModel.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "net/wire/GameChannels.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/opacket.h"

namespace Corvanth
{
namespace
{

constexpr std::uint8_t kFeatureChannel = kChannelFeatureRequest;
constexpr std::uint8_t kSetMask = 67;
constexpr std::uint8_t kMaskRequest = 68;

// The position is the bit number in both masks: "Messages/Guild" at index 5 is bit 0x20.
// Reordering the names would attach them to other bits.
constexpr const char* kCategoryNames[ClientChatNotificationModel::kCategoryCount] = {
    "Messages/Broadcast", "Messages/Yell",  "Players/Peasants", "Players/Citizens",
    "Messages/Ally",      "Messages/Guild", "Messages/Whisper", "Messages/Emote",
    "Messages/Tell",      "Notifications/Login&Logout", "Notifications/Death"};

void CheckCategory(int index)
{
    if (index < 0 || index >= ClientChatNotificationModel::kCategoryCount)
        ThrowArgumentOutOfRangeException("index");
}

} // namespace

ClientChatNotificationModel::ClientChatNotificationModel(NetworkClient* client) : m_client(client)
{
    if (client == nullptr)
        ThrowNullPointerException("client");
}

std::string ClientChatNotificationModel::GetCategoryName(int index) const
{
    CheckCategory(index);
    return kCategoryNames[index];
}

void ClientChatNotificationModel::SetCategoryEnabled(int index, bool enabled)
{
    CheckCategory(index);
    // Built on the requested mask, so quick changes add up before any confirmation: from 0,
    // enabling 5 and then 0 sends 0x20 and then 0x21.
    const auto bit = static_cast<std::uint16_t>(1u << index);
    m_requested = static_cast<std::uint16_t>(enabled ? m_requested | bit : m_requested & ~bit);
    opacket mask(kFeatureChannel);
    mask.WriteByte(kSetMask);
    mask.WriteShort(m_requested);
    NetworkClient::Send(m_client, mask);
    opacket request(kFeatureChannel);
    request.WriteByte(kMaskRequest);
    NetworkClient::Send(m_client, request);
}

bool ClientChatNotificationModel::IsCategoryEnabled(int index) const
{
    CheckCategory(index);
    return (m_confirmed >> index & 1) != 0;
}

void ClientChatNotificationModel::Confirm(std::uint16_t mask)
{
    // Compared before the assignment, and both masks are set before handlers run. With 0x01
    // confirmed and 0x03 requested, confirming 0x01 resets the request without raising Changed.
    const bool changed = mask != m_confirmed;
    m_confirmed = mask;
    m_requested = mask;
    if (changed)
    {
        EventArgs args;
        RaiseChanged(args);
    }
}

void ClientChatNotificationModel::Trace()
{
    ChatNotificationModel::Trace();
    GC::AddRoot(m_client);
}

} // namespace Corvanth
