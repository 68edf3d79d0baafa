#pragma once
// Fixed-width little-endian reads on a StdStreamAdapter that throw a named FileException when the
// data runs out, for the legacy data converters. Used by the adapter's thread.

#include "StdStreamAdapter.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

class BinaryReader
{
public:
    explicit BinaryReader(StdStreamAdapter& adapter) : m_adapter(adapter) {}

    std::uint8_t readByte();
    bool readBool();
    std::int16_t readInt16();
    std::uint16_t readUInt16();
    std::int32_t readInt32();
    std::uint32_t readUInt32();
    float readFloat();
    void readBlock(void* destination, std::uint32_t count);
    std::string readFixedString(std::uint32_t count);
    // The arrays ignore the adapter's byte-order flag and use swap instead.
    void readUInt16Array(std::uint16_t* destination, std::uint32_t count, bool swap);
    void readUInt32Array(std::uint32_t* destination, std::uint32_t count, bool swap);

private:
    void ReadRaw(void* destination, std::uint64_t count, const char* failureText);

    StdStreamAdapter& m_adapter;
};

} // namespace Corvanth
