#pragma once
// What the trade windows' display tests share: a harness in the sample world with the test
// marketplace laid over it, a pinned digit grouping ("1,234,567"), and lookups of the packets
// the server received and of the windows shown.

#include "LoginTestSupport.h"
#include "client/forms/WindowAnchor.h"
#include "core/Text.h"
#include "gameserver/TestMarketplace.h"
#include "support/gameserver/GameScript.h"
#include "gui/GuiManager.h"
#include "support/client/ClientHarness.h"

#include <gtest/gtest.h>

#include <locale>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

// Thousands separated by commas, as an English user's locale writes them.
class CommaGrouping final : public std::numpunct<wchar_t>
{
protected:
    wchar_t do_thousands_sep() const override { return L','; }
    std::string do_grouping() const override { return "\3"; }
};

// A humanoid merchant's looks with the neutral tint.
inline ScriptBytes MerchantLooks(const std::string& name)
{
    ScriptBytes equipment;
    for (int part = 0; part < 8; ++part)
        equipment = equipment + Short(0);
    ScriptBytes head;
    for (int part = 0; part < 4; ++part)
        head = head + Short(0);
    return Subpacket(Subpacket(Latin1(name)) + Byte(0)) + Byte(1) + Subpacket(equipment) + Subpacket(head) +
           ColorizationBytes({});
}

class MarketDisplayTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetUserLocale(std::locale(std::locale::classic(), new CommaGrouping));
        ASSERT_TRUE(harness.EnterWorld()) << harness.GetStandardError();
        harness.CallServer([this](TestGameServer& server) { market = &TestMarketplace::Install(server); });
    }
    void TearDown() override { SetUserLocale(std::locale::classic()); }

    // Runs work on the server's thread with the marketplace.
    template <typename F>
    void Server(F work)
    {
        harness.CallServer([&](TestGameServer&) { work(*market); });
    }
    std::vector<ScriptBytes> ReceivedOn(int channel)
    {
        std::vector<ScriptBytes> packets;
        harness.CallServer([&](TestGameServer& server) { packets = server.GetReceivedOn(channel); });
        return packets;
    }
    bool WaitForPackets(int channel, std::size_t count)
    {
        return harness.RunUntil([&](GuiManager*) { return ReceivedOn(channel).size() >= count; });
    }
    // The first window under the desktop whose controller is a T.
    template <typename T>
    static T* FindWindow(GuiManager* manager)
    {
        Element* desktop = manager->GetDesktop();
        for (std::size_t index = 0; index < desktop->GetChildCount(); ++index)
            if (auto* window = dynamic_cast<T*>(GetFormController(desktop->GetChild(index))))
                return window;
        return nullptr;
    }
    template <typename T>
    static std::size_t CountWindows(GuiManager* manager)
    {
        std::size_t count = 0;
        Element* desktop = manager->GetDesktop();
        for (std::size_t index = 0; index < desktop->GetChildCount(); ++index)
            if (dynamic_cast<T*>(GetFormController(desktop->GetChild(index))) != nullptr)
                ++count;
        return count;
    }
    static std::u16string LabelText(GuiManager* manager, const std::string& name)
    {
        auto* label = Find<Label>(manager, name);
        return label != nullptr ? label->GetText() : u"<none>";
    }

    ClientHarness harness;
    // Owned by the server; used on its thread only.
    TestMarketplace* market = nullptr;
};

} // namespace Corvanth::Testing
