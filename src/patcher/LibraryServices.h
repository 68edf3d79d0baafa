#pragma once
// The engine's transfers and digests over the patch library: the download manager with bzip2
// decompression, SHA-512 and the RSA signature check. Owned by the engine, used on its worker.

#include "patcher/PatchServices.h"

#include <map>

namespace Corvanth::Patcher
{

class DownloadManager;
class DownloadRequest;

class LibraryTransport : public PatchTransport
{
public:
    // Throws std::runtime_error "Patcher library not initialized." before PatchLibrary::Initialize.
    LibraryTransport();
    ~LibraryTransport() override;

    TransferStart Start(const std::shared_ptr<PatchTransfer>& transfer) override;
    void Poll(std::chrono::microseconds timeout) override;
    std::size_t GetTransferCount() const override;

private:
    void Complete(DownloadRequest& request, int result, long detail);

    std::unique_ptr<DownloadManager> m_manager;
    std::map<DownloadRequest*, std::shared_ptr<PatchTransfer>> m_transfers;
};

class LibraryDigests : public PatchDigests
{
public:
    bool HashBytes(std::string_view bytes, std::string& hash) override;
    FileHashResult HashFile(const std::filesystem::path& path, std::string& hash) override;
    bool VerifySignature(std::string& document, const std::string& publicKey) override;
};

} // namespace Corvanth::Patcher
