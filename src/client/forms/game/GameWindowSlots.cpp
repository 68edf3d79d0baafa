#include "GameWindowSlots.h"

#include "client/forms/character/CharacterWindowSlots.h"
#include "game/view/editor/MapPreviewTask.h"

#include <bitset>
#include <cstdio>

namespace Corvanth
{

GameWindowSlots& GameWindowSlots::Process()
{
    static GameWindowSlots slots = []
    {
        GameWindowSlots filled;
        FillCharacterWindowSlots(filled);
        filled.previewCurrentMap = [](GuiManager* manager, Sprite* creature) { PreviewCurrentMap(manager, creature); };
        return filled;
    }();
    return slots;
}

void ReportMissingSessionWindow(std::size_t event)
{
    static std::bitset<GameWindowSlots::kSessionEventCount> reported;
    if (event >= reported.size() || reported.test(event))
        return;
    reported.set(event);
    std::fprintf(stderr, "No window for session event %zu.\n", event);
}

} // namespace Corvanth
