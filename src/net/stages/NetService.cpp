/*
 * Builds the login chain backwards: asking for a stage first asks for its predecessor, down to a
 * root that is made once and kept. The action methods share one order: trim and check any input,
 * fetch the stage they build on, cut off what hangs behind it, then create the new stage and try
 * it. A stored stage pointer counts only while its chain still leads to the root, so the pointers
 * to cut stages need no clearing. Character lists, logins and creations need a current account
 * login, and a game session needs a current character login.
 */
#include "NetService.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "core/system/HexText.h"
#include "data/vfs/VirtualFileSystem.h"
#include "AccountCreationStage.h"
#include "AccountLoginStage.h"
#include "CharacterCreationStage.h"
#include "CharacterListStage.h"
#include "CharacterLoginStage.h"
#include "net/bridge/ChatBridge.h"
#include "InitializationStage.h"
#include "LostPasswordStage.h"
#include "net/session/NetNeighbours.h"
#include "net/wire/NetTimer.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ProtocolConstants.h"
#include "ServerConnectStage.h"

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace Corvanth
{

namespace
{

// Guards g_characterName, which CharacterLogin writes; GetCurrentCharacterName returns a copy, so
// no reference outlives the lock.
std::mutex g_characterNameLock;
std::string g_characterName;
std::atomic<bool> g_chatBridgeSetting{false};

// The key text of a login name: lowered A-Z, trimmed, UTF-8, in hex.
std::string KeyOf(std::u16string_view text)
{
    // Only A-Z is lowered, so names that differ in the case of an accented letter get different
    // keys. For example, " Ab " becomes "ab" and then 6162.
    return HexEncode(ToUtf8(Trim(ToLowerAscii(text))));
}

void RequireName(const std::u16string& trimmed, const char* message)
{
    if (trimmed.empty())
        throw std::invalid_argument(message);
}

} // namespace

void ScrambleCharacterPassword(std::u16string& password)
{
    for (std::size_t i = 0; i < password.size(); ++i)
    {
        // Only the letters A-Z and a-z change, and capitals are lowered first, so the case of a
        // password is lost. The index is mixed in so that a repeated letter does not repeat in the
        // result: in "Bb" both units become 0x62, and XOR with 0 and 1 gives 0x62 and 0x63 before
        // the constant is applied.
        char16_t unit = password[i];
        if (unit >= u'A' && unit <= u'Z')
            unit = static_cast<char16_t>(unit + 32);
        if (unit >= u'a' && unit <= u'z')
            unit = static_cast<char16_t>(unit ^ static_cast<char16_t>(i) ^ kCharacterPasswordScramble);
        password[i] = unit;
    }
}

std::string GetCurrentCharacterName()
{
    std::lock_guard guard(g_characterNameLock);
    return g_characterName;
}

void SetChatBridgeSetting(bool enabled)
{
    g_chatBridgeSetting.store(enabled);
}

bool GetChatBridgeSetting()
{
    return g_chatBridgeSetting.load();
}

NetService::NetService(std::unique_ptr<NetTimer> timer, RefPtr<VirtualFileSystem> fileSystem,
                       const ApplicationObjects& applicationObjects)
    : m_fileSystem(std::move(fileSystem)), m_applicationObjects(applicationObjects), m_timer(std::move(timer))
{
    // The checks read the members because the parameters have already been moved from.
    if (m_timer == nullptr)
        ThrowNullPointerException("timer");
    if (m_fileSystem == nullptr)
        ThrowNullPointerException("fileSystem");
    for (ApplicationObject* object : m_applicationObjects)
        if (object == nullptr)
            ThrowNullPointerException("applicationObjects");
    // Comes last, when the members are checked. The derived class is not constructed yet, so the
    // bridge's constructor must not call the pure virtual methods of the service.
    m_chatBridge = std::make_unique<ChatBridge>(*this);
}

// Defaulted here because NetTimer and ChatBridge are incomplete in the header, and unique_ptr
// needs the full types to delete them.
NetService::~NetService() = default;

void NetService::Register(NetService* service, NamedObjectRegistry* guiManager)
{
    if (guiManager == nullptr)
        ThrowNullPointerException("guiManager");
    guiManager->SetNamedObject("Net", service);
}

NetService* NetService::Get(NamedObjectRegistry* guiManager)
{
    if (guiManager == nullptr)
        ThrowNullPointerException("guiManager");
    return dynamic_cast<NetService*>(guiManager->GetNamedObject("Net"));
}

void NetService::SetServerList(std::vector<ServerInfo> servers)
{
    m_servers = std::move(servers);
    // An empty list leaves the previous selection in place.
    if (!m_servers.empty())
        SelectServer(m_servers.front());
}

void NetService::SelectServer(const ServerInfo& server)
{
    ConnectionStage* anchor = GetServerListStage();
    // Choosing the same server again keeps the existing chain.
    if (server == m_selectedServer)
        return;
    m_selectedServer = server;
    // The connect stage reads the selected server when it executes, so what hangs behind the
    // server list is cut and the next login builds a new connection.
    anchor->CancelSuccessor();
}

AccountLoginStage* NetService::AccountLogin(std::u16string_view account, std::u16string_view password)
{
    const std::u16string trimmedAccount = Trim(account);
    const std::u16string trimmedPassword = Trim(password);
    RequireName(trimmedAccount, "account: Must not just be whitespace.");
    CheckTextField(trimmedAccount, "account", GetMaxAccountNameLength());
    CheckTextField(trimmedPassword, "password", GetMaxAccountPasswordLength());
    // The checks come before this point, so rejected input throws while the chain and the stored
    // names are still untouched.
    ConnectionStage* anchor = GetNegotiationStage();
    anchor->CancelSuccessor();
    // Dots separate the parts because hex text cannot contain them: account "Ab" on a server named
    // "12" gives "A-6162.S-3132.".
    m_accountKeyPrefix = "A-" + KeyOf(trimmedAccount) + ".S-" + HexEncode(m_selectedServer.name) + ".";
    m_accountName = trimmedAccount;
    m_accountLoginStage = CreateAccountLoginStage(trimmedAccount, trimmedPassword);
    AccountLoginStage* stage = m_accountLoginStage;
    stage->Try();
    return stage;
}

CharacterLoginStage* NetService::CharacterLogin(std::u16string_view name, std::u16string_view password)
{
    const std::u16string trimmedName = Trim(name);
    const std::u16string trimmedPassword = Trim(password);
    RequireName(trimmedName, "name: Must not just be whitespace.");
    CheckTextField(trimmedName, "name", GetMaxCharacterNameLength());
    CheckTextField(trimmedPassword, "password", GetMaxCharacterPasswordLength());
    // Throws when no account login is current, before anything is cut or stored; this also ensures
    // that m_accountKeyPrefix has been set.
    ConnectionStage* anchor = GetAccountLoginStage();
    anchor->CancelSuccessor();
    m_characterKeyPrefix = m_accountKeyPrefix + "C-" + KeyOf(trimmedName) + ".";
    m_characterName = trimmedName;
    {
        std::lock_guard guard(g_characterNameLock);
        g_characterName = ToUtf8(trimmedName);
    }
    m_characterLoginStage = CreateCharacterLoginStage(trimmedName, trimmedPassword);
    CharacterLoginStage* stage = m_characterLoginStage;
    stage->Try();
    return stage;
}

CharacterListStage* NetService::StartCharacterList()
{
    ConnectionStage* anchor = GetAccountLoginStage();
    anchor->CancelSuccessor();
    // This stage is stored in no member, so Trace does not name it and no getter returns it.
    CharacterListStage* stage = CreateCharacterListStage();
    stage->Try();
    return stage;
}

AccountCreationStage* NetService::CreateAccount(std::u16string_view account, std::u16string_view password,
                                                std::u16string_view email)
{
    const std::u16string trimmedAccount = Trim(account);
    const std::u16string trimmedPassword = Trim(password);
    const std::u16string trimmedEmail = Trim(email);
    RequireName(trimmedAccount, "account: Must not just be whitespace.");
    CheckTextField(trimmedAccount, "account", GetMaxAccountNameLength());
    CheckTextField(trimmedPassword, "password", GetMaxAccountPasswordLength());
    CheckTextField(trimmedEmail, "email", GetMaxEmailLength());
    const std::size_t at = trimmedEmail.find(u'@');
    // The size test comes first because size() - 2 would wrap around for shorter text. The first @
    // needs a character on each side: "a@b" has it at 1 with a limit of 1 and passes, while "ab@"
    // has it at 2 and throws.
    if (trimmedEmail.size() < 3 || at == std::u16string::npos || at == 0 || at > trimmedEmail.size() - 2)
        throw std::invalid_argument("email: Invalid e-mail address.");
    ConnectionStage* anchor = GetServerListStage();
    anchor->CancelSuccessor();
    AccountCreationStage* stage = CreateAccountCreationStage(trimmedAccount, trimmedPassword, trimmedEmail);
    // Account creation, character creation and lost password share this slot, so a new request
    // replaces the previous pointer.
    m_requestStage = stage;
    stage->Try();
    return stage;
}

CharacterCreationStage* NetService::CreateCharacter(std::u16string_view name, std::u16string_view password,
                                                    bool female)
{
    const std::u16string trimmedName = Trim(name);
    const std::u16string trimmedPassword = Trim(password);
    RequireName(trimmedName, "name: Must not just be whitespace.");
    CheckTextField(trimmedName, "name", GetMaxCharacterNameLength());
    CheckTextField(trimmedPassword, "password", GetMaxCharacterPasswordLength());
    ConnectionStage* anchor = GetAccountLoginStage();
    anchor->CancelSuccessor();
    CharacterCreationStage* stage = CreateCharacterCreationStage(trimmedName, trimmedPassword, female);
    m_requestStage = stage;
    stage->Try();
    return stage;
}

LostPasswordStage* NetService::RequestLostPassword(std::u16string_view account)
{
    const std::u16string trimmedAccount = Trim(account);
    RequireName(trimmedAccount, "account: Must not just be whitespace.");
    CheckTextField(trimmedAccount, "account", GetMaxAccountNameLength());
    // Anchored at the server list and not at negotiation, so the cut also takes the old connect
    // stage and the request gets a fresh one.
    ConnectionStage* anchor = GetServerListStage();
    anchor->CancelSuccessor();
    LostPasswordStage* stage = CreateLostPasswordStage(trimmedAccount);
    m_requestStage = stage;
    stage->Try();
    return stage;
}

ConnectionStage* NetService::StartGameSession()
{
    ConnectionStage* anchor = GetCharacterLoginStage();
    anchor->CancelSuccessor();
    m_gameSession = CreateGameSession();
    ConnectionStage* session = m_gameSession;
    session->Try();
    return session;
}

ConnectionStage* NetService::GetInitializationStage()
{
    if (m_initializationStage == nullptr)
        m_initializationStage = GC::New<InitializationStage>(this);
    return m_initializationStage;
}

ConnectionStage* NetService::GetServerListStage()
{
    if (IsCurrentStage(m_serverListStage) == nullptr)
        m_serverListStage = CreateServerListStage();
    return m_serverListStage;
}

ConnectionStage* NetService::GetServerConnectStage()
{
    if (IsCurrentStage(m_connectStage) == nullptr)
        m_connectStage = CreateServerConnectStage();
    return m_connectStage;
}

ConnectionStage* NetService::GetNegotiationStage()
{
    if (IsCurrentStage(m_negotiationStage) == nullptr)
        m_negotiationStage = CreateNegotiationStage();
    return m_negotiationStage;
}

AccountLoginStage* NetService::GetAccountLoginStage()
{
    // A missing login cannot be built on demand like the stages above, because it needs the user's
    // input.
    if (IsCurrentStage(m_accountLoginStage) == nullptr)
        ThrowNullPointerException("accountLoginStage");
    return m_accountLoginStage;
}

CharacterLoginStage* NetService::GetCharacterLoginStage()
{
    if (IsCurrentStage(m_characterLoginStage) == nullptr)
        ThrowNullPointerException("characterLoginStage");
    return m_characterLoginStage;
}

ConnectionStage* NetService::GetGameSession()
{
    if (IsCurrentStage(m_gameSession) == nullptr)
        ThrowNullPointerException("gameSession");
    return m_gameSession;
}

ConnectionStage* NetService::FindGameSession()
{
    return IsCurrentStage(m_gameSession);
}

ConnectionStage* NetService::IsCurrentStage(ConnectionStage* stage)
{
    // Fetching the root creates it when needed, even for a null stage. A stage that was cut off
    // has another root and gives null.
    ConnectionStage* root = GetInitializationStage();
    if (stage != nullptr && stage->GetRoot() == root)
        return stage;
    return nullptr;
}

void NetService::CheckTextField(std::u16string_view text, const char* fieldName, std::size_t maxLength) const
{
    // The length counts UTF-16 units, so a character stored as a surrogate pair counts as two;
    // text of exactly maxLength passes.
    if (text.size() > maxLength)
        throw std::invalid_argument(std::string(fieldName) + ": Too many characters.");
    if (AllowsUnicode())
        return;
    if (!IsLatin1Text(text))
        throw std::invalid_argument(std::string(fieldName) + ": Unicode characters not supported.");
}

ConnectionStage* NetService::CreateServerListStage()
{
    return GC::New<InitializationStage>(this, GetInitializationStage());
}

ConnectionStage* NetService::CreateServerConnectStage()
{
    return GC::New<ServerConnectStage>(this, GetServerListStage());
}

ConnectionStage* NetService::CreateNegotiationStage()
{
    return GC::New<InitializationStage>(this, GetServerConnectStage());
}

void NetService::Trace()
{
    // The members are plain pointers, so each collected object the service refers to must be named
    // here, or the collector could destroy it while the service still points at it. A new member
    // of that kind needs its own line.
    GC::AddRoot(m_client);
    for (ApplicationObject* object : m_applicationObjects)
        GC::AddRoot(object);
    GC::AddRoot(m_requestStage);
    GC::AddRoot(m_initializationStage);
    GC::AddRoot(m_serverListStage);
    GC::AddRoot(m_connectStage);
    GC::AddRoot(m_negotiationStage);
    GC::AddRoot(m_accountLoginStage);
    GC::AddRoot(m_characterLoginStage);
    GC::AddRoot(m_gameSession);
}

} // namespace Corvanth
