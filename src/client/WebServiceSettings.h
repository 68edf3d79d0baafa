#pragma once
// Where the maker's client web service is: the host, the server-list port (HTTP), the port of
// reports and payments (HTTPS) and the hex modulus of the key that signs the server list. The
// build gives the host and the key; the environment ("VELMOR_WEB_HOST", "VELMOR_WEB_PORT",
// "VELMOR_WEB_TLS_PORT", "VELMOR_SERVER_LIST_KEY") may override each. Read at each start-up of the
// client run; any thread.

#include <cstdint>
#include <string>

namespace Corvanth
{

struct WebServiceSettings
{
    static constexpr std::uint16_t kDefaultListPort = 13210;
    static constexpr std::uint16_t kDefaultTlsPort = 13211;

    std::string host;
    std::uint16_t listPort = kDefaultListPort;
    std::uint16_t tlsPort = kDefaultTlsPort;
    // Empty: no list is trusted.
    std::string listKey;

    // The build's values with the environment's overrides; a port that is not a whole number
    // from 1 to 65535 keeps its default.
    static WebServiceSettings FromEnvironment();

    // "http://<host>:<list port>/client/list_servers/"
    std::string GetServerListUrl() const;
    // "https://<host>:<TLS port>/<page>", the pages opened in the browser ("faq", "news").
    std::string GetPageUrl(const std::string& page) const;
};

} // namespace Corvanth
