/*
 * Cuts a file into fixed-size records and decodes their fields. LegacyTable seeks to a record and
 * gives its bytes to a LegacyFields, which owns them and stays valid after later reads. The number
 * and text getters all go through U8, so its bounds check covers them.
 */
#include "LegacyTable.h"

#include "data/stream/BinaryReader.h"
#include "data/stream/StdStreamAdapter.h"
#include "data/stream/Stream.h"
#include "data/vfs/VirtualFileSystem.h"

#include <algorithm>

namespace Corvanth::Tools
{

std::uint8_t LegacyFields::U8(std::size_t offset) const
{
    return offset < m_bytes.size() ? static_cast<std::uint8_t>(m_bytes[offset]) : 0;
}

std::uint16_t LegacyFields::U16(std::size_t offset) const
{
    // Low byte first: the bytes 34 12 (hexadecimal) give 0x1234, at odd offsets too.
    return static_cast<std::uint16_t>(U8(offset) | (U8(offset + 1) << 8));
}

std::int16_t LegacyFields::I16(std::size_t offset) const
{
    return static_cast<std::int16_t>(U16(offset));
}

std::uint32_t LegacyFields::U32(std::size_t offset) const
{
    return static_cast<std::uint32_t>(U16(offset)) | (static_cast<std::uint32_t>(U16(offset + 2)) << 16);
}

std::string LegacyFields::Raw(std::size_t offset, std::size_t size) const
{
    std::string field(size, '\0');
    for (std::size_t index = 0; index < size; ++index)
        field[index] = static_cast<char>(U8(offset + index));
    return field;
}

std::string LegacyFields::Text(std::size_t offset, std::size_t size) const
{
    std::string text = Raw(offset, size);
    // Zero bytes go first, so that spaces in front of zero padding become the end of the text and
    // are trimmed below.
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    // Only the C library's white space: the Latin-1 no-break space is a letter of a name here.
    while (!text.empty() && (text.back() == ' ' || (text.back() >= '\t' && text.back() <= '\r')))
        text.pop_back();
    return text;
}

const std::uint8_t* LegacyFields::Data(std::size_t offset) const
{
    // Points into this object's own bytes, so it must not outlive the object.
    return reinterpret_cast<const std::uint8_t*>(m_bytes.data()) + offset;
}

LegacyTable::LegacyTable(VirtualFileSystem* fileSystem, const std::string& name, std::uint32_t recordSize)
    : m_adapter(MakeRef<StdStreamAdapter>(OpenFile(fileSystem, name, FileAccess::Read))),
      m_recordSize(recordSize), m_count(m_adapter->GetLength() / recordSize)
{
}

LegacyTable::~LegacyTable() = default;

LegacyFields LegacyTable::Read(std::uint32_t index)
{
    // A stream still in a failed state from an earlier read would ignore the seek.
    m_adapter->clear();
    m_adapter->seekg(static_cast<std::streamoff>(index) * m_recordSize);
    BinaryReader reader(*m_adapter);
    return LegacyFields(reader.readFixedString(m_recordSize));
}

} // namespace Corvanth::Tools
