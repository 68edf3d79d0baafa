// The guild windows in the whole client, through the harness against the test game server's
// guilds: the list and founding windows, the information window in its three roles, and the
// applicants, rank, decree and hall windows the leader opens from it. Requests are checked as
// the server receives them on channel 69; the windows follow the server's replies.

#include "LoginTestSupport.h"
#include "client/GuiNamedObjects.h"
#include "client/forms/WindowAnchor.h"
#include "client/forms/guilds/BuyGuildHallForm.h"
#include "client/forms/guilds/FormGuildForm.h"
#include "client/forms/guilds/GuildDecreesForm.h"
#include "client/forms/guilds/GuildInformationForm.h"
#include "client/forms/guilds/GuildListRows.h"
#include "client/forms/guilds/GuildSecurityForm.h"
#include "client/forms/guilds/ListApplicantsForm.h"
#include "client/forms/guilds/ListGuildsForm.h"
#include "core/GC.h"
#include "core/Text.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/CheckBox.h"
#include "gui/controls/Form.h"
#include "gui/controls/Grid.h"
#include "gui/controls/Label.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Picture.h"
#include "gui/controls/SForm.h"
#include "gui/controls/TextBox.h"
#include "net/models/GuildModel.h"
#include "net/models/GuildQuery.h"
#include "net/session/GameSession.h"
#include "net/stages/NetService.h"
#include "net/wire/GameChannels.h"
#include "support/gameserver/GuildWorld.h"
#include "support/gameserver/SampleWorld.h"

#include <array>
#include <cstdlib>
#include <map>
#include <gtest/gtest.h>
#include <locale>
#include <memory>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Testing;

// Works the guild windows through their controls and compares the bytes the test server receives
// on this channel. The fixture puts a GuildWorld round the SampleWorld before the client enters; a
// test fills it through Guilds, opens windows with OpenList or View, and acts on them inside
// harness.Call. Requests pile up from the start of a test: OpenList sends the first and View the
// second, so RequestsAfter(2, n) gives what followed a first View. Windows are found by controller
// type on the desktop, and waits poll for them because replies arrive in later passes.
constexpr int kGuildChannel = kChannelGuildRequest;

// The user's digit grouping as a test pins it: commas every three digits.
class CommaGrouping : public std::numpunct<wchar_t>
{
protected:
    // Pinned by the tests that compare formatted prices, so that the result does not depend on the
    // machine's own locale.
    wchar_t do_thousands_sep() const override { return L','; }
    // One character of value 3, not the digit "3". The last group size repeats, so 500000 is
    // written 500,000.
    std::string do_grouping() const override { return "\3"; }
};

GameSession* SessionOf(GuiManager* manager)
{
    // Null when the service has no session or one of another type; the callers use the result
    // unchecked, so they need a client that is in the world.
    return dynamic_cast<GameSession*>(GetNetService(manager)->FindGameSession());
}

// The newest shown window whose controller has the type, or null.
template <typename T>
T* Window(GuiManager* manager)
{
    Element* desktop = manager->GetDesktop();
    // Goes from the last child to the first. The test comes before the decrement, so three
    // children give 2, 1, 0 and an empty desktop skips the body.
    for (std::size_t index = desktop->GetChildCount(); index-- > 0;)
        if (auto* window = dynamic_cast<T*>(GetFormController(desktop->GetChild(index))))
            return window;
    return nullptr;
}

// Complements Window, which finds only the newest: a count of 1 shows that an older window of the
// type is really gone.
template <typename T>
std::size_t WindowCount(GuiManager* manager)
{
    Element* desktop = manager->GetDesktop();
    std::size_t count = 0;
    for (std::size_t index = 0; index < desktop->GetChildCount(); ++index)
        if (dynamic_cast<T*>(GetFormController(desktop->GetChild(index))) != nullptr)
            ++count;
    return count;
}

// The texts of a row's labels, in column order.
std::vector<std::u16string> RowTexts(ListBox* list, std::size_t row)
{
    std::vector<std::u16string> texts;
    CollectTexts(list->GetItem(row), texts);
    return texts;
}

// The first label text of every row.
std::vector<std::u16string> FirstTexts(ListBox* list)
{
    std::vector<std::u16string> texts;
    for (std::size_t row = 0; row < list->GetItemCount(); ++row)
    {
        const std::vector<std::u16string> rowTexts = RowTexts(list, row);
        // A row without labels gives an empty text instead of being skipped, so positions in the
        // result stay equal to row numbers.
        texts.push_back(rowTexts.empty() ? u"" : rowTexts.front());
    }
    return texts;
}

// The first picture among the row's direct children, or null; deeper elements are not searched.
Picture* RowPicture(ListBox* list, std::size_t row)
{
    Element* item = list->GetItem(row);
    for (std::size_t index = 0; index < item->GetChildCount(); ++index)
        if (auto* picture = dynamic_cast<Picture*>(item->GetChild(index)))
            return picture;
    return nullptr;
}

// Counts labels only. The decrement stands behind the null check, so pictures do not use up the
// index: for labelIndex 1 the first label lowers it to 0 and the second is returned. Null when the
// row has too few labels.
Label* RowLabel(ListBox* list, std::size_t row, std::size_t labelIndex)
{
    Element* item = list->GetItem(row);
    for (std::size_t index = 0; index < item->GetChildCount(); ++index)
        if (auto* label = dynamic_cast<Label*>(item->GetChild(index)); label != nullptr && labelIndex-- == 0)
            return label;
    return nullptr;
}

// Selects the row and then raises the event that the windows act on. Selecting alone closes and
// sends nothing, which is why tests that use a button call SetSelectedIndex instead.
void Choose(ListBox* list, std::int32_t row)
{
    list->SetSelectedIndex(row);
    EventArgs chosen;
    list->RaiseItemChosen(chosen);
}

// Calls the button's click directly, without mouse or position, so tests can also press a button
// that is collapsed. A missing button ends only this function; callers wrap the call in
// ASSERT_NO_FATAL_FAILURE to stop as well.
void ClickButton(WindowController* window, const std::string& name)
{
    auto* button = dynamic_cast<Button*>(window->FindControl(name));
    ASSERT_NE(button, nullptr) << name;
    EventArgs click;
    button->OnButtonClick(click);
}

// A guild whose decrees carry kinds the session's model never gives, for the window's fallback.
class OddDecreesModel final : public GuildModel
{
public:
    int GetEntryCount() const override { return 2; }
    // Given in reverse name order, so the rows show whether the window sorts them.
    std::u16string GetEntryName(int index) const override { return index == 0 ? u"Kappa" : u"Delta"; }
    // One kind above and one below those of war and alliance, to reach the fallback from both
    // sides.
    int GetEntryKind(int index) const override { return index == 0 ? 5 : -1; }
    GuildQuery* CreateQuery() override { return nullptr; }
    void ChooseEntry(int) override {}
    std::u16string GetFirstText() const override { return u"Odd"; }
    void SendFirstCommand() override {}
    std::u16string GetSecondText() const override { return u"-"; }
    bool HasSecondText() const override { return false; }
    void SendSecondCommand() override {}
    void SendThirdCommand() override {}
    int GetMemberCount() const override { return 0; }
    std::u16string GetMemberName(int) const override { return {}; }
    std::string GetMemberRankText(int) const override { return {}; }
    std::string GetMemberRankIcon(int) const override { return {}; }
    void SetMemberRank(int, int, bool, bool) override {}
    void RemoveMember(int) override {}
    int GetMemberRankIndex(int) const override { return 0; }
    int GetRankCount() const override { return 7; }
    std::string GetRankName(int rankIndex) const override { return GetRankNameOf(rankIndex); }
    void Leave() override {}
    // With these three statuses the window treats the player as an outsider; the test checks that
    // there is no "Resign".
    std::uint8_t GetFirstStatus() const override { return 0; }
    std::uint8_t GetSecondStatus() const override { return 0; }
    std::uint8_t GetThirdStatus() const override { return 1; }
    bool IsClosed() const override { return m_closed; }
    void Close() override
    {
        // Set before the event is raised, so a listener that asks IsClosed already gets true.
        m_closed = true;
        EventArgs args;
        RaiseClosed(args);
    }
    std::size_t GetSize() const override { return sizeof(OddDecreesModel); }

private:
    bool m_closed = false;
};

// Sets no number: a guild's number in the requests is the slot under which the test passes it to
// SetGuild. Members, decrees and applicants are added by the caller where needed.
TestGuild Guild(const std::string& name, TestGuildRole role, bool own = false)
{
    TestGuild guild;
    guild.name = name;
    guild.role = role;
    guild.own = own;
    return guild;
}

class GuildWindowsDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The world has to be in place before EnterWorld, because the client enters whatever world
        // the server holds then. GuildWorld receives the SampleWorld as its inner world and owns
        // it.
        harness.CallServer(
            [](TestGameServer& server)
            {
                server.SetWorld(std::make_unique<GuildWorld>(
                    server, std::make_unique<SampleWorld>(server, std::string(VELMOR_SOURCE_DIR) + "/data")));
            });
        ASSERT_TRUE(harness.EnterWorld()) << harness.GetStandardError();
    }

    void Guilds(const std::function<void(GuildWorld&)>& work)
    {
        // The cast is dereferenced unchecked; it holds because SetUp installed a GuildWorld. The
        // work runs inside the server call, so a test changes the world there and not from
        // outside.
        harness.CallServer([&](TestGameServer& server)
                           { work(*dynamic_cast<GuildWorld*>(server.GetWorld())); });
    }
    // The whole history of the channel since the test began, copied inside the server call.
    // Nothing is removed by reading, so the positions of requests stay fixed.
    std::vector<ScriptBytes> Requests()
    {
        std::vector<ScriptBytes> packets;
        harness.CallServer([&](TestGameServer& server) { packets = server.GetReceivedOn(kGuildChannel); });
        return packets;
    }
    bool WaitForRequests(std::size_t count)
    {
        // Asks the server anew on each look, while the client keeps running and can send what is
        // still due.
        return harness.RunUntil([&](GuiManager*) { return Requests().size() >= count; });
    }
    // The requests after the first `from`, once there are `count` of them.
    std::vector<ScriptBytes> RequestsAfter(std::size_t from, std::size_t count)
    {
        // Uses EXPECT, since a function with a return value cannot use ASSERT. After a timeout it
        // goes on and returns what there is, so the caller's comparison shows the bytes as well.
        EXPECT_TRUE(WaitForRequests(from + count));
        std::vector<ScriptBytes> all = Requests();
        // The start is limited to the size: with from = 2 and one request received the result is
        // empty and not an invalid range. Requests beyond the expected count stay in the result,
        // so a surplus one that has arrived fails the comparison.
        return std::vector<ScriptBytes>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())),
                                        all.end());
    }
    template <typename T>
    bool WaitForWindow()
    {
        return harness.RunUntil([](GuiManager* manager) { return Window<T>(manager) != nullptr; });
    }
    template <typename T>
    bool WaitForNoWindow()
    {
        return harness.RunUntil([](GuiManager* manager) { return Window<T>(manager) == nullptr; });
    }
    void OpenList()
    {
        // Asks through the session; the window opens when the server's list comes back, hence the
        // wait.
        harness.Call([](GuiManager* manager) { SessionOf(manager)->RequestGuildList(); });
        ASSERT_TRUE(WaitForWindow<ListGuildsForm>());
    }
    // Opens the list and views the guild of that model index.
    void View(int index)
    {
        // Stops here if the list did not open, as the code below uses the window without a null
        // check.
        ASSERT_NO_FATAL_FAILURE(OpenList());
        harness.Call(
            [index](GuiManager* manager)
            {
                ListBox* list = Window<ListGuildsForm>(manager)->GetGuildList();
                // Rows are in name order, so the row number is not the model index. The row
                // carrying the index is searched for; without a match the selection stays as it
                // is.
                for (std::size_t row = 0; row < list->GetItemCount(); ++row)
                    if (ModelIndexOf(list, row) == index)
                        list->SetSelectedIndex(static_cast<std::int32_t>(row));
                ASSERT_NO_FATAL_FAILURE(ClickButton(Window<ListGuildsForm>(manager), "View"));
            });
        // An information window that is already open satisfies this at once. A test that views
        // another guild must therefore wait for the new title itself.
        ASSERT_TRUE(WaitForWindow<GuildInformationForm>());
    }

    ClientHarness harness;
};

// What matters is that one guild in the list is the player's own: then applying and founding are
// not offered, while viewing stays possible for every row.
TEST_F(GuildWindowsDisplayTest, OwnGuildListHasNoApplyOrNewAndViewsAnyGuild)
{
    Guilds(
        [](GuildWorld& world)
        {
            world.SetGuild(1, Guild("Alpha", TestGuildRole::Member, true));
            world.SetGuild(2, Guild("beta", TestGuildRole::Outsider));
        });
    ASSERT_NO_FATAL_FAILURE(OpenList());
    // The request for the list is the single byte 0x00.
    EXPECT_EQ(Requests(), (std::vector<ScriptBytes>{{0x00}}));
    harness.Call(
        [](GuiManager* manager)
        {
            ListGuildsForm* window = Window<ListGuildsForm>(manager);
            EXPECT_NE(window->FindControl("View"), nullptr);
            EXPECT_EQ(window->FindControl("Apply"), nullptr);
            EXPECT_EQ(window->FindControl("New"), nullptr);
            EXPECT_EQ(FirstTexts(window->GetGuildList()), (std::vector<std::u16string>{u"Alpha", u"beta"}));
            // The own guild is viewed like any other, by its row's model index.
            Choose(window->GetGuildList(), 0);
            // The list window closes in the same call as the choice, before the server has
            // answered.
            EXPECT_EQ(Window<ListGuildsForm>(manager), nullptr);
        });
    // 0x01 asks for a guild's information; its number follows, low byte first, so guild 1 is 0x01,
    // 0x00.
    EXPECT_EQ(RequestsAfter(1, 1), (std::vector<ScriptBytes>{{0x01, 0x01, 0x00}}));
    ASSERT_TRUE(WaitForWindow<GuildInformationForm>());
}

// No guild is set, so the player has none of their own either; that is the case in which "Apply"
// and "New" exist.
TEST_F(GuildWindowsDisplayTest, EmptyListOffersApplyAndNewWhileApplyAndViewDoNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenList());
    harness.Call(
        [](GuiManager* manager)
        {
            ListGuildsForm* window = Window<ListGuildsForm>(manager);
            EXPECT_NE(window->FindControl("Apply"), nullptr);
            EXPECT_NE(window->FindControl("New"), nullptr);
            EXPECT_EQ(window->GetGuildList()->GetItemCount(), 0u);
            ASSERT_NO_FATAL_FAILURE(ClickButton(window, "Apply"));
            ASSERT_NO_FATAL_FAILURE(ClickButton(window, "View"));
            // Row 0 does not exist in an empty list, so this choice must have no effect either.
            Choose(window->GetGuildList(), 0);
            EXPECT_EQ(Window<ListGuildsForm>(manager), window);
        });
    // Gives a wrongly sent request time to reach the server; without these passes the next check
    // could succeed too early.
    harness.RunPasses(5);
    EXPECT_EQ(Requests(), (std::vector<ScriptBytes>{{0x00}}));

    // A second list reply closes the open list window and opens a new one.
    ListGuildsForm* first = harness.Call([](GuiManager* manager) { return Window<ListGuildsForm>(manager); });
    harness.Call([](GuiManager* manager) { SessionOf(manager)->RequestGuildList(); });
    // The old window is compared by address only, not used. The second condition is needed because
    // no list window may be open for a moment between closing and opening, and null also differs
    // from the old address.
    EXPECT_TRUE(harness.RunUntil(
        [first](GuiManager* manager)
        { return Window<ListGuildsForm>(manager) != first && Window<ListGuildsForm>(manager); }));
    harness.Call([](GuiManager* manager) { EXPECT_EQ(WindowCount<ListGuildsForm>(manager), 1u); });
}

// Names are merged and sorted without regard to case, yet the request must still go to the right
// guild, so both the texts and the model indices are checked.
TEST_F(GuildWindowsDisplayTest, NamesEqualButForCaseAreOneRowOfTheLaterGuild)
{
    Guilds(
        [](GuildWorld& world)
        {
            world.SetGuild(1, Guild("ALPHA", TestGuildRole::Outsider));
            world.SetGuild(2, Guild("alpha", TestGuildRole::Outsider));
            world.SetGuild(3, Guild("Zeta", TestGuildRole::Outsider));
            world.SetGuild(4, Guild("beta", TestGuildRole::Outsider));
        });
    ASSERT_NO_FATAL_FAILURE(OpenList());
    harness.Call(
        [](GuiManager* manager)
        {
            ListBox* list = Window<ListGuildsForm>(manager)->GetGuildList();
            // The merged row keeps the first spelling, "ALPHA", although it stands for the later
            // guild. "beta" comes before "Zeta" only because case is ignored; by code units Z
            // (0x5A) would precede b (0x62).
            EXPECT_EQ(FirstTexts(list), (std::vector<std::u16string>{u"ALPHA", u"beta", u"Zeta"}));
            // Index 1 is "alpha", the later of the two.
            EXPECT_EQ(ModelIndexOf(list, 0), 1);
            EXPECT_EQ(ModelIndexOf(list, 1), 3);
            // Apply goes to the row's guild and closes the list.
            list->SetSelectedIndex(1);
            ASSERT_NO_FATAL_FAILURE(ClickButton(Window<ListGuildsForm>(manager), "Apply"));
            EXPECT_EQ(Window<ListGuildsForm>(manager), nullptr);
        });
    // Row 1 is "beta" with model index 3, set in slot 4: the request is 0x02 and then 4 as two
    // bytes.
    EXPECT_EQ(RequestsAfter(1, 1), (std::vector<ScriptBytes>{{0x02, 0x04, 0x00}}));
}

TEST_F(GuildWindowsDisplayTest, FoundingSendsTheTrimmedLatin1NameAndShowsTheServersAnswer)
{
    // Fixes the server's answer to the founding request; the message awaited at the end belongs to
    // result 3.
    Guilds([](GuildWorld& world) { world.SetFoundingResult(3); });
    ASSERT_NO_FATAL_FAILURE(OpenList());
    harness.Call(
        [](GuiManager* manager)
        {
            ASSERT_NO_FATAL_FAILURE(ClickButton(Window<ListGuildsForm>(manager), "New"));
            // "New" closes the list and its model; the founding window still sends.
            EXPECT_EQ(Window<ListGuildsForm>(manager), nullptr);
            FormGuildForm* founding = Window<FormGuildForm>(manager);
            ASSERT_NE(founding, nullptr);

            // White space only: the box is cleared and focused, the window stays.
            TextBox* name = founding->GetNameBox();
            name->SetText(u"   ");
            // The name is trimmed before it is judged, so three spaces count as no name and
            // nothing is sent.
            ASSERT_NO_FATAL_FAILURE(ClickButton(founding, "Create"));
            EXPECT_EQ(name->GetText(), u"");
            EXPECT_EQ(Window<FormGuildForm>(manager), founding);
        });
    // The focus is looked at some passes after the click, not in the same call.
    harness.RunPasses(3);
    harness.Call(
        [](GuiManager* manager)
        {
            FormGuildForm* founding = Window<FormGuildForm>(manager);
            EXPECT_TRUE(Focused(manager, founding->GetNameBox()));
            // Covers trimming and conversion together: spaces on both sides, two letters outside
            // ASCII that Latin-1 has, and the euro sign, which it lacks.
            founding->GetNameBox()->SetText(u"  \u00DCn\u00EF\u20AC ");
            ASSERT_NO_FATAL_FAILURE(ClickButton(founding, "Create"));
            EXPECT_EQ(Window<FormGuildForm>(manager), nullptr);
        });
    // 0x08 and then the name alone, without length or end mark: 0xDC, 0x6E, 0xEF, and 0x3F, a
    // question mark, for the euro sign. A request for the three spaces would show up here as an
    // extra one.
    EXPECT_EQ(RequestsAfter(1, 1), (std::vector<ScriptBytes>{{0x08, 0xDC, 0x6E, 0xEF, 0x3F}}));
    EXPECT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        {
            return ShowsText(manager->GetDesktop(),
                             u"Founding a guild costs 100 gold pieces, and you do not have that much.");
        }));
}

// Alpha as its leader sees it: three members (two named "Bob"), three decrees and no hall.
TestGuild LeadersAlpha()
{
    // Shared by most tests below, which rely on its order and ids. The member test changes the
    // role on its copy.
    TestGuild alpha = Guild("Alpha", TestGuildRole::Leader, true);
    // The first number is the id that requests carry, as in the kick of member 4. The two called
    // "Bob" share one row, so this guild shows three members, not four.
    alpha.members = {{1, 1, "Cedric"}, {2, 9, "ann"}, {3, 5, "Bob"}, {4, 2, "Bob"}};
    // Not in name order, so that row numbers and model indices differ: Omega is index 0 but the
    // last row.
    alpha.decrees = {{1, 2, "Omega"}, {2, 1, "Delta"}, {3, 7, "Kappa"}};
    // The same name under two ids: only the id can tell which applicant a request means.
    alpha.applicants = {{7, "Dora"}, {9, "Dora"}};
    return alpha;
}

// The columns of a frame's rectangle (in GUI units, a share of its width from left to right)
// that hold text: pixels far from the rectangle's most common colour.
struct InkSpan
{
    // While this is false, left and right are both 0 and say nothing.
    bool found = false;
    float left = 0.0f;
    // One past the last column with text. Both edges are in frame pixels, not in GUI units like
    // the rectangle.
    float right = 0.0f;
};

// Takes the most frequent colour of the area as its background and then walks the columns from
// left to right. The first column with a clearly different pixel sets the left edge, and each
// further one moves the right edge on. The area must lie inside the frame.
InkSpan FindInk(const std::vector<std::uint32_t>& frame, int frameWidth, const RectF& box, float from, float to,
                float scale)
{
    // "from" and "to" are shares of the width; the scale turns GUI units into pixels. For a box
    // from 40 with width 200, from = 0.75 and scale 2 this gives (40 + 150) * 2 = 380.
    const int x0 = static_cast<int>((box.left + box.Width() * from) * scale);
    const int x1 = static_cast<int>((box.left + box.Width() * to) * scale);
    const int y0 = static_cast<int>(box.top * scale);
    const int y1 = static_cast<int>(box.bottom * scale);
    // Drops the top byte, so only the three colour bytes are compared.
    auto at = [&](int x, int y) { return frame.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(frameWidth) + static_cast<std::size_t>(x)) & 0xFFFFFFu; };
    std::map<std::uint32_t, int> counts;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            ++counts[at(x, y)];
    std::uint32_t background = 0;
    int most = 0;
    // The map runs in ascending colour value and only a higher count replaces the leader, so among
    // equal counts the lowest value wins. An empty area leaves the background at 0, and the loops
    // below find nothing.
    for (const auto& [colour, count] : counts)
        if (count > most)
        {
            most = count;
            background = colour;
        }
    // Sum of the differences of the three colour bytes, from 0 to 765.
    auto distance = [](std::uint32_t a, std::uint32_t b)
    {
        int sum = 0;
        for (int shift = 0; shift < 24; shift += 8)
            sum += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        return sum;
    };
    InkSpan span;
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y)
            if (distance(at(x, y), background) > 120)
            {
                // Columns are visited in ascending order, so the left edge is set once. One pixel
                // is enough for a column, hence the break.
                if (!span.found)
                    span.left = static_cast<float>(x);
                span.found = true;
                span.right = static_cast<float>(x + 1);
                break;
            }
    return span;
}

GridLength Column(ListBox* list, std::size_t row, std::uint32_t column)
{
    // Works only for rows that are grids; the cast is not checked.
    return dynamic_cast<Grid*>(list->GetItem(row))->GetDefinition(Grid::Columns, column).length;
}

// Covers the leader's window from its first view to the rebuild after commands: rows, icons and
// column widths first, then commands without a selection, then three real ones whose requests must
// name the right ids.
TEST_F(GuildWindowsDisplayTest, LeaderSeesMembersAndDecreesInNameOrderWithRanksAndIcons)
{
    Guilds([](GuildWorld& world) { world.SetGuild(1, LeadersAlpha()); });
    ASSERT_NO_FATAL_FAILURE(View(0));
    harness.Call(
        [](GuiManager* manager)
        {
            GuildInformationForm* window = Window<GuildInformationForm>(manager);
            // The buttons that act on the guild; all of them exist for the leader. The member and
            // outsider tests look for the missing ones.
            for (const char* name :
                 {"Resign", "Add Decree", "Remove Decree", "Applicants", "Kick Member", "Rankings"})
                EXPECT_NE(window->FindControl(name), nullptr) << name;
            EXPECT_EQ(window->GetForm()->GetText(), u"Alpha");
            EXPECT_EQ(window->GetHallLabel()->GetText(), u"-");
            // Both hall buttons exist for a leader, and only one is visible, depending on whether
            // the guild has a hall.
            EXPECT_EQ(window->GetBuyButton()->GetVisibility(), Visibility::Visible);
            EXPECT_EQ(window->GetSellButton()->GetVisibility(), Visibility::Collapsed);

            // By code units: capitals first; the two "Bob"s are one row of the later member.
            ListBox* members = window->GetMemberList();
            ASSERT_EQ(members->GetItemCount(), 3u);
            struct Row
            {
                std::u16string name;
                int index;
                const char* icon;
                std::u16string rank;
            };
            // The indices are places in LeadersAlpha's member list: the second "Bob" is 3, Cedric
            // 0 and ann 1. Capitals come first because B is 0x42, C 0x43 and a 0x61.
            const Row rows[] = {{u"Bob", 3, "minicons:guild-rank-10@4x.png", u"Queen"},
                                {u"Cedric", 0, "minicons:guild-rank-11@4x.png", u"King"},
                                {u"ann", 1, "minicons:guild-rank-05@4x.png", u"Knight"}};
            for (std::size_t row = 0; row < std::size(rows); ++row)
            {
                EXPECT_EQ(RowTexts(members, row),
                          (std::vector<std::u16string>{rows[row].name, rows[row].rank}));
                EXPECT_EQ(ModelIndexOf(members, row), rows[row].index);
                // Needed for the next comparison, which would also succeed if both images were
                // null.
                EXPECT_NE(manager->GetImage(rows[row].icon), nullptr) << rows[row].icon;
                EXPECT_EQ(RowPicture(members, row)->GetImage(), manager->GetImage(rows[row].icon)) << row;
                EXPECT_EQ(RowLabel(members, row, 1)->GetTextAlignment(), TextAlignment::Right);
            }
            // A fixed column for the icon, one that takes the remaining width for the name, and 80
            // units for the rank.
            EXPECT_EQ(Column(members, 0, 0).kind, GridLength::Fixed);
            EXPECT_EQ(Column(members, 0, 0).value, 18.0f);
            EXPECT_EQ(Column(members, 0, 1).kind, GridLength::Star);
            EXPECT_EQ(Column(members, 0, 2).value, 80.0f);

            ListBox* decrees = window->GetDecreeList();
            ASSERT_EQ(decrees->GetItemCount(), 3u);
            // The kind stands on the first line and the name on the second, but rows are sorted by
            // name alone. By the whole text, "Alliance" would come before "War".
            EXPECT_EQ(RowTexts(decrees, 0), (std::vector<std::u16string>{u"War\nDelta"}));
            EXPECT_NE(manager->GetImage(GuildInformationForm::kWarIcon), nullptr);
            EXPECT_NE(manager->GetImage(GuildInformationForm::kAllianceIcon), nullptr);
            EXPECT_EQ(RowPicture(decrees, 0)->GetImage(), manager->GetImage(GuildInformationForm::kWarIcon));
            // The session's model reads every stored kind but the alliance's as a war.
            EXPECT_EQ(RowTexts(decrees, 1), (std::vector<std::u16string>{u"War\nKappa"}));
            EXPECT_EQ(RowTexts(decrees, 2), (std::vector<std::u16string>{u"Alliance\nOmega"}));
            EXPECT_EQ(RowPicture(decrees, 2)->GetImage(),
                      manager->GetImage(GuildInformationForm::kAllianceIcon));
            // Omega is the last row but the first decree of the model.
            EXPECT_EQ(ModelIndexOf(decrees, 2), 0);
            EXPECT_EQ(Column(decrees, 0, 0).value, 20.0f);

            // Without a selection the row commands do nothing; nor does selling without a hall.
            members->SetSelectedIndex(-1);
            decrees->SetSelectedIndex(-1);
            for (const char* name : {"Remove Decree", "Kick Member", "Rankings", "Sell Guild Hall"})
                ASSERT_NO_FATAL_FAILURE(ClickButton(window, name));
            // The other three have no window to look for; a request sent by them would appear in
            // the comparison further down.
            EXPECT_EQ(Window<GuildSecurityForm>(manager), nullptr);

            // Commands use the rows' model indices: the second "Bob" (id 4), Omega (id 1).
            members->SetSelectedIndex(0);
            // The three commands go out within one call, before any reply can rebuild the lists,
            // so the rows chosen here still match the first view.
            ASSERT_NO_FATAL_FAILURE(ClickButton(window, "Kick Member"));
            decrees->SetSelectedIndex(2);
            ASSERT_NO_FATAL_FAILURE(ClickButton(window, "Remove Decree"));
            ASSERT_NO_FATAL_FAILURE(ClickButton(window, "Buy Guild Hall"));
        });
    // After the list and the information request. Each one holds a command byte, guild 1 as two
    // bytes and an action; the first two end with an id: 0x05 with action 0x01 removes member 4,
    // 0x06 with action 0x01 removes decree 1. The last, 0x09 with action 0x02, asks for the halls
    // on sale.
    EXPECT_EQ(RequestsAfter(2, 3),
              (std::vector<ScriptBytes>{
                  {0x05, 0x01, 0x00, 0x01, 0x04}, {0x06, 0x01, 0x00, 0x01, 0x01}, {0x09, 0x01, 0x00, 0x02}}));
    // Every information reply rebuilds the lists from the model in place.
    EXPECT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        {
            GuildInformationForm* window = Window<GuildInformationForm>(manager);
            // With member 4 gone, the other "Bob" takes over the row, and its index is 2 instead
            // of 3. The names alone look the same as before, so the index is what proves the
            // rebuild.
            return window != nullptr && window->GetDecreeList()->GetItemCount() == 2 &&
                   FirstTexts(window->GetMemberList()) ==
                       std::vector<std::u16string>{u"Bob", u"Cedric", u"ann"} &&
                   ModelIndexOf(window->GetMemberList(), 0) == 2;
        }));
    harness.Call([](GuiManager* manager) { EXPECT_EQ(WindowCount<GuildInformationForm>(manager), 1u); });
}

// Views the guild as a member, then lets a reply name the player leader. The controls must stay
// those of a member, since the role is taken when the window opens.
TEST_F(GuildWindowsDisplayTest, MemberCanResignAndTheRoleIsReadOnce)
{
    Guilds(
        [](GuildWorld& world)
        {
            TestGuild alpha = LeadersAlpha();
            alpha.role = TestGuildRole::Member;
            world.SetGuild(1, alpha);
        });
    ASSERT_NO_FATAL_FAILURE(View(0));
    harness.Call(
        [](GuiManager* manager)
        {
            GuildInformationForm* window = Window<GuildInformationForm>(manager);
            EXPECT_NE(window->FindControl("Resign"), nullptr);
            EXPECT_EQ(window->FindControl("Rankings"), nullptr);
            // Null, not collapsed: a member's window has no hall buttons at all.
            EXPECT_EQ(window->GetBuyButton(), nullptr);
        });
    // A later reply naming the player leader changes nothing of the window's controls.
    Guilds(
        [](GuildWorld& world)
        {
            TestGuild alpha = LeadersAlpha();
            // The new title serves as the sign that this reply has been taken in; only then does
            // it mean something that the controls did not change.
            alpha.name = "Alpha II";
            world.SetGuild(1, alpha);
            // Sends the information without a request from the client, so no further entry appears
            // among the requests.
            world.SendInformation(world.GetLastSlot(), 1);
        });
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        { return Window<GuildInformationForm>(manager)->GetForm()->GetText() == u"Alpha II"; }));
    harness.Call(
        [](GuiManager* manager)
        {
            GuildInformationForm* window = Window<GuildInformationForm>(manager);
            EXPECT_EQ(window->GetBuyButton(), nullptr);
            ASSERT_NO_FATAL_FAILURE(ClickButton(window, "Resign"));
            EXPECT_EQ(Window<GuildInformationForm>(manager), nullptr);
        });
    // Resigning is the single byte 0x07; no guild number goes with it.
    EXPECT_EQ(RequestsAfter(2, 1), (std::vector<ScriptBytes>{{0x07}}));
}

TEST_F(GuildWindowsDisplayTest, OutsiderLooksOnlyAndAnotherGuildsReplyReplacesTheWindow)
{
    Guilds(
        [](GuildWorld& world)
        {
            world.SetGuild(1, Guild("Alpha", TestGuildRole::Outsider));
            world.SetGuild(2, Guild("Beta", TestGuildRole::Outsider));
        });
    ASSERT_NO_FATAL_FAILURE(View(0));
    harness.Call(
        [](GuiManager* manager)
        {
            GuildInformationForm* window = Window<GuildInformationForm>(manager);
            EXPECT_EQ(window->FindControl("Resign"), nullptr);
            // The guild from Guild() has no members or decrees, so empty lists are expected and
            // must not cause trouble.
            EXPECT_EQ(window->GetMemberList()->GetItemCount(), 0u);
            EXPECT_EQ(window->GetDecreeList()->GetItemCount(), 0u);
        });
    // Viewing Beta: its reply closes Alpha's model and window and opens Beta's.
    ASSERT_NO_FATAL_FAILURE(View(1));
    // View may have returned at once because Alpha's window was still open, so this waits for
    // Beta's title and for a single window.
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        {
            GuildInformationForm* window = Window<GuildInformationForm>(manager);
            // The count is tested first: with exactly one window the pointer cannot be null when
            // its title is read.
            return WindowCount<GuildInformationForm>(manager) == 1 && window->GetForm()->GetText() == u"Beta";
        }));
    // Closing the window closes the model, so viewing the same guild again opens a fresh one.
    harness.Call([](GuiManager* manager) { Window<GuildInformationForm>(manager)->GetForm()->Close(); });
    // No information window is open now, so this time the wait inside View succeeds only with a
    // newly opened one.
    ASSERT_NO_FATAL_FAILURE(View(1));
    harness.Call([](GuiManager* manager) { EXPECT_EQ(WindowCount<GuildInformationForm>(manager), 1u); });
}

// Accepts one of two applicants with the same name and later denies the other. Each decision
// closes the window and asks for the guild's information again, so the tests also count that
// second request.
TEST_F(GuildWindowsDisplayTest, ApplicantsAreDecidedByTheirOwnIds)
{
    Guilds([](GuildWorld& world) { world.SetGuild(1, LeadersAlpha()); });
    ASSERT_NO_FATAL_FAILURE(View(0));
    harness.Call([](GuiManager* manager)
                 { ClickButton(Window<GuildInformationForm>(manager), "Applicants"); });
    // 0x04 concerns applicants; action 0x02 asks for the list of guild 1.
    EXPECT_EQ(RequestsAfter(2, 1), (std::vector<ScriptBytes>{{0x04, 0x01, 0x00, 0x02}}));
    ASSERT_TRUE(WaitForWindow<ListApplicantsForm>());
    harness.Call(
        [](GuiManager* manager)
        {
            ListApplicantsForm* window = Window<ListApplicantsForm>(manager);
            ListBox* list = window->GetApplicantList();
            // Two applicants of one name are two rows.
            EXPECT_EQ(FirstTexts(list), (std::vector<std::u16string>{u"Dora", u"Dora"}));
            // Without a selection neither button may send or close anything.
            list->SetSelectedIndex(-1);
            ASSERT_NO_FATAL_FAILURE(ClickButton(window, "Accept"));
            ASSERT_NO_FATAL_FAILURE(ClickButton(window, "Deny"));
            EXPECT_EQ(Window<ListApplicantsForm>(manager), window);
            // The second "Dora" has id 9; by name the two could not be told apart.
            list->SetSelectedIndex(1);
            ASSERT_NO_FATAL_FAILURE(ClickButton(window, "Accept"));
            EXPECT_EQ(Window<ListApplicantsForm>(manager), nullptr);
        });
    // Three requests came before: list, information and applicants. Action 0x00 accepts id 9, and
    // the request for the guild's information follows in that order.
    EXPECT_EQ(RequestsAfter(3, 2),
              (std::vector<ScriptBytes>{{0x04, 0x01, 0x00, 0x00, 0x09}, {0x01, 0x01, 0x00}}));
    // The new member shows in the information window that the refresh updates.
    EXPECT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        { return Window<GuildInformationForm>(manager)->GetMemberList()->GetItemCount() == 4; }));

    // The fresh information shows four rows: the three from before and Dora.
    harness.Call([](GuiManager* manager)
                 { ClickButton(Window<GuildInformationForm>(manager), "Applicants"); });
    ASSERT_TRUE(WaitForWindow<ListApplicantsForm>());
    harness.Call(
        [](GuiManager* manager)
        {
            ListApplicantsForm* window = Window<ListApplicantsForm>(manager);
            window->GetApplicantList()->SetSelectedIndex(0);
            ASSERT_NO_FATAL_FAILURE(ClickButton(window, "Deny"));
        });
    // Six requests came before: list, information, applicants, acceptance, refresh, and applicants
    // again. Row 0 is now the remaining Dora, id 7, and action 0x01 denies her.
    EXPECT_EQ(RequestsAfter(6, 2),
              (std::vector<ScriptBytes>{{0x04, 0x01, 0x00, 0x01, 0x07}, {0x01, 0x01, 0x00}}));
}

// Sets a member's class first with the "Accept" button and then by choosing a row. Both ways must
// send the member's id, the standings from the two boxes and the class.
TEST_F(GuildWindowsDisplayTest, RankWindowSendsTheChosenClassWithTheStandings)
{
    Guilds([](GuildWorld& world) { world.SetGuild(1, LeadersAlpha()); });
    ASSERT_NO_FATAL_FAILURE(View(0));
    harness.Call(
        [](GuiManager* manager)
        {
            GuildInformationForm* information = Window<GuildInformationForm>(manager);
            // Row 2 is ann, since small letters come after capitals.
            information->GetMemberList()->SetSelectedIndex(2);
            ASSERT_NO_FATAL_FAILURE(ClickButton(information, "Rankings"));
            GuildSecurityForm* window = Window<GuildSecurityForm>(manager);
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->GetForm()->GetText(), u"ann");
            // The ranks keep their own order and are not sorted by name, so a row number can be
            // turned straight into a class.
            EXPECT_EQ(FirstTexts(window->GetRankList()),
                      (std::vector<std::u16string>{u"King", u"Count", u"Baron", u"Sorcerer", u"Knight",
                                                   u"Merchant", u"Serf"}));
            // Knight, the member's class, is selected.
            EXPECT_EQ(window->GetRankList()->GetSelectedIndex(), 4);
            // "Accept" without a chosen rank keeps the window open and sends nothing, as the
            // request list below confirms.
            window->GetRankList()->SetSelectedIndex(-1);
            ASSERT_NO_FATAL_FAILURE(ClickButton(window, "Accept"));
            EXPECT_EQ(Window<GuildSecurityForm>(manager), window);
            window->GetRankList()->SetSelectedIndex(6);
            // Both boxes together give the standings byte 0x03 in the request.
            window->GetFounderBox()->SetChecked(true);
            window->GetLordBox()->SetChecked(true);
            ASSERT_NO_FATAL_FAILURE(ClickButton(window, "Accept"));
            EXPECT_EQ(Window<GuildSecurityForm>(manager), nullptr);

            // Choosing a row applies at once.
            information->GetMemberList()->SetSelectedIndex(1);
            ASSERT_NO_FATAL_FAILURE(ClickButton(information, "Rankings"));
            Choose(Window<GuildSecurityForm>(manager)->GetRankList(), 1);
            EXPECT_EQ(Window<GuildSecurityForm>(manager), nullptr);
        });
    // After action 0x00 come member id, standings and class, the class being the row number plus
    // one: row 6 gives 0x07 for ann and row 1 gives 0x02 for Cedric. His boxes were left alone and
    // give 0x00. A request for the guild's information follows each change.
    EXPECT_EQ(RequestsAfter(2, 4), (std::vector<ScriptBytes>{{0x05, 0x01, 0x00, 0x00, 0x02, 0x03, 0x07},
                                                             {0x01, 0x01, 0x00},
                                                             {0x05, 0x01, 0x00, 0x00, 0x01, 0x00, 0x02},
                                                             {0x01, 0x01, 0x00}}));
}

// Holds back the list of targets to see the window waiting, then releases it and declares a war
// and an alliance from two windows opened one after the other.
TEST_F(GuildWindowsDisplayTest, DecreeWindowWaitsForTheTargetsThenDeclares)
{
    Guilds(
        [](GuildWorld& world)
        {
            world.SetGuild(1, LeadersAlpha());
            // The number 300 does not fit in one byte, so a target sent too short would be
            // noticed.
            world.SetDeclarationTargets({{5, "Sigma"}, {6, "Delta"}, {7, "Delta"}, {300, "Zed"}});
            world.HoldDeclarationTargets(true);
        });
    ASSERT_NO_FATAL_FAILURE(View(0));
    harness.Call(
        [](GuiManager* manager)
        {
            ASSERT_NO_FATAL_FAILURE(ClickButton(Window<GuildInformationForm>(manager), "Add Decree"));
            GuildDecreesForm* window = Window<GuildDecreesForm>(manager);
            ASSERT_NE(window, nullptr);
            // The wait begins with the click itself and does not depend on the server.
            EXPECT_TRUE(manager->IsWaiting());
            EXPECT_EQ(manager->GetCursorName(), "Wait");
            // Before the list nothing is declared.
            ASSERT_NO_FATAL_FAILURE(ClickButton(window, "War"));
            ASSERT_NO_FATAL_FAILURE(ClickButton(window, "Alliance"));
            EXPECT_EQ(Window<GuildDecreesForm>(manager), window);
        });
    // 0x06 with action 0x02 asks for the possible targets. It is the only request, so the two
    // early clicks sent nothing.
    EXPECT_EQ(RequestsAfter(2, 1), (std::vector<ScriptBytes>{{0x06, 0x01, 0x00, 0x02}}));
    Guilds([](GuildWorld& world) { world.HoldDeclarationTargets(false); });
    ASSERT_TRUE(
        harness.RunUntil([](GuiManager* manager)
                         { return Window<GuildDecreesForm>(manager)->GetTargetList()->GetItemCount() > 0; }));
    harness.Call(
        [](GuiManager* manager)
        {
            // The arrival of the list ends the wait and gives the normal cursor back.
            EXPECT_FALSE(manager->IsWaiting());
            EXPECT_EQ(manager->GetCursorName(), "Default");
            GuildDecreesForm* window = Window<GuildDecreesForm>(manager);
            ListBox* list = window->GetTargetList();
            // Equal names are one row of the later guild.
            EXPECT_EQ(FirstTexts(list), (std::vector<std::u16string>{u"Delta", u"Sigma", u"Zed"}));
            // Index 2 is the guild with number 7, the later "Delta".
            EXPECT_EQ(ModelIndexOf(list, 0), 2);
            list->SetSelectedIndex(-1);
            ASSERT_NO_FATAL_FAILURE(ClickButton(window, "War"));
            EXPECT_EQ(Window<GuildDecreesForm>(manager), window);
            list->SetSelectedIndex(2);
            ASSERT_NO_FATAL_FAILURE(ClickButton(window, "War"));
            EXPECT_EQ(Window<GuildDecreesForm>(manager), nullptr);

            // Opens a second window in the same call; it asks for the targets again and does not
            // reuse the earlier list.
            ASSERT_NO_FATAL_FAILURE(ClickButton(Window<GuildInformationForm>(manager), "Add Decree"));
        });
    // Action 0x00 declares, 0x01 is war, and 300 is 0x012C, sent as 0x2C, 0x01. The second request
    // comes from the window just opened.
    EXPECT_EQ(RequestsAfter(3, 2), (std::vector<ScriptBytes>{{0x06, 0x01, 0x00, 0x00, 0x01, 0x2C, 0x01},
                                                             {0x06, 0x01, 0x00, 0x02}}));
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        { return Window<GuildDecreesForm>(manager)->GetTargetList()->GetItemCount() == 3; }));
    harness.Call(
        [](GuiManager* manager)
        {
            GuildDecreesForm* window = Window<GuildDecreesForm>(manager);
            // Row 1 is Sigma, number 5.
            window->GetTargetList()->SetSelectedIndex(1);
            ASSERT_NO_FATAL_FAILURE(ClickButton(window, "Alliance"));
        });
    // Five requests came before: list, information, targets, war, and targets again. The alliance
    // is 0x02, and with the war on Zed it brings the decrees from three to five.
    EXPECT_EQ(RequestsAfter(5, 1), (std::vector<ScriptBytes>{{0x06, 0x01, 0x00, 0x00, 0x02, 0x05, 0x00}}));
    // The server's new decrees reach the information window.
    EXPECT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        { return Window<GuildInformationForm>(manager)->GetDecreeList()->GetItemCount() == 5; }));
}

// The user closes the window before the list has come. The wait must end at that moment, and the
// list that arrives later must not bring back the wait or a window.
TEST_F(GuildWindowsDisplayTest, ClosingTheWaitingDecreeWindowEndsTheWaitAndIgnoresTheLateList)
{
    Guilds(
        [](GuildWorld& world)
        {
            world.SetGuild(1, LeadersAlpha());
            world.SetDeclarationTargets({{5, "Omega"}});
            world.HoldDeclarationTargets(true);
        });
    ASSERT_NO_FATAL_FAILURE(View(0));
    harness.Call(
        [](GuiManager* manager)
        {
            ASSERT_NO_FATAL_FAILURE(ClickButton(Window<GuildInformationForm>(manager), "Add Decree"));
            GuildDecreesForm* window = Window<GuildDecreesForm>(manager);
            ASSERT_TRUE(manager->IsWaiting());
            window->GetForm()->Close();
            // Checked in the same call as the closing, so the end of the wait cannot come from a
            // reply.
            EXPECT_FALSE(manager->IsWaiting());
            EXPECT_EQ(manager->GetCursorName(), "Default");
        });
    // List, information and targets. The server must have the third before the hold is lifted, or
    // there would be no held reply to come late.
    EXPECT_TRUE(WaitForRequests(3));
    Guilds([](GuildWorld& world) { world.HoldDeclarationTargets(false); });
    // Passes for the late list to arrive; nothing visible should happen, so there is no condition
    // to wait for.
    harness.RunPasses(10);
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_FALSE(manager->IsWaiting());
            EXPECT_EQ(Window<GuildDecreesForm>(manager), nullptr);
        });
}

// Ends the query by hand, once with the window open and once after closing it. Only the first
// failure may show a message.
TEST_F(GuildWindowsDisplayTest, FailedTargetQueryShowsItsTextAndCloses)
{
    Guilds(
        [](GuildWorld& world)
        {
            world.SetGuild(1, LeadersAlpha());
            // Keeps the real reply away, so the query is still open when the test ends it.
            world.HoldDeclarationTargets(true);
        });
    ASSERT_NO_FATAL_FAILURE(View(0));
    harness.Call(
        [](GuiManager* manager)
        {
            // The query never fails by itself; its owner may end it with a failure.
            GuildInformationForm* information = Window<GuildInformationForm>(manager);
            ASSERT_NO_FATAL_FAILURE(ClickButton(information, "Add Decree"));
            GuildDecreesForm* window = Window<GuildDecreesForm>(manager);
            // The text is a language key that the message box shows in translation; false marks
            // the query as failed.
            window->GetQuery()->Finish("@lang:Server.LostConnection", false);
            EXPECT_EQ(Window<GuildDecreesForm>(manager), nullptr);
            EXPECT_FALSE(manager->IsWaiting());
            EXPECT_TRUE(ShowsText(manager->GetDesktop(), u"The connection to the server was lost."));
            // Without this the first message would still be on the desktop and the last check
            // could not tell whether a second one appeared.
            CloseMessageBoxes(manager);

            // A failure after the window closed shows nothing.
            ASSERT_NO_FATAL_FAILURE(ClickButton(information, "Add Decree"));
            window = Window<GuildDecreesForm>(manager);
            // Closed before the failure, the reverse of the order above.
            window->GetForm()->Close();
            window->GetQuery()->Finish("@lang:Server.LostConnection", false);
            EXPECT_FALSE(ShowsText(manager->GetDesktop(), u"The connection to the server was lost."));
            EXPECT_FALSE(manager->IsWaiting());
        });
}

TEST_F(GuildWindowsDisplayTest, HallListShowsGroupedPricesAndBuysTheChosenHall)
{
    // Set before the hall window opens, since its prices are formatted with this locale. The
    // locale takes ownership of the new facet and frees it.
    SetUserLocale(std::locale(std::locale::classic(), new CommaGrouping));
    Guilds(
        [](GuildWorld& world)
        {
            world.SetGuild(1, LeadersAlpha());
            // Id, name and price. The window shows a hundred times the number: 25 becomes 2,500
            // and 5000 becomes 500,000.
            world.SetHallsForSale({{3, "Keep", 12}, {4, "Hut", 25}, {5, "Keep", 5000}});
        });
    ASSERT_NO_FATAL_FAILURE(View(0));
    harness.Call([](GuiManager* manager)
                 { ClickButton(Window<GuildInformationForm>(manager), "Buy Guild Hall"); });
    ASSERT_TRUE(WaitForWindow<BuyGuildHallForm>());
    // Moves the window to a known place inside the screen, so its rows can be found in the saved
    // frame.
    harness.Call([](GuiManager* manager)
                 { Window<BuyGuildHallForm>(manager)->GetForm()->SetPosition(PointF{40.0f, 40.0f}); });
    // The frame must be drawn with the new position before it is saved, or the rectangles read
    // later would not fit its pixels.
    harness.RunPasses(10);
    const std::vector<std::uint32_t> frame = harness.SaveFrame("forms-guild-halls");
    ASSERT_FALSE(frame.empty());
    harness.Call(
        [&frame, this](GuiManager* manager)
        {
            BuyGuildHallForm* window = Window<BuyGuildHallForm>(manager);
            ListBox* list = window->GetHallList();
            ASSERT_EQ(list->GetItemCount(), 2u);
            EXPECT_EQ(RowTexts(list, 0), (std::vector<std::u16string>{u"Hut", u"2,500"}));
            // Equal names are one row of the later hall.
            EXPECT_EQ(RowTexts(list, 1), (std::vector<std::u16string>{u"Keep", u"500,000"}));
            EXPECT_EQ(ModelIndexOf(list, 1), 2);
            // The price column has a quarter of the row; the shares 0.75 and 1.0 used below follow
            // from it.
            EXPECT_EQ(Column(list, 1, 1).value, 0.25f);
            // Each price ends at its column's right edge, the row's last quarter; the name
            // starts at the row's left edge.
            const float scale =
                static_cast<float>(harness.GetFrameWidth()) / manager->GetScreenRectangleF().Width();
            for (std::size_t row = 0; row < 2; ++row)
            {
                const RectF box = ScreenRectangleOf(list->GetItem(row));
                // The row is searched in two parts, so that each text gives edges of its own.
                const InkSpan name = FindInk(frame, harness.GetFrameWidth(), box, 0.0f, 0.75f, scale);
                const InkSpan price = FindInk(frame, harness.GetFrameWidth(), box, 0.75f, 1.0f, scale);
                ASSERT_TRUE(name.found && price.found) << row;
                // Distances are measured in pixels, so the tolerances in GUI units are scaled as
                // well.
                EXPECT_LT(name.left - box.left * scale, 6.0f * scale) << row;
                EXPECT_LT(box.right * scale - price.right, 6.0f * scale) << row;
                // The gap to the left of the price shows that it is set to the right and does not
                // merely fill its column.
                EXPECT_GT(price.left - (box.left + box.Width() * 0.75f) * scale, 8.0f * scale) << row;
            }
            list->SetSelectedIndex(-1);
            ASSERT_NO_FATAL_FAILURE(ClickButton(window, "Purchase"));
            EXPECT_EQ(Window<BuyGuildHallForm>(manager), window);
            Choose(list, 0);
            EXPECT_EQ(Window<BuyGuildHallForm>(manager), nullptr);
        });
    // List, information and halls came before. Action 0x01 buys the hall with id 4, the "Hut" of
    // row 0.
    EXPECT_EQ(RequestsAfter(3, 1), (std::vector<ScriptBytes>{{0x09, 0x01, 0x00, 0x01, 0x04}}));
    // Bought: the message, then the hall; a leader then sees only "Sell Guild Hall".
    EXPECT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        {
            GuildInformationForm* window = Window<GuildInformationForm>(manager);
            return ShowsText(manager->GetDesktop(), u"Your guild has bought the guild hall.") &&
                   window->GetHallLabel()->GetText() == u"Hut";
        }));
    harness.Call(
        [](GuiManager* manager)
        {
            GuildInformationForm* window = Window<GuildInformationForm>(manager);
            EXPECT_EQ(window->GetBuyButton()->GetVisibility(), Visibility::Collapsed);
            EXPECT_EQ(window->GetSellButton()->GetVisibility(), Visibility::Visible);
            // The guild has a hall now, so this click on the collapsed button must send nothing.
            ASSERT_NO_FATAL_FAILURE(ClickButton(window, "Buy Guild Hall"));
            ASSERT_NO_FATAL_FAILURE(ClickButton(window, "Sell Guild Hall"));
        });
    // The sale, action 0x00, is the only new request, which also proves that the click on "Buy
    // Guild Hall" had no effect. No hall id is sent.
    EXPECT_EQ(RequestsAfter(4, 1), (std::vector<ScriptBytes>{{0x09, 0x01, 0x00, 0x00}}));
    EXPECT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        { return ShowsText(manager->GetDesktop(), u"Your guild has sold its guild hall."); }));
    // The locale is not part of the fixture, so it is set back here for the tests that follow.
    SetUserLocale(std::locale::classic());
}

// Saves a picture with three guild windows side by side and checks one pixel in each of two icons,
// to prove that the images are really drawn and not only assigned.
TEST_F(GuildWindowsDisplayTest, LeadersWindowBesideTheRankWindowAndTheHallList)
{
    SetUserLocale(std::locale(std::locale::classic(), new CommaGrouping));
    Guilds(
        [](GuildWorld& world)
        {
            TestGuild alpha = Guild("Alpha", TestGuildRole::Leader, true);
            // By name the rows are Ann, Bea, Cedric, so the king is the last one.
            alpha.members = {{1, 1, "Cedric"}, {2, 9, "Ann"}, {3, 6, "Bea"}};
            alpha.decrees = {{1, 2, "Omega"}, {2, 1, "Delta"}};
            world.SetGuild(1, alpha);
            world.SetHallsForSale({{3, "Keep", 5000}, {4, "Hut", 25}});
        });
    ASSERT_NO_FATAL_FAILURE(View(0));
    harness.Call(
        [](GuiManager* manager)
        {
            GuildInformationForm* window = Window<GuildInformationForm>(manager);
            // The windows are spread out so that none covers the icons whose pixels are read.
            window->GetForm()->SetPosition(PointF{20.0f, 20.0f});
            window->GetMemberList()->SetSelectedIndex(0);
            ASSERT_NO_FATAL_FAILURE(ClickButton(window, "Rankings"));
            Window<GuildSecurityForm>(manager)->GetForm()->SetPosition(PointF{400.0f, 20.0f});
            ASSERT_NO_FATAL_FAILURE(ClickButton(window, "Buy Guild Hall"));
        });
    ASSERT_TRUE(WaitForWindow<BuyGuildHallForm>());
    harness.Call(
        [](GuiManager* manager) {
            Window<BuyGuildHallForm>(manager)->GetForm()->SetPosition(PointF{400.0f, 360.0f});
        });
    // Lets the moved windows be drawn before the frame is saved.
    harness.RunPasses(30);
    const std::vector<std::uint32_t> frame = harness.SaveFrame("forms-guilds");
    ASSERT_FALSE(frame.empty());
    harness.Call(
        [&frame, this](GuiManager* manager)
        {
            const float scale =
                static_cast<float>(harness.GetFrameWidth()) / manager->GetScreenRectangleF().Width();
            // Takes the centre of the element's client area, converts it to the screen and then to
            // a frame pixel. The lowest byte comes first, so the result is red, green, blue.
            auto centreOf = [&](Element* element)
            {
                const RectF client = element->GetClientRectangle();
                const PointF point = element->ClientToScreen(
                    PointF{(client.left + client.right) / 2.0f, (client.top + client.bottom) / 2.0f});
                const std::uint32_t pixel = frame.at(static_cast<std::size_t>(point.y * scale) *
                                                         static_cast<std::size_t>(harness.GetFrameWidth()) +
                                                     static_cast<std::size_t>(point.x * scale));
                return std::array<int, 3>{static_cast<int>(pixel & 0xFF),
                                          static_cast<int>((pixel >> 8) & 0xFF),
                                          static_cast<int>((pixel >> 16) & 0xFF)};
            };
            GuildInformationForm* window = Window<GuildInformationForm>(manager);
            // Omega's alliance (the second decree row) shows the green peace sign at its centre.
            const auto peace = centreOf(RowPicture(window->GetDecreeList(), 1));
            // Green has to exceed red by more than 40, which a grey or empty background would not
            // give.
            EXPECT_GT(peace[1], peace[0] + 40) << peace[0] << "," << peace[1] << "," << peace[2];
            // Cedric, the king (third member row), shows a gold shield.
            const auto king = centreOf(RowPicture(window->GetMemberList(), 2));
            // Gold has much red and little blue; the margin of 60 rules out a grey or silver
            // shield.
            EXPECT_GT(king[0], king[2] + 60) << king[0] << "," << king[1] << "," << king[2];
        });
    SetUserLocale(std::locale::classic());
}

// Opens the window directly on a model of the test's own, as the session's model reads unknown
// kinds as war and so cannot lead to the placeholder.
TEST_F(GuildWindowsDisplayTest, UnknownDecreeKindShowsThePlaceholderWithoutIcon)
{
    harness.Call(
        [](GuiManager* manager)
        {
            auto* model = GC::New<OddDecreesModel>();
            GuildInformationForm* window = GuildInformationForm::Open(model, manager->GetDesktop());
            ListBox* decrees = window->GetDecreeList();
            ASSERT_EQ(decrees->GetItemCount(), 2u);
            // Delta comes first by name although it is index 1 of the model. In place of a kind
            // the text shows the placeholder with its braces unfilled.
            EXPECT_EQ(RowTexts(decrees, 0), (std::vector<std::u16string>{u"? {Guild}\nDelta"}));
            // The picture itself is still part of the row and merely has no image.
            EXPECT_EQ(RowPicture(decrees, 0)->GetImage(), nullptr);
            EXPECT_EQ(RowTexts(decrees, 1), (std::vector<std::u16string>{u"? {Guild}\nKappa"}));
            // An outsider's window: closing it closes the model.
            EXPECT_EQ(window->FindControl("Resign"), nullptr);
            window->GetForm()->Close();
            // The window called Close on the model, which a player who only looks at a guild would
            // otherwise leave open.
            EXPECT_TRUE(model->IsClosed());
        });
}
} // namespace
} // namespace Corvanth
