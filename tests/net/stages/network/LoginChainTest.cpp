#include "net/support/StageTestSupport.h"
#include "net/support/LoopbackSupport.h"
#include "net/support/SessionLoopback.h"
#include "core/CollectTestSupport.h"
#include "gameserver/TestGameServer.h"
#include "net/stages/AccountCreationStage.h"
#include "net/stages/AccountLoginStage.h"
#include "net/stages/CharacterCreationStage.h"
#include "net/stages/CharacterListStage.h"
#include "net/stages/CharacterLoginStage.h"
#include "net/session/GameSession.h"
#include "net/stages/LostPasswordStage.h"
#include "net/wire/GameChannels.h"
#include "net/wire/NetHost.h"
#include "net/wire/NetSecurity.h"
#include "net/wire/NetworkClient.h"
#include "support/TempDir.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;
using Payload = std::vector<std::uint8_t>;

// Keeps the character list it is given.
class ListReceiver : public virtual GCObject
{
public:
    void OnList(CharacterListEventArgs& args)
    {
        received = true;
        for (CharacterListEntry* entry : args.GetEntries())
            entries.push_back(
                {entry->GetName(), entry->GetFlag(),
                 Payload(entry->GetAppearance().GetData(),
                         entry->GetAppearance().GetData() + entry->GetAppearance().GetLength())});
    }
    struct Entry
    {
        std::u16string name;
        bool flag;
        Payload appearance;
    };
    bool received = false;
    std::vector<Entry> entries;
};

class LoginChainTest : public CollectingTest, protected GameServerLoopback
{
protected:
    void SetUp() override { StartServer(true); }

    void StartServer(bool encrypted, int challenges = 1, const std::string& accountsFile = "")
    {
        TestGameServer::Options options;
        options.challengeCount = challenges;
        options.accountsFile = accountsFile;
        service = neighbours.MakeService();
        ASSERT_TRUE(StartGameServer(*service, options, encrypted));
        TestAccount bob{"Bob", "secret", "bob@example.org", {}};
        bob.characters.push_back({"Ann", "Abc1", true, 0, {7, 8, 9}});
        bob.characters.push_back({"Rex", "pw", false, 1, {}});
        server->AddAccount(bob);
        server->AddAccount({"Full",
                            "pw",
                            "f@x",
                            {{"F1", "p", false, 0, {}},
                             {"F2", "p", false, 0, {}},
                             {"F3", "p", false, 0, {}},
                             {"F4", "p", false, 0, {}}}});
        recorder = GC::New<StageRecorder>();
        service->SetServerList({World("S1", u"test", 0), World("S2", u"other", 1)});
    }

    // A fixed number of frames, for what must not happen.
    void PumpRounds(int rounds)
    {
        int left = rounds;
        PumpUntil([&] { return --left <= 0; });
    }

    AccountLoginStage* LoggedIn()
    {
        AccountLoginStage* login = service->AccountLogin(u"Bob", u"secret");
        recorder->Watch(login, "login");
        EXPECT_TRUE(Outcome(login));
        EXPECT_TRUE(login->IsReady());
        return login;
    }

    std::string LastEvent() const { return recorder->events.empty() ? "" : recorder->events.back(); }

    FakeNeighbours neighbours;
    ClientNetService* service = nullptr;
    StageRecorder* recorder = nullptr;
};

TEST_F(LoginChainTest, AccountLoginSendsThirtyOneBytesOnChannel99AndSucceeds)
{
    AccountLoginStage* login = service->AccountLogin(u"  Bob ", u"secret");
    recorder->Watch(login, "login");
    ASSERT_TRUE(Outcome(login));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"login Succeeded"}));
    EXPECT_EQ(server->GetAcceptedAnswerCount(), 1);
    const auto requests = server->GetReceivedOn(kChannelAccountRequest);
    ASSERT_EQ(requests.size(), 1u);
    Payload expected{1, 'B', 'o', 'b'};
    expected.resize(16, 0);
    for (char c : std::string("secret"))
        expected.push_back(static_cast<std::uint8_t>(c));
    expected.resize(31, 0);
    EXPECT_EQ(requests[0], expected);
    EXPECT_TRUE(service->GetServerConnectStage()->IsReady());
    EXPECT_TRUE(service->GetNegotiationStage()->IsReady());
}

TEST_F(LoginChainTest, AccountLoginReplyCodesGiveTheirTexts)
{
    struct Case
    {
        const char16_t* account;
        const char16_t* password;
        TestResponse response;
        std::string event;
    };
    const Case cases[] = {
        {u"Nobody", u"x", {}, "login Failed: @lang:AccountLogin.AccountDoesntExistOrIncorrectPassword"},
        {u"Bob", u"wrong", {}, "login Failed: @lang:AccountLogin.AccountDoesntExistOrIncorrectPassword"},
        {u"Bob", u"secret", {TestResponse::Mode::Fixed, 101, {9}}, "login Failed: Unknown failure reason."},
        {u"Bob",
         u"secret",
         {TestResponse::Mode::Fixed, 101, {10, 'S', 'h', 'u', 't', ' ', 'd', 'o', 'w', 'n'}},
         "login Failed: Shut down"},
        {u"Bob",
         u"secret",
         {TestResponse::Mode::Fixed, 101, {10, '@', 'f', 'i', 'l', 'e', ':', 'x', ' ', 0xE9}},
         "login Failed: @@file:x \xC3\xA9"},
        {u"Bob",
         u"secret",
         {TestResponse::Mode::Fixed, 101, {7}},
         "login Failed: @lang:Server.RequestTimedOut"},
        {u"Bob",
         u"secret",
         {TestResponse::Mode::Fixed, 17, {5}},
         "login Failed: @lang:Server.RequestTimedOut"},
    };
    for (const Case& test : cases)
    {
        server->SetResponse(TestRequest::AccountLogin, test.response);
        recorder->events.clear();
        const std::size_t before = server->GetReceivedOn(kChannelAccountRequest).size();
        AccountLoginStage* login = service->AccountLogin(test.account, test.password);
        recorder->Watch(login, "login");
        if (test.event.find("RequestTimedOut") == std::string::npos)
            ASSERT_TRUE(Outcome(login));
        else
        {
            // The ignored reply may arrive before or after the clock jumps: either way it
            // changes nothing.
            ASSERT_TRUE(
                PumpUntil([&] { return server->GetReceivedOn(kChannelAccountRequest).size() > before; }));
            PumpRounds(20);
            EXPECT_TRUE(login->IsRunning());
            neighbours.clock.Advance(10'000);
            ASSERT_TRUE(Outcome(login));
        }
        EXPECT_EQ(recorder->events, (std::vector<std::string>{test.event}));
    }
    // Every attempt used the one connection.
    EXPECT_EQ(server->GetConnectionCount(), 1);
}

TEST_F(LoginChainTest, SecondAccountLoginReusesTheConnection)
{
    LoggedIn();
    ConnectionStage* connect = service->GetServerConnectStage();
    NetworkClient* client = service->GetClient();
    AccountLoginStage* again = service->AccountLogin(u"bob", u"secret");
    recorder->Watch(again, "again");
    ASSERT_TRUE(Outcome(again));
    EXPECT_TRUE(recorder->Has("again Succeeded"));
    EXPECT_EQ(service->GetServerConnectStage(), connect);
    EXPECT_EQ(service->GetClient(), client);
    EXPECT_EQ(server->GetConnectionCount(), 1);
    EXPECT_EQ(server->GetReceivedOn(kChannelAccountRequest).size(), 2u);
}

TEST_F(LoginChainTest, NegotiationAnswersEveryChallengeAndClampsTheAnswer)
{
    struct Case
    {
        int challenges;
        std::uint32_t code1;
        std::uint32_t code2;
    };
    const Case cases[] = {{2, 100, 200}, {0, 0, 0}, {1, 7'999'999, 7'999'999}};
    for (const Case& test : cases)
    {
        server.reset();
        StartServer(true, test.challenges);
        server->SetChallengeCodes(test.code1, test.code2);
        AccountLoginStage* login = service->AccountLogin(u"Bob", u"secret");
        ASSERT_TRUE(Outcome(login));
        EXPECT_TRUE(login->IsReady()) << test.challenges;
        EXPECT_EQ(server->GetAcceptedAnswerCount(), test.challenges);
        EXPECT_EQ(server->GetRejectedAnswerCount(), 0);
    }
}

TEST_F(LoginChainTest, CharacterListCarriesNamesFlagsAndAppearance)
{
    LoggedIn();
    CharacterListStage* list = service->StartCharacterList();
    ListReceiver* receiver = GC::New<ListReceiver>();
    list->ResultReady().Subscribe<&ListReceiver::OnList>(receiver);
    recorder->Watch(list, "list");
    ASSERT_TRUE(PumpUntil([&] { return receiver->received; }));
    ASSERT_EQ(receiver->entries.size(), 2u);
    EXPECT_EQ(receiver->entries[0].name, u"Ann");
    EXPECT_TRUE(receiver->entries[0].flag);
    EXPECT_EQ(receiver->entries[0].appearance, (Payload{7, 8, 9}));
    EXPECT_EQ(receiver->entries[1].name, u"Rex");
    EXPECT_FALSE(receiver->entries[1].flag);
    EXPECT_TRUE(receiver->entries[1].appearance.empty());
    EXPECT_TRUE(recorder->Has("list Succeeded"));
    // Used once: the stage has left the chain.
    EXPECT_EQ(list->GetPrevious(), nullptr);
    EXPECT_TRUE(service->GetAccountLoginStage()->IsReady());
}

TEST_F(LoginChainTest, CharacterLoginSendsPlayModeAndFriendsList)
{
    struct Case
    {
        int playMode;
        std::uint8_t sent;
    };
    const Case cases[] = {{1, 1}, {2, 3}, {0, 0}, {5, 0}};
    LoggedIn();
    for (const Case& test : cases)
    {
        neighbours.parental.playMode = test.playMode;
        neighbours.parental.friendsList = u"Kit,Moe";
        CharacterLoginStage* character = service->CharacterLogin(u"ann", u"abc1");
        recorder->Watch(character, "character");
        ASSERT_TRUE(Outcome(character));
        EXPECT_EQ(LastEvent(), "character Succeeded");
        const Payload request = server->GetReceivedOn(kChannelCharacterLogin).back();
        ASSERT_EQ(request.size(), 26u + 7u);
        EXPECT_EQ(std::string(request.begin(), request.begin() + 12), "ann         ");
        EXPECT_EQ(std::string(request.begin() + 12, request.begin() + 24),
                  TestGameServer::ScramblePassword("abc1") + std::string(8, ' '));
        EXPECT_EQ(request[24], 0);
        EXPECT_EQ(request[25], test.sent) << test.playMode;
        EXPECT_EQ(std::string(request.begin() + 26, request.end()), "Kit,Moe");
    }
}

TEST_F(LoginChainTest, CharacterLoginFailuresGiveTheirTexts)
{
    struct Case
    {
        const char16_t* name;
        const char16_t* password;
        TestResponse response;
        std::string event;
    };
    const Case cases[] = {
        {u"Ann", u"nope", {}, "c Failed: @lang:CharacterLogin.IncorrectPassword"},
        {u"Zed", u"x", {}, "c Failed: @lang:CharacterLogin.CharacterNotFound"},
        {u"Ann", u"Abc1", {TestResponse::Mode::Fixed, 2, {'['}}, "c Failed: @lang:AccountLogin.IPBanned"},
        {u"Ann",
         u"Abc1",
         {TestResponse::Mode::Fixed, 2, {'j', 'x', 'y'}},
         "c Failed: @lang:AccountLogin.AccountInUse"},
        {u"Ann", u"Abc1", {TestResponse::Mode::Fixed, 2, {'^'}}, "c Succeeded"},
    };
    LoggedIn();
    for (const Case& test : cases)
    {
        server->SetResponse(TestRequest::CharacterLogin, test.response);
        recorder->events.clear();
        CharacterLoginStage* character = service->CharacterLogin(test.name, test.password);
        recorder->Watch(character, "c");
        ASSERT_TRUE(Outcome(character));
        EXPECT_EQ(recorder->events, (std::vector<std::string>{test.event}));
    }
}

TEST_F(LoginChainTest, GameSessionFollowsTheCharacterLogin)
{
    LoggedIn();
    CharacterLoginStage* character = service->CharacterLogin(u"Ann", u"abc1");
    ASSERT_TRUE(Outcome(character));
    ConnectionStage* session = service->StartGameSession();
    ASSERT_TRUE(PumpUntil([&] { return session->IsReady(); }));
    EXPECT_EQ(service->GetGameSession(), session);
    EXPECT_EQ(session->GetPrevious(), character);
}

class DisconnectCounter : public virtual GCObject
{
public:
    void OnDisconnected(GameSession*, EventArgs&) { ++count; }
    int count = 0;
};

TEST_F(LoginChainTest, GameSessionTakesOverTheConnectionLossWatch)
{
    neighbours.factory.realGameSession = true;
    LoggedIn();
    CharacterLoginStage* character = service->CharacterLogin(u"Ann", u"abc1");
    ASSERT_TRUE(Outcome(character));
    auto* session = static_cast<GameSession*>(service->StartGameSession());
    ASSERT_TRUE(PumpUntil([&] { return session->IsRunning(); }));
    session->Succeed(0);
    ASSERT_TRUE(session->IsReady());
    auto* counter = GC::New<DisconnectCounter>();
    session->Disconnected().Subscribe<&DisconnectCounter::OnDisconnected>(counter);
    recorder->events.clear();
    recorder->Watch(service->GetServerConnectStage(), "connect");
    recorder->Watch(session, "session");

    server->DropAll();
    ASSERT_TRUE(PumpUntil([&] { return counter->count > 0; }));
    PumpRounds(20);
    // The session reports the loss itself; the chain behind the connect stage is not torn down.
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(recorder->events, std::vector<std::string>{});
    EXPECT_TRUE(session->IsReady());
}

TEST_F(LoginChainTest, DropDuringLoginFailsWithLostConnection)
{
    server->SetResponse(TestRequest::AccountLogin, {TestResponse::Mode::Drop, 0, {}});
    AccountLoginStage* login = service->AccountLogin(u"Bob", u"secret");
    recorder->Watch(login, "login");
    recorder->Watch(service->GetServerConnectStage(), "connect");
    ASSERT_TRUE(Outcome(login));
    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"connect Succeeded", "login Failed: @lang:Server.LostConnection",
                                        "connect Lost: @lang:Server.LostConnection"}));
    EXPECT_EQ(service->GetClient(), nullptr);
}

TEST_F(LoginChainTest, SelectingAnotherServerCancelsTheConnection)
{
    AccountLoginStage* login = LoggedIn();
    ConnectionStage* connect = service->GetServerConnectStage();
    recorder->Watch(connect, "connect");
    service->SelectServer(service->GetServerList()[1]);
    EXPECT_EQ(service->GetClient(), nullptr);
    EXPECT_TRUE(recorder->Has("login Lost: Cancelled programmatically."));
    EXPECT_TRUE(recorder->Has("connect Lost: Cancelled programmatically."));
    EXPECT_EQ(service->IsCurrentStage(login), nullptr);
    // The next login builds a new connection to the new server.
    AccountLoginStage* again = service->AccountLogin(u"Bob", u"secret");
    ASSERT_TRUE(Outcome(again));
    EXPECT_TRUE(again->IsReady());
    EXPECT_EQ(server->GetConnectionCount(), 2);
}

TEST_F(LoginChainTest, ConnectFailureAndTimeoutFailTheWaitingLogin)
{
    ServerInfo closed = service->GetServerList()[0];
    closed.port = FreeLoopbackPort();
    service->SelectServer(closed);
    AccountLoginStage* login = service->AccountLogin(u"Bob", u"secret");
    recorder->Watch(login, "login");
    ASSERT_TRUE(Outcome(login));
    EXPECT_EQ(LastEvent(), "login Failed: @lang:Server.ConnectionFailed");

    server->SetResponse(TestRequest::Challenge, {TestResponse::Mode::Silent, 0, {}});
    service->SelectServer(service->GetServerList()[0]);
    AccountLoginStage* silent = service->AccountLogin(u"Bob", u"secret");
    recorder->Watch(silent, "silent");
    ASSERT_TRUE(PumpUntil(
        [&] { return server->GetConnectionCount() == 1 && service->GetServerConnectStage()->IsReady(); }));
    neighbours.clock.Advance(10'000);
    ASSERT_TRUE(Outcome(silent));
    EXPECT_EQ(LastEvent(), "silent Failed: @lang:Server.RequestTimedOut");
}

TEST_F(LoginChainTest, CredentialsAreNeverSentInTheClear)
{
    server.reset();
    StartServer(false);
    AccountLoginStage* login = service->AccountLogin(u"Bob", u"secret");
    recorder->Watch(login, "login");
    ASSERT_TRUE(Outcome(login));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"login Failed: @lang:Server.ConnectionFailed"}));
    EXPECT_TRUE(server->GetReceivedOn(kChannelAccountRequest).empty());
    // A request without a password still goes through.
    LostPasswordStage* lost = service->RequestLostPassword(u"Bob");
    recorder->Watch(lost, "lost");
    ASSERT_TRUE(Outcome(lost));
    EXPECT_EQ(LastEvent(), "lost Succeeded");
}

TEST_F(LoginChainTest, AccountCreationReconnectsAndGivesItsCodes)
{
    LoggedIn();
    struct Case
    {
        const char16_t* account;
        TestResponse response;
        std::string event;
    };
    const Case cases[] = {
        {u"Newbie", {}, "create Succeeded"},
        {u"newbie", {}, "create Failed: @lang:AccountCreation.AccountAlreadyExists"},
        {u"Other", {TestResponse::Mode::Fixed, 101, {10, 'N', 'o'}}, "create Failed: No"},
    };
    int connections = server->GetConnectionCount();
    for (const Case& test : cases)
    {
        server->SetResponse(TestRequest::AccountCreation, test.response);
        recorder->events.clear();
        AccountCreationStage* create = service->CreateAccount(test.account, u"pw", u"me@example.org");
        recorder->Watch(create, "create");
        ASSERT_TRUE(Outcome(create));
        EXPECT_EQ(LastEvent(), test.event);
        EXPECT_EQ(server->GetConnectionCount(), ++connections);
        EXPECT_EQ(create->GetPrevious(), nullptr);
    }
    const Payload request = server->GetReceivedOn(kChannelAccountRequest).back();
    ASSERT_EQ(request.size(), 61u);
    EXPECT_EQ(request[0], 0);
    EXPECT_EQ(std::string(request.begin() + 31, request.begin() + 45), "me@example.org");
    ASSERT_NE(server->FindAccount("Newbie"), nullptr);
    EXPECT_EQ(server->FindAccount("Newbie")->email, "me@example.org");
}

TEST_F(LoginChainTest, LostPasswordGivesItsCodes)
{
    const std::pair<const char16_t*, std::string> cases[] = {
        {u"Bob", "lost Succeeded"},
        {u"Bob", "lost Failed: @lang:Velmor.AccountPassword.AlreadySent"},
        {u"Nobody", "lost Failed: @lang:Velmor.AccountPassword.UnableToSend"},
    };
    for (const auto& [account, event] : cases)
    {
        recorder->events.clear();
        LostPasswordStage* lost = service->RequestLostPassword(account);
        recorder->Watch(lost, "lost");
        ASSERT_TRUE(Outcome(lost));
        EXPECT_EQ(recorder->events, (std::vector<std::string>{event}));
    }
    EXPECT_EQ(server->GetReceivedOn(kChannelFeatureRequest).back(),
              (Payload{'H', 'N', 'o', 'b', 'o', 'd', 'y'}));
}

TEST_F(LoginChainTest, CharacterCreationAnswersOnBothChannels)
{
    struct Case
    {
        const char16_t* account;
        const char16_t* name;
        bool female;
        std::string event;
    };
    const Case cases[] = {
        {u"Bob", u"Zoe", true, "create Succeeded"},
        {u"Bob", u"ann", false, "create Failed: @lang:CharacterCreation.CharacterAlreadyExists"},
        {u"Full", u"Fifth", false, "create Failed: @lang:CharacterCreation.AllSlotsFilled"},
    };
    for (const Case& test : cases)
    {
        AccountLoginStage* login =
            service->AccountLogin(test.account, u"Bob" == std::u16string(test.account) ? u"secret" : u"pw");
        ASSERT_TRUE(Outcome(login));
        recorder->events.clear();
        CharacterCreationStage* create = service->CreateCharacter(test.name, u"Pw", test.female);
        recorder->Watch(create, "create");
        ASSERT_TRUE(Outcome(create));
        EXPECT_EQ(recorder->events, (std::vector<std::string>{test.event}));
        // Finished: out of the chain, and no stage listens to the connection any more.
        EXPECT_EQ(create->GetPrevious(), nullptr);
        const EventHandlerList* handlers = service->GetClient()->PacketReceived().GetHandlerList();
        EXPECT_TRUE(handlers == nullptr || handlers->GetByteCount() == 0);
    }
    const Payload request = server->GetReceivedOn(kChannelCharacterCreation).front();
    ASSERT_EQ(request.size(), 62u);
    EXPECT_EQ(std::string(request.begin(), request.begin() + 12), "Zoe         ");
    EXPECT_EQ(Payload(request.begin() + 24, request.begin() + 33),
              (Payload{0, 20, 20, 20, 20, 20, 20, 0, 1}));
    EXPECT_EQ(Payload(request.begin() + 33, request.begin() + 39), (Payload{'Z', 0, 'o', 0, 'e', 0}));
    EXPECT_EQ(request[57], 3);
    EXPECT_EQ(Payload(request.begin() + 58, request.end()), (Payload{0, 0, 0, 0}));
    const TestAccount* bob = server->FindAccount("Bob");
    ASSERT_EQ(bob->characters.size(), 3u);
    EXPECT_TRUE(bob->characters.back().female);
    EXPECT_EQ(bob->characters.back().password, "pw");
}

TEST_F(LoginChainTest, RepliesThatTheStagesDoNotKnowEndInTheTimeout)
{
    LoggedIn();
    struct Case
    {
        TestRequest request;
        TestResponse response;
        int channel;
        std::function<ConnectionStage*()> start;
    };
    const Case cases[] = {
        {TestRequest::CharacterList,
         {TestResponse::Mode::Fixed, 101, {0, 3, 'A', 'n', 'n'}},
         99,
         [&] { return service->StartCharacterList(); }},
        {TestRequest::LostPassword,
         {TestResponse::Mode::Fixed, 100, {'X', 0}},
         100,
         [&] { return service->RequestLostPassword(u"Bob"); }},
        {TestRequest::AccountCreation,
         {TestResponse::Mode::Fixed, 101, {1}},
         99,
         [&] { return service->CreateAccount(u"Neo", u"pw", u"n@x"); }},
        {TestRequest::CharacterCreation,
         {TestResponse::Mode::Fixed, 101, {9}},
         3,
         [&]
         {
             EXPECT_TRUE(Outcome(service->AccountLogin(u"Bob", u"secret")));
             return service->CreateCharacter(u"Zed", u"pw", false);
         }},
    };
    for (const Case& test : cases)
    {
        server->SetResponse(test.request, test.response);
        ConnectionStage* stage = nullptr;
        const std::size_t before = server->GetReceivedOn(test.channel).size();
        stage = test.start();
        recorder->events.clear();
        recorder->Watch(stage, "stage");
        ASSERT_TRUE(PumpUntil(
            [&] { return stage->IsRunning() && server->GetReceivedOn(test.channel).size() > before; }));
        PumpRounds(20);
        EXPECT_TRUE(stage->IsRunning());
        neighbours.clock.Advance(10'000);
        ASSERT_TRUE(Outcome(stage));
        EXPECT_EQ(recorder->events, (std::vector<std::string>{"stage Failed: @lang:Server.RequestTimedOut"}));
    }
}

TEST_F(LoginChainTest, EmptyCharacterListIsAValidReply)
{
    LoggedIn();
    server->SetResponse(TestRequest::CharacterList, {TestResponse::Mode::Fixed, 101, {1}});
    CharacterListStage* list = service->StartCharacterList();
    ListReceiver* receiver = GC::New<ListReceiver>();
    list->ResultReady().Subscribe<&ListReceiver::OnList>(receiver);
    ASSERT_TRUE(PumpUntil([&] { return receiver->received; }));
    EXPECT_TRUE(receiver->entries.empty());
}

TEST_F(LoginChainTest, ConnectFailedAfterSuccessChangesNothing)
{
    AccountLoginStage* login = LoggedIn();
    ConnectionStage* connect = service->GetServerConnectStage();
    recorder->Watch(connect, "connect");
    recorder->events.clear();
    NetworkClient* client = service->GetClient();
    client->ConnectFailed().Raise(client, EventArgs());
    EXPECT_TRUE(connect->IsReady());
    EXPECT_TRUE(login->IsReady());
    EXPECT_EQ(service->GetClient(), client);
    EXPECT_TRUE(recorder->events.empty());
}

TEST_F(LoginChainTest, AccountsFileKeepsCreatedAccountsAndCharacters)
{
    TempDir folder;
    const std::string file = folder.WriteFile("accounts.txt", "# test\naccount Kim pw kim@x.org\n").string();
    server.reset();
    StartServer(true, 1, file);
    ASSERT_NE(server->FindAccount("Kim"), nullptr);
    AccountCreationStage* create = service->CreateAccount(u"Lou", u"pw2", u"lou@x.org");
    ASSERT_TRUE(Outcome(create));
    ASSERT_TRUE(Outcome(service->AccountLogin(u"Lou", u"pw2")));
    ASSERT_TRUE(Outcome(service->CreateCharacter(u"Moe", u"pw", true)));
    const std::vector<TestAccount> saved = TestGameServer::ParseAccounts(TempDir::ReadFile(file));
    ASSERT_EQ(saved.size(), 4u); // Kim, Lou and the two the fixture added
    EXPECT_EQ(
        TestGameServer::FormatAccounts({saved[3]}),
        "# Accounts of the test game server.\naccount Lou pw2 lou@x.org\ncharacter Lou Moe pw female\n");
    EXPECT_THROW(TestGameServer::ParseAccounts("character Nobody X y\n"), std::runtime_error);
}

} // namespace
} // namespace Corvanth
