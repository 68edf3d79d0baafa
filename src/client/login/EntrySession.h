/*
 * Fills in the interfaces of the two base classes without keeping any game state. The session's
 * queries return fixed values, its setters drop what they are given, and its one flag carries the
 * start from Execute to the update that reports success. The sprite manager keeps the client and
 * file system it is handed and counts its refreshes.
 */
#pragma once
// The stand-in game session behind the character login until the real one is joined to the
// client: it listens to the game connection, succeeds on the chain's next update and answers
// every question of the game with an empty value; its sprite manager holds no sprites. Main
// thread only.

#include "data/vfs/VirtualFileSystem.h"
#include "net/session/GameSession.h"
#include "net/session/SessionSpriteManager.h"

namespace Corvanth
{

class EntrySession final : public GameSession
{
public:
    EntrySession(NetService* service, ConnectionStage* previous);

    void HandlePacket(NetworkPacketEventArgs& args) override;
    void SendChat(const std::u16string& line) override;
    bool IsMapPatchPending() const override { return false; }
    // Null is a regular answer from this session, here as in GetOwnCharacter or CreateMarketQuery,
    // so a caller can't use the result unchecked.
    PostOfficeModel* OpenPostOffice() override { return nullptr; }
    // Empties the caller's list, so players from an earlier call don't linger in it.
    void GetOnlinePlayers(std::vector<OnlinePlayer>& players) const override { players.clear(); }
    bool IsPlayer(GCObject*) const override { return false; }
    ChatNotificationModel* GetChatNotifications() override { return nullptr; }
    GCObject* CreateEquipmentModel() override { return nullptr; }
    GCObject* CreateGmOperations() override { return nullptr; }
    std::int32_t GetCalendarDay() const override { return 0; }
    std::int32_t GetTimeOfDay() const override { return 0; }
    void SetCalendarDay(std::int32_t) override {}
    void SetWeatherCode(std::uint16_t) override {}
    void GetScreenEffectTimes(float& shakeSeconds, float& swaySeconds) const override;
    void GetStorm(std::uint8_t& flags, float& rate) const override;
    float GetSkyLevel() const override { return 1.0f; }
    std::uint16_t GetWeatherCode() const override { return 0; }
    std::string GetAmbientSoundName() const override { return {}; }
    // False means nothing was picked; the string stays as the caller passed it.
    bool PickAmbientEffectSound(std::string&) override { return false; }
    bool GetCaption(std::u16string&) const override { return false; }

    std::size_t GetSize() const override { return sizeof(EntrySession); }

protected:
    ~EntrySession() override = default;

    void Execute() override;
    void OnUpdate() override;
    std::int32_t GetSpriteId(GCObject*) const override { return 0; }
    GCObject* GetOwnCharacter() const override { return nullptr; }
    bool IsCurrentMap(std::int32_t) const override { return false; }
    MarketQuery* CreateMarketQuery(std::string_view) override { return nullptr; }

private:
    // True from the end of Execute until the update that succeeds, which limits each start to one
    // success.
    bool m_started = false;
};

class EntrySpriteManager final : public SessionSpriteManager
{
public:
    void SetNetworkClient(NetworkClient* client) override { m_client = client; }
    void SetApplicationObjects(ApplicationObject*, ApplicationObject*) override {}
    void SetSharedResource(RefPtr<VirtualFileSystem> fileSystem) override;

    void Refresh(float seconds);
    std::uint64_t GetRefreshCount() const { return m_refreshCount; }

    std::size_t GetSize() const override { return sizeof(EntrySpriteManager); }

protected:
    ~EntrySpriteManager() override;

private:
    NetworkClient* m_client = nullptr;
    // The counted reference keeps the file system alive for as long as this manager holds it.
    RefPtr<VirtualFileSystem> m_fileSystem;
    // Goes up by one per Refresh, whatever time is passed in: three calls give 3.
    std::uint64_t m_refreshCount = 0;
};

} // namespace Corvanth
