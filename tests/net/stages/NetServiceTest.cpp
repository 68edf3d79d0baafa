#include "net/stages/NetService.h"

#include "net/support/StageTestSupport.h"
#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "net/stages/AccountLoginStage.h"
#include "net/wire/ProtocolConstants.h"
#include "net/stages/ServerConnectStage.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

class MapRegistry final : public NamedObjectRegistry
{
public:
    void SetNamedObject(const std::string& name, GCObject* object) override { objects[name] = object; }
    GCObject* GetNamedObject(const std::string& name) const override
    {
        auto found = objects.find(name);
        return found == objects.end() ? nullptr : found->second;
    }
    std::map<std::string, GCObject*> objects;
};

class NetServiceTest : public CollectingTest
{
protected:
    void SetUp() override
    {
        service = neighbours.MakeService();
        // No test here polls, so nothing ever connects to this address.
        service->SetServerList({ServerInfo{"S1", u"first", "127.0.0.1", 9, std::string(64, 'a'), true, 3},
                                ServerInfo{"S2", u"second", "127.0.0.1", 9, std::string(64, 'b'), true, 0}});
    }

    FakeNeighbours neighbours;
    ClientNetService* service = nullptr;
};

TEST_F(NetServiceTest, InputChecksRejectBeforeAnythingIsBuilt)
{
    const std::u16string tooLongAccount(16, u'a');
    const std::u16string tooLongName(13, u'a');
    struct Case
    {
        std::function<void()> request;
        const char* text;
    };
    const Case cases[] = {
        {[&] { service->AccountLogin(u"   ", u"pw"); }, "account: Must not just be whitespace."},
        {[&] { service->AccountLogin(tooLongAccount, u"pw"); }, "account: Too many characters."},
        {[&] { service->AccountLogin(u"bob", std::u16string(16, u'p')); }, "password: Too many characters."},
        {[&] { service->AccountLogin(u"b\u0151b", u"pw"); }, "account: Unicode characters not supported."},
        {[&] { service->CreateAccount(u"bob", u"pw", u"a@"); }, "email: Invalid e-mail address."},
        {[&] { service->CreateAccount(u"bob", u"pw", u"@ab"); }, "email: Invalid e-mail address."},
        {[&] { service->CreateAccount(u"bob", u"pw", u"abc"); }, "email: Invalid e-mail address."},
        {[&] { service->CreateAccount(u"bob", u"pw", u"ab@"); }, "email: Invalid e-mail address."},
        {[&] { service->CreateAccount(u"bob", u"pw", std::u16string(29, u'a') + u"@b"); },
         "email: Too many characters."},
        {[&] { service->RequestLostPassword(u"\t "); }, "account: Must not just be whitespace."},
        {[&] { service->CreateCharacter(u"  ", u"pw", false); }, "name: Must not just be whitespace."},
        {[&] { service->CharacterLogin(tooLongName, u"pw"); }, "name: Too many characters."},
        {[&] { service->CharacterLogin(u"Ren\u0100", u"pw"); }, "name: Unicode characters not supported."},
    };
    ConnectionStage* root = service->GetInitializationStage();
    for (const Case& test : cases)
    {
        try
        {
            test.request();
            ADD_FAILURE() << "no error for " << test.text;
        }
        catch (const std::invalid_argument& error)
        {
            EXPECT_STREQ(error.what(), test.text);
        }
    }
    // Only the server-list anchor exists: no connect stage was built.
    ASSERT_NE(root->GetNext(), nullptr);
    EXPECT_EQ(root->GetNext()->GetNext(), nullptr);
}

TEST_F(NetServiceTest, LimitsAcceptTextsThatJustFit)
{
    EXPECT_NO_THROW(service->CheckTextField(std::u16string(15, u'a'), "account", 15));
    EXPECT_NO_THROW(service->CheckTextField(u"Ren\u00e9", "name", 12));
    EXPECT_NO_THROW(service->CreateAccount(u"bob", u"", u"a@b"));
}

TEST_F(NetServiceTest, AccountLoginBuildsTheChainAndKeyPrefixes)
{
    AccountLoginStage* login = service->AccountLogin(u"  Bob ", u"pw");
    EXPECT_EQ(service->GetAccountKeyPrefix(), "A-626f62.S-5331.");
    EXPECT_EQ(service->GetAccountName(), u"Bob");
    EXPECT_EQ(login->GetAccount(), u"Bob");
    EXPECT_TRUE(login->IsWaiting());
    ConnectionStage* negotiation = login->GetPrevious();
    ASSERT_NE(negotiation, nullptr);
    EXPECT_EQ(negotiation, service->GetNegotiationStage());
    EXPECT_NE(dynamic_cast<ServerConnectStage*>(negotiation->GetPrevious()), nullptr);
    EXPECT_EQ(login->GetRoot(), service->GetInitializationStage());

    // A second login keeps everything up to the negotiation and replaces only the login.
    AccountLoginStage* again = service->AccountLogin(u"bob", u"pw");
    EXPECT_EQ(again->GetPrevious(), negotiation);
    EXPECT_EQ(service->IsCurrentStage(login), nullptr);
    EXPECT_EQ(service->GetAccountLoginStage(), again);

    service->CharacterLogin(u" Ann", u"x");
    EXPECT_EQ(service->GetCharacterKeyPrefix(), "A-626f62.S-5331.C-616e6e.");
    EXPECT_EQ(GetCurrentCharacterName(), "Ann");
}

TEST_F(NetServiceTest, SelectingTheSameServerKeepsTheChainAndAnotherCancelsIt)
{
    AccountLoginStage* login = service->AccountLogin(u"bob", u"pw");
    ConnectionStage* connect = service->GetServerConnectStage();
    service->SelectServer(service->GetServerList()[0]);
    EXPECT_EQ(service->IsCurrentStage(login), login);
    ServerInfo morePlayers = service->GetServerList()[0];
    morePlayers.players = 4;
    service->SelectServer(morePlayers);
    EXPECT_EQ(service->IsCurrentStage(login), nullptr);
    EXPECT_EQ(service->IsCurrentStage(connect), nullptr);
    EXPECT_EQ(service->GetSelectedServer().players, 4);
}

TEST_F(NetServiceTest, StagesBehindTheAccountLoginNeedACurrentOne)
{
    EXPECT_THROW(service->CharacterLogin(u"Ann", u"x"), NullPointerException);
    EXPECT_THROW(service->StartCharacterList(), NullPointerException);
    EXPECT_THROW(service->CreateCharacter(u"Ann", u"x", true), NullPointerException);
    EXPECT_THROW(service->StartGameSession(), NullPointerException);
    service->AccountLogin(u"bob", u"pw");
    service->SelectServer(service->GetServerList()[1]);
    EXPECT_THROW(service->CharacterLogin(u"Ann", u"x"), NullPointerException);
    EXPECT_EQ(service->FindGameSession(), nullptr);
}

TEST_F(NetServiceTest, CharacterPasswordScrambleLowersAndMixesLettersOnly)
{
    std::u16string password = u"Abc1!";
    ScrambleCharacterPassword(password);
    const char16_t k = kCharacterPasswordScramble;
    EXPECT_EQ(password,
              (std::u16string{static_cast<char16_t>(u'a' ^ 0 ^ k), static_cast<char16_t>(u'b' ^ 1 ^ k),
                              static_cast<char16_t>(u'c' ^ 2 ^ k), u'1', u'!'}));
}

TEST_F(NetServiceTest, RegisteredServiceIsFoundUnderNet)
{
    MapRegistry registry;
    EXPECT_EQ(NetService::Get(&registry), nullptr);
    NetService::Register(service, &registry);
    EXPECT_EQ(NetService::Get(&registry), service);
    registry.objects["Net"] = GC::New<StageRecorder>();
    EXPECT_EQ(NetService::Get(&registry), nullptr);
    EXPECT_THROW(NetService::Register(service, nullptr), NullPointerException);
}

TEST_F(NetServiceTest, ServiceKeepsItsFileSystemAndApplicationObjects)
{
    const RefPtr<VirtualFileSystem> fileSystem = MakeRef<VirtualFileSystem>();
    ClientNetService* other = neighbours.MakeService(fileSystem);
    EXPECT_EQ(other->GetFileSystem(), fileSystem);
    EXPECT_EQ(fileSystem->GetRefCount(), 2);
    // The application objects live as long as the service, whoever else lets go of them.
    WeakReference* weak[3];
    for (std::size_t i = 0; i < 3; ++i)
        weak[i] = GC::GetWeakReference(other->GetApplicationObject(i));
    CollectWithRoots(other, weak[0], weak[1], weak[2]);
    for (WeakReference* reference : weak)
        EXPECT_NE(reference->Get(), nullptr);
    CollectWithRoots(weak[0], weak[1], weak[2]);
    for (WeakReference* reference : weak)
        EXPECT_EQ(reference->Get(), nullptr);
    EXPECT_EQ(fileSystem->GetRefCount(), 1);
}

TEST_F(NetServiceTest, MissingFileSystemOrApplicationObjectIsRefused)
{
    auto* object = GC::New<FakeApplicationObject>();
    struct Case
    {
        const char* name;
        RefPtr<VirtualFileSystem> fileSystem;
        ApplicationObjects objects;
    };
    const Case cases[] = {
        {"no file system", nullptr, {object, object, object}},
        {"no first object", neighbours.fileSystem, {nullptr, object, object}},
        {"no third object", neighbours.fileSystem, {object, object, nullptr}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(GC::New<ClientNetService>(std::make_unique<MonotonicNetTimer>(neighbours.clock),
                                               c.fileSystem, c.objects, &neighbours.factory,
                                               &neighbours.parental),
                     NullPointerException);
    }
}

} // namespace
} // namespace Corvanth
