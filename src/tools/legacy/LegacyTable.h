#pragma once
// A file of the older data set made of fixed-size records (objects.dat, monsters.dat, ...),
// opened by bare name through the virtual file system and read one whole record at a time, and
// the little-endian fields of one record. Main thread (the converters).

#include "core/RefCounted.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Corvanth
{
class StdStreamAdapter;
class VirtualFileSystem;
} // namespace Corvanth

namespace Corvanth::Tools
{

// The bytes of one record. Offsets past the record read as zero bytes.
class LegacyFields
{
public:
    LegacyFields() = default;
    explicit LegacyFields(std::string bytes) : m_bytes(std::move(bytes)) {}

    std::uint8_t U8(std::size_t offset) const;
    std::uint16_t U16(std::size_t offset) const;
    std::int16_t I16(std::size_t offset) const;
    std::uint32_t U32(std::size_t offset) const;
    // The field as stored, zero bytes included.
    std::string Raw(std::size_t offset, std::size_t size) const;
    // The field without its zero bytes (they have no place in a text the XML documents hold) and
    // without trailing white space.
    std::string Text(std::size_t offset, std::size_t size) const;
    const std::uint8_t* Data(std::size_t offset) const;

private:
    std::string m_bytes;
};

class LegacyTable
{
public:
    // Opens the file for reading; a missing file throws the file-not-found error.
    LegacyTable(VirtualFileSystem* fileSystem, const std::string& name, std::uint32_t recordSize);
    ~LegacyTable();
    LegacyTable(const LegacyTable&) = delete;
    LegacyTable& operator=(const LegacyTable&) = delete;

    // Whole records only: a shorter tail is ignored.
    std::uint32_t GetCount() const { return m_count; }
    // Seeks to the record and reads it; a short read throws the reader's file error.
    LegacyFields Read(std::uint32_t index);

private:
    RefPtr<StdStreamAdapter> m_adapter;
    std::uint32_t m_recordSize;
    std::uint32_t m_count;
};

} // namespace Corvanth::Tools
