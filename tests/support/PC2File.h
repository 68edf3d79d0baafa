#pragma once
// Puts PC2 databases together for tests and sample data: a version-1 header, the sections one
// after another from offset 16, then the hash mapping table. Each section may override its key,
// payload fields or table position, so faulty files can be made the same way. The payload writers
// put image chains and animations together the way the archive reads them.

#include "core/HashName.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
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

inline std::string Le16Bytes(std::uint16_t value)
{
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8)};
}

// One frame of an image-chain payload: the inclusive bounding box and its token words.
struct PC2FrameData
{
    std::uint16_t left = 0;
    std::uint16_t top = 0;
    std::uint16_t right = 0;
    std::uint16_t bottom = 0;
    std::vector<std::uint16_t> tokens;

    std::string Bytes() const
    {
        std::string bytes = Le16Bytes(left) + Le16Bytes(top) + Le16Bytes(right) + Le16Bytes(bottom);
        for (std::uint16_t word : tokens)
            bytes += Le16Bytes(word);
        return bytes;
    }
};

// An image-chain payload: the 16-byte header, the frame reference table, then the frames in order.
inline std::string PC2ChainPayload(std::uint32_t frameWidth, std::uint32_t frameHeight,
                                   const std::vector<PC2FrameData>& frames)
{
    const auto count = static_cast<std::uint32_t>(frames.size());
    std::string table;
    std::string data;
    auto offset = static_cast<std::uint32_t>(16 + 4 * frames.size());
    for (const PC2FrameData& frame : frames)
    {
        table += Le32Bytes(offset + static_cast<std::uint32_t>(data.size()));
        data += frame.Bytes();
    }
    return Le32Bytes(16) + Le32Bytes(frameWidth) + Le32Bytes(frameHeight) + Le32Bytes(count) + table + data;
}

struct PC2AnimationFrameData
{
    std::string chain;
    std::uint16_t image = 0;
    std::uint16_t value1 = 0;
    std::uint16_t value2 = 0;
};

// An animation payload: count (the number of frames unless given), the stored rate, the records.
inline std::string PC2AnimationPayload(float rate, const std::vector<PC2AnimationFrameData>& frames,
                                       std::optional<std::uint32_t> count = std::nullopt)
{
    std::uint32_t rateBits = 0;
    static_assert(sizeof rateBits == sizeof rate);
    std::memcpy(&rateBits, &rate, sizeof rate);
    std::string bytes =
        Le32Bytes(count.value_or(static_cast<std::uint32_t>(frames.size()))) + Le32Bytes(rateBits);
    for (const PC2AnimationFrameData& frame : frames)
    {
        std::string name = frame.chain.substr(0, 24);
        name.resize(24, '\0');
        bytes +=
            name + Le16Bytes(frame.image) + Le16Bytes(frame.value1) + Le16Bytes(frame.value2) + Le16Bytes(0);
    }
    return bytes;
}

} // namespace Corvanth::Testing
