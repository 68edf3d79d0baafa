// The account upgrade window in the whole client, opened from the in-game main menu, against a
// loopback HTTPS web service with a test CA: the request it posts, the service's errors and
// payment page, unreadable answers, an unreachable service, and a request pending while the
// player clicks again or closes the window.

#include "LoginTestSupport.h"
#include "client/OpenWithShell.h"
#include "core/Text.h"
#include "client/forms/menus/MainMenuForm.h"
#include "client/forms/menus/UpgradeAccountForm.h"
#include "gui/controls/Form.h"
#include "gui/controls/STextBox.h"
#include "platform/color/Json.h"
#include "support/RecordingLauncher.h"
#include "support/http/HttpTestServer.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace Corvanth
{
namespace
{

using namespace Testing;

UpgradeAccountForm* UpgradeWindow(GuiManager* manager)
{
    Element* name = ClientHarness::FindControl(manager, "CharacterName");
    for (Element* element = name; element != nullptr; element = element->GetParentElement())
        if (auto* controller = dynamic_cast<UpgradeAccountForm*>(GetFormController(element)))
            return controller;
    return nullptr;
}

bool UpgradeShown(GuiManager* manager)
{
    return UpgradeWindow(manager) != nullptr;
}

bool UpgradeGone(GuiManager* manager)
{
    return UpgradeWindow(manager) == nullptr;
}

// The end of the upgrade window's chain of active children is the named box.
bool FocusedInWindow(GuiManager* manager, const std::string& name)
{
    Element* box = ClientHarness::FindControl(manager, name);
    Element* element = box;
    while (element != nullptr && dynamic_cast<Form*>(element) == nullptr)
        element = element->GetParentElement();
    while (element != nullptr && element->GetActiveChild() != nullptr)
        element = element->GetActiveChild();
    return element != nullptr && (element == box || element->HasAncestor(box));
}

class UpgradeAccountDisplayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The transfer trusts the "cacert.pem" of the client's data folder.
        m_service = std::make_unique<HttpTestServer>(m_folder / "www", m_folder.Path());
        harness.AddDataFile(m_folder / "cacert.pem");
        setenv("VELMOR_WEB_TLS_PORT", std::to_string(m_service->Port()).c_str(), 1);
        SetShellLauncher(&launcher);
        ASSERT_TRUE(harness.EnterWorld()) << harness.GetStandardError();
    }
    void TearDown() override
    {
        harness.Stop();
        SetShellLauncher(nullptr);
        unsetenv("VELMOR_WEB_TLS_PORT");
    }

    void OpenWindow()
    {
        harness.Press(SDLK_ESCAPE);
        ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return GetMenuMonitor(manager)->IsOpen(); }));
        harness.Click("Upgrade Account");
        ASSERT_TRUE(harness.RunUntil(UpgradeShown));
    }
    // slow: the body comes four bytes at a time, 300 ms apart.
    void Answer(const std::string& body, bool slow = false)
    {
        HttpTestServer::Reply reply;
        reply.body = body;
        if (slow)
        {
            reply.chunkSize = 4;
            reply.delay = std::chrono::milliseconds(300);
        }
        m_service->SetReply(UpgradeAccountForm::kRequestPath, reply);
    }
    // Clicks "UpgradeAccount" and waits until the answer was handled.
    void Send()
    {
        harness.Click("UpgradeAccount");
        ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                     { return UpgradeGone(manager) || !UpgradeWindow(manager)->IsPending(); }));
    }
    std::size_t RequestCount() const { return m_service->Requests().size(); }

    TempDir m_folder;
    std::unique_ptr<HttpTestServer> m_service;
    RecordingLauncher launcher;
    ClientHarness harness;
};

TEST_F(UpgradeAccountDisplayTest, TheRequestCarriesTheTrimmedNamesAndAnErrorFocusesItsField)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    harness.Call(
        [](GuiManager* manager)
        {
            // Filled from the account login; the character is asked next.
            EXPECT_EQ(Find<STextBox>(manager, "AccountName")->GetText(), u"guest");
            EXPECT_TRUE(Focused(manager, Find<STextBox>(manager, "CharacterName")));
        });
    harness.Type("  Newcomer ");
    Answer(R"({"error":"Bad","error_field":"account_char"})");
    harness.Click("AccountName");
    ASSERT_NO_FATAL_FAILURE(Send());

    const std::vector<HttpTestServer::Request> requests = m_service->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].uri, "/client/pay/");
    JsonObject sent;
    ASSERT_TRUE(sent.Parse(requests[0].body)) << requests[0].body;
    EXPECT_EQ(sent.GetString("account"), "guest");
    EXPECT_EQ(sent.GetString("account_char"), "Newcomer");
    EXPECT_EQ(sent.GetString("payment_method"), "default");
    EXPECT_EQ(sent.GetString("product"), "subscription");
    EXPECT_TRUE(sent.GetString("server").has_value());
    // The styled writer's form: members in key order, three blanks of indentation.
    EXPECT_EQ(requests[0].body.find("{\n   \"account\" : \"guest\",\n   \"account_char\""), 0u) << requests[0].body;

    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_TRUE(ShowsText(manager->GetDesktop(), u"Bad"));
            EXPECT_FALSE(manager->IsWaiting());
            CloseMessageBoxes(manager);
        });
    // Behind the box, the field of the error is the window's focused one.
    EXPECT_TRUE(harness.Call([](GuiManager* manager) { return FocusedInWindow(manager, "CharacterName"); }));
    EXPECT_TRUE(harness.Call(UpgradeShown));

    // The service's text is shown as it came, never as a language key.
    Answer(R"({"error":"@lang:Server.InvalidReply","error_field":"account"})");
    ASSERT_NO_FATAL_FAILURE(Send());
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_TRUE(ShowsText(manager->GetDesktop(), u"@lang:Server.InvalidReply"));
            CloseMessageBoxes(manager);
        });
    EXPECT_TRUE(harness.Call([](GuiManager* manager) { return FocusedInWindow(manager, "AccountName"); }));
}

TEST_F(UpgradeAccountDisplayTest, TheAnswerOpensThePaymentPageOrClosesTheWindow)
{
    struct Case
    {
        const char* answer;
        // What the browser is asked to open; empty: nothing.
        const char* opened;
        // The box shown; empty: none.
        std::u16string box;
    };
    const Case cases[] = {
        {R"({"redirect_url":"https://127.0.0.1/x"})", "https://127.0.0.1/x", u""},
        {"{}", "", u""},
        {"not json", "", u"The server's answer could not be read."},
        // Only web pages are opened.
        {R"({"redirect_url":"file:///etc/passwd"})", "", u"Unable to launch a web browser."},
    };
    launcher.result = 4321;
    for (const Case& entry : cases)
    {
        launcher.launched.clear();
        ASSERT_NO_FATAL_FAILURE(OpenWindow());
        Answer(entry.answer);
        ASSERT_NO_FATAL_FAILURE(Send());
        EXPECT_TRUE(harness.Call(UpgradeGone)) << entry.answer;
        const std::vector<std::vector<std::string>> expected =
            std::string(entry.opened).empty() ? std::vector<std::vector<std::string>>{}
                                              : std::vector<std::vector<std::string>>{{"xdg-open", entry.opened}};
        EXPECT_EQ(launcher.launched, expected) << entry.answer;
        harness.Call(
            [&entry](GuiManager* manager)
            {
                if (!entry.box.empty())
                {
                    EXPECT_TRUE(ShowsText(manager->GetDesktop(), entry.box)) << entry.answer;
                }
                EXPECT_EQ(CloseMessageBoxes(manager), entry.box.empty() ? 0 : 1) << entry.answer;
            });
    }
}

TEST_F(UpgradeAccountDisplayTest, AServiceThatCannotBeReachedKeepsTheWindowOpen)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    // A port that nothing listens on.
    m_service.reset();
    ASSERT_NO_FATAL_FAILURE(Send());
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_TRUE(ShowsText(manager->GetDesktop(), manager->Localize("@lang:Server.ConnectionFailed")));
            EXPECT_TRUE(UpgradeShown(manager));
            EXPECT_FALSE(manager->IsWaiting());
        });
}

TEST_F(UpgradeAccountDisplayTest, WhileARequestRunsClicksAreIgnoredAndClosingEndsIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    Answer(R"({"error":"Answered after the close"})", true);
    harness.Call([](GuiManager* manager) { UpgradeWindow(manager)->SendRequest(); });
    harness.Call(
        [](GuiManager* manager)
        {
            UpgradeAccountForm* window = UpgradeWindow(manager);
            EXPECT_TRUE(window->IsPending());
            EXPECT_TRUE(manager->IsWaiting());
            window->SendRequest();
        });
    ASSERT_TRUE(harness.RunUntil([this](GuiManager*) { return RequestCount() >= 1; }));
    harness.Call(
        [](GuiManager* manager)
        {
            Form* form = nullptr;
            for (Element* element = Find<STextBox>(manager, "CharacterName"); element != nullptr;
                 element = element->GetParentElement())
                if ((form = dynamic_cast<Form*>(element)) != nullptr)
                    break;
            ASSERT_NE(form, nullptr);
            UpgradeAccountForm* window = UpgradeWindow(manager);
            form->Close();
            EXPECT_FALSE(manager->IsWaiting());
            EXPECT_FALSE(window->IsPending());
        });
    // The answer, whole after three seconds, finds nobody to tell.
    EXPECT_FALSE(harness.RunUntil([](GuiManager* manager)
                                  { return ShowsText(manager->GetDesktop(), u"Answered after the close"); },
                                  std::chrono::seconds(6)));
    EXPECT_EQ(RequestCount(), 1u);
}

} // namespace
} // namespace Corvanth
