// The stats window's refresh with 30 property lines over the player's character (as most frames
// find it: unchanged, and with one property changing every frame), beside setting the same 30
// texts on bare labels; all in one run of the client in the test game server's
// sample world through the harness. Times are the client thread's CPU time per frame. Run under
// scripts/with-xvfb.sh.

#include "ClientBenchSupport.h"
#include "client/forms/character/StatsForm.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "core/GC.h"
#include "core/Text.h"
#include "data/stream/XmlElement.h"
#include "game/model/creatures/Creature.h"
#include "gui/Desktop.h"
#include "gui/Element.h"
#include "gui/GuiManager.h"
#include "gui/controls/Form.h"
#include "gui/controls/Label.h"

#include <benchmark/benchmark.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr int kLines = 30;
constexpr int kFrames = 2000;

std::string LineName(int line)
{
    return "Line " + std::to_string(10 + line);
}

// The stats layout's fixed controls and 30 property lines, every fifth with an add-stat button.
std::string SheetLayout()
{
    std::string xml = "<Gui><SForm Key=\"Form\" Width=\"420\" Height=\"900\" Caption=\"@lang:Stat.WindowCaption\">"
                      "<Container Key=\"Sheet\" Stretch=\"True\">"
                      "<SExpBar Key=\"ExpBar\" X=\"0\" Y=\"0\" Width=\"396\" Type=\"Experience\" />";
    for (const char* name : {"ExpBar Text", "Health Points", "Mana Points", "Energy Points", "Attack Damage",
                             "Attack Speed", "Armor Rating", "Bio", "Points Left Label", "Property: Stat Points Left"})
        xml += std::string("<Label Key=\"") + name + "\" X=\"200\" Y=\"0\" Width=\"100\" />";
    for (int line = 0; line < kLines; ++line)
    {
        const std::string y = std::to_string(40 + 24 * line);
        xml += "<Label Key=\"Property: " + LineName(line) + "\" X=\"112\" Y=\"" + y + "\" Width=\"47\" />";
        if (line % 5 == 0)
            xml += "<SButton Key=\"Add Stat: " + LineName(line) + "\" X=\"162\" Y=\"" + y +
                   "\" Width=\"24\" Text=\"+\" />";
    }
    return xml + "</Container></SForm></Gui>";
}

struct Sheet
{
    StatsForm* form = nullptr;
    std::vector<Label*> bareLabels;
    std::vector<std::u16string> texts;
};

// One run of the client for every benchmark, with the sheet and the bare labels made once.
Sheet& MadeSheet()
{
    static Sheet sheet = []
    {
        return BenchHarness().Call(
            [](GuiManager* manager)
            {
                Sheet made;
                Model::Creature* player = LowerGameToolbar::Find(manager)->GetPlayerCreature();
                if (player == nullptr)
                    throw std::runtime_error("No player.");
                for (int line = 0; line < kLines; ++line)
                {
                    // Every sixth line above its base, the rest at it.
                    const std::int32_t value = 10 + line;
                    player->SetIntProperty(LineName(line), value);
                    player->SetIntProperty(LineName(line) + " (Base)", line % 6 == 0 ? value - 2 : value);
                }
                player->SetIntProperty("Stat Points Left", 2);
                XmlElement document;
                if (!XmlDocument::Parse(SheetLayout(), document))
                    throw std::runtime_error("Bad layout.");
                const ElementKeyMap keys = Element::FromXml(manager->GetDesktop(), document);
                Form* form = nullptr;
                made.form = GC::New<StatsForm>(keys, form);
                made.form->Refresh();
                (*manager)["Bench Sheet"] = made.form;
                for (int line = 0; line < kLines; ++line)
                {
                    made.bareLabels.push_back(made.form->GetPropertyLine(LineName(line)));
                    made.texts.push_back(made.bareLabels.back()->GetText());
                }
                return made;
            });
    }();
    return sheet;
}

void BM_StatsRefresh30Lines(benchmark::State& state)
{
    Sheet& sheet = MadeSheet();
    MeasureRounds(state, BenchHarness(), kFrames,
                  [&sheet](GuiManager*)
                  {
                      return TimeOnThread(
                          [&sheet]
                          {
                              for (int frame = 0; frame < kFrames; ++frame)
                                  sheet.form->Refresh();
                          });
                  });
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_StatsRefresh30Lines)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

// The same refresh when one property changes every frame, so that all lines are made again.
void BM_StatsRefresh30LinesChanging(benchmark::State& state)
{
    Sheet& sheet = MadeSheet();
    MeasureRounds(state, BenchHarness(), kFrames,
                  [&sheet](GuiManager* manager)
                  {
                      Model::Creature* player = LowerGameToolbar::Find(manager)->GetPlayerCreature();
                      const std::string changing = LineName(1);
                      const std::int32_t value = player->GetIntProperty(changing);
                      const double seconds = TimeOnThread(
                          [&]
                          {
                              for (int frame = 0; frame < kFrames; ++frame)
                              {
                                  player->SetIntProperty(changing, value + (frame & 1));
                                  sheet.form->Refresh();
                              }
                          });
                      player->SetIntProperty(changing, value);
                      sheet.form->Refresh();
                      return seconds;
                  });
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_StatsRefresh30LinesChanging)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

void BM_BareLabelTexts30(benchmark::State& state)
{
    Sheet& sheet = MadeSheet();
    MeasureRounds(state, BenchHarness(), kFrames,
                  [&sheet](GuiManager*)
                  {
                      return TimeOnThread(
                          [&sheet]
                          {
                              for (int frame = 0; frame < kFrames; ++frame)
                                  for (int line = 0; line < kLines; ++line)
                                      sheet.bareLabels[line]->SetText(sheet.texts[line]);
                          });
                  });
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_BareLabelTexts30)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

} // namespace
} // namespace Corvanth
