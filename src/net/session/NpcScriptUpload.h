#pragma once
// Saving one NPC script: Send encodes and sends the record (or fails at once when it does not
// fit a packet); the server's reply on channel 89 finishes it with its messages. Main thread.

#include "NpcScriptInfo.h"
#include "PacketHandler.h"
#include "Query.h"
#include "net/wire/GameChannels.h"
#include "net/wire/opacket.h"

namespace Corvanth
{

// What the script editor sees of a save.
class NpcScriptUploadQuery : public Query<NpcScriptUploadQuery>
{
public:
    virtual void Send(const NpcScriptInfo& script) = 0;
    // The server's text lines of the last reply, joined with "\n".
    virtual std::u16string GetOutput() const = 0;

protected:
    ~NpcScriptUploadQuery() override = default;
    NpcScriptUploadQuery* GetSender() override { return this; }
};

class NpcScriptUpload final : public NpcScriptUploadQuery, public UpdateHandler
{
public:
    static constexpr std::uint8_t kRequestChannel = kChannelNpcScriptSave;
    static constexpr std::uint8_t kReplyChannel = kChannelNpcScriptSaveReply;
    static constexpr std::size_t kMaxPayload = 32766;

    explicit NpcScriptUpload(GameSession* session);

    // The payload of the save request: its length, the whole script counted; the bytes are
    // written into packet only when they fit.
    static std::size_t Encode(const NpcScriptInfo& script, opacket& packet);

    void Send(const NpcScriptInfo& script) override;
    std::u16string GetOutput() const override { return m_output; }
    bool HandlePacket(NetworkPacketEventArgs& args) override;

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(NpcScriptUpload); }

private:
    std::u16string m_output;
};

// Cuts UTF-8 text to at most maxBytes without splitting a character.
std::string CutUtf8(std::string_view text, std::size_t maxBytes);
// UTF-8 from the server, decoded leniently; a text even lenient decoding refuses is empty.
std::u16string DecodeServerUtf8(std::string_view bytes);

} // namespace Corvanth
