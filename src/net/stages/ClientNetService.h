#pragma once
// The game client's net service: Latin-1 login texts with the client's limits, the full login
// chain (server list, connect, negotiation, logins, requests, game session) and the per-frame
// network poll. Main thread only.

#include "NetService.h"

namespace Corvanth
{

class ClientStageFactory;
class ParentalControls;

class ClientNetService : public NetService
{
public:
    // The neighbours must outlive the service.
    ClientNetService(std::unique_ptr<NetTimer> timer, RefPtr<VirtualFileSystem> fileSystem,
                     const ApplicationObjects& applicationObjects, ClientStageFactory* stageFactory,
                     ParentalControls* parentalControls);

    // Once per frame: the network client, the timer, the time-out sweep of the chain, then the
    // chat-bridge listener.
    void Poll();

    ParentalControls& GetParentalControls() const { return *m_parentalControls; }

    bool AllowsUnicode() const override { return false; }
    // The client's own accounts log in at once; a test stands in for a service that sends a
    // confirmation mail first.
    bool RequiresEmailVerification() const override { return m_requiresEmailVerification; }
    void SetRequiresEmailVerification(bool required) { m_requiresEmailVerification = required; }
    std::size_t GetMaxAccountNameLength() const override { return 15; }
    std::size_t GetMaxCharacterNameLength() const override { return 12; }
    std::size_t GetMaxEmailLength() const override { return 30; }
    std::size_t GetMaxAccountPasswordLength() const override { return 15; }
    std::size_t GetMaxCharacterPasswordLength() const override { return 12; }

    ConnectionStage* CreateNegotiationStage() override;
    AccountCreationStage* CreateAccountCreationStage(const std::u16string& account,
                                                     const std::u16string& password,
                                                     const std::u16string& email) override;
    CharacterCreationStage* CreateCharacterCreationStage(const std::u16string& name,
                                                         const std::u16string& password,
                                                         bool female) override;
    AccountLoginStage* CreateAccountLoginStage(const std::u16string& account,
                                               const std::u16string& password) override;
    CharacterLoginStage* CreateCharacterLoginStage(const std::u16string& name,
                                                   const std::u16string& password) override;
    LostPasswordStage* CreateLostPasswordStage(const std::u16string& account) override;
    CharacterListStage* CreateCharacterListStage() override;
    ConnectionStage* CreateGameSession() override;
    SessionSpriteManager* NewSpriteManager() override;

    std::size_t GetSize() const override { return sizeof(ClientNetService); }

protected:
    ~ClientNetService() override = default;

    ConnectionStage* CreateServerListStage() override;

private:
    ClientStageFactory* m_stageFactory;
    ParentalControls* m_parentalControls;
    bool m_requiresEmailVerification = false;
};

} // namespace Corvanth
