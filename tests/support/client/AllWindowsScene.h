#pragma once
// The busiest in-game scene the client's windows make: in the test game server's social world,
// a party of four, and the main menu, the social window, stats, spellbook, skills, inventory,
// religion, map glass, party members, who's online and the chat log all open, placed so that
// each can be read. A frame test and the frame benchmarks share it.

#include <vector>

namespace Corvanth
{
class Element;
class GuiManager;
} // namespace Corvanth

namespace Corvanth::Testing
{

class ClientHarness;

// Before the run starts: the social world of the test game server around the sample world, and a
// window of 1280 x 1000 (in BenchmarkMode without a frame-rate limit, or as the player has it).
void PrepareAllWindowsRun(ClientHarness& harness, bool benchmarkMode);
// In the world: forms the party, opens every window of the scene and places them; false when one
// of them did not come.
bool OpenAllWindows(ClientHarness& harness);
// The forms of the scene's windows, in the order they were opened (null for a closed one); for
// use on the client's thread.
std::vector<Element*> AllWindowForms(GuiManager* manager);

} // namespace Corvanth::Testing
