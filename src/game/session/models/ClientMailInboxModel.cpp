/*
 * Decodes a list of letters and matches later replies to the letters that were opened. The replies
 * are not matched by a letter number, so m_pending keeps the numbers in the order they were sent
 * and each reply belongs to the front one. This needs the answers to arrive in request order.
 * Deleting marks an entry but leaves it in the list, so indexes stay valid.
 */
#include "ClientMailInboxModel.h"

#include "ClientMailMessageModel.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "game/session/stage/ClientGameSession.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"

#include <algorithm>

namespace Corvanth
{
namespace
{

constexpr std::uint8_t kOpen = 1;
constexpr std::uint8_t kLetter = 2;
constexpr std::uint8_t kDelete = 4;
constexpr std::uint8_t kRefused = 12;

} // namespace

ClientMailInboxModel::ClientMailInboxModel(ClientGameSession* session, ipacket& reply)
    : UpdateHandler(session), m_session(session)
{
    // The list has no count; entries run to the end of the packet, and an empty rest gives an
    // empty list.
    while (reply.HasMore())
    {
        Letter letter;
        letter.number = reply.ReadMedium(PacketForm::Compact);
        // Both lengths come before both texts, so they are read first.
        const std::uint8_t senderLength = reply.ReadByte();
        const std::uint8_t subjectLength = reply.ReadByte();
        letter.sender = FromLatin1(reply.ReadStringView(senderLength));
        letter.subject = FromUtf8Lenient(reply.ReadStringView(subjectLength), true);
        letter.read = reply.ReadByte() != 0;
        letter.itemFlag = reply.ReadByte();
        letter.date = std::string(reply.ReadStringView(reply.ReadByte()));
        m_letters.push_back(std::move(letter));
    }
    StartListening();
}

ClientMailInboxModel::Letter& ClientMailInboxModel::At(int index)
{
    if (index < 0 || index >= GetCount())
        ThrowArgumentOutOfRangeException("index");
    return m_letters[static_cast<std::size_t>(index)];
}

const ClientMailInboxModel::Letter& ClientMailInboxModel::At(int index) const
{
    // Shares the bounds check of the other overload; nothing is modified.
    return const_cast<ClientMailInboxModel*>(this)->At(index);
}

std::string ClientMailInboxModel::GetDate(int index) const
{
    return At(index).date;
}

std::u16string ClientMailInboxModel::GetFrom(int index) const
{
    return At(index).sender;
}

std::u16string ClientMailInboxModel::GetSubject(int index) const
{
    return At(index).subject;
}

bool ClientMailInboxModel::HasPackage(int index) const
{
    return At(index).itemFlag != 0;
}

bool ClientMailInboxModel::IsUnopened(int index) const
{
    return !At(index).read;
}

bool ClientMailInboxModel::IsMessageFor(int index, GCObject* object) const
{
    const auto* message = dynamic_cast<const ClientMailMessageModel*>(object);
    // Compares letter numbers. For null or another type the result is false before At runs, so the
    // index is not checked then.
    return message != nullptr && message->GetLetter() == At(index).number;
}

void ClientMailInboxModel::DeleteMessage(int index)
{
    Letter& letter = At(index);
    if (letter.busy)
        return;
    // The mark stays set, so a second delete or a later open of this letter sends nothing.
    letter.busy = true;
    SendRequest(kDelete, letter.number);
}

void ClientMailInboxModel::OpenMessage(int index)
{
    const Letter& letter = At(index);
    // Keeps a number from being queued twice. Opening 7 and then 9 gives the queue 7, 9: the first
    // answer counts for 7, the next for 9.
    if (letter.busy || std::find(m_pending.begin(), m_pending.end(), letter.number) != m_pending.end())
        return;
    m_pending.push_back(letter.number);
    SendRequest(kOpen, letter.number);
}

void ClientMailInboxModel::SendRequest(std::uint8_t subCode, std::uint32_t letter)
{
    opacket packet(kChannel);
    packet.WriteByte(subCode);
    packet.WriteMedium(letter);
    m_session->Send(packet);
}

bool ClientMailInboxModel::HandlePacket(NetworkPacketEventArgs& args)
{
    ipacket reply;
    if (!TakeReply(args, kChannelFeatureReply, reply))
        return false;
    const std::uint8_t subCode = reply.ReadByte();
    if (subCode != kLetter && subCode != kRefused)
        return false;
    // A reply with nothing pending is reported as handled but changes nothing.
    if (m_pending.empty())
        return true;
    // Copied, because code run by the event below may change the queue.
    const std::uint32_t letter = m_pending.front();
    if (subCode == kLetter)
    {
        auto* message = GC::New<ClientMailMessageModel>(m_session, letter, reply);
        MailMessageEventArgs opened(message);
        RaiseMessageOpened(opened);
    }
    // Removed only after the event, so a handler that opens the same letter again is ignored as
    // still pending. A refusal drops the number without an event.
    if (!m_pending.empty() && m_pending.front() == letter)
        m_pending.pop_front();
    return true;
}

void ClientMailInboxModel::RaiseClosed(EventArgs& args)
{
    MessageListModel::RaiseClosed(args);
    // From here on, answers to opens still pending are no longer handled.
    StopListening();
}

void ClientMailInboxModel::Trace()
{
    MessageListModel::Trace();
    UpdateHandler::Trace();
    GC::AddRoot(m_session);
}

} // namespace Corvanth
