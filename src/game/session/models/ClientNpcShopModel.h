#pragma once
// The merchant's offer of one channel-79 packet (unscrambled): header, merchant appearance and
// the goods with their prices; Buy sends channel 57: the line's code as a short. Collectable;
// main thread only.

#include "NpcShopModel.h"
#include "net/wire/GameChannels.h"

#include <vector>

namespace Corvanth
{

class ClientGameSession;
class NetworkClient;
class ipacket;

class ClientNpcShopModel final : public NpcShopModel
{
public:
    static constexpr std::uint8_t kBuyChannel = kChannelNpcShopBuy;

    // A line whose object has no template is left out with one line on standard error. A null
    // client throws the argument-null error.
    ClientNpcShopModel(ClientGameSession& session, NetworkClient* client, ipacket& packet);

    int GetCount() const override { return static_cast<int>(m_goods.size()); }
    Model::ItemData* GetItem(int index) const override;
    Model::Creature* GetMerchant() const override { return m_merchant; }
    std::u16string GetMerchantName() const override { return m_merchantName; }
    std::int64_t GetPrice(int index) const override;
    void Buy(int index) override;

    // True when the header's third value was 0: the session announces the shop as ShopOpened
    // (BuyMarketOpened), else as ShopAltOpened (SellMarketOpened).
    bool GetFlag() const { return m_flag; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ClientNpcShopModel); }

protected:
    ~ClientNpcShopModel() override = default;

private:
    struct Line
    {
        int code = 0;
        Model::ItemData* item = nullptr;
        std::int64_t price = 0;
    };
    const Line& At(int index) const;

    NetworkClient* m_client;
    std::uint8_t m_firstHeader = 0;
    std::uint16_t m_secondHeader = 0;
    bool m_flag = false;
    Model::Creature* m_merchant = nullptr;
    std::u16string m_merchantName;
    std::vector<Line> m_goods;
};

} // namespace Corvanth
