#pragma once
// The first stage of the login chain behind its root: fetches the server list from the client
// web service over HTTP, checks its RSA signature against the built-in list key, and completes
// with the listed servers. The transfer advances once per frame in the chain's update. Main
// thread only.

#include "core/EventArgs.h"
#include "net/stages/ResultStage.h"
#include "net/stages/ServerInfo.h"

#include <memory>
#include <string>
#include <vector>

namespace Corvanth
{

class MemoryStream;

namespace Patcher
{
class DownloadManager;
class DownloadRequest;
enum class DownloadResult : int;
} // namespace Patcher

class ServerListEventArgs : public EventArgs
{
public:
    explicit ServerListEventArgs(std::vector<ServerInfo> servers) : m_servers(std::move(servers)) {}
    const std::vector<ServerInfo>& GetServers() const { return m_servers; }

private:
    std::vector<ServerInfo> m_servers;
};

class ServerListStage : public ResultStage<ServerListEventArgs>
{
public:
    static constexpr float kTimeoutSeconds = 120.0f;

    // url: the list's address; listKey: the hex modulus of the signing key (empty trusts nothing).
    ServerListStage(NetService* service, ConnectionStage* previous, std::string url, std::string listKey);

    // Drops the transfer; a document that arrives afterwards is ignored.
    void Reset();

    // The entries of a verified document; elements missing any attribute are skipped.
    static std::vector<ServerInfo> ParseServerList(std::string_view document);

    std::size_t GetSize() const override { return sizeof(ServerListStage); }

protected:
    ~ServerListStage() override;

    void Execute() override;
    void OnUpdate() override;
    void OnCancel() override;
    float GetTimeoutSeconds() const override { return kTimeoutSeconds; }

private:
    static void OnDocument(Patcher::DownloadRequest& request, void* owner, Patcher::DownloadResult result,
                           long detail);
    void HandleDocument(Patcher::DownloadRequest& request, Patcher::DownloadResult result);

    std::string m_url;
    std::string m_listKey;
    std::shared_ptr<Patcher::DownloadManager> m_downloads;
    std::shared_ptr<Patcher::DownloadRequest> m_request;
};

} // namespace Corvanth
