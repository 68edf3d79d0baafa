/*
 * Carries the engine's downloads through a DownloadManager and computes its hashes and signature
 * checks. Start turns a PatchTransfer into a DownloadRequest that writes to memory or to a file,
 * and m_transfers leads from the request back to its transfer. Poll drives the manager, whose
 * callbacks look the transfer up again; Complete then hands over the collected bytes or the write
 * error before it calls onComplete. The digest methods share no state with the transfers.
 */
#include "patcher/LibraryServices.h"

#include "data/download/DownloadManager.h"
#include "data/stream/MemoryStream.h"
#include "data/download/PatchLibrary.h"
#include "data/download/Sha512.h"
#include "data/download/Signature.h"
#include "patcher/FileOutputStream.h"

#include <stdexcept>

namespace Corvanth::Patcher
{

namespace
{

constexpr std::size_t kHashDigits = 32;

} // namespace

LibraryTransport::LibraryTransport()
{
    if (!PatchLibrary::IsInitialized())
        throw std::runtime_error("Patcher library not initialized.");
    m_manager = std::make_unique<DownloadManager>();
}

// Defined here because the header only forward-declares DownloadManager, and unique_ptr needs the
// complete type to delete it.
LibraryTransport::~LibraryTransport() = default;

TransferStart LibraryTransport::Start(const std::shared_ptr<PatchTransfer>& transfer)
{
    auto request = std::make_shared<DownloadRequest>();
    request->SetDisplayName(transfer->displayName);
    request->SetUrl(transfer->url);
    request->SetCompression(DownloadCompression::BZip2);
    request->DisableCaBundle();
    if (transfer->file.empty())
        request->SetOutput(MakeRef<MemoryStream>(MakeRef<MemoryBuffer>()));
    else
    {
        RefPtr<FileOutputStream> file = FileOutputStream::Open(transfer->file);
        if (!file)
            return TransferStart::FileNotOpened;
        request->SetOutput(file);
    }
    request->SetCompletionCallback(
        [](DownloadRequest& done, void* owner, DownloadResult result, long detail)
        { static_cast<LibraryTransport*>(owner)->Complete(done, static_cast<int>(result), detail); },
        this);
    request->SetProgressCallback(
        [](DownloadRequest& moving, void* owner, std::int64_t received, std::int64_t total)
        {
            auto* self = static_cast<LibraryTransport*>(owner);
            auto found = self->m_transfers.find(&moving);
            if (found == self->m_transfers.end() || !found->second->onProgress)
                return;
            // An unknown length arrives as -1 and travels on as its unsigned value.
            found->second->onProgress(*found->second, static_cast<std::uint64_t>(received),
                                      static_cast<std::uint64_t>(total));
        },
        this);
    // Entered before Add, so that a callback running during Add already finds its transfer.
    m_transfers[request.get()] = transfer;
    try
    {
        m_manager->Add(request);
    }
    catch (const std::exception&)
    {
        // The key is a raw pointer, so an entry for a request that was not added must not stay
        // behind.
        m_transfers.erase(request.get());
        return TransferStart::NotStarted;
    }
    return TransferStart::Started;
}

void LibraryTransport::Complete(DownloadRequest& request, int result, long detail)
{
    auto found = m_transfers.find(&request);
    if (found == m_transfers.end())
        return;
    // This copy keeps the transfer alive past the erase. The entry goes first because onComplete
    // may call Start, which changes the map.
    std::shared_ptr<PatchTransfer> transfer = found->second;
    m_transfers.erase(found);
    const RefPtr<Stream>& output = request.GetOutput();
    if (auto* memory = dynamic_cast<MemoryStream*>(output.Get()))
    {
        RefPtr<MemoryBuffer> buffer = memory->GetBuffer();
        if (buffer && buffer->GetLength() > 0)
            transfer->memory.assign(reinterpret_cast<const char*>(buffer->GetData()), buffer->GetLength());
        // The manager refuses to grow an in-memory body past the cap; nothing else fails there.
        if (result == static_cast<int>(DownloadResult::WriteFailed))
            transfer->tooLarge = true;
    }
    else if (output)
    {
        // Closed before onComplete runs, so the engine can hash or reopen a finished file.
        output->Close();
        if (auto* file = dynamic_cast<FileOutputStream*>(output.Get()))
            transfer->writeError = file->GetErrorNumber();
    }
    if (transfer->onComplete)
        transfer->onComplete(*transfer, result, detail);
}

void LibraryTransport::Poll(std::chrono::microseconds timeout)
{
    // Split into whole seconds and the rest: 1,500,000 becomes 1 second and 500,000 microseconds.
    long micro = static_cast<long>(timeout.count());
    m_manager->Poll(micro / 1000000, micro % 1000000);
}

std::size_t LibraryTransport::GetTransferCount() const
{
    return m_manager->GetActiveCount();
}

bool LibraryDigests::HashBytes(std::string_view bytes, std::string& hash)
{
    Sha512Digest digest{};
    Sha512Buffer(bytes.data(), bytes.size(), digest);
    // A SHA-512 digest is 64 bytes, or 128 hex digits; the first 32 digits stand for its first 16
    // bytes.
    hash = HexEncodeDigest(digest).substr(0, kHashDigits);
    return true;
}

FileHashResult LibraryDigests::HashFile(const std::filesystem::path& path, std::string& hash)
{
    Sha512Digest digest{};
    bool opened = false;
    if (!Sha512File(path.string(), opened, digest))
        return FileHashResult::Failed;
    // A file that did not open is no failure here; the engine treats Missing as a reason to
    // download it.
    if (!opened)
        return FileHashResult::Missing;
    hash = HexEncodeDigest(digest).substr(0, kHashDigits);
    return FileHashResult::Hashed;
}

bool LibraryDigests::VerifySignature(std::string& document, const std::string& publicKey)
{
    // The length is checked before the cast to 32 bits below.
    if (publicKey.empty() || document.size() > static_cast<std::size_t>(kMaxSignedDocumentLength))
        return false;
    auto buffer = MakeRef<MemoryBuffer>(document.data(), static_cast<std::uint32_t>(document.size()));
    MemoryStream stream(buffer, true);
    if (!StripVerifiedSignature(stream, publicKey))
        return false;
    // The caller's text is replaced only after the signature verified; on a false return it keeps
    // its old content.
    document.assign(reinterpret_cast<const char*>(buffer->GetData()), buffer->GetLength());
    return true;
}

} // namespace Corvanth::Patcher
