/*
 * Compares two list entries by all seven members, so a change of `players` alone makes them
 * differ.
 */
#include "ServerInfo.h"

namespace Corvanth
{

bool ServerInfo::operator==(const ServerInfo& other) const
{
    return name == other.name && description == other.description && host == other.host &&
           port == other.port && publicKey == other.publicKey && online == other.online &&
           players == other.players;
}

} // namespace Corvanth
