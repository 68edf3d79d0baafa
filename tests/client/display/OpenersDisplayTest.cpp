// The openers of other windows in the whole client, through the harness in the sample world with
// the test game server's marketplace and guilds: which layout a guild list gets, the sell list
// without goods, the game master's Shift+F12 and the casting effect of a spell. The cases the
// windows' own display tests already run end to end (the empty buy list, the guild information
// roles, the party key) are not repeated here.

#include "MarketTestSupport.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "client/forms/guilds/FormGuildForm.h"
#include "client/forms/guilds/ListGuildsForm.h"
#include "client/forms/market/MarketForm.h"
#include "client/GuiNamedObjects.h"
#include "core/GC.h"
#include "game/model/actions/AnimationRequestAction.h"
#include "game/model/creatures/Creature.h"
#include "gui/Desktop.h"
#include "net/session/GameSession.h"
#include "net/stages/NetService.h"
#include "net/wire/GameChannels.h"
#include "support/gameserver/GuildWorld.h"
#include "support/gameserver/SocialWorld.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Testing;

constexpr int kChatChannel = kChannelChatLine;
constexpr int kGameMasterChannel = kChannelGmTag;

GameSession* SessionOf(GuiManager* manager)
{
    return dynamic_cast<GameSession*>(GetNetService(manager)->FindGameSession());
}

// The results an action completed with.
class CompletionLog final : public virtual GCObject
{
public:
    void OnCompleted(Model::ActionEventArgs& args) { results.push_back(static_cast<int>(args.GetResult())); }
    std::size_t GetSize() const override { return sizeof(CompletionLog); }

    std::vector<int> results;

protected:
    ~CompletionLog() override = default;
};

class OpenersDisplayTest : public MarketDisplayTestBase
{
protected:
    void SetUp() override
    {
        MarketDisplayTestBase::SetUp();
        if (HasFatalFailure())
            return;
        // The guilds lie over the marketplace, which keeps the sample world inside.
        harness.CallServer([](TestGameServer& server)
                           { server.SetWorld(std::make_unique<GuildWorld>(server, server.TakeWorld())); });
    }

    void Guilds(const std::function<void(GuildWorld&)>& work)
    {
        harness.CallServer([&](TestGameServer& server) { work(*dynamic_cast<GuildWorld*>(server.GetWorld())); });
    }
    void SendToGame(int channel, const ScriptBytes& payload)
    {
        harness.CallServer([&](TestGameServer& server) { server.SendToGame(channel, payload); });
    }
    std::vector<std::string> ChatLines()
    {
        std::vector<std::string> lines;
        for (const ScriptBytes& payload : ReceivedOn(kChatChannel))
            lines.emplace_back(payload.begin(), payload.end());
        return lines;
    }
    // F12 with the left Shift key held, as the keyboard gives it.
    void PressShiftF12()
    {
        harness.Call(
            [](GuiManager*)
            {
                for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP})
                {
                    SDL_Event event{};
                    event.type = type;
                    event.key.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
                    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
                    event.key.keysym.sym = SDLK_F12;
                    event.key.keysym.scancode = SDL_SCANCODE_F12;
                    event.key.keysym.mod = KMOD_LSHIFT;
                    SDL_PushEvent(&event);
                }
            });
        harness.RunPasses(3);
    }
};

TEST_F(OpenersDisplayTest, TheGuildListLayoutFollowsWhetherAnyListedGuildIsTheOwn)
{
    struct Case
    {
        const char* name;
        int ownIndex;
    };
    // Three guilds each time; the own one first, last, or none of them.
    for (const Case& c : {Case{"own first", 0}, Case{"own last", 2}, Case{"none", -1}})
    {
        SCOPED_TRACE(c.name);
        Guilds(
            [&c](GuildWorld& world)
            {
                for (int index = 0; index < 3; ++index)
                {
                    TestGuild guild;
                    guild.name = std::string(1, static_cast<char>('A' + index)) + "guild";
                    guild.own = index == c.ownIndex;
                    world.SetGuild(static_cast<std::uint16_t>(index + 1), guild);
                }
            });
        ListGuildsForm* before = harness.Call([](GuiManager* manager) { return FindWindow<ListGuildsForm>(manager); });
        harness.Call([](GuiManager* manager) { SessionOf(manager)->RequestGuildList(); });
        ASSERT_TRUE(harness.RunUntil(
            [before](GuiManager* manager)
            {
                ListGuildsForm* window = FindWindow<ListGuildsForm>(manager);
                return window != nullptr && window != before;
            }));
        const bool inGuild = c.ownIndex >= 0;
        harness.Call(
            [inGuild](GuiManager* manager)
            {
                ListGuildsForm* window = FindWindow<ListGuildsForm>(manager);
                EXPECT_EQ(window->GetGuildList()->GetItemCount(), 3u);
                EXPECT_NE(window->FindControl("View"), nullptr);
                EXPECT_EQ(window->FindControl("Apply") != nullptr, !inGuild);
                EXPECT_EQ(window->FindControl("New") != nullptr, !inGuild);
            });
        if (inGuild)
            continue;
        // Outside a guild the list's "New" works: it opens the founding window.
        harness.ClickElement([](GuiManager* manager) { return FindWindow<ListGuildsForm>(manager)->FindControl("New"); });
        ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return FindWindow<FormGuildForm>(manager) != nullptr; }));
    }
}

TEST_F(OpenersDisplayTest, ASellListWithoutGoodsSaysSoWithTheMerchantsNameAndOpensNoWindow)
{
    Server([](TestMarketplace& marketplace) { marketplace.OpenShop(3, 1, MerchantLooks("Bram"), {}); });
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return ShowsText(manager->GetDesktop(), u"Bram wants nothing that you have."); }));
    harness.RunPasses(3);
    harness.Call([](GuiManager* manager) { EXPECT_EQ(FindWindow<MarketForm>(manager), nullptr); });
}

TEST_F(OpenersDisplayTest, ShiftF12SendsTheGameMastersMenuLineOnlyWithTheTag)
{
    struct Case
    {
        const char* name;
        bool gameMaster;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {{"no tag", false, {}}, {"game master", true, {"GM MEXEC MENU"}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SendToGame(kGameMasterChannel, GameMasterRecord(c.gameMaster));
        ASSERT_TRUE(harness.RunUntil([&c](GuiManager* manager) { return SessionOf(manager)->HasTag("GM") == c.gameMaster; }));
        const std::size_t sent = ChatLines().size();
        const std::size_t windows = harness.Call([](GuiManager* manager) { return manager->GetDesktop()->GetChildCount(); });
        PressShiftF12();
        if (!c.lines.empty())
            ASSERT_TRUE(WaitForPackets(kChatChannel, sent + c.lines.size()));
        else
            harness.RunPasses(10);
        const std::vector<std::string> lines = ChatLines();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(sent), lines.end()), c.lines);
        // The line goes instead of the game master's menu: no window is added (a passing element
        // of the world, such as a fading notice, may have left meanwhile).
        EXPECT_LE(harness.Call([](GuiManager* manager) { return manager->GetDesktop()->GetChildCount(); }), windows);
    }
}

TEST_F(OpenersDisplayTest, TheCastEffectPlaysOnThePlayerAndSucceedsAtOnce)
{
    harness.Call(
        [](GuiManager* manager)
        {
            Model::Creature* player = LowerGameToolbar::Find(manager)->GetPlayerCreature();
            ASSERT_NE(player, nullptr);
            ASSERT_EQ(player->FindEffect(Model::CastEffectAction::kCastingEffect), nullptr);
            auto* action = GC::New<Model::CastEffectAction>();
            auto* log = GC::New<CompletionLog>();
            (*manager)["Test Cast Log"] = log;
            action->Completed().Subscribe<&CompletionLog::OnCompleted>(log);
            action->Start(player);
            EXPECT_EQ(log->results, std::vector<int>{1});
            EXPECT_FALSE(action->IsStarted());
            EXPECT_TRUE(action->IsFinished());
            EXPECT_EQ(action->GetActor(), player);
            EXPECT_NE(player->FindEffect(30004), nullptr);
        });
    // The sample casting art plays its burst and ends.
    EXPECT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return LowerGameToolbar::Find(manager)->GetPlayerCreature()->FindEffect(30004) == nullptr; }));
}

} // namespace
} // namespace Corvanth
