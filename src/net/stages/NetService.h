#pragma once
// The one object through which the windows and the game reach the network, registered as "Net":
// checks the user's input, owns the current stage of each kind, rebuilds the login chain when
// the user changes something, and holds the network client. Main thread only.

#include "core/GCObject.h"
#include "core/RefCounted.h"
#include "net/session/NetNeighbours.h"
#include "ServerInfo.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Corvanth
{

class AccountCreationStage;
class ChatBridge;
class AccountLoginStage;
class CharacterCreationStage;
class CharacterListStage;
class CharacterLoginStage;
class ConnectionStage;
class LostPasswordStage;
class NamedObjectRegistry;
class NetTimer;
class NetworkClient;
class SessionSpriteManager;
class VirtualFileSystem;

// Scrambles a copy of a character password in place just before it is written into a request.
void ScrambleCharacterPassword(std::u16string& password);

// The character name of the last character login (UTF-8), which the crash report prints.
std::string GetCurrentCharacterName();

// The process-wide flag of the "API" setting that the per-frame poll hands to the chat bridge;
// the settings code applies the user's value here.
void SetChatBridgeSetting(bool enabled);
bool GetChatBridgeSetting();

class NetService : public virtual GCObject
{
public:
    static void Register(NetService* service, NamedObjectRegistry* guiManager);
    // Null when "Net" is missing or not a net service.
    static NetService* Get(NamedObjectRegistry* guiManager);

    void SetServerList(std::vector<ServerInfo> servers);
    const std::vector<ServerInfo>& GetServerList() const { return m_servers; }
    const ServerInfo& GetSelectedServer() const { return m_selectedServer; }
    void SelectServer(const ServerInfo& server);

    // Each returns the new stage, already tried.
    AccountLoginStage* AccountLogin(std::u16string_view account, std::u16string_view password);
    CharacterLoginStage* CharacterLogin(std::u16string_view name, std::u16string_view password);
    CharacterListStage* StartCharacterList();
    AccountCreationStage* CreateAccount(std::u16string_view account, std::u16string_view password,
                                        std::u16string_view email);
    CharacterCreationStage* CreateCharacter(std::u16string_view name, std::u16string_view password,
                                            bool female);
    LostPasswordStage* RequestLostPassword(std::u16string_view account);
    ConnectionStage* StartGameSession();

    ConnectionStage* GetInitializationStage();
    ConnectionStage* GetServerListStage();
    ConnectionStage* GetServerConnectStage();
    // The connect stage of the current chain, or null; never builds one.
    ConnectionStage* FindServerConnectStage() { return IsCurrentStage(m_connectStage); }
    ConnectionStage* GetNegotiationStage();
    // Null-argument error when the stage is not current.
    AccountLoginStage* GetAccountLoginStage();
    CharacterLoginStage* GetCharacterLoginStage();
    ConnectionStage* GetGameSession();
    // Null when the game session is not current.
    ConnectionStage* FindGameSession();
    ConnectionStage* GetRequestStage() const { return m_requestStage; }

    // The stage when it still hangs on the current root, else null.
    ConnectionStage* IsCurrentStage(ConnectionStage* stage);
    void CheckTextField(std::u16string_view text, const char* fieldName, std::size_t maxLength) const;

    NetworkClient* GetClient() const { return m_client; }
    void SetClient(NetworkClient* client) { m_client = client; }
    NetTimer& GetTimer() const { return *m_timer; }
    const RefPtr<VirtualFileSystem>& GetFileSystem() const { return m_fileSystem; }
    // One of the three application objects (index 0 to 2); never null.
    ApplicationObject* GetApplicationObject(std::size_t index) const
    {
        return m_applicationObjects.at(index);
    }
    // The local chat-bridge listener; closed when the service is destroyed.
    ChatBridge& GetChatBridge() const { return *m_chatBridge; }

    const std::string& GetAccountKeyPrefix() const { return m_accountKeyPrefix; }
    const std::string& GetCharacterKeyPrefix() const { return m_characterKeyPrefix; }
    const std::u16string& GetAccountName() const { return m_accountName; }
    const std::u16string& GetCharacterName() const { return m_characterName; }

    virtual bool AllowsUnicode() const = 0;
    // Whether a new account must confirm its e-mail address before it can log in.
    virtual bool RequiresEmailVerification() const = 0;
    virtual std::size_t GetMaxAccountNameLength() const = 0;
    virtual std::size_t GetMaxCharacterNameLength() const = 0;
    virtual std::size_t GetMaxEmailLength() const = 0;
    virtual std::size_t GetMaxAccountPasswordLength() const = 0;
    virtual std::size_t GetMaxCharacterPasswordLength() const = 0;

    virtual ConnectionStage* CreateServerConnectStage();
    // A pass-through stage: a service without negotiation goes straight from connect to login.
    virtual ConnectionStage* CreateNegotiationStage();
    virtual AccountCreationStage* CreateAccountCreationStage(const std::u16string& account,
                                                             const std::u16string& password,
                                                             const std::u16string& email) = 0;
    virtual CharacterCreationStage*
    CreateCharacterCreationStage(const std::u16string& name, const std::u16string& password, bool female) = 0;
    virtual AccountLoginStage* CreateAccountLoginStage(const std::u16string& account,
                                                       const std::u16string& password) = 0;
    virtual CharacterLoginStage* CreateCharacterLoginStage(const std::u16string& name,
                                                           const std::u16string& password) = 0;
    virtual LostPasswordStage* CreateLostPasswordStage(const std::u16string& account) = 0;
    virtual CharacterListStage* CreateCharacterListStage() = 0;
    virtual ConnectionStage* CreateGameSession() = 0;
    virtual void OnClientCreated() {}
    // A new sprite manager of the world for a game session being built.
    virtual SessionSpriteManager* NewSpriteManager() = 0;

    void Trace() override;

protected:
    // The timer, the file system and every application object must be non-null.
    NetService(std::unique_ptr<NetTimer> timer, RefPtr<VirtualFileSystem> fileSystem,
               const ApplicationObjects& applicationObjects);
    ~NetService() override;

    // The server-list stage behind the root; a pass-through stage unless overridden.
    virtual ConnectionStage* CreateServerListStage();

private:
    NetworkClient* m_client = nullptr;
    RefPtr<VirtualFileSystem> m_fileSystem;
    ApplicationObjects m_applicationObjects{};
    std::vector<ServerInfo> m_servers;
    ServerInfo m_selectedServer;
    std::unique_ptr<NetTimer> m_timer;
    std::unique_ptr<ChatBridge> m_chatBridge;
    ConnectionStage* m_requestStage = nullptr;
    ConnectionStage* m_initializationStage = nullptr;
    ConnectionStage* m_serverListStage = nullptr;
    ConnectionStage* m_connectStage = nullptr;
    ConnectionStage* m_negotiationStage = nullptr;
    AccountLoginStage* m_accountLoginStage = nullptr;
    CharacterLoginStage* m_characterLoginStage = nullptr;
    ConnectionStage* m_gameSession = nullptr;
    std::string m_accountKeyPrefix;
    std::string m_characterKeyPrefix;
    std::u16string m_accountName;
    std::u16string m_characterName;
};

} // namespace Corvanth
