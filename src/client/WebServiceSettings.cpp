/*
 * Builds the web service's address and key in two layers, the build's macros first and environment
 * variables on top, and composes URLs from the result. Unusable port text is dropped without an
 * error, so start-up goes on with the default port.
 */
#include "WebServiceSettings.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#ifndef VELMOR_WEB_HOST_DEFAULT
#define VELMOR_WEB_HOST_DEFAULT "127.0.0.1"
#endif
#ifndef VELMOR_SERVER_LIST_KEY_DEFAULT
#define VELMOR_SERVER_LIST_KEY_DEFAULT ""
#endif

namespace Corvanth
{
namespace
{

const char* Variable(const char* name)
{
    // A variable that is set but empty counts as unset here.
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

void ReadPort(const char* name, std::uint16_t& port)
{
    const char* text = Variable(name);
    if (text == nullptr)
        return;
    const std::string_view view(text);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    // The whole text must be one number in range: "80x" stops before the end, "70000" is too large
    // and "-1" does not parse as unsigned, so each leaves the port untouched.
    if (error == std::errc() && end == view.data() + view.size() && value >= 1 && value <= 65535)
        port = static_cast<std::uint16_t>(value);
}

} // namespace

WebServiceSettings WebServiceSettings::FromEnvironment()
{
    WebServiceSettings settings;
    settings.host = VELMOR_WEB_HOST_DEFAULT;
    settings.listKey = VELMOR_SERVER_LIST_KEY_DEFAULT;
    if (const char* host = Variable("VELMOR_WEB_HOST"))
        settings.host = host;
    ReadPort("VELMOR_WEB_PORT", settings.listPort);
    ReadPort("VELMOR_WEB_TLS_PORT", settings.tlsPort);
    // Read with getenv and not Variable, so a variable set to nothing still replaces the build's
    // key.
    if (const char* key = std::getenv("VELMOR_SERVER_LIST_KEY"))
        settings.listKey = key;
    return settings;
}

std::string WebServiceSettings::GetServerListUrl() const
{
    return "http://" + host + ":" + std::to_string(listPort) + "/client/list_servers/";
}

std::string WebServiceSettings::GetPageUrl(const std::string& page) const
{
    return "https://" + host + ":" + std::to_string(tlsPort) + "/" + page;
}

} // namespace Corvanth
