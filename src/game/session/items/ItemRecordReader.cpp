/*
 * Decodes packed item records and builds items from them. ItemRecord::Read consumes the bytes and
 * unpacks the bit fields; ReadItemRecord then updates the name cache and creates the item. Names
 * sent once stay in m_names, where later records find them by key.
 */
#include "game/session/items/ItemRecordReader.h"

#include "core/Text.h"
#include "data/storage/ObjectStorage.h"
#include "game/model/catalog/CatalogPaths.h"
#include "game/model/items/ItemData.h"
#include "net/wire/ipacket.h"

#include <cstdio>

namespace Corvanth
{

namespace
{

constexpr std::uint8_t kNoC = 0x01;
constexpr std::uint8_t kNoB2 = 0x02;
constexpr std::uint8_t kNoD = 0x04;
constexpr std::uint8_t kNoB1 = 0x08;
constexpr std::uint8_t kNameNotSent = 0x20;

// A set flag means the field was left out: it counts as 0 and no bytes are consumed.
std::uint32_t ReadUnless(ipacket& packet, std::uint8_t flags, std::uint8_t absent)
{
    return (flags & absent) ? 0 : packet.ReadShort(PacketForm::Compact);
}

} // namespace

ItemRecord ItemRecord::Read(ipacket& packet)
{
    const std::uint8_t flags = packet.ReadByte();
    const std::uint32_t a = packet.ReadShort(PacketForm::Compact);
    const std::uint32_t b1 = ReadUnless(packet, flags, kNoB1);
    const std::uint32_t b2 = ReadUnless(packet, flags, kNoB2);
    const std::uint32_t c = ReadUnless(packet, flags, kNoC);
    const std::uint32_t d = ReadUnless(packet, flags, kNoD);

    ItemRecord record;
    record.objectNumber = static_cast<std::int32_t>(a & 0x1FFF);
    // The eighth bit did not fit into c and travels as bit 13 of a.
    record.modifier = static_cast<std::int32_t>(((c >> 8) & 0x7F) | ((a >> 13) & 1) << 7);
    record.secondNumber = static_cast<std::int32_t>((c >> 1) & 0x7F);
    // b2 holds quantity bits 15 to 22 above its seven bits of uses: b1 = 100 and b2 = 0x85 give
    // 32868 items and 5 uses.
    record.quantity = static_cast<std::int64_t>(((b2 & 0x7F80) << 8) | b1);
    record.usesLeft = static_cast<std::int32_t>(b2 & 0x7F);
    // With d = 25622 and bit 14 of a set, the current value is 22 + 128 = 150 and the maximum 200.
    record.currentDurability = static_cast<std::int32_t>((d & 0x7F) | ((a >> 14) & 1) << 7);
    record.maximumDurability = static_cast<std::int32_t>((d >> 7) & 0xFF);
    record.hasName = (c & 1) != 0;
    if (record.hasName)
    {
        record.nameKey = packet.ReadShort(PacketForm::Compact);
        const std::uint8_t length = packet.ReadByte();
        // The low five bits are the length, at most 31.
        if (!(length & kNameNotSent))
        {
            record.nameSent = true;
            record.sentName = packet.ReadString(length & 0x1F);
        }
    }
    return record;
}

Model::ItemData* ItemRecordReader::ReadItemRecord(ipacket& packet)
{
    const ItemRecord record = ItemRecord::Read(packet);
    std::u16string name;
    // Cached before the null returns below, so that a record yielding no item still supplies its
    // name to later ones.
    if (record.hasName)
    {
        if (record.nameSent)
            m_names[record.nameKey] = FromLatin1(record.sentName);
        name = GetCachedName(record.nameKey);
    }
    if (record.objectNumber == 0)
        return nullptr;
    // A number this client has no template for must not stop the packet's later records.
    if (!m_storage->Exists(Model::ObjectDataPath(record.objectNumber)))
    {
        std::fprintf(stderr, "game session: item record of unknown object %d; no item.\n", record.objectNumber);
        return nullptr;
    }
    Model::ItemData* item = Model::ItemData::CreateFromLegacy(
        m_storage, record.objectNumber, record.modifier, record.secondNumber, record.quantity, record.usesLeft,
        record.currentDurability, record.maximumDurability);
    if (item != nullptr && !name.empty())
    {
        item->SetName(false, name);
        item->SetName(true, name);
    }
    return item;
}

std::u16string ItemRecordReader::GetCachedName(std::uint16_t key) const
{
    const auto found = m_names.find(key);
    return found == m_names.end() ? std::u16string() : found->second;
}

} // namespace Corvanth
