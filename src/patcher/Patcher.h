#pragma once
// The patch engine: one run that fetches the signed installation document, the license, manifest and
// change log, checks, downloads, installs and verifies the files and records the new version. It is
// driven by Update on one worker thread; the window's thread reads only the state, the two texts
// and sets the license-accepted flag. Document reading lives in PatcherDocuments.cpp.

#include "patcher/PatchServices.h"
#include "patcher/Properties.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace Corvanth
{
class XmlElement;
}

namespace Corvanth::Patcher
{

// The fields of an installation document, server's or local.
struct InstallationInfo
{
    std::string versionHash;
    std::string licenseHash;
    std::string changeLogHash;
    std::string patchUrl;
    std::string startupArguments;
};

// One file of the manifest that applies to this system. Paths are relative to the patch directory.
struct FileEntry
{
    std::string directory;
    std::string chmod;
    std::string name;
    std::string hash;
    std::string url;
    int attempts = 0;

    std::string GetRelativePath() const;
    std::filesystem::path GetTargetDirectory() const;
    std::filesystem::path GetTargetFile() const;
    std::filesystem::path GetDownloadDirectory() const;
    std::filesystem::path GetDownloadFile() const;
};

struct FileProgress
{
    std::string name;
    std::uint64_t received = 0;
    std::uint64_t total = 0;
};

enum class PatchState : int
{
    Created = 0,
    FetchingInstallation = 1,
    FetchingLicense = 2,
    WaitingForLicense = 3,
    FetchingManifest = 4,
    FetchingChangeLog = 5,
    CheckingFiles = 6,
    Downloading = 7,
    Installing = 8,
    CheckingInstallation = 9,
    CleaningUp = 10,
    RecordingVersion = 11,
    Launching = 12,
    Failed = 13
};

class Patcher
{
public:
    using ErrorCallback = void (*)(void* user, const std::string& message);
    using FileCallback = void (*)(void* user, const FileProgress& progress);
    using StateCallback = void (*)(void* user, PatchState state);

    // The engine patches the given directory (made absolute) through the given services.
    Patcher(std::unique_ptr<PatchTransport> transport, std::unique_ptr<PatchDigests> digests,
            const std::filesystem::path& patchDirectory);
    ~Patcher();
    Patcher(const Patcher&) = delete;
    Patcher& operator=(const Patcher&) = delete;

    void SetErrorCallback(ErrorCallback callback, void* user);
    void SetFileCallback(FileCallback callback, void* user);
    void SetStateCallback(StateCallback callback, void* user);

    void SetBypass(bool bypass);
    void SetForce(bool force);
    void ParsePublicKey(const std::string& hexKeyString);
    void Start(const std::string& baseUrl, const std::string& programCode);
    // One poll of the transfers, then one step when none is in progress.
    void Update();
    // Ends the run with the message (state 13 first, then the error callback).
    void Fail(const std::string& message);

    PatchState GetState() const { return m_state.load(); }
    bool IsFinished() const;
    const std::string& GetLicenseText() const { return m_licenseText; }
    const std::string& GetChangeLogText() const { return m_changeLogText; }
    const std::string& GetStartupArguments() const { return m_startupArguments; }
    bool IsLicenseAccepted() const { return m_licenseAccepted.load(); }
    void SetLicenseAccepted(bool accepted) { m_licenseAccepted.store(accepted); }
    const std::filesystem::path& GetPatchDirectory() const { return m_patchDirectory; }
    Properties& GetProperties() { return m_properties; }

    // Document operations.
    static bool ReadInstallation(std::string_view document, InstallationInfo& info);
    static std::string WriteInstallation(const InstallationInfo& info);
    static bool CheckFileName(std::string_view name);
    static std::string AppendUrl(const std::string& base, std::string_view name);
    static bool IsTransferUrl(std::string_view url);
    bool ReadPatchData(std::string_view manifest);
    bool ReadFileTree(const std::string& directory, const XmlElement& element, const std::string& fileBase);
    bool EvaluateRestrictions(const XmlElement& element);

    // The files still to check, for inspection.
    const std::deque<FileEntry>& GetFilesToCheck() const { return m_toCheck; }

private:
    bool TransferToFile(const std::string& url, const std::filesystem::path& file,
                        const std::string& displayName);
    void DescribeTransferError(PatchTransfer& transfer, int result, long detail);
    void CompleteDownload(PatchTransfer& transfer);
    void OnProgress(PatchTransfer& transfer, std::uint64_t received, std::uint64_t total);
    void Step();
    void SetState(PatchState state);
    void ReportFile(const std::string& name);
    void FetchManifest();
    bool CheckDocument(const PatchTransfer& transfer, const std::string& expectedHash,
                       const char* hashFailure, const char* mismatch, std::string& text);
    bool ReadLocalInstallation(InstallationInfo& info) const;
    std::filesystem::path Absolute(const std::filesystem::path& relative) const;
    void StepCheck();
    void StepDownload();
    void StepInstall();
    void StepVerify();
    void StepCleanUp();
    void StepRecordVersion();

    ErrorCallback m_errorCallback = nullptr;
    void* m_errorUser = nullptr;
    FileCallback m_fileCallback = nullptr;
    void* m_fileUser = nullptr;
    StateCallback m_stateCallback = nullptr;
    void* m_stateUser = nullptr;
    bool m_bypass = false;
    bool m_force = false;
    std::atomic<bool> m_licenseAccepted{false};
    std::string m_licenseHash;
    std::string m_licenseText;
    std::string m_changeLogHash;
    std::string m_changeLogText;
    std::string m_versionHash;
    std::string m_baseUrl;
    std::string m_programCode;
    FileProgress m_progress;
    std::unique_ptr<PatchTransport> m_transport;
    std::unique_ptr<PatchDigests> m_digests;
    Properties m_properties;
    std::deque<FileEntry> m_toCheck;
    std::deque<FileEntry> m_toDownload;
    std::deque<FileEntry> m_toInstall;
    std::deque<FileEntry> m_toVerify;
    std::deque<FileEntry> m_toCleanUp;
    std::string m_newVersionHash;
    std::string m_publicKey;
    std::string m_startupArguments;
    std::atomic<PatchState> m_state{PatchState::Created};
    std::filesystem::path m_patchDirectory;
    // A fault found by Start, reported by the first step (the callbacks are attached on the worker).
    std::string m_startFailure;
};

} // namespace Corvanth::Patcher
