// The guild information window's member list of 1,000 members rebuilt on MembersChanged (name
// order through an ordered map, three-column rows with a rank icon) beside appending the same
// 1,000 rows unsorted to a list box, in one run of the client through the harness. Times are the
// client thread's CPU time. Run under scripts/with-xvfb.sh.

#include "ClientBenchSupport.h"
#include "client/forms/guilds/GuildInformationForm.h"
#include "core/GC.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "gui/controls/Grid.h"
#include "gui/controls/Label.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Picture.h"
#include "net/models/GuildModel.h"

#include <benchmark/benchmark.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

// Both benchmarks work on this many rows: Members() makes them, the check after the rebuild
// expects them in the window's list, and the "members" counter reports them. The times are for the
// whole list, not for one row, because both pass 1 as the repeats to MeasureRounds.
constexpr int kMembers = 1000;

struct Member
{
    // Put together from ASCII digits, so widening each char to a char16_t gives the right text.
    std::u16string name;
    // A rank code from 1 to 11, not an index into the model's seven rank names; the model's
    // getters turn it into a text, an icon or an index.
    int rank;
};

// Distinct names in no order (617 is prime to 1,000), ranks of every code.
std::vector<Member> Members()
{
    std::vector<Member> members;
    for (int index = 0; index < kMembers; ++index)
    {
        // Index 0 gives 0, then 617, 234 (1234 % 1000) and 851, so the ordered map meets its keys
        // scattered. A factor sharing a divisor with 1,000 would repeat names, and equal keys in a
        // map would leave fewer rows than members.
        const std::string number = std::to_string(index * 617 % kMembers);
        // The code runs from 1 to 11 and starts again: index 10 gets 11, index 11 gets 1.
        members.push_back({u"Member " + std::u16string(number.begin(), number.end()), 1 + index % 11});
    }
    return members;
}

// A guild of many members, with what the window reads of it.
class LargeGuildModel final : public GuildModel
{
public:
    int GetEntryCount() const override { return 0; }
    std::u16string GetEntryName(int) const override { return {}; }
    int GetEntryKind(int) const override { return 0; }
    GuildQuery* CreateQuery() override { return nullptr; }
    void ChooseEntry(int) override {}
    std::u16string GetFirstText() const override { return u"Large"; }
    void SendFirstCommand() override {}
    std::u16string GetSecondText() const override { return u"-"; }
    bool HasSecondText() const override { return false; }
    void SendSecondCommand() override {}
    void SendThirdCommand() override {}
    int GetMemberCount() const override { return static_cast<int>(m_members.size()); }
    std::u16string GetMemberName(int index) const override
    {
        // The checked at() turns a negative or too large index into an exception, since a negative
        // int becomes a huge size_t.
        return m_members.at(static_cast<std::size_t>(index)).name;
    }
    std::string GetMemberRankText(int index) const override { return GetRankTypeText(Rank(index)); }
    std::string GetMemberRankIcon(int index) const override { return GetRankTypeIcon(Rank(index)); }
    void SetMemberRank(int, int, bool, bool) override {}
    void RemoveMember(int) override {}
    int GetMemberRankIndex(int index) const override { return GetRankTypeIndex(Rank(index)); }
    int GetRankCount() const override { return 7; }
    std::string GetRankName(int rankIndex) const override { return GetRankNameOf(rankIndex); }
    void Leave() override {}
    std::uint8_t GetFirstStatus() const override { return 0; }
    std::uint8_t GetSecondStatus() const override { return 0; }
    std::uint8_t GetThirdStatus() const override { return 1; }
    bool IsClosed() const override { return m_closed; }
    void Close() override
    {
        // Set before the event is raised, so that a handler asking IsClosed() already gets true.
        m_closed = true;
        EventArgs args;
        RaiseClosed(args);
    }
    std::size_t GetSize() const override { return sizeof(LargeGuildModel); }

private:
    // The one place the rank code is read; the text, icon and index getters all go through it, so
    // they agree for a member.
    int Rank(int index) const { return m_members.at(static_cast<std::size_t>(index)).rank; }
    // Filled when the model is constructed, which both benchmarks do before the timer starts, so
    // making the names is not measured.
    std::vector<Member> m_members = Members();
    bool m_closed = false;
};

// One run of the client for both benchmarks, at its first window.
Testing::ClientHarness& Harness()
{
    // This replaces the default road into the world: the rows come from a model made here, so a
    // window on the desktop is enough and no game session is needed.
    return BenchHarness(
        [](Testing::ClientHarness& harness)
        {
            harness.Start();
            harness.RunUntil([](GuiManager* manager) { return manager->GetDesktop()->GetChildCount() > 0; });
        });
}

// Measures only the raising of MembersChanged, with the handlers that run inside that call. Making
// the model, opening the window, checking the rows and closing are left out of the returned
// seconds.
void BM_MemberListRebuiltOnMembersChanged(benchmark::State& state)
{
    MeasureRounds(state, Harness(), 1,
                  [](GuiManager* manager)
                  {
                      // Each round has its own model and window, so no round starts from what an
                      // earlier one left in the list.
                      auto* model = GC::New<LargeGuildModel>();
                      GuildInformationForm* window = GuildInformationForm::Open(model, manager->GetDesktop());
                      const double seconds = TimeOnThread(
                          [model]
                          {
                              EventArgs changed;
                              model->RaiseMembersChanged(changed);
                          });
                      // Catches a rebuild that loses rows as well as one that adds the new rows to
                      // the old; either would make the time meaningless. It stands after the
                      // timer, so it costs the measurement nothing.
                      if (window->GetMemberList()->GetItemCount() != static_cast<std::size_t>(kMembers))
                          throw std::runtime_error("The member rows are not all there.");
                      model->Close();
                      return seconds;
                  });
    state.counters["members"] = kMembers;
}
BENCHMARK(BM_MemberListRebuiltOnMembersChanged)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The same rows in the model's order, straight into a list box of the same window.
void BM_SameRowsAppendedUnsorted(benchmark::State& state)
{
    MeasureRounds(state, Harness(), 1,
                  [](GuiManager* manager)
                  {
                      auto* model = GC::New<LargeGuildModel>();
                      GuildInformationForm* window = GuildInformationForm::Open(model, manager->GetDesktop());
                      ListBox* list = window->GetMemberList();
                      const double seconds = TimeOnThread(
                          [&]
                          {
                              // Clearing is part of the measured time. Without it the new rows
                              // would follow whatever the window put in the list when it opened.
                              list->Clear();
                              for (int index = 0; index < model->GetMemberCount(); ++index)
                              {
                                  Grid* row = list->CreateRow();
                                  auto* picture = GC::New<Picture>(row);
                                  // The image lookup by name is done again for each row and is
                                  // timed, as are the copying of the name and the localizing of
                                  // the rank text below.
                                  picture->SetImage(manager->GetImage(model->GetMemberRankIcon(index)));
                                  row->SetColumnDefinition(0, "18");
                                  row->SetChildColumn(picture, 0);
                                  auto* name = GC::New<Label>(row, model->GetMemberName(index), 512u);
                                  row->SetChildColumn(name, 1);
                                  auto* rank =
                                      GC::New<Label>(row, manager->Localize(model->GetMemberRankText(index)), 80u);
                                  rank->SetTextAlignment(TextAlignment::Right);
                                  row->SetChildColumn(rank, 2);
                                  row->SetColumnDefinition(1, "1*");
                                  row->SetColumnDefinition(2, "80");
                                  // The row joins the list only once its three cells and column
                                  // widths are set.
                                  list->AddItem(row, nullptr);
                              }
                          });
                      model->Close();
                      return seconds;
                  });
    state.counters["members"] = kMembers;
}
BENCHMARK(BM_SameRowsAppendedUnsorted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace Corvanth
