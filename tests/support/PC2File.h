#pragma once
// Puts PC2 databases together for tests and sample data: a version-1 header, the sections one
// after another from offset 16, then the hash mapping table. Each section may override its key,
// payload fields or table position, so faulty files can be made the same way.

#include "core/HashName.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

struct PC2FileSection
{
    PC2FileSection(std::string name, std::string payload, std::optional<std::uint32_t> key = std::nullopt,
                   std::optional<std::uint32_t> payloadOffset = std::nullopt,
                   std::optional<std::uint32_t> payloadLength = std::nullopt)
        : name(std::move(name)), payload(std::move(payload)), key(key), payloadOffset(payloadOffset),
          payloadLength(payloadLength)
    {
    }

    std::string name;
    std::string payload;
    // Defaults: HashName of the name, payload at 32 with its own length.
    std::optional<std::uint32_t> key;
    std::optional<std::uint32_t> payloadOffset;
    std::optional<std::uint32_t> payloadLength;
};

inline std::string Le32Bytes(std::uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

struct PC2File
{
    std::uint32_t version = 1;
    // The table lists the sections last first, so it is in descending offset order.
    bool reverseTable = false;
    std::vector<PC2FileSection> sections;

    std::string Bytes() const
    {
        std::string body;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> table;
        for (const PC2FileSection& section : sections)
        {
            const auto offset = static_cast<std::uint32_t>(16 + body.size());
            std::string name = section.name.substr(0, 24);
            name.resize(24, '\0');
            body += name + Le32Bytes(section.payloadOffset.value_or(32)) +
                    Le32Bytes(
                        section.payloadLength.value_or(static_cast<std::uint32_t>(section.payload.size()))) +
                    section.payload;
            table.emplace_back(section.key.value_or(HashName(section.name.c_str())), offset);
        }
        if (reverseTable)
            std::reverse(table.begin(), table.end());
        std::string tableBytes;
        for (const auto& [key, offset] : table)
            tableBytes += Le32Bytes(key) + Le32Bytes(offset);
        return Le32Bytes(version) + Le32Bytes(static_cast<std::uint32_t>(16 + body.size())) +
               Le32Bytes(static_cast<std::uint32_t>(tableBytes.size())) + Le32Bytes(0) + body + tableBytes;
    }
};

} // namespace Corvanth::Testing
