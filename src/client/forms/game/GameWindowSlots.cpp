/*
 * Fills the process-wide table through which the game window and toolbar open other windows. Each
 * window group adds its own entries, then the preview, mail and trade openers are set here. The
 * table is built on the first call to Process() and shared from then on.
 */
#include "GameWindowSlots.h"

#include "client/forms/character/CharacterWindowSlots.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "client/forms/guilds/GuildWindowSlots.h"
#include "client/forms/mail/PostOfficeComposeForm.h"
#include "client/forms/mail/PostOfficeMessageListForm.h"
#include "client/forms/market/MarketWindowSlots.h"
#include "client/forms/menus/MenuWindowSlots.h"
#include "client/forms/social/SocialWindowSlots.h"
#include "client/forms/social/TradingForm.h"
#include "game/view/editor/MapPreviewTask.h"
#include "net/models/MessageListModel.h"
#include "net/models/TradeModel.h"
#include "net/session/GameSession.h"

#include <bitset>
#include <cstdio>

namespace Corvanth
{

GameWindowSlots& GameWindowSlots::Process()
{
    // The fill functions get the table as their argument and must not call Process(), because
    // re-entering the initialisation of a static local is undefined.
    static GameWindowSlots slots = []
    {
        GameWindowSlots filled;
        FillCharacterWindowSlots(filled);
        FillMenuWindowSlots(filled);
        FillGuildWindowSlots(filled);
        FillMarketWindowSlots(filled);
        FillSocialWindowSlots(filled);
        filled.previewCurrentMap = [](GuiManager* manager, Sprite* creature) { PreviewCurrentMap(manager, creature); };
        // The session's MailboxOpened.
        filled.sessionEvents[10] = [](LowerGameToolbar& toolbar, Element* parent, GCObject* model)
        { MessageListMonitor::CreateWindow(parent, dynamic_cast<MessageListModel*>(model), toolbar.GetSession()); };
        // The player context menu's "Send mail".
        filled.openMailCompose = [](Element* parent, GameSession* session, const std::u16string& to)
        { PostOfficeComposeForm::Open(parent, to, u"", session->OpenPostOffice()); };
        // The session's TradeOpened.
        filled.sessionEvents[16] = [](LowerGameToolbar&, Element* parent, GCObject* model)
        { TradingForm::Open(parent, dynamic_cast<TradeModel*>(model)); };
        return filled;
    }();
    // Returned by reference, so an entry replaced at run time takes effect for all later callers.
    return slots;
}

void ReportMissingSessionWindow(std::size_t event)
{
    static std::bitset<GameWindowSlots::kSessionEventCount> reported;
    // Numbers of 17 and above are dropped silently. Event 3 prints its line the first time and
    // returns here the second.
    if (event >= reported.size() || reported.test(event))
        return;
    reported.set(event);
    std::fprintf(stderr, "No window for session event %zu.\n", event);
}

} // namespace Corvanth
