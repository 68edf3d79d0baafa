#pragma once
// Stand-ins for the engine's transfers and digests in tests that never reach a transfer.

#include "patcher/PatchServices.h"

namespace Corvanth::Patcher::Testing
{

class IdleTransport : public PatchTransport
{
public:
    TransferStart Start(const std::shared_ptr<PatchTransfer>&) override { return TransferStart::Started; }
    void Poll(std::chrono::microseconds) override {}
    std::size_t GetTransferCount() const override { return 0; }
};

// Hashes are the bytes themselves, so a test can name them.
class PlainDigests : public PatchDigests
{
public:
    bool HashBytes(std::string_view bytes, std::string& hash) override
    {
        hash = std::string(bytes);
        return true;
    }
    FileHashResult HashFile(const std::filesystem::path&, std::string&) override
    {
        return FileHashResult::Missing;
    }
    bool VerifySignature(std::string&, const std::string&) override { return false; }
};

} // namespace Corvanth::Patcher::Testing
