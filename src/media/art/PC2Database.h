#pragma once
// The file side of a PC2 art database: a 16-byte header, a hash mapping table from HashName keys
// to section offsets, and named sections read one at a time on demand. The PC2 archive reads its
// chains and animations through it. Not locked: its owner serialises every call.

#include "core/RefCounted.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Corvanth
{

class MemoryBuffer;
class Path;
class Stream;

// One section read from the file: its 24-byte name, its bytes and the payload inside them.
struct PC2Section
{
    static constexpr std::size_t kNameLength = 24;
    static constexpr std::size_t kHeaderSize = 32;

    std::uint32_t key = 0;
    std::uint64_t offset = 0;
    std::string name;
    RefPtr<MemoryBuffer> bytes;
    std::uint32_t payloadOffset = 0;
    std::uint32_t payloadLength = 0;

    std::span<const std::uint8_t> GetPayload() const;
};

class PC2Database
{
public:
    static constexpr std::uint32_t kHeaderSize = 16;
    static constexpr std::uint32_t kVersion = 1;

    // A null path throws the argument-null error. Nothing is read yet.
    explicit PC2Database(RefPtr<Path> path);
    PC2Database(const PC2Database&) = delete;
    PC2Database& operator=(const PC2Database&) = delete;
    ~PC2Database();

    // Opens the file and reads the header and mapping table, then drops the path; nothing happens
    // once it is open. A failure leaves the path, so the next call tries again. Throws
    // BadImageFormatException "File is too small to be a valid PC2 database.", "Invalid PC2
    // version.", "Unsupported PC2 version (too new).", "PC2 is incomplete - hash mapping table
    // inaccessible." or "Hash mapping table is an invalid length.", and FileException "Unable to
    // seek to the PC2 header.", "Unable to read the PC2 header.", "Unable to seek to the PC2 hash
    // mapping table." or "Unable to read the PC2 hash mapping table.", or the open's own error.
    void Open();
    bool IsOpen() const { return !m_path; }

    // The section whose name equals the first 24 characters of the name, opening the file first;
    // null when there is none. Sections passed over for a colliding key stay loaded until asked
    // for. Reading throws BadImageFormatException "PC2 is incomplete - hash data entry
    // inaccessible.", "Hash data entry is too small to be valid." or "PC2 section is corrupt.",
    // and FileException "Unable to seek to the PC2 hash data entry." or "Unable to read the PC2
    // hash data entry."; the section then stays unread. The pointer lives until DropSection.
    const PC2Section* FindSection(const std::string& name);
    // Forgets a section whose payload has been used; a later request for it finds nothing.
    void DropSection(const PC2Section* section);

    // Mapping entries not read yet, in ascending offset order, and the sections held.
    std::size_t GetUnreadCount() const { return m_entries.size(); }
    std::size_t GetLoadedCount() const { return m_sections.size(); }
    std::uint64_t GetFileLength() const { return m_fileLength; }

    // Whether a section's name is the requested one: equal on the first 24 characters.
    static bool NamesMatch(const std::string& requested, const std::string& stored);

private:
    struct MappingEntry
    {
        std::uint32_t key;
        std::uint32_t offset;
        std::uint32_t length;
    };

    const PC2Section* ReadSection(std::size_t entryIndex);

    RefPtr<Path> m_path;
    RefPtr<Stream> m_stream;
    std::uint64_t m_fileLength = 0;
    std::vector<MappingEntry> m_entries;
    std::vector<std::unique_ptr<PC2Section>> m_sections;
};

} // namespace Corvanth
