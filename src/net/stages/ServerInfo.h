#pragma once
// One entry of the server list, copied by value. Main thread.

#include <cstdint>
#include <string>

namespace Corvanth
{

struct ServerInfo
{
    std::string name;
    std::u16string description;
    std::string host;
    std::int32_t port = 0;
    // 64 hexadecimal digits of the server's Ed25519 public key; pinned when connecting.
    std::string publicKey;
    bool online = false;
    std::int32_t players = 0;

    bool operator==(const ServerInfo& other) const;
};

} // namespace Corvanth
