#pragma once
// The letters of one letter list (channel 100, sub-code 1): opens and deletes letters, and
// listens on the session's packet event for the opened letters (sub-code 2) and refusals (12)
// until it is closed. Collectable; main thread only.

#include "net/models/MessageListModel.h"
#include "net/session/PacketHandler.h"
#include "net/wire/GameChannels.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace Corvanth
{

class ClientGameSession;
class ipacket;

class ClientMailInboxModel final : public MessageListModel, public UpdateHandler
{
public:
    static constexpr std::uint8_t kChannel = kChannelFeatureRequest;

    // Reads the list after its sub-code and starts listening.
    ClientMailInboxModel(ClientGameSession* session, ipacket& reply);

    int GetCount() const override { return static_cast<int>(m_letters.size()); }
    std::string GetDate(int index) const override;
    std::u16string GetFrom(int index) const override;
    std::u16string GetSubject(int index) const override;
    bool HasPackage(int index) const override;
    bool IsUnopened(int index) const override;
    bool IsMessageFor(int index, GCObject* object) const override;
    void DeleteMessage(int index) override;
    void OpenMessage(int index) override;

    bool HandlePacket(NetworkPacketEventArgs& args) override;
    std::size_t GetPendingCount() const { return m_pending.size(); }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ClientMailInboxModel); }

protected:
    ~ClientMailInboxModel() override = default;

    // Closing stops the listening.
    void RaiseClosed(EventArgs& args) override;

private:
    struct Letter
    {
        std::string date;
        bool busy = false;
        std::u16string sender;
        std::u16string subject;
        std::uint8_t itemFlag = 0;
        bool read = false;
        std::uint32_t number = 0;
    };
    Letter& At(int index);
    const Letter& At(int index) const;
    void SendRequest(std::uint8_t subCode, std::uint32_t letter);

    ClientGameSession* m_session;
    std::vector<Letter> m_letters;
    std::deque<std::uint32_t> m_pending;
};

} // namespace Corvanth
