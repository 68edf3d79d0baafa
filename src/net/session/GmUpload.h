#pragma once
// A game master's file upload: channel 95 (kind, id), the bytes in channel-93 packets of at most
// 1,024 bytes, an empty channel 94; the reply on channel 97 finishes it. Main thread only.

#include "GmUploadQuery.h"
#include "PacketHandler.h"
#include "net/wire/GameChannels.h"

#include <cstdint>
#include <span>

namespace Corvanth
{

class GmUpload final : public GmUploadQuery, public UpdateHandler
{
public:
    static constexpr std::uint8_t kStartChannel = kChannelGmUploadStart;
    static constexpr std::uint8_t kDataChannel = kChannelGmUploadData;
    static constexpr std::uint8_t kEndChannel = kChannelGmUploadEnd;
    static constexpr std::uint8_t kReplyChannel = kChannelGmUploadReply;
    static constexpr std::size_t kChunkBytes = 1024;

    explicit GmUpload(GameSession* session);

    // Listens, then sends the whole upload (argument-null error without a network client).
    void Start(std::uint8_t kind, std::uint16_t id, std::span<const std::uint8_t> bytes);
    bool HandlePacket(NetworkPacketEventArgs& args) override;

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(GmUpload); }
};

} // namespace Corvanth
