#pragma once
// Resolves a host name to a dotted IPv4 address on a worker thread, so that the frame loop never
// waits on a name server. Owned and polled by one thread; the worker only fills shared state.

#include <memory>
#include <string>

namespace Corvanth
{

class HostNameResolver
{
public:
    enum class State
    {
        Pending,
        Resolved,
        Failed
    };

    // Starts resolving at once.
    explicit HostNameResolver(const std::string& hostName);
    // Does not wait for the worker; its result is dropped.
    ~HostNameResolver();
    HostNameResolver(const HostNameResolver&) = delete;
    HostNameResolver& operator=(const HostNameResolver&) = delete;

    State GetState() const;
    // The dotted address once resolved.
    std::string GetAddress() const;

private:
    struct Shared;
    static void Resolve(const std::shared_ptr<Shared>& shared, const std::string& hostName);

    std::shared_ptr<Shared> m_shared;
};

} // namespace Corvanth
