#pragma once
// The scribery window's model: copies an item that lies in the player's inventory (channel 16:
// 47, its inventory cell code); the answer comes through OnSkillUseResult (SecondResult on
// success, FirstResult on failure), and Complete closes the window. Collectable; main thread
// only.

#include "game/session/stage/ClientGameSession.h"
#include "net/models/ObjectCreationRequest.h"
#include "net/wire/GameChannels.h"

namespace Corvanth
{

class NetworkClient;

class ClientScriberyModel final : public ObjectCreationRequest, public SkillUseListener
{
public:
    static constexpr std::uint8_t kChannel = kChannelUseSkill;
    static constexpr std::uint8_t kCopy = 47;

    // A null session or client throws the argument-null error.
    ClientScriberyModel(GameSession* session, NetworkClient* client);

    // The object lies in the inventory and has item data; null throws the argument-null error.
    bool CanUse(GCObject* object) const override;
    // "object: Can't copy!" (argument error) for an object CanUse refuses.
    void Execute(GCObject* object) override;
    void OnSkillUseResult(bool succeeded) override;

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ClientScriberyModel); }

protected:
    ~ClientScriberyModel() override = default;

private:
    NetworkClient* m_client;
};

} // namespace Corvanth
