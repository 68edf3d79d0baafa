/*
 * Fills two entries of the toolbar's session event table, each with a function that opens a guild
 * window on the model it is given.
 */
#include "GuildWindowSlots.h"

#include "GuildInformationForm.h"
#include "ListGuildsForm.h"
#include "client/forms/game/GameWindowSlots.h"
#include "net/models/GuildListModel.h"
#include "net/models/GuildModel.h"

namespace Corvanth
{
namespace
{

// The toolbar's numbers of the session's GuildListOpened and GuildOpened.
constexpr std::size_t kGuildListEvent = 7;
constexpr std::size_t kGuildInformationEvent = 8;

} // namespace

void FillGuildWindowSlots(GameWindowSlots& slots)
{
    // The event carries a plain GCObject; a model of another type becomes null in the cast, and
    // Open throws the argument-null error.
    slots.sessionEvents[kGuildListEvent] = [](LowerGameToolbar&, Element* parent, GCObject* model)
    { ListGuildsForm::Open(dynamic_cast<GuildListModel*>(model), parent); };
    slots.sessionEvents[kGuildInformationEvent] = [](LowerGameToolbar&, Element* parent, GCObject* model)
    { GuildInformationForm::Open(dynamic_cast<GuildModel*>(model), parent); };
}

} // namespace Corvanth
