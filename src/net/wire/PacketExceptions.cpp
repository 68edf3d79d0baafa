/*
 * Passes a fixed default text or the caller's message to RuntimeException, giving parse and write
 * failures separate types to catch.
 */
#include "PacketExceptions.h"

namespace Corvanth
{

PacketParseException::PacketParseException() : RuntimeException("Packet parsing error.") {}

PacketParseException::PacketParseException(const std::string& message) : RuntimeException(message) {}

PacketWriteException::PacketWriteException() : RuntimeException("Packet writing error.") {}

PacketWriteException::PacketWriteException(const std::string& message) : RuntimeException(message) {}

} // namespace Corvanth
