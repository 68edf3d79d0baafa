/*
 * Fills the client's screen with a fixed arrangement of windows, for callers that drive a client
 * through ClientHarness. PrepareAllWindowsRun belongs before the client starts, because it writes
 * the settings file and swaps the server's world; OpenAllWindows belongs after the player has
 * entered that world. Work on the server goes through CallServer, and work on windows through Call
 * and RunUntil, so both stay on their own threads. AllWindowForms holds the steps together: its
 * order matches kPlaces entry by entry, and a null in it means that a window has not come yet.
 */
#include "support/client/AllWindowsScene.h"

#include "client/forms/WindowAnchor.h"
#include "client/forms/character/CharacterWindowSlots.h"
#include "client/forms/character/InventoryWindow.h"
#include "client/forms/character/MapGlassHolder.h"
#include "client/forms/character/ReligionForm.h"
#include "client/forms/character/SkillsForm.h"
#include "client/forms/character/SpellbookForm.h"
#include "client/forms/character/StatsForm.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "client/forms/menus/ChatLogForm.h"
#include "client/forms/menus/MainMenuForm.h"
#include "client/forms/menus/SocialForm.h"
#include "client/forms/social/PartyTracker.h"
#include "client/forms/social/SocialWindowSlots.h"
#include "client/forms/social/WhosOnlineForm.h"
#include "client/GuiNamedObjects.h"
#include "core/system/RegistryKey.h"
#include "game/session/party/PartyModel.h"
#include "gui/Desktop.h"
#include "gui/SizeF.h"
#include "gui/GuiManager.h"
#include "gui/controls/SForm.h"
#include "net/session/GameSession.h"
#include "net/stages/NetService.h"
#include "support/client/ClientHarness.h"
#include "support/gameserver/SampleWorld.h"
#include "support/gameserver/SocialWorld.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace Corvanth::Testing
{
namespace
{

// The own player's id in the social world: its connection slot + 1.
constexpr std::uint8_t kOwnId = 1;

// Gives null while the toolbar does not exist, so a condition can poll it from the first pass on.
PartyTracker* TrackerOf(GuiManager* manager)
{
    LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
    return toolbar != nullptr ? GetPartyTracker(*toolbar) : nullptr;
}

WhosOnlineForm* WhoWindow(GuiManager* manager)
{
    Element* desktop = manager->GetDesktop();
    // The index is compared before it is lowered, so three children are visited as 2, 1, 0 and an
    // empty desktop ends the loop at once without the unsigned index wrapping.
    for (std::size_t index = desktop->GetChildCount(); index-- > 0;)
        if (auto* window = dynamic_cast<WhosOnlineForm*>(GetFormController(desktop->GetChild(index))))
            return window;
    return nullptr;
}

// Where each window of AllWindowForms goes on the 1280 x 1000 screen; the spellbook and the chat
// log are made a little smaller, the others keep their sizes, and the toolbar stays free.
struct Placement
{
    float x;
    float y;
};
// Entry n places form n of AllWindowForms, so a window added to one list needs its entry at the
// same position in the other. The sizes make the places meet: the inventory ends at 240 + 388 =
// 628 where the spellbook starts, that ends at 628 + 386 = 1014 where the map glass starts, and
// 1014 + 266 = 1280 is the screen's edge.
constexpr Placement kPlaces[] = {
    {0, 0},      // main menu, 240 x 440
    {0, 440},    // social, 240 x 300
    {240, 0},    // stats, 420 x 480
    {628, 640},  // spellbook, made 386 x 190
    {0, 740},    // skills, 236 x 150
    {240, 480},  // inventory, 388 x 384
    {660, 0},    // religion, 340 x 300
    {1014, 650}, // map glass, 266 x 192
    {1000, 0},   // party members, 260 x 330
    {660, 300},  // who's online, 280 x 340
    {940, 330},  // chat log, made 340 x 310
};
// Position of the spellbook in both kPlaces and AllWindowForms; it must follow when a window is
// inserted before it.
constexpr std::size_t kSpellbook = 3;
constexpr SizeF kSpellbookSize{386.0f, 190.0f};
constexpr SizeF kChatLogSize{340.0f, 310.0f};

// Expects a list without nulls, since the forms are used unchecked; OpenAllWindows calls it after
// its wait for all windows has succeeded.
void PlaceWindows(GuiManager* manager)
{
    const std::vector<Element*> forms = AllWindowForms(manager);
    for (std::size_t index = 0; index < forms.size() && index < std::size(kPlaces); ++index)
        forms[index]->SetPosition(PointF{kPlaces[index].x, kPlaces[index].y});
    forms[kSpellbook]->SetSize(kSpellbookSize);
    // The chat log is addressed as the last form, so a window appended after it would take its
    // size instead.
    forms.back()->SetSize(kChatLogSize);
}

} // namespace

void PrepareAllWindowsRun(ClientHarness& harness, bool benchmarkMode)
{
    // The user settings where the client looks for them before its first run: a window as wide as
    // the test display and a little less high, so that it is not taken for fullscreen.
    const std::filesystem::path file = RegistryKey::DefaultRoot() / "Data" / "Gui" / "Settings.User.xml";
    // An output file stream does not create missing folders, so they have to be there before the
    // file is opened.
    std::filesystem::create_directories(file.parent_path());
    const std::string mode = benchmarkMode ? "True" : "False";
    const std::string frameRate = benchmarkMode ? "0" : "60";
    // The stream is a temporary that closes at the end of this statement, so the whole file is on
    // disk before the function returns and a client can be started.
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>\n"
                           "  <Booleans><Boolean Key=\"BenchmarkMode\" Value=\"" + mode + "\" /></Booleans>\n"
                           "  <Integers><Integer Key=\"Display.Width\" Value=\"1280\" />"
                           "<Integer Key=\"Display.Height\" Value=\"1000\" />"
                           "<Integer Key=\"Display.MaxFrameRate\" Value=\"" + frameRate + "\" /></Integers>\n"
                           "  <Strings><String Key=\"Language\" Value=\"\" />"
                           "<String Key=\"Renderer\" Value=\"Isometric\" /></Strings>\n</Object>\n";
    harness.CallServer(
        [](TestGameServer& server)
        {
            // Replaces the world the harness set in its constructor; the social world takes
            // ownership of a new sample world over the same data folder. CallServer returns after
            // the swap, so a client started afterwards meets the new world.
            server.SetWorld(std::make_unique<SocialWorld>(
                server, std::make_unique<SampleWorld>(server, std::string(VELMOR_SOURCE_DIR) + "/data")));
        });
}

// The toolbar and the party tracker are used unchecked, so this may run only once both exist,
// which the first wait of OpenAllWindows establishes. Who's online is the entry with its own null
// check, because its window is searched for on the desktop.
std::vector<Element*> AllWindowForms(GuiManager* manager)
{
    LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
    WhosOnlineForm* who = WhoWindow(manager);
    return {GetMenuMonitor(manager)->GetWindow(),
            GetSocialMonitor(manager)->GetWindow(),
            GetStatsMonitor(manager)->GetWindow(),
            GetSpellbookMonitor(manager)->GetWindow(),
            GetSkillsMonitor(manager)->GetWindow(),
            GetInventoryWindow(*toolbar)->GetForm(),
            GetReligionMonitor(manager)->GetWindow(),
            toolbar->GetMapGlass()->GetForm(),
            TrackerOf(manager)->GetForm(),
            who != nullptr ? who->GetForm() : nullptr,
            GetChatLogMonitor(manager)->GetWindow()};
}

// Works in stages, each waiting for what the next one relies on: the tracker with its player, the
// full party, the open windows, the placement. A stage that times out ends the function with false
// and leaves what was opened so far.
bool OpenAllWindows(ClientHarness& harness)
{
    // The others come online as the world starts; the party is the own player and all three.
    if (!harness.RunUntil([](GuiManager* manager)
                          { return TrackerOf(manager) != nullptr && TrackerOf(manager)->GetPlayer() != nullptr; }))
        return false;
    harness.CallServer(
        [](TestGameServer& server)
        {
            // The own player joins first, then the others, all in one server task.
            server.SendToGame(SocialWorld::kPartyChannel, PartyJoinRecord(kOwnId));
            for (const OnlineName& other : kSocialPlayers)
                server.SendToGame(SocialWorld::kPartyChannel, PartyJoinRecord(other.id));
        });
    const auto partyFormed = [](GuiManager* manager)
    {
        PartyModel* party = TrackerOf(manager)->GetParty();
        // The own player plus the others: with three entries in kSocialPlayers the wait ends at a
        // count of 4. The party may still be null for some passes after the joins were sent, hence
        // the check before it.
        return party != nullptr && party->GetCount() == 1 + std::size(kSocialPlayers);
    };
    if (!harness.RunUntil(partyFormed))
        return false;
    // All requests go out within one task on the client's thread; what they bring up may come in
    // later passes, so nothing is placed here.
    harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            GetMenuMonitor(manager)->Open();
            GetSocialMonitor(manager)->Open();
            GetStatsMonitor(manager)->Open();
            GetSpellbookMonitor(manager)->Open();
            GetSkillsMonitor(manager)->Open();
            GetInventoryWindow(*toolbar)->Open(false);
            GetReligionMonitor(manager)->Open();
            toolbar->GetMapGlass()->Open(false);
            toolbar->OpenPartyWindow();
            // Who's online has no Open call here: the list is requested from the server, and
            // allOpen below polls until the window turns up among the desktop's children.
            dynamic_cast<GameSession*>(GetNetService(manager)->FindGameSession())->RequestWhoList();
            GetChatLogMonitor(manager)->Open();
        });
    const auto allOpen = [](GuiManager* manager)
    {
        const std::vector<Element*> forms = AllWindowForms(manager);
        return std::find(forms.begin(), forms.end(), nullptr) == forms.end();
    };
    if (!harness.RunUntil(allOpen))
        return false;
    // Passes run before the placement, so that the new windows have been through some frames
    // first, and again after it, so that the caller finds the scene with the new positions and
    // sizes taken in.
    harness.RunPasses(5);
    harness.Call([](GuiManager* manager) { PlaceWindows(manager); });
    harness.RunPasses(5);
    return true;
}

} // namespace Corvanth::Testing
