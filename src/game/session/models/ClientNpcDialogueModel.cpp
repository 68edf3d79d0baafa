/*
 * Decodes one dialogue page and sends back the chosen answer. The constructor reads the fields in
 * wire order and ends with the appearance from which the session's hooks create the speaker. Each
 * answer carries a flag word that decides its icon and whether it counts as navigation.
 */
#include "ClientNpcDialogueModel.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "game/model/creatures/Creature.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/session/stage/GameViewHooks.h"
#include "game/session/world/SessionSprites.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"

namespace Corvanth
{
namespace
{

// Indexed by the icon number in bits 1 to 5 of the answer flags, so the order must not change.
// Entry 0 is null and is not returned, as GetAnswerIcon starts at 1.
constexpr const char* kIcons[] = {
    nullptr,
    "minicons:arrow-left@4x.png",
    "minicons:arrow-right@4x.png",
    "minicons:buy@4x.png",
    "minicons:sell@4x.png",
    "minicons:trade@4x.png",
    "minicons:bank@4x.png",
    "minicons:map@4x.png",
    "minicons:quest-log@4x.png",
    "minicons:arrow-up@4x.png",
    "minicons:arrow-down@4x.png",
    "minicons:chat-bubble@4x.png",
    "minicons:religion@4x.png",
    "minicons:spells@4x.png",
    "minicons:menu-help@4x.png",
    "minicons:thumbs-up@4x.png",
    "minicons:thumbs-down@4x.png",
    "minicons:statistics@4x.png",
    "minicons:skills@4x.png",
    "",
    "minicons:key@4x.png",
};

} // namespace

ClientNpcDialogueModel::ClientNpcDialogueModel(ClientGameSession& session, NetworkClient* client, ipacket& packet)
    : m_client(client)
{
    if (client == nullptr)
        ThrowNullPointerException("client");
    m_page = packet.ReadShort();
    m_kept = packet.ReadByte();
    m_text = FromLatin1(packet.ReadStringView(packet.ReadShort()));
    const std::uint8_t count = packet.ReadByte();
    // This byte and the four shorts are dropped, but must be read to reach the first answer.
    packet.ReadByte();
    for (int ignored = 0; ignored < 4; ++ignored)
        packet.ReadShort();
    for (std::uint8_t i = 0; i < count; ++i)
    {
        AnswerEntry answer;
        const std::uint16_t length = packet.ReadShort();
        // A length of 0 has no text to read; the length counts the ignored byte after it.
        if (length > 0)
        {
            // A length of 6 means five characters and the ignored byte; a length of 1 gives an
            // empty text.
            answer.text = FromLatin1(packet.ReadStringView(length - 1u));
            packet.ReadByte();
        }
        answer.flags = packet.ReadShort(PacketForm::Compact);
        m_answers.push_back(std::move(answer));
    }
    ipacket appearance = packet.ReadSubpacket();
    m_speaker = session.GetHooks().CreateAppearanceCreature(appearance, session.GetSprites(), m_speakerName);
}

const ClientNpcDialogueModel::AnswerEntry& ClientNpcDialogueModel::At(int index) const
{
    if (index < 0 || index >= GetAnswerCount())
        ThrowArgumentOutOfRangeException("index");
    return m_answers[static_cast<std::size_t>(index)];
}

std::uint16_t ClientNpcDialogueModel::GetFlags(int index) const
{
    return At(index).flags;
}

std::u16string ClientNpcDialogueModel::GetAnswerText(int index) const
{
    return At(index).text;
}

std::string ClientNpcDialogueModel::GetAnswerIcon(int index) const
{
    const std::uint16_t flags = GetFlags(index);
    // Flags 6 give 6 / 2 = 3, the buy icon. Flags 7 give the same, since bit 0 counts only when
    // the number is 0 or beyond the table, as 21 to 31 are.
    const int kind = (flags & 0x3E) / 2;
    if (kind >= 1 && kind < static_cast<int>(std::size(kIcons)))
        return kIcons[kind];
    return (flags & 1) != 0 ? "minicons:close-no-2@4x.png" : "";
}

bool ClientNpcDialogueModel::IsNavigation(int index) const
{
    const std::uint16_t flags = GetFlags(index);
    // Not halved here, so 2 and 4 are icon numbers 1 and 2, the left and right arrows.
    const int kind = flags & 0x3E;
    return (flags & 1) != 0 || kind == 2 || kind == 4;
}

void ClientNpcDialogueModel::Answer(int index)
{
    // Called for its bounds check alone; a bad index throws even after the page was answered.
    At(index);
    if (m_client == nullptr)
        return;
    opacket packet(kAnswerChannel);
    packet.WriteShort(m_page);
    packet.WriteByte(static_cast<std::uint8_t>(index + 1));
    NetworkClient::Send(m_client, packet);
    // Makes any further answer to this page return without sending.
    m_client = nullptr;
}

void ClientNpcDialogueModel::Trace()
{
    GC::AddRoot(m_client);
    GC::AddRoot(m_speaker);
}

} // namespace Corvanth
