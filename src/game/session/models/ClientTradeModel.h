#pragma once
// One player-to-player trade as the server drives it on channel 57: the partner's offer and
// creature, the own offer of up to four inventory items, both agreement flags and the trade's
// number and stamp; the window's actions go out on channel 16 (43, ...). Created by the game
// session for the first channel-57 packet. Collectable; main thread only.

#include "net/models/TradeModel.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Corvanth
{

class ClientGameSession;
class MessageSink;
class NetworkClient;
class Object;
class ipacket;

namespace Model
{
class Creature;
class ItemData;
} // namespace Model

class ClientTradeModel final : public TradeModel
{
public:
    static constexpr int kSlotCount = 4;

    // A null network client or session throws the argument-null error; the sink receives the
    // trade's status texts.
    ClientTradeModel(NetworkClient* client, ClientGameSession* session, MessageSink* statusSink);

    GCObject* GetPartner() const override;
    // The initiated bit.
    bool GetStatus() const override { return m_initiated; }
    // The object lies in an inventory; null throws the argument-null error.
    bool CanTrade(GCObject* object) const override;
    GCObject* GetOwnItem(int index) const override;
    void SetOwnItem(int index, GCObject* item) override;
    int GetOwnSlotCount() const override { return kSlotCount; }
    int GetPartnerSlotCount() const override { return kSlotCount; }
    GCObject* GetPartnerItem(int index) const override;
    bool IsAccepted(bool ownSide) const override { return ownSide ? m_ownAgreed : m_partnerAgreed; }
    // Agree (with the last stamp) or disagree, then a refresh.
    void Accept(bool accept) override;
    void Cancel() override;

    // One channel-57 payload; true when it was a state record.
    bool ReadPacket(ipacket& packet);
    // Asks for the trade's state again, while the trade is known and open.
    void Refresh();
    std::int32_t GetTradeNumber() const { return m_tradeNumber; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ClientTradeModel); }

protected:
    ~ClientTradeModel() override = default;

private:
    void ReadState(ipacket& packet);
    void SendOffer();
    // Channel 16: 43, the request, the trade number; nothing while the number is unknown.
    void SendRequest(std::uint8_t request);

    NetworkClient* m_client;
    ClientGameSession* m_session;
    MessageSink* m_statusSink;
    std::uint32_t m_stamp = 0;
    std::int32_t m_tradeNumber = -1;
    Model::Creature* m_partner = nullptr;
    // The appearance record the partner was made from.
    std::vector<std::uint8_t> m_partnerAppearance;
    std::array<Object*, kSlotCount> m_ownOffer{};
    std::vector<Model::ItemData*> m_partnerOffer;
    bool m_initiated = false;
    bool m_ownAgreed = false;
    bool m_partnerAgreed = false;
};

} // namespace Corvanth
