#pragma once
// The eleven chat and notification categories the server may send: the mask it last confirmed
// (channel 100, sub-code 65) and the mask the player asked for; each change sends the whole
// requested mask (100: 67, short mask) and the mask request (100: 68). Kept by the session for
// its whole life. Collectable; main thread only.

#include "net/models/ChatNotificationModel.h"

#include <cstdint>

namespace Corvanth
{

class NetworkClient;

class ClientChatNotificationModel final : public ChatNotificationModel
{
public:
    static constexpr int kCategoryCount = 11;

    // A null client throws the argument-null error.
    explicit ClientChatNotificationModel(NetworkClient* client);

    std::string GetCategoryName(int index) const override;
    int GetCategoryCount() const override { return kCategoryCount; }
    void SetCategoryEnabled(int index, bool enabled) override;
    // By the confirmed mask: the window shows what the server sends.
    bool IsCategoryEnabled(int index) const override;

    // The server's confirmation: both masks take the value; Changed when the confirmed one
    // changed.
    void Confirm(std::uint16_t mask);
    std::uint16_t GetConfirmedMask() const { return m_confirmed; }
    std::uint16_t GetRequestedMask() const { return m_requested; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ClientChatNotificationModel); }

protected:
    ~ClientChatNotificationModel() override = default;

private:
    NetworkClient* m_client;
    std::uint16_t m_confirmed = 0;
    std::uint16_t m_requested = 0;
};

} // namespace Corvanth
