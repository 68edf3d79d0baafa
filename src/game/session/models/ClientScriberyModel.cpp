/*
 * Turns a chosen inventory object into a copy request and hands the later outcome to the base
 * request. Execute repeats the CanUse test, so an unsuitable object throws before a packet is
 * built. Sending does not wait for the answer, which arrives separately through OnSkillUseResult.
 */
#include "ClientScriberyModel.h"

#include "ItemCells.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/opacket.h"
#include "world/sprites/Object.h"

#include <stdexcept>

namespace Corvanth
{

ClientScriberyModel::ClientScriberyModel(GameSession* session, NetworkClient* client)
    : ObjectCreationRequest(session), m_client(client)
{
    if (client == nullptr)
        ThrowNullPointerException("client");
}

bool ClientScriberyModel::CanUse(GCObject* object) const
{
    if (object == nullptr)
        ThrowNullPointerException("object");
    const auto* item = dynamic_cast<const Object*>(object);
    // A failed cast gives null, which IsInInventory answers with false, so the item is only
    // dereferenced when it is an Object.
    return ItemCells::IsInInventory(item) && item->GetItemData() != nullptr;
}

void ClientScriberyModel::Execute(GCObject* object)
{
    if (!CanUse(object))
        throw std::invalid_argument("object: Can't copy!");
    opacket packet(kChannel);
    packet.WriteByte(kCopy);
    packet.WriteByte(ItemCells::InventoryCodeOf(dynamic_cast<Object*>(object)));
    NetworkClient::Send(m_client, packet);
}

void ClientScriberyModel::OnSkillUseResult(bool succeeded)
{
    OnResult(succeeded);
}

void ClientScriberyModel::Trace()
{
    ObjectCreationRequest::Trace();
    GC::AddRoot(m_client);
}

} // namespace Corvanth
