#pragma once
// Reads the server's compact item record into item data, keeping the custom names that records
// carry under a 16-bit key so that later records can name an item by key alone. Owned by the
// game session; main thread only.

#include <cstdint>
#include <map>
#include <string>

namespace Corvanth
{

class ObjectStorage;
class ipacket;

namespace Model
{
class ItemData;
} // namespace Model

// The fields of one record, before they become an item.
struct ItemRecord
{
    std::int32_t objectNumber = 0;
    std::int32_t modifier = 0;
    std::int32_t secondNumber = 0;
    std::int64_t quantity = 0;
    std::int32_t usesLeft = 0;
    std::int32_t currentDurability = 0;
    std::int32_t maximumDurability = 0;
    bool hasName = false;
    std::uint16_t nameKey = 0;
    // The Latin-1 name bytes, when the record sent them.
    bool nameSent = false;
    std::string sentName = {};

    // One record at the read position; the read position ends after it.
    static ItemRecord Read(ipacket& packet);
};

class ItemRecordReader
{
public:
    // The storage outlives the reader (its owner keeps it alive) and is not null when a record
    // is read.
    explicit ItemRecordReader(ObjectStorage* storage) : m_storage(storage) {}

    // The item of the record at the read position, or null for object number 0 and for an
    // object number without a template (one line on standard error); the whole record is read
    // either way, so that the records after it still decode.
    Model::ItemData* ReadItemRecord(ipacket& packet);

    // The cached name of the key; empty when the key was never filled.
    std::u16string GetCachedName(std::uint16_t key) const;

private:
    ObjectStorage* m_storage;
    std::map<std::uint16_t, std::u16string> m_names;
};

} // namespace Corvanth
