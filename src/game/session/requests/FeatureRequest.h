#pragma once
// A window action that waits for the server's answer on channel 100: a one-shot query that
// listens on the session's packet event (behind every handler already there) from its
// construction until its reply arrives, then finishes with success or a failure text and stops
// listening. There is no time-out. Collectable; main thread only.

#include "net/session/PacketHandler.h"
#include "net/session/Query.h"
#include "net/wire/GameChannels.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Corvanth
{

class ipacket;

class FeatureRequest : public Query<FeatureRequest>, public UpdateHandler
{
public:
    static constexpr std::uint8_t kChannel = kChannelFeatureRequest;

    bool HandlePacket(NetworkPacketEventArgs& args) override;

    void Trace() override;

protected:
    // Starts listening; a session without a network client throws the argument-null error
    // before anything is subscribed.
    explicit FeatureRequest(GameSession* session);
    ~FeatureRequest() override = default;

    // How a reply ends the request.
    struct Outcome
    {
        bool success = false;
        std::string text = "Completion failed.";
    };
    static Outcome Succeeded() { return {true, {}}; }
    static Outcome FailedWith(std::string text) { return {false, std::move(text)}; }
    // The outcome of a channel-100 reply read from its first byte; none when it is not this
    // request's reply.
    virtual std::optional<Outcome> Read(ipacket& reply) = 0;
    // Just before a successful finish.
    virtual void OnSucceeding() {}

    FeatureRequest* GetSender() override { return this; }
};

// Takes attachment i out of a letter: sends channel 100: 2, medium letter, byte i; Taken is
// raised before Completed.
class TakeAttachmentRequest final : public FeatureRequest
{
public:
    TakeAttachmentRequest(GameSession* session, std::uint32_t letter, std::uint8_t item);

    Event<TakeAttachmentRequest, EventArgs>& Taken() { return m_taken; }
    std::uint8_t GetItem() const { return m_item; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(TakeAttachmentRequest); }

protected:
    ~TakeAttachmentRequest() override = default;
    std::optional<Outcome> Read(ipacket& reply) override;
    void OnSucceeding() override;

private:
    Event<TakeAttachmentRequest, EventArgs> m_taken;
    std::uint8_t m_item;
};

// A market purchase already sent; its reply is 34 and a result byte.
class PurchaseRequest final : public FeatureRequest
{
public:
    explicit PurchaseRequest(GameSession* session) : FeatureRequest(session) {}
    std::size_t GetSize() const override { return sizeof(PurchaseRequest); }

protected:
    ~PurchaseRequest() override = default;
    std::optional<Outcome> Read(ipacket& reply) override;
};

// A market offer already sent; its reply is 33 and a result byte.
class SellRequest final : public FeatureRequest
{
public:
    explicit SellRequest(GameSession* session) : FeatureRequest(session) {}
    std::size_t GetSize() const override { return sizeof(SellRequest); }

protected:
    ~SellRequest() override = default;
    std::optional<Outcome> Read(ipacket& reply) override;
};

// A letter already sent; its reply is one result byte.
class SendMailRequest final : public FeatureRequest
{
public:
    explicit SendMailRequest(GameSession* session) : FeatureRequest(session) {}
    std::size_t GetSize() const override { return sizeof(SendMailRequest); }

protected:
    ~SendMailRequest() override = default;
    std::optional<Outcome> Read(ipacket& reply) override;
};

} // namespace Corvanth
