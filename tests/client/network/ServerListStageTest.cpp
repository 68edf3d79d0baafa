// The signed server list fetched over real HTTP on 127.0.0.1 through the login chain's stage:
// entries, skipped elements, non-ASCII descriptions, and every refusal.

#include "client/login/ServerListStage.h"

#include "client/ParentalControlSettings.h"
#include "client/login/ClientStages.h"
#include "core/GC.h"
#include "core/GCObject.h"
#include "data/download/PatchLibrary.h"
#include "data/vfs/VirtualFileSystem.h"
#include "net/stages/ClientNetService.h"
#include "net/support/LoopbackSupport.h"
#include "net/wire/NetTimer.h"
#include "support/Patience.h"
#include "support/TempDir.h"
#include "support/http/HttpTestServer.h"
#include "support/patcher/PatchRelease.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace Corvanth
{
namespace
{

using Testing::HttpTestServer;
using Testing::PatchRelease;

// Drives a server list stage against a local HTTP server and records what it raises. A fixture
// builds the server, the stage set, the net service and a recorder; a test then sets the reply
// with Serve, subscribes and begins the fetch with Start, and runs PollFor until the recorder
// holds an answer or the time is up. Tests that need other settings replace the stage set and the
// service before Start. The parse tests at the end call the static parser directly, with neither
// fixture nor signature.
class PlainApplicationObject final : public ApplicationObject
{
};

// Counts the events besides keeping their last content, so that a test can tell no answer from an
// empty list, and one answer from two.
class ListRecorder : public virtual GCObject
{
public:
    void OnList(ConnectionStage*, ServerListEventArgs& args)
    {
        servers = args.GetServers();
        ++results;
    }
    void OnFailed(ConnectionStage*, TextEventArgs& args)
    {
        failure = args.GetText();
        ++failures;
    }

    std::vector<ServerInfo> servers;
    std::string failure;
    int results = 0;
    int failures = 0;
};

// Of the four elements two survive parsing: "broken" has no Players attribute and "Other" is not a
// Server. The signature covers these exact bytes, final newline included, so any edit here needs
// signing anew, which the tests do at run time.
const std::string kList = R"(<?xml version="1.0" encoding="utf-8"?>
<Servers>
  <Server Key="north" Description="Nördlich" Host="127.0.0.1" Port="7777" PublicKey="AB01" Online="5" Players="12"/>
  <Server Key="broken" Description="No players" Host="127.0.0.1" Port="7778" PublicKey="CD02" Online="1"/>
  <Other Key="x"/>
  <Server Key="south" Description="South" Host="10.1.2.3" Port="7779" PublicKey="EF03" Online="0" Players="0"/>
</Servers>
)";

class ServerListStageTest : public ::testing::Test
{
protected:
    // Runs once around all tests of this fixture, not around each one. The ServerListParseTest
    // cases belong to another suite and get no such setup.
    static void SetUpTestSuite() { PatchLibrary::Initialize(); }
    static void TearDownTestSuite() { PatchLibrary::Release(); }

    ServerListStageTest()
    {
        const ApplicationObjects objects{GC::New<PlainApplicationObject>(), GC::New<PlainApplicationObject>(),
                                         GC::New<PlainApplicationObject>()};
        WebServiceSettings web;
        web.host = "127.0.0.1";
        // Members are constructed before this body runs, so the server already has its port.
        web.listPort = server.Port();
        // The modulus of the test signing key, which makes lists signed by PatchRelease::Sign
        // verify.
        web.listKey = PatchRelease::SigningKey().modulusHex;
        stages = std::make_unique<ClientStages>(web, nullptr, nullptr);
        // The service gets a plain pointer to the stage set, which the fixture goes on owning; a
        // test that replaces one must replace the other before polling again.
        service =
            GC::New<ClientNetService>(std::make_unique<MonotonicNetTimer>(), MakeRef<VirtualFileSystem>(),
                                      objects, stages.get(), &ParentalControlSettings::Process());
        recorder = GC::New<ListRecorder>();
    }

    void Serve(const std::string& body, int status = 200, std::chrono::milliseconds delay = {})
    {
        HttpTestServer::Reply reply;
        reply.status = status;
        reply.body = body;
        // Half the size plus one gives at most two chunks, also for odd sizes: 601 bytes split
        // into 301 and 300, where a plain half of 300 would leave a third chunk of one byte.
        reply.delay = delay;
        // With a delay, the second half of the body comes that much later.
        reply.chunkSize = delay.count() > 0 ? body.size() / 2 + 1 : 0;
        server.SetReply("/client/list_servers/", reply);
    }

    ServerListStage* Start()
    {
        auto* stage = dynamic_cast<ServerListStage*>(service->GetServerListStage());
        EXPECT_NE(stage, nullptr);
        // Both handlers are attached before Try, so that an answer raised during Try itself would
        // be counted too.
        stage->ResultReady().Subscribe<&ListRecorder::OnList>(recorder);
        stage->Failed().Subscribe<&ListRecorder::OnFailed>(recorder);
        stage->Try();
        return stage;
    }

    // Polls as the frame loop does until an answer or the time is up.
    void PollFor(std::chrono::milliseconds limit, bool stopOnAnswer = true)
    {
        // The steady clock keeps the limit right when the system time is changed.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end)
        {
            service->Poll();
            // Either kind of answer ends the wait. Without stopOnAnswer the whole limit is used
            // up, which is what a test needs to show that nothing arrives.
            if (stopOnAnswer && recorder->results + recorder->failures > 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // The order matters: the server is built from the directory's path, and on destruction it goes
    // before the directory does.
    Testing::TempDir root;
    HttpTestServer server{root.Path()};
    std::unique_ptr<ClientStages> stages;
    // Created through GC::New and so never deleted by the fixture; tests may simply point these at
    // new objects.
    ClientNetService* service = nullptr;
    ListRecorder* recorder = nullptr;
};

TEST_F(ServerListStageTest, ASignedListGivesItsCompleteEntries)
{
    Serve(kList + PatchRelease::Sign(kList));
    Start();
    PollFor(Testing::kPatience);
    // The failure text is printed when the list was refused, and the assertions stop the test
    // before it indexes an empty vector.
    ASSERT_EQ(recorder->results, 1) << recorder->failure;
    ASSERT_EQ(recorder->servers.size(), 2u);
    const ServerInfo& north = recorder->servers[0];
    EXPECT_EQ(north.name, "north");
    // The description is compared as UTF-16 text, whereas the name and host remain narrow strings.
    EXPECT_EQ(north.description, u"Nördlich");
    EXPECT_EQ(north.host, "127.0.0.1");
    EXPECT_EQ(north.port, 7777);
    EXPECT_EQ(north.publicKey, "AB01");
    EXPECT_TRUE(north.online);
    EXPECT_EQ(north.players, 12);
    // An offline server with zero players is still a complete entry: a zero value is not a missing
    // attribute.
    EXPECT_EQ(recorder->servers[1].name, "south");
    EXPECT_FALSE(recorder->servers[1].online);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "GET");
}

TEST_F(ServerListStageTest, RefusalsFailWithTheirTexts)
{
    std::string altered = kList + PatchRelease::Sign(kList);
    // Flipping the lowest bit is sure to change the byte and keeps the length, so only the content
    // of the appended signature part differs.
    altered.back() = static_cast<char>(altered.back() ^ 0x01);
    struct Case
    {
        const char* what;
        std::string body;
        int status;
        bool emptyKey;
        const char* failure;
    };
    // A reply with status 200 whose list cannot be verified gives the invalid list text, even if
    // it is properly signed but no key is set. An HTTP error status gives the connection text
    // instead.
    const Case cases[] = {
        {"last byte altered", altered, 200, false, "@lang:Server.InvalidServerList"},
        {"unsigned", kList, 200, false, "@lang:Server.InvalidServerList"},
        {"no key built in", kList + PatchRelease::Sign(kList), 200, true, "@lang:Server.InvalidServerList"},
        {"not found", "", 404, false, "@lang:Server.ConnectionFailed"},
        {"server error", kList + PatchRelease::Sign(kList), 500, false, "@lang:Server.ConnectionFailed"},
    };
    for (const Case& test : cases)
    {
        Serve(test.body, test.status);
        WebServiceSettings web = stages->GetWebService();
        if (test.emptyKey)
            web.listKey.clear();
        stages = std::make_unique<ClientStages>(web, nullptr, nullptr);
        const ApplicationObjects objects{GC::New<PlainApplicationObject>(), GC::New<PlainApplicationObject>(),
                                         GC::New<PlainApplicationObject>()};
        service =
            GC::New<ClientNetService>(std::make_unique<MonotonicNetTimer>(), MakeRef<VirtualFileSystem>(),
                                      objects, stages.get(), &ParentalControlSettings::Process());
        // A fresh recorder starts each case with zero counts and no text left from the case
        // before.
        recorder = GC::New<ListRecorder>();
        Start();
        PollFor(Testing::kPatience);
        EXPECT_EQ(recorder->results, 0) << test.what;
        // This also catches a timeout, since the text would then still be empty.
        EXPECT_EQ(recorder->failure, test.failure) << test.what;
    }
}

TEST_F(ServerListStageTest, ARefusedConnectionFails)
{
    WebServiceSettings web = stages->GetWebService();
    // A port that was just free: nothing listens there.
    web.listPort = static_cast<std::uint16_t>(Testing::FreeLoopbackPort());
    stages = std::make_unique<ClientStages>(web, nullptr, nullptr);
    const ApplicationObjects objects{GC::New<PlainApplicationObject>(), GC::New<PlainApplicationObject>(),
                                     GC::New<PlainApplicationObject>()};
    service = GC::New<ClientNetService>(std::make_unique<MonotonicNetTimer>(), MakeRef<VirtualFileSystem>(),
                                        objects, stages.get(), &ParentalControlSettings::Process());
    Start();
    PollFor(Testing::kPatience);
    EXPECT_EQ(recorder->failure, "@lang:Server.ConnectionFailed");
}

TEST_F(ServerListStageTest, AResetStageIgnoresALateDocument)
{
    // The second half of the body is held back for 300 ms, so the document is still incomplete
    // when the stage is reset.
    Serve(kList + PatchRelease::Sign(kList), 200, std::chrono::milliseconds(300));
    ServerListStage* stage = Start();
    service->Poll();
    stage->Reset();
    // Waiting 800 ms goes well past the 300 ms delay, so the late half has time to arrive and be
    // wrongly reported.
    PollFor(std::chrono::milliseconds(800), false);
    EXPECT_EQ(recorder->results, 0);
    EXPECT_EQ(recorder->failures, 0);
}

TEST(ServerListParseTest, DocumentsWithoutServersGiveAnEmptyList)
{
    // Three ways to end up with nothing: another root element, text that is no XML, and a server
    // lacking its other attributes. The last check shows that the same parser does return entries.
    EXPECT_TRUE(ServerListStage::ParseServerList("<Other/>").empty());
    EXPECT_TRUE(ServerListStage::ParseServerList("not xml at all").empty());
    EXPECT_TRUE(ServerListStage::ParseServerList("<Servers><Server Key=\"a\"/></Servers>").empty());
    EXPECT_EQ(ServerListStage::ParseServerList(kList).size(), 2u);
}

// A description whose UTF-8 holds an overlong form (which even lenient decoding refuses) drops
// only its own entry, with one line on standard error; the parse never throws.
TEST(ServerListParseTest, AnUndecodableDescriptionSkipsOnlyItsEntry)
{
    const std::string entry = " Host=\"h\" Port=\"1\" PublicKey=\"k\" Online=\"1\" Players=\"2\"/>";
    // The bytes C1 BF would decode to 1 * 64 + 63 = 127, which fits in one byte and is therefore
    // overlong. C3 A9 is the valid form of U+00E9: 3 * 64 + 41 = 233.
    const std::string document = "<Servers><Server Key=\"bad\" Description=\"x\xC1\xBFy\"" + entry +
                                 "<Server Key=\"good\" Description=\"Welt \xC3\xA9\"" + entry + "</Servers>";
    testing::internal::CaptureStderr();
    std::vector<ServerInfo> servers;
    EXPECT_NO_THROW(servers = ServerListStage::ParseServerList(document));
    const std::string error = testing::internal::GetCapturedStderr();
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].name, "good");
    EXPECT_EQ(servers[0].description, u"Welt \u00e9");
    // Comparing the whole output also proves that the good entry wrote no line.
    EXPECT_EQ(error, "Server list: the entry \"bad\" is skipped: Unsupported UTF-8 code sequence.\n");
}

} // namespace
} // namespace Corvanth
