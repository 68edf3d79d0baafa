/*
 * Finds named sections in a PC2 file through a table of hash keys and offsets. Open checks the
 * header, loads the table and derives each section's length; FindSection calls it first, then
 * looks through the sections already held and last reads entries whose key matches. An entry moves
 * from m_entries to m_sections when it is read, and DropSection ends its life there. A read that
 * throws leaves its entry in the table.
 */
#include "PC2Database.h"

#include "core/Exceptions.h"
#include "core/HashName.h"
#include "data/stream/MemoryBuffer.h"
#include "data/vfs/Path.h"
#include "data/stream/Stream.h"

#include <algorithm>
#include <cstring>

namespace Corvanth
{

namespace
{

std::uint32_t ReadUInt32(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16) |
           (std::uint32_t(bytes[3]) << 24);
}

// Each false on a stream fault or a short read.
bool Seek(Stream& stream, std::uint64_t offset)
{
    stream.Seek(static_cast<std::int64_t>(offset), SeekOrigin::Begin);
    return !stream.HasError();
}

bool Read(Stream& stream, void* destination, std::uint32_t count)
{
    return stream.Read(destination, count) == count && !stream.HasError();
}

} // namespace

std::span<const std::uint8_t> PC2Section::GetPayload() const
{
    // ReadSection has checked this range against the buffer. The span owns nothing, so it must not
    // be used after the section is dropped.
    return {bytes->GetData() + payloadOffset, payloadLength};
}

PC2Database::PC2Database(RefPtr<Path> path) : m_path(std::move(path))
{
    // A null m_path later means that the file is open, so a null argument has to be refused here;
    // Open would otherwise return without a stream.
    if (!m_path)
        ThrowNullPointerException("##variable");
}

PC2Database::~PC2Database() = default;

bool PC2Database::NamesMatch(const std::string& requested, const std::string& stored)
{
    // compare clamps both ranges to the strings' lengths, so "abc" and "abcd" differ, while a
    // 30-character request matches a stored name equal to its first 24.
    return requested.compare(0, PC2Section::kNameLength, stored, 0, PC2Section::kNameLength) == 0;
}

void PC2Database::Open()
{
    if (!m_path)
        return;
    RefPtr<Stream> stream = m_path->Open(FileAccess::Read);
    const std::int64_t length = stream->GetLength();
    // The comparison is made in signed 64 bits, so a negative length fails here too, before the
    // cast to unsigned.
    if (length < kHeaderSize)
        throw BadImageFormatException("File is too small to be a valid PC2 database.");
    const auto fileLength = static_cast<std::uint64_t>(length);

    std::uint8_t header[kHeaderSize];
    if (!Seek(*stream, 0))
        throw FileException("Unable to seek to the PC2 header.");
    if (!Read(*stream, header, kHeaderSize))
        throw FileException("Unable to read the PC2 header.");
    const std::uint32_t version = ReadUInt32(header);
    if (version == 0)
        throw BadImageFormatException("Invalid PC2 version.");
    if (version > kVersion)
        throw BadImageFormatException("Unsupported PC2 version (too new).");
    const std::uint32_t tableOffset = ReadUInt32(header + 4);
    const std::uint32_t tableLength = ReadUInt32(header + 8);
    if (fileLength < std::uint64_t(tableOffset) + tableLength)
        throw BadImageFormatException("PC2 is incomplete - hash mapping table inaccessible.");
    if (tableLength % 8 != 0)
        throw BadImageFormatException("Hash mapping table is an invalid length.");

    // The table lies inside the file (checked above), so its size is bounded by the file's.
    std::vector<std::uint8_t> table(tableLength);
    if (!Seek(*stream, tableOffset))
        throw FileException("Unable to seek to the PC2 hash mapping table.");
    if (tableLength != 0 && !Read(*stream, table.data(), tableLength))
        throw FileException("Unable to read the PC2 hash mapping table.");

    std::vector<MappingEntry> entries(tableLength / 8);
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = MappingEntry{ReadUInt32(&table[8 * i]), ReadUInt32(&table[8 * i + 4]), 0};
    // Lengths are not stored and follow from the order of the offsets: 100 and 40 in a 200-byte
    // file give the section at 40 a length of 60 and the one at 100 a length of 100. Of two
    // entries with the same offset one gets length 0, which ReadSection refuses.
    std::sort(entries.begin(), entries.end(),
              [](const MappingEntry& a, const MappingEntry& b) { return a.offset < b.offset; });
    // A section runs to the next one; the last to the end of the file. A wrapped length is
    // caught when the section is read, by the 64-bit check against the file.
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].length =
            (i + 1 < entries.size() ? entries[i + 1].offset : static_cast<std::uint32_t>(fileLength)) -
            entries[i].offset;

    // Members change only after every check and read has passed, so a failed call can be repeated
    // from the start. Resetting the path marks the file as open.
    m_stream = std::move(stream);
    m_fileLength = fileLength;
    m_entries = std::move(entries);
    m_path.Reset();
}

const PC2Section* PC2Database::ReadSection(std::size_t entryIndex)
{
    const MappingEntry entry = m_entries[entryIndex];
    // This must precede the allocation, as it bounds the length. With a last offset of 300 in a
    // 200-byte file the length wraps to 4294967196, and the 64-bit sum of 4294967496 exceeds 200.
    if (std::uint64_t(entry.offset) + entry.length > m_fileLength)
        throw BadImageFormatException("PC2 is incomplete - hash data entry inaccessible.");
    auto bytes = MakeRef<MemoryBuffer>();
    bytes->SetLength(entry.length);
    if (!Seek(*m_stream, entry.offset))
        throw FileException("Unable to seek to the PC2 hash data entry.");
    if (entry.length != 0 && !Read(*m_stream, bytes->GetData(), entry.length))
        throw FileException("Unable to read the PC2 hash data entry.");
    if (entry.length < PC2Section::kHeaderSize)
        throw BadImageFormatException("Hash data entry is too small to be valid.");
    const std::uint8_t* data = bytes->GetData();
    // The payload offset counts from the start of the section, not from the end of its 32-byte
    // header.
    const std::uint32_t payloadOffset = ReadUInt32(data + PC2Section::kNameLength);
    const std::uint32_t payloadLength = ReadUInt32(data + PC2Section::kNameLength + 4);
    if (std::uint64_t(payloadOffset) + payloadLength > entry.length)
        throw BadImageFormatException("PC2 section is corrupt.");

    auto section = std::make_unique<PC2Section>();
    section->key = entry.key;
    section->offset = entry.offset;
    const void* zero = std::memchr(data, 0, PC2Section::kNameLength);
    section->name.assign(reinterpret_cast<const char*>(data),
                         zero ? static_cast<const std::uint8_t*>(zero) - data : PC2Section::kNameLength);
    section->bytes = std::move(bytes);
    section->payloadOffset = payloadOffset;
    section->payloadLength = payloadLength;
    // Each section has its own allocation, so pointers already handed out stay valid when the
    // vector grows.
    m_sections.push_back(std::move(section));
    // The entry goes last: any earlier throw leaves it in the table for another attempt.
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(entryIndex));
    return m_sections.back().get();
}

const PC2Section* PC2Database::FindSection(const std::string& name)
{
    Open();
    for (const std::unique_ptr<PC2Section>& section : m_sections)
    {
        if (NamesMatch(name, section->name))
            return section.get();
    }
    const std::uint32_t key = HashName(name.c_str());
    // Different names can share a key, so candidates are read until one matches by name. Each
    // ReadSection erases its entry, which ends the loop in time and invalidates the iterator, so
    // the search starts afresh on each turn.
    for (;;)
    {
        const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                        [&](const MappingEntry& entry) { return entry.key == key; });
        if (found == m_entries.end())
            return nullptr;
        const PC2Section* section = ReadSection(static_cast<std::size_t>(found - m_entries.begin()));
        if (NamesMatch(name, section->name))
            return section;
    }
}

void PC2Database::DropSection(const PC2Section* section)
{
    // Sections are compared by address, so a pointer that is not held removes nothing.
    std::erase_if(m_sections, [&](const std::unique_ptr<PC2Section>& held) { return held.get() == section; });
}

} // namespace Corvanth
