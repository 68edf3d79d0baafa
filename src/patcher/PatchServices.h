#pragma once
// What the patch engine needs of transfers and digests, as narrow interfaces: the program uses the
// patch library behind them, tests can put their own. Used on the engine's worker thread only.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Corvanth::Patcher
{

// One bzip2-compressed download the engine asked for. With an empty file path the decompressed bytes
// collect in memory; otherwise they go to that file.
struct PatchTransfer
{
    std::string url;
    std::string displayName;
    std::filesystem::path file;
    std::string memory;
    // Set when an in-memory document grew past 64 MiB while arriving (the transfer then fails).
    bool tooLarge = false;
    // The system's error number when writing the file failed (result 5); 0 otherwise.
    int writeError = 0;
    // Called once, with the download result and its detail (0 is success).
    std::function<void(PatchTransfer& transfer, int result, long detail)> onComplete;
    std::function<void(PatchTransfer& transfer, std::uint64_t received, std::uint64_t total)> onProgress;
};

enum class TransferStart
{
    Started,
    FileNotOpened,
    NotStarted
};

class PatchTransport
{
public:
    virtual ~PatchTransport();
    virtual TransferStart Start(const std::shared_ptr<PatchTransfer>& transfer) = 0;
    // Waits up to the time-out for activity and runs the callbacks of the transfers that moved.
    virtual void Poll(std::chrono::microseconds timeout) = 0;
    virtual std::size_t GetTransferCount() const = 0;
};

enum class FileHashResult
{
    Hashed,
    Missing,
    Failed
};

class PatchDigests
{
public:
    virtual ~PatchDigests();
    // The hash text of the bytes: the first 16 bytes of their SHA-512 as lower-case hex.
    virtual bool HashBytes(std::string_view bytes, std::string& hash) = 0;
    virtual FileHashResult HashFile(const std::filesystem::path& path, std::string& hash) = 0;
    // Checks the signature at the end of the document with the key (modulus as hex) and overwrites
    // it with blanks; false when it does not verify. A blank key never verifies.
    virtual bool VerifySignature(std::string& document, const std::string& publicKey) = 0;
};

} // namespace Corvanth::Patcher
