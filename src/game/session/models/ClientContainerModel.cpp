/*
 * Holds the balance and item cells of one numbered container as the server reports them. The
 * constructor makes a ContainerSpace and fills it through ReadContents, and Refresh fills the same
 * space again. Deposit and Withdraw only send requests; the balance changes when contents are next
 * read. Close ends the space's use.
 */
#include "ClientContainerModel.h"

#include "ItemCells.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/model/creatures/ContainerSpace.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/session/world/SessionSprites.h"
#include "game/session/world/SpriteBudget.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"
#include "world/spaces/TilePosition.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr std::uint8_t kDeposit = 68;
constexpr std::uint8_t kWithdraw = 87;
constexpr std::int64_t kAmountLimit = 8'000'000;

// Cells run row by row: index kColumns is the first cell of the second row.
TilePosition CellOf(int index)
{
    return {index % Model::ContainerSpace::kColumns, index / Model::ContainerSpace::kColumns, 0};
}

} // namespace

ClientContainerModel::ClientContainerModel(ClientGameSession* session, NetworkClient* client, std::uint8_t number,
                                           ipacket& packet)
    : m_session(session), m_client(client), m_number(number)
{
    if (session == nullptr)
        ThrowNullPointerException("session");
    if (client == nullptr)
        ThrowNullPointerException("client");
    m_space = GC::New<Model::ContainerSpace>();
    m_space->Initialize(session->GetSprites());
    ReadContents(packet);
}

GCObject* ClientContainerModel::GetItems() const
{
    return m_space;
}

void ClientContainerModel::Deposit(std::int64_t amount)
{
    SendAmount(kDeposit, amount);
}

void ClientContainerModel::Withdraw(std::int64_t amount)
{
    SendAmount(kWithdraw, amount);
}

void ClientContainerModel::SendAmount(std::uint8_t request, std::int64_t amount)
{
    opacket packet(kRequestChannel);
    packet.WriteByte(request);
    packet.WriteByte(m_number);
    // Amounts out of range are clamped, not refused: -5 is sent as 0 and 9,000,000 as 8,000,000.
    packet.WriteMedium(static_cast<std::uint32_t>(std::clamp<std::int64_t>(amount, 0, kAmountLimit)));
    NetworkClient::Send(m_client, packet);
}

void ClientContainerModel::Close()
{
    // Set before the event, so handlers already find the model closed.
    m_closed = true;
    EventArgs args;
    RaiseClosed(args);
    // The windows have let go of the space: its item sprites leave the manager with it.
    SessionSprites* sprites = m_session->GetSprites();
    // Gathered first, so that nothing is removed while the manager's sprites are being walked.
    std::vector<Sprite*> held;
    for (Sprite* sprite : sprites->GetSprites())
        if (sprite->GetSpace() == m_space)
            held.push_back(sprite);
    for (Sprite* sprite : held)
        if (sprites->Contains(sprite))
            sprites->Remove(sprite);
    if (m_space->IsInitialized())
        m_space->Uninitialize();
}

void ClientContainerModel::Refresh(ipacket& packet)
{
    ReadContents(packet);
    // Raised after the whole read, so handlers see the new balance and cells together.
    EventArgs args;
    RaiseChanged(args);
}

// Expects cells in rising order and empties those left out. For items at 2 and 5, it clears 0 and
// 1, sets 2, clears 3 and 4, sets 5, and then clears the rest up to kContentCells. A packet
// without items empties them all.
void ClientContainerModel::ReadContents(ipacket& packet)
{
    m_balance = packet.ReadLong();
    SessionSprites& sprites = *m_session->GetSprites();
    int previous = -1;
    bool reported = false;
    SpriteBudget budget(packet, SpriteBudget::kItems);
    while (packet.HasMore() && budget.Take())
    {
        const int cell = packet.ReadByte();
        // Read before the cell is checked, because even a dropped item's bytes must be consumed to
        // reach the next entry.
        Model::ItemData* item = m_session->ReadItemRecord(packet);
        // The space has 64 cells; a higher index would place an item outside it.
        if (cell >= kSpaceCells)
        {
            if (!reported)
                std::fprintf(stderr, "container: cell %d is past the container; dropped.\n", cell);
            reported = true;
            continue;
        }
        // A repeated or lower cell is skipped, so the first item given for a cell stays.
        if (cell <= previous)
            continue;
        for (int index = previous + 1; index <= cell; ++index)
            ItemCells::SetCellItem(sprites, m_space, CellOf(index), index == cell ? item : nullptr);
        previous = cell;
    }
    for (int index = previous + 1; index < kContentCells; ++index)
        ItemCells::SetCellItem(sprites, m_space, CellOf(index), nullptr);
}

void ClientContainerModel::Trace()
{
    BankModel::Trace();
    GC::AddRoot(m_session);
    GC::AddRoot(m_client);
    GC::AddRoot(m_space);
}

} // namespace Corvanth
