/*
 * Runs a session that reports success by itself: Execute sets a flag, and the next OnUpdate that
 * finds the stage still running clears it and succeeds. Incoming packets go to OfferPacket, and
 * outgoing chat is dropped.
 */
#include "EntrySession.h"

#include "data/vfs/VirtualFileSystem.h"

namespace Corvanth
{

EntrySession::EntrySession(NetService* service, ConnectionStage* previous) : GameSession(service, previous) {}

void EntrySession::Execute()
{
    GameSession::Execute();
    m_started = true;
}

void EntrySession::OnUpdate()
{
    GameSession::OnUpdate();
    // Succeeding inside Execute would raise Succeeded before the caller of Try subscribed.
    if (m_started && IsRunning())
    {
        // Cleared before Succeed, so a later or nested update can't succeed a second time.
        m_started = false;
        Succeed(0);
    }
}

void EntrySession::HandlePacket(NetworkPacketEventArgs& args)
{
    OfferPacket(args);
}

void EntrySession::SendChat(const std::u16string&) {}

void EntrySession::GetScreenEffectTimes(float& shakeSeconds, float& swaySeconds) const
{
    shakeSeconds = 0.0f;
    swaySeconds = 0.0f;
}

void EntrySession::GetStorm(std::uint8_t& flags, float& rate) const
{
    flags = 0;
    rate = 0.0f;
}

EntrySpriteManager::~EntrySpriteManager() = default;

void EntrySpriteManager::SetSharedResource(RefPtr<VirtualFileSystem> fileSystem)
{
    m_fileSystem = std::move(fileSystem);
}

void EntrySpriteManager::Refresh(float)
{
    ++m_refreshCount;
}

} // namespace Corvanth
