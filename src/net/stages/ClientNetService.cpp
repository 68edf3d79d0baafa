/*
 * Builds the client's login chain and drives it once per frame. Each Create method makes a stage
 * whose constructor links it behind its predecessor, so creating a stage already changes the
 * chain. Account creation, account login and lost password follow the negotiation; character
 * creation, login and list follow the account login. Server list, game session and sprite manager
 * come from the stage factory, and Poll moves packets, time and time-outs through it all.
 */
#include "ClientNetService.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/vfs/VirtualFileSystem.h"
#include "AccountCreationStage.h"
#include "AccountLoginStage.h"
#include "CharacterCreationStage.h"
#include "CharacterListStage.h"
#include "CharacterLoginStage.h"
#include "net/bridge/ChatBridge.h"
#include "LostPasswordStage.h"
#include "NegotiationStage.h"
#include "net/session/NetNeighbours.h"
#include "net/wire/NetTimer.h"
#include "net/wire/NetworkClient.h"

namespace Corvanth
{

ClientNetService::ClientNetService(std::unique_ptr<NetTimer> timer, RefPtr<VirtualFileSystem> fileSystem,
                                   const ApplicationObjects& applicationObjects,
                                   ClientStageFactory* stageFactory, ParentalControls* parentalControls)
    : NetService(std::move(timer), std::move(fileSystem), applicationObjects), m_stageFactory(stageFactory),
      m_parentalControls(parentalControls)
{
    // Checked here because both pointers are later dereferenced without a test, by the Create
    // methods and by GetParentalControls.
    if (stageFactory == nullptr)
        ThrowNullPointerException("stageFactory");
    if (parentalControls == nullptr)
        ThrowNullPointerException("parentalControls");
}

void ClientNetService::Poll()
{
    // There may be no client yet. Packets come first, so a reply that arrived in this frame can
    // finish its stage before the sweep below would time it out.
    if (NetworkClient* client = GetClient())
        client->Poll();
    // Updated before the sweep, which measures each running stage against this clock.
    GetTimer().Update();
    // UpdateAll throws on a stage that has a predecessor, so this must stay the first of the
    // chain.
    GetInitializationStage()->UpdateAll();
    GetChatBridge().UpdateAndPump(GetChatBridgeSetting());
}

ConnectionStage* ClientNetService::CreateServerListStage()
{
    ConnectionStage* root = GetInitializationStage();
    // The factory may decline with null, and the base class's own server list is used instead.
    if (ConnectionStage* stage = m_stageFactory->CreateServerListStage(*this, root))
        return stage;
    return NetService::CreateServerListStage();
}

ConnectionStage* ClientNetService::CreateNegotiationStage()
{
    return GC::New<NegotiationStage>(this, GetServerConnectStage());
}

// Throws std::invalid_argument while the negotiation stage still has a successor, an account login
// for instance; that one has to be cancelled or detached first. The same holds for the other
// stages created below.
AccountCreationStage* ClientNetService::CreateAccountCreationStage(const std::u16string& account,
                                                                   const std::u16string& password,
                                                                   const std::u16string& email)
{
    return GC::New<AccountCreationStage>(this, GetNegotiationStage(), account, password, email);
}

CharacterCreationStage* ClientNetService::CreateCharacterCreationStage(const std::u16string& name,
                                                                       const std::u16string& password,
                                                                       bool female)
{
    // Takes the single place behind the account login, so it cannot be linked there together with
    // a character login or a character list.
    return GC::New<CharacterCreationStage>(this, GetAccountLoginStage(), name, password, female);
}

AccountLoginStage* ClientNetService::CreateAccountLoginStage(const std::u16string& account,
                                                             const std::u16string& password)
{
    return GC::New<AccountLoginStage>(this, GetNegotiationStage(), account, password);
}

CharacterLoginStage* ClientNetService::CreateCharacterLoginStage(const std::u16string& name,
                                                                 const std::u16string& password)
{
    return GC::New<CharacterLoginStage>(this, GetAccountLoginStage(), name, password);
}

LostPasswordStage* ClientNetService::CreateLostPasswordStage(const std::u16string& account)
{
    return GC::New<LostPasswordStage>(this, GetNegotiationStage(), account);
}

CharacterListStage* ClientNetService::CreateCharacterListStage()
{
    return GC::New<CharacterListStage>(this, GetAccountLoginStage());
}

ConnectionStage* ClientNetService::CreateGameSession()
{
    ConnectionStage* previous = GetCharacterLoginStage();
    ConnectionStage* session = m_stageFactory->CreateGameSession(*this, previous);
    // Unlike the server list, the session has no fallback, so null from the factory is an error.
    if (session == nullptr)
        ThrowNullPointerException("gameSession");
    return session;
}

SessionSpriteManager* ClientNetService::NewSpriteManager()
{
    return m_stageFactory->CreateSpriteManager();
}

} // namespace Corvanth
