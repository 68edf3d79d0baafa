// Handing a URL to the desktop's opener: one argv entry, never a shell, and the started process
// as the only success.

#include "client/OpenWithShell.h"

#include "client/WebServiceSettings.h"
#include "core/system/ExternalProcess.h"
#include "support/RecordingLauncher.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

TEST(OpenWithShellTest, TheTextIsOneArgumentOfTheOpenerAndOnlyAStartedProcessSucceeds)
{
    Testing::RecordingLauncher launcher;
    const std::string text = "https://example.org/a b?c=1&d=$(id);e";
    EXPECT_FALSE(OpenWithShell(text, launcher));
    launcher.result = 77;
    EXPECT_TRUE(OpenWithShell(text, launcher));
    ASSERT_EQ(launcher.launched.size(), 2u);
    EXPECT_EQ(launcher.launched[1], (std::vector<std::string>{"xdg-open", text}));

    // The one-argument form goes through the launcher set for the process.
    SetShellLauncher(&launcher);
    EXPECT_TRUE(OpenWithShell("/tmp/notes.txt"));
    SetShellLauncher(nullptr);
    EXPECT_EQ(launcher.launched.back(), (std::vector<std::string>{"xdg-open", "/tmp/notes.txt"}));
}

TEST(OpenWithShellTest, TheQuestionsPageIsOnTheWebServicesTlsPort)
{
    WebServiceSettings settings;
    settings.host = "web.example.org";
    settings.tlsPort = 4443;
    EXPECT_EQ(settings.GetPageUrl("faq"), "https://web.example.org:4443/faq");
}

} // namespace
} // namespace Corvanth
