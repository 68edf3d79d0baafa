/*
 * Sorts guild replies by their first byte and turns them into window models or result messages. A
 * guild list reply starts a new list model, and the guild viewed in that list decides which guild
 * a later information reply belongs to. Applicant and hall lists are passed on through the guild
 * model, so they need one that is still open. Forming and hall results become a language key that
 * is raised as a session notice. The handler keeps the current list and guild model alive for the
 * collector through Trace.
 */
#include "GuildResultHandler.h"

#include "core/GC.h"
#include "game/session/models/ClientGuildApplicantListModel.h"
#include "game/session/models/ClientGuildHallListModel.h"
#include "game/session/models/ClientGuildListModel.h"
#include "game/session/models/ClientGuildModel.h"
#include "game/session/stage/ClientGameSession.h"
#include "net/stages/NetService.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"

#include <cstdio>
#include <string>

namespace Corvanth
{
namespace
{

constexpr std::uint8_t kGuildList = 0;
constexpr std::uint8_t kGuildInformation = 1;
constexpr std::uint8_t kApplicants = 4;
constexpr std::uint8_t kFormingResult = 8;
constexpr std::uint8_t kHalls = 9;

// Gives null for a sub-code that is not a hall result, which HandlePacket takes as a sign to leave
// the packet unhandled.
const char* GetHallResultKey(std::uint8_t subCode)
{
    switch (subCode)
    {
    case 15:
        return "Velmor.Game.Guild.Hall.NotEnoughGold";
    case 16:
        return "Velmor.Game.Guild.Hall.Bought";
    case 17:
        return "Velmor.Game.Guild.Hall.Sold";
    case 18:
        return "Velmor.Game.Guild.Hall.AlreadyOwn";
    default:
        return nullptr;
    }
}

} // namespace

GuildResultHandler::GuildResultHandler(ClientGameSession* session) : UpdateHandler(session), m_session(session)
{
}

bool GuildResultHandler::HandlePacket(NetworkPacketEventArgs& args)
{
    // TakeReply fills the reply only for this channel, so the sub-code may be read only after it
    // has succeeded.
    ipacket reply;
    if (!TakeReply(args, kChannel, reply))
        return false;
    const std::uint8_t subCode = reply.ReadByte();
    switch (subCode)
    {
    case kGuildList:
        OnGuildList(reply);
        return true;
    case kGuildInformation:
        OnGuildInformation(reply);
        return true;
    case kApplicants:
        OnApplicants(reply);
        return true;
    case kFormingResult:
        return OnFormingResult(reply);
    case kHalls:
        OnHalls(reply);
        return true;
    default:
        if (const char* key = GetHallResultKey(subCode))
        {
            RaiseResult(MessageText(key));
            return true;
        }
        return false;
    }
}

// A closed model stays in m_guildModel until it is replaced, so code that needs a live window asks
// here instead of testing the pointer.
ClientGuildModel* GuildResultHandler::GetOpenGuildModel() const
{
    return m_guildModel != nullptr && !m_guildModel->IsClosed() ? m_guildModel : nullptr;
}

void GuildResultHandler::OnGuildList(ipacket& reply)
{
    // The old list is closed before its successor is built, so two guild lists are not open at
    // once.
    if (m_guildList != nullptr && !m_guildList->IsClosed())
        m_guildList->Close();
    m_guildList = nullptr;
    auto* list = GC::New<ClientGuildListModel>(m_session->GetService()->GetClient(), reply);
    // Stored before the event is raised, so a listener that calls GetGuildList gets the new list,
    // and Trace already covers it.
    m_guildList = list;
    ModelEventArgs args(list);
    m_session->RaiseGuildListOpened(args);
}

void GuildResultHandler::OnGuildInformation(ipacket& reply)
{
    // The guild number comes from the list's viewed guild, even if that list has since been
    // closed; -1 stands for none.
    const std::int32_t wanted = m_guildList != nullptr ? m_guildList->GetViewedGuild() : -1;
    // Without a viewed guild there is no guild number to give a new model.
    if (wanted < 0)
    {
        std::fprintf(stderr, "guild: information for no viewed guild; dropped.\n");
        return;
    }
    const std::int32_t shown = m_guildModel != nullptr ? m_guildModel->GetGuild() : -1;
    // If guild 7 is shown and 7 is viewed, the model stays and is read again. If 9 is viewed, the
    // model for 7 is closed and dropped, and one for 9 is made below.
    if (shown != wanted)
    {
        if (ClientGuildModel* open = GetOpenGuildModel())
            open->Close();
        m_guildModel = nullptr;
    }
    bool created = false;
    // Also true when the right guild was shown but its model has been closed: the reply then opens
    // a fresh one.
    if (GetOpenGuildModel() == nullptr)
    {
        m_guildModel = GC::New<ClientGuildModel>(m_session->GetService()->GetClient(), m_session,
                                                 static_cast<std::uint16_t>(wanted));
        created = true;
    }
    ClientGuildModel* model = m_guildModel;
    // Read comes before the event so that listeners receive a filled model. A model that was
    // already open is refreshed without a second GuildOpened.
    model->Read(reply);
    if (created)
    {
        ModelEventArgs args(model);
        m_session->RaiseGuildOpened(args);
    }
}

void GuildResultHandler::OnApplicants(ipacket& reply)
{
    ClientGuildModel* model = GetOpenGuildModel();
    // Without an open guild model the list has no receiver and is dropped; the packet still counts
    // as handled.
    if (model == nullptr)
        return;
    auto* list = GC::New<ClientGuildApplicantListModel>(model->GetClient(), model->GetGuild(), reply);
    GuildRequestListEventArgs args(list);
    model->RaiseRequestListOpened(args);
}

void GuildResultHandler::OnHalls(ipacket& reply)
{
    ClientGuildModel* model = GetOpenGuildModel();
    if (model == nullptr)
        return;
    // Works like OnApplicants, but the list goes out through the model's offer list event.
    auto* list = GC::New<ClientGuildHallListModel>(model->GetClient(), model->GetGuild(), reply);
    GuildOfferListEventArgs args(list);
    model->RaiseOfferListOpened(args);
}

bool GuildResultHandler::OnFormingResult(ipacket& reply)
{
    static constexpr const char* kKeys[] = {
        "Velmor.Game.Guild.Form.Formed", "Velmor.Game.Guild.Form.TooManyGuilds",
        "Velmor.Game.Guild.Form.AlreadyInGuild", "Velmor.Game.Guild.Form.NotEnoughGold",
        "Velmor.Game.Guild.Form.CitizenOnly"};
    const std::uint8_t result = reply.ReadByte();
    // The result byte indexes the keys, so 5 and above are refused before the lookup and the
    // packet stays unhandled.
    if (result >= std::size(kKeys))
        return false;
    MessageText text(kKeys[result]);
    // Result 3 is the missing gold message, the only one given a value. The amount is plain
    // digits, so widening it character by character gives correct UTF-16.
    if (result == 3)
    {
        const std::string amount = std::to_string(kFormingCost);
        text.AddValue(u"Amount", std::u16string(amount.begin(), amount.end()));
    }
    RaiseResult(std::move(text));
    return true;
}

void GuildResultHandler::RaiseResult(MessageText text)
{
    // The arguments live only for the duration of this call; a listener that needs the text later
    // must copy it.
    GuildResultEventArgs args(std::move(text));
    m_session->RaiseNoticeReceived(args);
}

void GuildResultHandler::Trace()
{
    UpdateHandler::Trace();
    // Without these two roots the collector could free a model or list that only this handler
    // still refers to.
    GC::AddRoot(m_guildModel);
    GC::AddRoot(m_guildList);
}

} // namespace Corvanth
