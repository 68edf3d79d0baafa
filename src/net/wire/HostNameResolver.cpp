/*
 * Runs one blocking getaddrinfo call on a detached thread and publishes the result through a block
 * guarded by a mutex. The worker holds its own shared_ptr to that block, so it may finish after
 * the resolver is destroyed. The owner polls GetState and reads GetAddress once it returns
 * Resolved; the state leaves Pending once and then stays.
 */
#include "HostNameResolver.h"

#include <arpa/inet.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

namespace Corvanth
{

struct HostNameResolver::Shared
{
    mutable std::mutex lock;
    State state = State::Pending;
    std::string address;
};

HostNameResolver::HostNameResolver(const std::string& hostName) : m_shared(std::make_shared<Shared>())
{
    std::shared_ptr<Shared> shared = m_shared;
    try
    {
        std::thread([shared, hostName] { Resolve(shared, hostName); }).detach();
    }
    catch (const std::system_error&)
    {
        // No worker was started, so nothing else can touch the block and no lock is needed.
        m_shared->state = State::Failed;
    }
}

HostNameResolver::~HostNameResolver() = default;

HostNameResolver::State HostNameResolver::GetState() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->state;
}

std::string HostNameResolver::GetAddress() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->address;
}

void HostNameResolver::Resolve(const std::shared_ptr<Shared>& shared, const std::string& hostName)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    std::string address;
    if (::getaddrinfo(hostName.c_str(), nullptr, &hints, &results) == 0 && results != nullptr)
    {
        char text[INET_ADDRSTRLEN] = {};
        const auto* inet = reinterpret_cast<const sockaddr_in*>(results->ai_addr);
        if (::inet_ntop(AF_INET, &inet->sin_addr, text, sizeof(text)) != nullptr)
            address = text;
    }
    if (results != nullptr)
        ::freeaddrinfo(results);
    // Address and state change under one lock, so a poller that sees Resolved also finds the
    // address.
    std::lock_guard guard(shared->lock);
    shared->address = address;
    shared->state = address.empty() ? State::Failed : State::Resolved;
}

} // namespace Corvanth
