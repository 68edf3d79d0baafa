// The engine's states and failures over scripted transfers: documents and files come from a map of
// addresses, hashes are a stand-in text, and a signature is the text "SIGNED" at the end.

#include "patcher/Patcher.h"
#include "support/TempDir.h"

#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace Corvanth::Patcher
{
namespace
{

namespace fs = std::filesystem;

// Tests brace-initialise this by position as result, detail, body, writeError, so the field order
// matters. A default Reply is a success with an empty body.
struct Reply
{
    int result = 0;
    long detail = 0;
    std::string body;
    // The system's error of a failed file write, for result 5.
    int writeError = 0;
};

// Start only queues a transfer and Poll completes it, so the engine sees an answer no earlier than
// its next poll. The replies and the request list are held by reference: a test can change a reply
// between runs, and the recorded requests outlive the patcher that owns this transport.
class ScriptedTransport : public PatchTransport
{
public:
    explicit ScriptedTransport(std::map<std::string, Reply>& replies, std::vector<std::string>& requests)
        : m_replies(replies), m_requests(requests)
    {
    }
    TransferStart Start(const std::shared_ptr<PatchTransfer>& transfer) override
    {
        // Recorded before an answer is looked up, so failed requests are listed too, in the order
        // they were started.
        m_requests.push_back(transfer->url);
        m_pending.push_back(transfer);
        return TransferStart::Started;
    }
    void Poll(std::chrono::microseconds) override
    {
        // The batch is taken out before any callback runs, because onComplete may start another
        // transfer and so push into m_pending. Looping over m_pending itself would then risk
        // invalid iterators; this way a new transfer waits for the next Poll. The clear puts the
        // moved-from vector into a known empty state.
        auto pending = std::move(m_pending);
        m_pending.clear();
        for (auto& transfer : pending)
        {
            auto found = m_replies.find(transfer->url);
            // An address nobody scripted gets result 6, which the engine reports as "File not
            // found."
            Reply reply = found == m_replies.end() ? Reply{6, 0, {}} : found->second;
            // An empty file path means the body goes to memory. Otherwise the temporary stream is
            // flushed and closed at the end of its statement, so the file is complete before
            // onComplete can hash it. The stream creates no parent folders; those have to exist by
            // then.
            if (transfer->file.empty())
                transfer->memory = reply.body;
            else
                std::ofstream(transfer->file, std::ios::binary) << reply.body;
            // Must be set before onComplete, which reads it to word the error for result 5.
            transfer->writeError = reply.writeError;
            transfer->onComplete(*transfer, reply.result, reply.detail);
        }
    }
    std::size_t GetTransferCount() const override { return m_pending.size(); }

private:
    std::map<std::string, Reply>& m_replies;
    std::vector<std::string>& m_requests;
    std::vector<std::shared_ptr<PatchTransfer>> m_pending;
};

// A stand-in hash text: the standard library's string hash in decimal.
std::string H(std::string_view bytes)
{
    // std::hash promises equal results only within one run of the program, so the expected hashes
    // are computed here and can't be written down as constants.
    return std::to_string(std::hash<std::string_view>{}(bytes));
}

class IdentityDigests : public PatchDigests
{
public:
    bool HashBytes(std::string_view bytes, std::string& hash) override
    {
        hash = H(bytes);
        return true;
    }
    // Gives the same text as HashBytes for the same bytes, so a file holding "alpha" matches a
    // manifest entry made with H("alpha"). Any failure to open the file counts as Missing.
    FileHashResult HashFile(const fs::path& path, std::string& hash) override
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return FileHashResult::Missing;
        hash = H(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        return FileHashResult::Hashed;
    }
    bool VerifySignature(std::string& document, const std::string& publicKey) override
    {
        const std::string mark = "SIGNED";
        // The size test comes before the subtraction, which would wrap around on a document
        // shorter than the mark.
        if (publicKey.empty() || document.size() < mark.size() ||
            document.compare(document.size() - mark.size(), mark.size(), mark) != 0)
            return false;
        // The mark is overwritten with as many spaces, not cut off, so the length stays the same
        // and what follows the root element is plain white space that XML allows.
        // "<Installation/>SIGNED" becomes "<Installation/>" and six spaces.
        document.replace(document.size() - mark.size(), mark.size(), std::string(mark.size(), ' '));
        return true;
    }
};

constexpr const char* kBase = "http://127.0.0.1:1/release";

// Serves a complete, consistent release by default; each test then breaks or changes one part of
// it. Patchers made by one test share the folder and the replies, so a second patcher acts as the
// next run of the program.
class PatcherEngineTest : public ::testing::Test
{
protected:
    PatcherEngineTest()
    {
        // One file sits in a folder and one at the root, so both forms of path are exercised.
        m_manifest = "<Patch ProgramCode=\"Velmor\"><Directory Name=\"Data\"><File Name=\"a.txt\" Hash=\"" +
                     H("alpha") +
                     "\"/>"
                     "</Directory><File Name=\"b.txt\" Hash=\"" +
                     H("beta") + "\"/></Patch>";
        // Needs m_manifest to be set already, because the document carries its hash. The reply is
        // a copy of the text: a test that changes the manifest or the hash override has to build
        // this reply again.
        m_replies[Url("Installation.xml.bz2")] = {0, 0, InstallationDocument() + "SIGNED"};
        m_replies[Url("License.txt.bz2")] = {0, 0, "terms"};
        // The keys must equal the requested addresses exactly, so spaces are written as %20. The
        // bodies are plain text despite the .bz2 names, since the transport hands them over as
        // already unpacked.
        m_replies[Url("Installation%20Manifest.xml.bz2")] = {0, 0, m_manifest};
        m_replies[Url("Change%20Log.txt.bz2")] = {0, 0, "changes"};
        m_replies[Url("Download/Data/a.txt.bz2")] = {0, 0, "alpha"};
        m_replies[Url("Download/b.txt.bz2")] = {0, 0, "beta"};
    }

    static std::string Url(const std::string& tail) { return std::string(kBase) + "/" + tail; }
    std::string InstallationDocument() const
    {
        return "<Installation><Version Hash=\"" + m_manifestHashOverride.value_or(H(m_manifest)) +
               "\" StartupArguments=\"-go\"/><License Hash=\"" + H("terms") + "\"/><ChangeLog Hash=\"" +
               H("changes") + "\"/></Installation>";
    }

    std::unique_ptr<Patcher> MakePatcher()
    {
        auto patcher = std::make_unique<Patcher>(std::make_unique<ScriptedTransport>(m_replies, m_requests),
                                                 std::make_unique<IdentityDigests>(), m_folder.Path());
        // The lambdas capture nothing and reach the fixture through the user pointer, so a patcher
        // must not run after its fixture is gone.
        patcher->SetStateCallback(
            [](void* user, PatchState state)
            { static_cast<PatcherEngineTest*>(user)->m_states.push_back(static_cast<int>(state)); },
            this);
        patcher->SetErrorCallback([](void* user, const std::string& message)
                                  { static_cast<PatcherEngineTest*>(user)->m_errors.push_back(message); },
                                  this);
        // A key has to be in place before Start; VerifySignature above refuses an empty one.
        patcher->ParsePublicKey(std::string(128, 'a'));
        return patcher;
    }

    // Runs until the state is reached or the run ends, accepting the license when asked.
    void RunUntil(Patcher& patcher, PatchState stop)
    {
        // The limit of 200 steps turns a stuck engine into a failed expectation instead of a hang.
        // The state is checked before each Update, so no further step is taken once the wanted
        // state is reached.
        for (int i = 0; i < 200 && patcher.GetState() != stop && !patcher.IsFinished(); ++i)
        {
            if (patcher.GetState() == PatchState::WaitingForLicense)
                patcher.SetLicenseAccepted(true);
            patcher.Update();
        }
    }

    Corvanth::Testing::TempDir m_folder;
    std::string m_manifest;
    // When set, the installation document names this text as the manifest's hash, so the served
    // manifest no longer matches.
    std::optional<std::string> m_manifestHashOverride;
    std::map<std::string, Reply> m_replies;
    std::vector<std::string> m_requests;
    std::vector<int> m_states;
    std::vector<std::string> m_errors;
};

TEST_F(PatcherEngineTest, FirstRunWalksEveryStateAndRecordsTheVersion)
{
    auto patcher = MakePatcher();
    patcher->Start(kBase, "Velmor");
    RunUntil(*patcher, PatchState::Launching);
    // The last number, 12, is Launching, where RunUntil stops; a failed run ends in 13, as the
    // tests below show.
    EXPECT_EQ(m_states, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(m_errors, std::vector<std::string>());
    EXPECT_EQ(patcher->GetLicenseText(), "terms");
    EXPECT_EQ(patcher->GetChangeLogText(), "changes");
    EXPECT_EQ(patcher->GetStartupArguments(), "-go");
    EXPECT_EQ(Corvanth::Testing::TempDir::ReadFile(m_folder / "Data/a.txt"), "alpha");
    InstallationInfo local;
    ASSERT_TRUE(Patcher::ReadInstallation(
        Corvanth::Testing::TempDir::ReadFile(m_folder / "Software Updates/Installation.xml"), local));
    // These recorded hashes are what the next run compares with the server's document.
    EXPECT_EQ(local.versionHash, H(m_manifest));
    EXPECT_EQ(local.licenseHash, H("terms"));
    EXPECT_FALSE(fs::exists(m_folder / "Software Updates/Download/Data"));

    // The next run finds nothing changed and fetches nothing more.
    m_states.clear();
    m_requests.clear();
    auto second = MakePatcher();
    second->Start(kBase, "Velmor");
    RunUntil(*second, PatchState::Launching);
    // An unchanged version hash leads straight from the first state to Launching, with no license,
    // manifest or change log in between.
    EXPECT_EQ(m_states, (std::vector<int>{1, 12}));
    EXPECT_EQ(m_requests, (std::vector<std::string>{Url("Installation.xml.bz2")}));
}

TEST_F(PatcherEngineTest, WaitsForTheLicenseAndReusesCorrectDownloads)
{
    m_folder.WriteFile("Software Updates/Download/b.txt", "beta");
    m_folder.WriteFile("Data/a.txt", "alpha");
    auto patcher = MakePatcher();
    patcher->Start(kBase, "Velmor");
    // Update is called directly because RunUntil would accept the license itself.
    for (int i = 0; i < 5; ++i)
        patcher->Update();
    EXPECT_EQ(patcher->GetState(), PatchState::WaitingForLicense);
    RunUntil(*patcher, PatchState::Launching);
    EXPECT_TRUE(m_errors.empty());
    // a.txt already matched and b.txt's earlier download was right: no file was fetched.
    for (const std::string& url : m_requests)
        EXPECT_EQ(url.find("/Download/"), std::string::npos) << url;
    EXPECT_EQ(Corvanth::Testing::TempDir::ReadFile(m_folder / "b.txt"), "beta");
}

TEST_F(PatcherEngineTest, DownloadRemovedBeforeCleanUpIsReported)
{
    auto patcher = MakePatcher();
    patcher->Start(kBase, "Velmor");
    // The install folder starts empty, so a.txt has been downloaded by now but not yet moved into
    // place.
    RunUntil(*patcher, PatchState::CleaningUp);
    ASSERT_EQ(patcher->GetState(), PatchState::CleaningUp);
    fs::remove(m_folder / "Software Updates/Download/Data/a.txt");
    RunUntil(*patcher, PatchState::Launching);
    EXPECT_EQ(patcher->GetState(), PatchState::Failed);
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(m_errors[0],
              "The patch install file has already been deleted. Are you running two patchers at once?");
    // No version may be recorded after a failed clean-up, or the next run would take the
    // incomplete installation for a current one.
    EXPECT_FALSE(fs::exists(m_folder / "Software Updates/Installation.xml"));
}

TEST_F(PatcherEngineTest, TransferResultsBecomeTheirTexts)
{
    // Result 4 puts the detail into its text, and result 1 does so too, except that detail 18 has
    // a wording of its own. Result 5 goes by the system error: ENOSPC has its own text. The last
    // two cases transfer well but fail on content, first for the missing mark, then, with the mark
    // in place, for not being XML.
    struct Case
    {
        Reply reply;
        const char* message;
    } cases[] = {
        {{2, 0, {}}, "Couldn't connect to the patch server. It may be temporarily offline."},
        {{3, 0, {}},
         "Please make sure you are connected to the Internet. It will not be possible to patch otherwise."},
        {{4, 500, {}}, "HTTP error 500."},
        {{6, 0, {}}, "File not found."},
        {{1, 28, {}}, "Error (code 28)."},
        {{1, 18, {}}, "The download ended early."},
        {{5, 0, {}, ENOSPC}, "The disk is full."},
        {{5, 0, {}, EFBIG}, "File too large."},
        {{7, 0, {}}, "The download is damaged."},
        {{8, 0, {}}, "Cannot allocate memory."},
        {{0, 0, "<Installation/>"}, "Bad cryptographic signature."},
        {{0, 0, "not xml SIGNED"}, "Bad patch data."},
    };
    for (const Case& test : cases)
    {
        // Only the first document is replaced, so each run fails in its first state. None records
        // a version, which lets the cases share one folder.
        m_replies[Url("Installation.xml.bz2")] = test.reply;
        m_errors.clear();
        m_states.clear();
        auto patcher = MakePatcher();
        patcher->Start(kBase, "Velmor");
        RunUntil(*patcher, PatchState::Launching);
        EXPECT_EQ(m_states, (std::vector<int>{1, 13})) << test.message;
        ASSERT_EQ(m_errors.size(), 1u);
        EXPECT_EQ(m_errors[0], test.message);
    }
}

// An element nested 40,000 levels deep: enough to overflow the stack of a recursive parser.
std::string DeeplyNested(const std::string& root, const std::string& attributes)
{
    std::string text = "<" + root + attributes + ">";
    // Each tag adds 20 characters, so the text holds about 800,000. The tags are never closed: a
    // recursive parser would go down through all of them before it met the root's end tag.
    for (int i = 0; i < 40000; ++i)
        text += "<Directory Name=\"d\">";
    return text + "</" + root + ">";
}

TEST_F(PatcherEngineTest, DeeplyNestedDocumentsAreRefusedBeforeTheyAreParsed)
{
    // A damaged local record is no record: the run is a first installation.
    m_folder.WriteFile("Software Updates/Installation.xml", DeeplyNested("Installation", ""));
    auto first = MakePatcher();
    first->Start(kBase, "Velmor");
    RunUntil(*first, PatchState::Launching);
    EXPECT_EQ(m_states, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(m_errors, std::vector<std::string>());

    // From the server, a signed document or a vouched-for manifest like it is bad patch data.
    m_manifest = DeeplyNested("Patch", " ProgramCode=\"Velmor\"");
    // The first document is itself too deep. The second is well formed and, being built after
    // m_manifest was replaced, carries the deep manifest's hash, so the hash check can't be what
    // refuses it.
    const std::string documents[] = {DeeplyNested("Installation", "") + "SIGNED",
                                     InstallationDocument() + "SIGNED"};
    for (const std::string& document : documents)
    {
        // The run above recorded a version; without the record each pass starts as a first
        // installation. Removing a file that isn't there is no error.
        fs::remove(m_folder / "Software Updates/Installation.xml");
        m_replies[Url("Installation.xml.bz2")] = {0, 0, document};
        m_replies[Url("Installation%20Manifest.xml.bz2")] = {0, 0, m_manifest};
        m_errors.clear();
        auto patcher = MakePatcher();
        patcher->Start(kBase, "Velmor");
        RunUntil(*patcher, PatchState::Launching);
        ASSERT_EQ(m_errors.size(), 1u);
        EXPECT_EQ(m_errors[0], "Bad patch data.");
    }
}

TEST_F(PatcherEngineTest, ChangedChangeLogAndWrongManifestAreRefused)
{
    // The installation document still carries the hash of "changes", so this text no longer
    // matches it.
    m_replies[Url("Change%20Log.txt.bz2")] = {0, 0, "other changes"};
    auto patcher = MakePatcher();
    patcher->Start(kBase, "Velmor");
    RunUntil(*patcher, PatchState::Launching);
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(m_errors[0], "Change log failed to read. Try again later.");

    m_errors.clear();
    // The wrong change log is still being served, so the error expected below also shows that the
    // manifest is judged before the change log.
    m_manifestHashOverride = "something else";
    m_replies[Url("Installation.xml.bz2")] = {0, 0, InstallationDocument() + "SIGNED"};
    auto second = MakePatcher();
    second->Start(kBase, "Velmor");
    RunUntil(*second, PatchState::Launching);
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(m_errors[0], "Bad patch data.");
    EXPECT_FALSE(fs::exists(m_folder / "Data"));
}

} // namespace
} // namespace Corvanth::Patcher
