/*
 * Brings a game folder up to date with a patch server, one state at a time. Start requests the
 * signed installation document; after that, repeated Update calls poll the transport and run Step
 * only while no transfer is active. CompleteDownload advances the states that wait for a document,
 * Step those that work on files. A file entry travels through the queues m_toCheck, m_toDownload,
 * m_toInstall, m_toVerify and m_toCleanUp, and one whose file already matches leaves after the
 * check. The run ends in Launching or Failed.
 */
#include "patcher/Patcher.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace Corvanth::Patcher
{

namespace
{

constexpr const char* kLocalInstallation = "Software Updates/Installation.xml";
// The transfer library's code for a transfer that ended before its body did.
constexpr long kPartialFileCode = 18;

// Turns the error of a failed install step into advice for the player; codes without their own
// text fall back to the system's message.
std::string InstallErrorText(const std::error_code& error)
{
    switch (error.value())
    {
    case EIO:
        return "I/O error. Is another copy of the game running? Close it if so.";
    case EACCES:
        return std::string("Unable to copy the file. You may not have permission to update the game files.") +
               " Try logging onto the account you used for installation." +
               " Alternatively if you have another copy of the game running, exit that and try the update "
               "again." +
               " If neither of these options work, it's possible the current verson's files are read only." +
               " This often happens if you are either playing for CD, or just copied the files over from "
               "one." +
               " To fix this, right click the game folder, select Properties, and uncheck the Read-Only box.";
    case ENOSPC:
        return "Your hard drive is full. Clear up some space and try the update again.";
    default:
        return "Boost error while installing: " + error.message();
    }
}

// Writes the bytes to a temporary name beside the target and renames it over the target, so a
// failed write leaves the old file.
std::error_code WriteFileAtomically(const fs::path& target, const std::string& bytes)
{
    // The temporary name lies in the target's own folder, so the rename stays on one file system
    // and replaces the old file in a single step.
    fs::path temporary = target;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        // Also true when the file could not be opened, since the writes on a failed stream do
        // nothing.
        if (!out)
        {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return std::make_error_code(std::errc::io_error);
        }
    }
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error)
    {
        std::error_code ignored;
        fs::remove(temporary, ignored);
    }
    return error;
}

} // namespace

// Joins with a slash only when there is a directory: "maps" and "a.dat" give "maps/a.dat", while
// an empty directory gives "a.dat". A leading slash would make the path absolute, and Absolute
// would then drop the patch directory.
std::string FileEntry::GetRelativePath() const
{
    return directory.empty() ? name : directory + "/" + name;
}

fs::path FileEntry::GetTargetDirectory() const
{
    return fs::path(directory);
}

fs::path FileEntry::GetTargetFile() const
{
    return fs::path(GetRelativePath());
}

// The download tree mirrors the game tree, so files of the same name in different directories do
// not collide: "maps/a.dat" waits in "Software Updates/Download/maps/a.dat".
fs::path FileEntry::GetDownloadDirectory() const
{
    fs::path path = fs::path("Software Updates") / "Download";
    return directory.empty() ? path : path / directory;
}

fs::path FileEntry::GetDownloadFile() const
{
    return GetDownloadDirectory() / name;
}

// The directory is made absolute once, so a later change of the working directory does not move
// the installation.
Patcher::Patcher(std::unique_ptr<PatchTransport> transport, std::unique_ptr<PatchDigests> digests,
                 const fs::path& patchDirectory)
    : m_transport(std::move(transport)), m_digests(std::move(digests)),
      m_patchDirectory(fs::absolute(patchDirectory))
{
    // Tests the members, because the parameters are empty after the moves.
    if (!m_transport || !m_digests)
        throw std::invalid_argument("Patcher needs a transport and digests.");
    Properties::AddSystemProperties(m_properties);
    m_properties.Add("1.0", "Version");
    m_properties.Add("1.0", "Compatible Version");
}

Patcher::~Patcher() = default;

void Patcher::SetErrorCallback(ErrorCallback callback, void* user)
{
    m_errorCallback = callback;
    m_errorUser = user;
}

void Patcher::SetFileCallback(FileCallback callback, void* user)
{
    m_fileCallback = callback;
    m_fileUser = user;
}

void Patcher::SetStateCallback(StateCallback callback, void* user)
{
    m_stateCallback = callback;
    m_stateUser = user;
}

// Bypass launches as soon as the installation document is verified and read, without comparing
// versions. It can be set only before Start.
void Patcher::SetBypass(bool bypass)
{
    if (GetState() != PatchState::Created)
        throw std::logic_error("Patcher already started.");
    m_bypass = bypass;
}

// Force skips the shortcut for an unchanged version, so the files are checked again. It can be set
// only before Start.
void Patcher::SetForce(bool force)
{
    if (GetState() != PatchState::Created)
        throw std::logic_error("Patcher already started.");
    m_force = force;
}

void Patcher::ParsePublicKey(const std::string& hexKeyString)
{
    if (hexKeyString.size() % 2 != 0)
        throw std::invalid_argument("hexKeyString: Length must be a multiple of two.");
    // Two hex digits make a byte, so 128 digits are 64 bytes or 512 bits. A blank key is accepted
    // here, but Start then records a failure instead of requesting anything.
    if (!hexKeyString.empty() && hexKeyString.size() < 128)
        throw std::invalid_argument("hexKeyString: Keys must be either blank or at least 512 bits.");
    m_publicKey = hexKeyString;
}

// Can run once, since it leaves the Created state. A bad key or address is only remembered in
// m_startFailure; the first Update finds no active transfer and its Step reports the failure
// through the usual error callback.
void Patcher::Start(const std::string& baseUrl, const std::string& programCode)
{
    if (GetState() != PatchState::Created)
        throw std::logic_error("Patcher already started.");
    m_baseUrl = baseUrl;
    m_programCode = programCode;
    // Nothing is fetched that could not be trusted: without a key every signature would pass, and
    // only web addresses may be asked for.
    if (m_publicKey.empty())
        m_startFailure = "The patch server's public key is not set; the update can't be verified.";
    else if (!IsTransferUrl(m_baseUrl))
        m_startFailure = "Bad patch URL.";
    else if (!TransferToFile(AppendUrl(m_baseUrl, "Installation.xml.bz2"), {}, "Installation.xml"))
        throw std::logic_error("Memory-based but transfer wouldn't start.");
    SetState(PatchState::FetchingInstallation);
}

bool Patcher::IsFinished() const
{
    PatchState state = GetState();
    return state == PatchState::Launching || state == PatchState::Failed;
}

void Patcher::Update()
{
    // Completion callbacks run inside this call and may start the next transfer, so the count is
    // read only afterwards. File steps therefore wait until the download they depend on has ended.
    m_transport->Poll(std::chrono::seconds(1));
    if (m_transport->GetTransferCount() == 0)
        Step();
}

void Patcher::SetState(PatchState state)
{
    // Stored before the callback, so a listener that asks for the state sees the new one.
    m_state.store(state);
    if (m_stateCallback)
        m_stateCallback(m_stateUser, state);
}

// Ends the run: the state becomes Failed before the message goes out, and Step does nothing in
// that state. Without an error callback the message goes to standard output.
void Patcher::Fail(const std::string& message)
{
    SetState(PatchState::Failed);
    if (m_errorCallback)
        m_errorCallback(m_errorUser, message);
    else
        std::cout << message << std::endl;
}

// Starts a new progress record with zero counts, so the numbers of the previous file don't show
// under the new name.
void Patcher::ReportFile(const std::string& name)
{
    m_progress = FileProgress{name, 0, 0};
    if (m_fileCallback)
        m_fileCallback(m_fileUser, m_progress);
}

// Expects a relative path; joining an absolute one would replace the patch directory.
fs::path Patcher::Absolute(const fs::path& relative) const
{
    return m_patchDirectory / relative;
}

// Starts one download, into memory when the file path is empty. False means that nothing is
// running. Only the case of an unopened file has already called Fail, which is why callers check
// for the Failed state before they report an error of their own.
bool Patcher::TransferToFile(const std::string& url, const fs::path& file, const std::string& displayName)
{
    auto transfer = std::make_shared<PatchTransfer>();
    transfer->url = url;
    transfer->displayName = displayName;
    if (!file.empty())
        transfer->file = Absolute(file);
    transfer->onComplete = [this](PatchTransfer& done, int result, long detail)
    { DescribeTransferError(done, result, detail); };
    transfer->onProgress = [this](PatchTransfer& moving, std::uint64_t received, std::uint64_t total)
    { OnProgress(moving, received, total); };
    switch (m_transport->Start(transfer))
    {
    case TransferStart::Started:
        break;
    case TransferStart::FileNotOpened:
        Fail("Couldn't open the file.");
        return false;
    case TransferStart::NotStarted:
        return false;
    }
    ReportFile(displayName);
    return true;
}

// Receives the end of every transfer, good or bad. Success goes on to CompleteDownload; the other
// results become one message, and those without a specific text reach the general one at the end.
void Patcher::DescribeTransferError(PatchTransfer& transfer, int result, long detail)
{
    // The first error stands; a transfer that ends after it must not replace the message or
    // restart the sequence.
    if (GetState() == PatchState::Failed)
        return;
    // Tested before the result, because an oversized document arrives as a write failure without
    // an error number and would otherwise get only the general message.
    if (transfer.tooLarge)
    {
        Fail("A patch document is too large (over 64 MiB).");
        return;
    }
    switch (result)
    {
    case 0:
        CompleteDownload(transfer);
        return;
    case 2:
        Fail(std::string("Couldn't connect to the patch server.") + " It may be temporarily offline.");
        return;
    case 3:
        Fail(std::string("Please make sure you are connected to the Internet.") +
             " It will not be possible to patch otherwise.");
        return;
    case 4:
        Fail("HTTP error " + std::to_string(detail) + ".");
        return;
    case 6:
        Fail("File not found.");
        return;
    case 1:
        // The patch library reports a body cut short, compressed or not, as a partial file.
        if (detail == kPartialFileCode)
        {
            Fail("The download ended early.");
            return;
        }
        break;
    case 5:
        // A used-up quota is reported like a full disk. Other system errors show their own text,
        // and a failure without a number leaves the switch for the general message.
        if (transfer.writeError == ENOSPC || transfer.writeError == EDQUOT)
            Fail("The disk is full.");
        else if (transfer.writeError != 0)
            Fail(std::generic_category().message(transfer.writeError) + ".");
        else
            break;
        return;
    case 7:
        Fail("The download is damaged.");
        return;
    case 8:
        Fail(std::generic_category().message(ENOMEM) + ".");
        return;
    default:
        break;
    }
    Fail("Error (code " + std::to_string(detail) + ").");
}

void Patcher::OnProgress(PatchTransfer& transfer, std::uint64_t received, std::uint64_t total)
{
    m_progress = FileProgress{transfer.displayName, received, total};
    if (m_fileCallback)
        m_fileCallback(m_fileUser, m_progress);
}

// Resets the info first, so a missing file yields the defaults rather than old values. The caller
// can then compare hashes without looking at the result.
bool Patcher::ReadLocalInstallation(InstallationInfo& info) const
{
    info = InstallationInfo();
    std::ifstream in(Absolute(kLocalInstallation), std::ios::binary);
    if (!in)
        return false;
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ReadInstallation(bytes, info);
}

// Reached from two places: directly when the license is unchanged, or from Step once the player
// has accepted the new one.
void Patcher::FetchManifest()
{
    if (TransferToFile(AppendUrl(m_baseUrl, "Installation Manifest.xml.bz2"), {},
                       "Installation Manifest.xml"))
        SetState(PatchState::FetchingManifest);
    else if (GetState() != PatchState::Failed)
        Fail("Unable to transfer patch data.");
}

// Compares a downloaded text with its expected hash and hands it out only on a match. The license
// hash comes from the signed installation document, so the license needs no signature of its own.
bool Patcher::CheckDocument(const PatchTransfer& transfer, const std::string& expectedHash,
                            const char* hashFailure, const char* mismatch, std::string& text)
{
    std::string hash;
    if (!m_digests->HashBytes(transfer.memory, hash))
    {
        Fail(hashFailure);
        return false;
    }
    if (hash != expectedHash)
    {
        Fail(mismatch);
        return false;
    }
    text = transfer.memory;
    return true;
}

// Handles a successful transfer according to the state that requested it, and usually requests the
// next document. The state changes only after the new transfer has started, so a failed start
// never leaves the engine waiting for a document.
void Patcher::CompleteDownload(PatchTransfer& transfer)
{
    switch (GetState())
    {
    case PatchState::FetchingInstallation:
    {
        // Verified before parsing, so no field of an unsigned document is used. The check also
        // blanks out the signature in the text that is parsed next.
        if (!m_digests->VerifySignature(transfer.memory, m_publicKey))
        {
            Fail("Bad cryptographic signature.");
            return;
        }
        InstallationInfo server;
        // A signed document that cannot be read must not count as "nothing changed".
        if (!ReadInstallation(transfer.memory, server))
        {
            Fail("Bad patch data.");
            return;
        }
        InstallationInfo local;
        ReadLocalInstallation(local);
        // Kept before the shortcuts below, so the startup arguments are set even when the run goes
        // straight to launching.
        m_startupArguments = server.startupArguments;
        m_licenseHash = server.licenseHash;
        m_changeLogHash = server.changeLogHash;
        m_versionHash = server.versionHash;
        if (m_bypass)
        {
            SetState(PatchState::Launching);
            return;
        }
        // Both hashes must match: a new license for the same version still has to be shown and
        // accepted.
        if (!m_force && server.versionHash == local.versionHash && server.licenseHash == local.licenseHash)
        {
            SetState(PatchState::Launching);
            return;
        }
        // The signed document may move the remaining downloads to another address. This comes
        // before the next request, so the license, the manifest and the change log all use it.
        if (!server.patchUrl.empty())
        {
            if (!IsTransferUrl(server.patchUrl))
            {
                Fail("Bad patch URL.");
                return;
            }
            m_baseUrl = server.patchUrl;
        }
        // Gets here with an unchanged license when the version differs or a check was forced;
        // there is nothing to accept, so the license states are skipped.
        if (server.licenseHash == local.licenseHash)
        {
            FetchManifest();
            return;
        }
        if (TransferToFile(AppendUrl(m_baseUrl, "License.txt.bz2"), {}, "License.txt"))
            SetState(PatchState::FetchingLicense);
        else if (GetState() != PatchState::Failed)
            Fail("Unable to transfer license data.");
        return;
    }
    case PatchState::FetchingLicense:
        if (CheckDocument(transfer, m_licenseHash, "Unable to compute license hash.",
                          "License failed to read. Try again later.", m_licenseText))
            SetState(PatchState::WaitingForLicense);
        return;
    case PatchState::FetchingManifest:
        if (!ReadPatchData(transfer.memory))
            return;
        if (TransferToFile(AppendUrl(m_baseUrl, "Change Log.txt.bz2"), {}, "Change Log.txt"))
            SetState(PatchState::FetchingChangeLog);
        else if (GetState() != PatchState::Failed)
            Fail("Unable to transfer patch change log.");
        return;
    case PatchState::FetchingChangeLog:
        if (CheckDocument(transfer, m_changeLogHash, "Unable to compute change log hash.",
                          "Change log failed to read. Try again later.", m_changeLogText))
            SetState(PatchState::CheckingFiles);
        return;
    case PatchState::Downloading:
        // The transport has closed the file; the next step judges it.
        return;
    default:
        throw std::logic_error("Invalid state for completing a download.");
    }
}

// Does one piece of work per call, which lets Update return between files. The states that wait
// for the manifest, the license text or the change log have no work here; their completed download
// moves them on.
void Patcher::Step()
{
    switch (GetState())
    {
    case PatchState::FetchingInstallation:
        if (!m_startFailure.empty())
            Fail(m_startFailure);
        return;
    case PatchState::WaitingForLicense:
        // Looked at again on each Update until the player accepts.
        if (IsLicenseAccepted())
            FetchManifest();
        return;
    case PatchState::CheckingFiles:
        StepCheck();
        return;
    case PatchState::Downloading:
        StepDownload();
        return;
    case PatchState::Installing:
        StepInstall();
        return;
    case PatchState::CheckingInstallation:
        StepVerify();
        return;
    case PatchState::CleaningUp:
        StepCleanUp();
        return;
    case PatchState::RecordingVersion:
        StepRecordVersion();
        return;
    default:
        return;
    }
}

// Compares one installed file with the manifest's hash and queues it for download if it is missing
// or differs.
void Patcher::StepCheck()
{
    // Covers a list that is empty from the start; the test at the end moves on in the same call
    // that handled the last file.
    if (m_toCheck.empty())
    {
        SetState(PatchState::Downloading);
        return;
    }
    FileEntry entry = m_toCheck.front();
    ReportFile(entry.GetRelativePath());
    std::string hash;
    FileHashResult result = m_digests->HashFile(Absolute(entry.GetTargetFile()), hash);
    if (result == FileHashResult::Failed)
    {
        Fail("Unable to compute an old file's hash.");
        return;
    }
    if (result == FileHashResult::Missing || hash != entry.hash)
        m_toDownload.push_back(entry);
    m_toCheck.pop_front();
    if (m_toCheck.empty())
        SetState(PatchState::Downloading);
}

// Visits an entry again after its transfer. On the first visit the file is usually absent, so
// attempts goes from 0 to 1 and the download starts; on the next one a matching hash passes it to
// installation, while a mismatch raises attempts to 2 and fails. A matching file left by an
// earlier run is used without a transfer.
void Patcher::StepDownload()
{
    if (m_toDownload.empty())
    {
        SetState(PatchState::Installing);
        return;
    }
    // A reference, so the attempt count stays with the queued entry between visits.
    FileEntry& entry = m_toDownload.front();
    std::string hash;
    FileHashResult result = m_digests->HashFile(Absolute(entry.GetDownloadFile()), hash);
    if (result == FileHashResult::Failed)
    {
        Fail("Unable to compute a new file's hash.");
        return;
    }
    if (result == FileHashResult::Hashed && hash == entry.hash)
    {
        // Copied into the next queue before the pop, which ends the life of the referenced entry.
        m_toInstall.push_back(entry);
        m_toDownload.pop_front();
        if (m_toDownload.empty())
            SetState(PatchState::Installing);
        return;
    }
    entry.attempts += 1;
    if (entry.attempts > 1)
    {
        Fail(entry.name + " doesn't match the patch description.");
        return;
    }
    std::error_code error;
    fs::create_directories(Absolute(entry.GetDownloadDirectory()), error);
    if (error)
    {
        Fail("Boost error while updating: " + error.message());
        return;
    }
    // The entry stays at the front of the queue; only a matching hash on a later visit takes it
    // off.
    TransferToFile(entry.url, entry.GetDownloadFile(), entry.GetRelativePath());
}

// Installs one file by copying it to a temporary name beside the target, setting its mode and
// renaming it over the target. Until the rename the old file stays untouched, so a full disk or a
// failed copy does not damage it.
void Patcher::StepInstall()
{
    if (m_toInstall.empty())
    {
        SetState(PatchState::CheckingInstallation);
        return;
    }
    const FileEntry& entry = m_toInstall.front();
    ReportFile(entry.GetRelativePath());
    std::error_code error;
    fs::create_directories(Absolute(entry.GetTargetDirectory()), error);
    if (error)
    {
        Fail("Boost error while adding directories: " + error.message());
        return;
    }
    fs::path target = Absolute(entry.GetTargetFile());
    fs::path temporary = target;
    temporary += ".velmor-new";
    // The mode comes from the manifest when it names one, else from the file being replaced.
    mode_t mode = 0644;
    struct stat old
    {
    };
    // lstat doesn't follow links: a symbolic link does not count as an old file, and the rename
    // replaces the link itself, not what it points to.
    bool hadOld = ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (!entry.chmod.empty())
        mode = static_cast<mode_t>(std::stoul(entry.chmod, nullptr, 8)) & 0777;
    else if (hadOld)
        mode = old.st_mode & 07777;
    // A leftover from an interrupted run has to go, because copy_file without an overwrite option
    // fails when the destination exists.
    fs::remove(temporary, error);
    error.clear();
    // Copied rather than moved, because StepCleanUp expects to find the downloaded file and delete
    // it.
    fs::copy_file(Absolute(entry.GetDownloadFile()), temporary, error);
    // Done before the rename, so the file never appears under its final name with the wrong mode.
    if (!error && ::chmod(temporary.c_str(), mode) != 0)
        error = std::error_code(errno, std::generic_category());
    if (!error)
        fs::rename(temporary, target, error);
    if (error)
    {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        Fail(InstallErrorText(error));
        return;
    }
    m_toVerify.push_back(entry);
    m_toInstall.pop_front();
    if (m_toInstall.empty())
        SetState(PatchState::CheckingInstallation);
}

// Hashes the installed file again at its final place. The downloaded copy is given up only after
// this match.
void Patcher::StepVerify()
{
    if (m_toVerify.empty())
    {
        SetState(PatchState::CleaningUp);
        return;
    }
    const FileEntry& entry = m_toVerify.front();
    ReportFile(entry.GetRelativePath());
    std::string hash;
    FileHashResult result = m_digests->HashFile(Absolute(entry.GetTargetFile()), hash);
    if (result == FileHashResult::Failed)
    {
        Fail("Unable to check a new file's hash.");
        return;
    }
    if (result == FileHashResult::Missing || hash != entry.hash)
    {
        Fail("A file we've just installed isn't what it should be.");
        return;
    }
    m_toCleanUp.push_back(entry);
    m_toVerify.pop_front();
    if (m_toVerify.empty())
        SetState(PatchState::CleaningUp);
}

void Patcher::StepCleanUp()
{
    if (m_toCleanUp.empty())
    {
        SetState(PatchState::RecordingVersion);
        return;
    }
    // A copy, unlike in the install and verify steps, because the entry is still needed for its
    // folder after the pop.
    const FileEntry entry = m_toCleanUp.front();
    ReportFile(entry.GetRelativePath());
    std::error_code error;
    bool removed = fs::remove(Absolute(entry.GetDownloadFile()), error);
    if (error)
    {
        Fail("Unable to delete a temporary file used for patch installation.");
        return;
    }
    // remove returns false without an error when the file was not there, so this case needs its
    // own test.
    if (!removed)
    {
        Fail("The patch install file has already been deleted. Are you running two patchers at once?");
        return;
    }
    // Taken off the queue before the folder is tried, since the result of that attempt does not
    // matter.
    m_toCleanUp.pop_front();
    // Fails while the folder still holds other files, which is expected.
    fs::remove(Absolute(entry.GetDownloadDirectory()), error);
    if (m_toCleanUp.empty())
        SetState(PatchState::RecordingVersion);
}

// Runs last, after the queued files are installed, verified and cleaned up. If the update stops
// earlier, the local file keeps its old hashes, so the next run still sees a difference and checks
// the files again.
void Patcher::StepRecordVersion()
{
    // An empty name clears the file shown by the last step.
    ReportFile(std::string());
    InstallationInfo local;
    // Read first so that the other fields survive; only the two hashes are replaced. With no
    // readable local file, the defaults are written along with them.
    ReadLocalInstallation(local);
    local.versionHash = m_newVersionHash;
    local.licenseHash = m_licenseHash;
    std::error_code error;
    // The folder may not exist yet when no file had to be downloaded.
    fs::create_directories(Absolute("Software Updates"), error);
    if (!error)
        error = WriteFileAtomically(Absolute(kLocalInstallation), WriteInstallation(local));
    if (error)
    {
        Fail("Unable to update the installation's version number.");
        return;
    }
    SetState(PatchState::Launching);
}

} // namespace Corvanth::Patcher
