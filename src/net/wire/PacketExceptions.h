#pragma once
// The codec's two error types. The codec itself never raises them (it reports and clamps);
// decoders built on it raise them for packets they cannot use. Any thread.

#include "core/Exceptions.h"

#include <string>

namespace Corvanth
{

class PacketParseException : public RuntimeException
{
public:
    PacketParseException();
    explicit PacketParseException(const std::string& message);
};

class PacketWriteException : public RuntimeException
{
public:
    PacketWriteException();
    explicit PacketWriteException(const std::string& message);
};

} // namespace Corvanth
