// Whole patch runs of the program body against a loopback HTTP server that serves a release tree
// built here: signed installation document, bzip2 files, license, change log and manifest.

#include "data/download/PatchLibrary.h"
#include "patcher/LibraryServices.h"
#include "patcher/PatcherProgram.h"
#include "support/TempDir.h"
#include "support/http/HttpTestServer.h"
#include "support/patcher/PatchRelease.h"
#include "support/Patience.h"

#include <cerrno>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace Corvanth::Patcher
{
namespace
{

namespace fs = std::filesystem;
using Corvanth::Testing::PatchRelease;
using Corvanth::Testing::TempDir;

// What one run showed and did.
struct RunRecord
{
    bool shown = false;
    bool timedOut = false;
    // Holds the status texts in order without repeats in a row, so back() is the state the run
    // ended in.
    std::vector<std::string> statuses;
    std::string error;
    std::string license;
    // The license counted as accepted before its text was on screen.
    bool acceptedUnseen = false;
    // Stays empty unless the text box was filled while the engine was not waiting for the license.
    std::string changeLog;
    // Caption and text joined by "|", so one comparison checks both; empty when the program raised
    // no box.
    std::string errorBox;
};

// A window whose user agrees to the license and says "Yes" as soon as asked, and leaves on an error.
// An impatient user also clicks "I Agree" once the engine waits for it, before the window has
// shown the text.
class AgreeingWindow : public Win32::WindowBase
{
public:
    AgreeingWindow(PatcherAsync& async, RunRecord& record, bool impatient)
        : WindowBase(async), m_record(record), m_impatient(impatient)
    {
    }
    void Create() override {}
    // Stands in for one turn of a real message loop. Each call sleeps, lets the base class do its
    // timer work, records what changed and then plays the user. Returning false ends the loop,
    // either because of an error or because the window is closed.
    bool RunMessageLoop(bool& done) override
    {
        if (m_closed)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Has to come before OnTimer, because the impatient click must land before the window has
        // had its turn to put the license on screen.
        if (m_impatient)
            ClickAheadOfTheLicense();
        OnTimer(done);
        // The empty() test also guards back(), which is undefined on an empty vector.
        if (m_record.statuses.empty() || m_record.statuses.back() != GetStatusText())
            m_record.statuses.push_back(GetStatusText());
        if (HasError())
        {
            m_record.error = GetDetailText();
            Close();
            return false;
        }
        ClickIfAsked();
        // Bounds a run that never finishes. 10000 ticks of at least 2 ms each give it 20 seconds
        // or more before timedOut is set, and Run() turns that into a test failure.
        if (++m_ticks > 10000)
        {
            m_record.timedOut = true;
            Close();
        }
        return !m_closed;
    }
    void Show() override { m_record.shown = true; }
    // The license and the change log share one text box, so only the engine's state at this moment
    // tells which of them is being shown.
    void SetText(int control, const std::string& text) override
    {
        if (control == Win32::kAcceptButton)
            m_acceptText = text;
        else if (control == Win32::kTextBox)
        {
            Patcher& engine = m_async.GetPatcher();
            if (engine.GetState() != PatchState::WaitingForLicense)
                m_record.changeLog = text;
            else
            {
                m_record.license = text;
                // Sampled at the very moment the text arrives. If an earlier click had been taken
                // as agreement, the flag would already be true here.
                m_record.acceptedUnseen = engine.IsLicenseAccepted();
            }
        }
    }
    void BeginUpdate() override {}
    void SetFocus(int) override {}
    // Visibility is tracked because the button keeps its last text while hidden, and a click then
    // would be one that no user could make.
    void ShowControl(int control, bool visible) override
    {
        if (control == Win32::kAcceptButton)
            m_acceptVisible = visible;
    }
    void EndUpdate() override {}
    void Close() override { m_closed = true; }

private:
    // Compares exact labels, so the button is pressed only for a question. Under another label, or
    // while hidden, it is left alone.
    void ClickIfAsked()
    {
        if (m_acceptVisible && (m_acceptText == "I Agree" || m_acceptText == "Yes"))
            OnAccept();
    }

    // Waits for the engine rather than for the window, then clicks.
    void ClickAheadOfTheLicense()
    {
        // Acts once per window. After that one early click the user behaves like the ordinary one,
        // and ClickIfAsked gives the agreement that counts.
        if (m_clickedAhead || !m_acceptVisible || m_acceptText != "I Agree")
            return;
        Patcher& engine = m_async.GetPatcher();
        // Blocks the window's own thread on purpose: the window can't update meanwhile, so the
        // engine can leave FetchingLicense while the text is still not shown.
        Corvanth::Testing::PollUntil([&] { return engine.GetState() != PatchState::FetchingLicense; }, [] {});
        m_clickedAhead = true;
        OnAccept();
    }

    // Owned by the test and only referred to here, so it must outlive the window. This is how
    // results survive after the program has destroyed its window.
    RunRecord& m_record;
    bool m_impatient;
    bool m_clickedAhead = false;
    std::string m_acceptText;
    bool m_acceptVisible = false;
    bool m_closed = false;
    int m_ticks = 0;
};

// Gives the program its surroundings: the scripted window instead of a real one, a recorded error
// box, and the temporary installation as program directory.
class TestHost : public PatcherHost
{
public:
    TestHost(fs::path programDirectory, RunRecord& record, bool impatient)
        : m_programDirectory(std::move(programDirectory)), m_record(record), m_impatient(impatient)
    {
    }
    std::unique_ptr<Win32::WindowBase> CreateWindow(PatcherAsync& async) override
    {
        return std::make_unique<AgreeingWindow>(async, m_record, m_impatient);
    }
    void ShowErrorBox(const std::string& caption, const std::string& text) override
    {
        m_record.errorBox = caption + "|" + text;
    }
    fs::path GetProgramDirectory() override { return m_programDirectory; }

private:
    fs::path m_programDirectory;
    RunRecord& m_record;
    bool m_impatient;
};

// Gives "<missing>" for an absent file, so a comparison fails with a readable message and a
// missing file can't be taken for an empty one.
std::string ReadFile(const fs::path& path)
{
    return fs::exists(path) ? TempDir::ReadFile(path) : std::string("<missing>");
}

std::string StubClient()
{
    return TempDir::ReadFile(VELMOR_BINARY_DIR "/tests/support/velmor_record_arguments");
}

// Holds a server folder and an installation folder that start out fresh for each test.
// PublishFiles() fills the first, Run() patches the second, and the checks then compare files,
// recorded window texts and HTTP requests.
class PatchRunTest : public ::testing::Test
{
protected:
    PatchRunTest()
        : m_release(m_server / "root"), m_http(m_server.Path() / "root"), m_startDirectory(fs::current_path())
    {
        // Needs the server to be up already, since the settings hold its address.
        WriteSettings(PatchRelease::SigningKey().modulusHex);
    }
    // Leaves the temporary folder before the members are destroyed, because the body of a
    // destructor runs ahead of theirs. Run() has normally done so already, but not when it was
    // left by an exception.
    ~PatchRunTest() override { fs::current_path(m_startDirectory); }

    // Rewrites the whole settings file, so a later call replaces the key of an earlier one. An
    // empty key gives the blank-key refusal.
    void WriteSettings(const std::string& key)
    {
        m_install.WriteFile("Velmor.ini", "# patcher settings\nPatchUrl = " + m_http.Url("/release") +
                                              "\nPublicKey = " + key + "\n");
    }

    // The manifest of a release of the given a.txt and map contents, its files put on the server.
    std::string PublishFiles(const std::string& a, const std::string& map,
                             const std::string& changeLog = "Changes 1",
                             const std::string& startupArguments = "-server \"127.0.0.1 7000\"")
    {
        // The same bytes in every release, so the client's hash doesn't change and an update has
        // no reason to fetch it again.
        std::string client = StubClient();
        // The path on the server differs from the installed one: the manifest maps the remote
        // "Data Files" to the local "Data", so this file ends up as Data/a.txt.
        m_release.PutCompressed("Download/Data Files/a.txt", a);
        m_release.PutCompressed("Download/Data Files/Maps/m.bin", map);
        m_release.PutCompressed("Download/linux/Velmor.Client.exe", client);
        // Published and listed like the others, but its group is restricted to Win32. A run on
        // Linux must leave it out.
        m_release.PutCompressed("Download/windows/win.dll", "windows only");
        std::string manifest =
            "<Patch ProgramCode=\"Velmor\">\n"
            "  <Directory Name=\"Data\" RemoteName=\"Data Files\">\n"
            "    <File Name=\"a.txt\" Hash=\"" +
            PatchRelease::Hash(a) +
            "\"/>\n"
            "    <Directory Name=\"Maps\"><File Name=\"m.bin\" Hash=\"" +
            PatchRelease::Hash(map) +
            "\"/></Directory>\n"
            "  </Directory>\n"
            "  <Group RemoteName=\"linux\"><Restrict Class=\"Platform\" Allow=\"Linux\"/>\n"
            "    <File Name=\"Velmor.Client.exe\" Hash=\"" +
            PatchRelease::Hash(client) +
            "\" Chmod=\"755\"/>\n"
            "  </Group>\n"
            "  <Group RemoteName=\"windows\"><Restrict Class=\"Platform\" Allow=\"Win32\"/>\n"
            "    <File Name=\"win.dll\" Hash=\"" +
            PatchRelease::Hash("windows only") +
            "\"/>\n"
            "  </Group>\n"
            "</Patch>\n";
        // Comes last because it takes the finished manifest, whose hashes are computed from the
        // same contents that were put on the server above.
        m_release.Publish(m_license, changeLog, manifest, startupArguments);
        return manifest;
    }

    // Runs the program to its end in this process and returns its exit code. An error shown in the
    // window still gives 0, so tests must look at record.error as well.
    int Run(std::vector<std::string> arguments, RunRecord& record)
    {
        TestHost host(m_install.Path(), record, m_impatientUser);
        int code = PatcherProgram::Run(arguments, host);
        // The run may leave the working directory inside the installation. Putting it back gives
        // the next run the same starting point.
        fs::current_path(m_startDirectory);
        EXPECT_FALSE(record.timedOut);
        return code;
    }

    // Returns the client's record, or an empty string if none appears in time. The client is a
    // process of its own and may still be starting when Run() returns.
    std::string WaitForLaunch()
    {
        fs::path record = m_install / "launched.txt";
        // Existence alone is not enough, since the file can be seen after it was created and
        // before its text is in.
        if (!Corvanth::Testing::PollUntil([&] { return fs::exists(record) && !TempDir::ReadFile(record).empty(); }, [] {}))
            return std::string();
        // The stand-in writes its record in one go and ends; wait for it to have ended.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return TempDir::ReadFile(record);
    }

    // Counts by the end of the address, so callers can leave out the folders. The length test
    // comes first because the unsigned subtraction would wrap for an address shorter than the
    // suffix.
    std::size_t CountRequests(const std::string& suffix) const
    {
        std::size_t count = 0;
        for (const auto& request : m_http.Requests())
            if (request.uri.size() >= suffix.size() &&
                request.uri.compare(request.uri.size() - suffix.size(), suffix.size(), suffix) == 0)
                ++count;
        return count;
    }

    // A first installation, checked.
    void InstallFirstRelease()
    {
        PublishFiles("alpha", "map one");
        RunRecord record;
        ASSERT_EQ(Run({}, record), 0);
        ASSERT_EQ(record.error, "");
        ASSERT_EQ(ReadFile(m_install / "Data/a.txt"), "alpha");
        ASSERT_NE(WaitForLaunch(), "");
        // Without this, a later WaitForLaunch() would find the old record and report a launch that
        // never happened.
        fs::remove(m_install / "launched.txt");
    }

    // The order of these members matters. The release and the HTTP server are built from the path
    // of m_server, so it must be declared first; being destroyed in reverse order, they are also
    // gone before their folder is.
    TempDir m_server;
    TempDir m_install;
    PatchRelease m_release;
    Corvanth::Testing::HttpTestServer m_http;
    fs::path m_startDirectory;
    // Ends in CR LF, so comparing it with the text from the window also shows that the line ending
    // comes through unchanged.
    std::string m_license = "You agree to play nicely.\r\n";
    bool m_impatientUser = false;
};

TEST_F(PatchRunTest, FirstInstallAcceptsLicenseInstallsEverythingAndLaunchesTheClient)
{
    PublishFiles("alpha", "map one");
    RunRecord record;
    ASSERT_EQ(Run({"-x", "two words"}, record), 0);
    EXPECT_EQ(record.error, "");
    EXPECT_TRUE(record.shown);
    EXPECT_EQ(record.license, m_license);
    EXPECT_FALSE(record.acceptedUnseen);
    EXPECT_EQ(record.changeLog, "Changes 1");
    EXPECT_EQ(record.statuses.back(), "Launching");

    EXPECT_EQ(ReadFile(m_install / "Data/a.txt"), "alpha");
    EXPECT_EQ(ReadFile(m_install / "Data/Maps/m.bin"), "map one");
    // Proves the Platform restriction, as the server does offer this file.
    EXPECT_FALSE(fs::exists(m_install / "win.dll"));
    struct stat status
    {
    };
    ASSERT_EQ(::stat((m_install / "Velmor.Client.exe").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0755u);
    // Downloads are gathered under "Software Updates/Download" first. After a good run neither the
    // staged file nor the staged folder may remain.
    EXPECT_FALSE(fs::exists(m_install / "Software Updates/Download/Data/Maps"));
    EXPECT_FALSE(fs::exists(m_install / "Software Updates/Download/Data/a.txt"));

    std::string manifest = TempDir::ReadFile(m_server / "root/release/Installation Manifest.xml.bz2");
    InstallationInfo local;
    ASSERT_TRUE(Patcher::ReadInstallation(ReadFile(m_install / "Software Updates/Installation.xml"), local));
    // The accepted license is remembered by its hash, which is what spares the user the question
    // on the next update.
    EXPECT_EQ(local.licenseHash, PatchRelease::Hash(m_license));
    EXPECT_EQ(local.versionHash.size(), 32u);

    EXPECT_EQ(WaitForLaunch(),
              m_install.Path().string() + "\nVelmor.Client.exe\n-server\n127.0.0.1 7000\n-x\ntwo words\n");
}

TEST_F(PatchRunTest, AgreeingBeforeTheLicenseIsShownAcceptsNothing)
{
    PublishFiles("alpha", "map one");
    // A slow license: the window asks before the text is in, and the engine waits for the click
    // before the window has shown it.
    Corvanth::Testing::HttpTestServer::Reply slowLicense;
    slowLicense.body = TempDir::ReadFile(m_server / "root/release/License.txt.bz2");
    // Small pieces with a delay stretch the transfer, so that the window gets its turns while the
    // license is still on its way.
    slowLicense.chunkSize = 16;
    slowLicense.delay = std::chrono::milliseconds(10);
    m_http.SetReply("/release/License.txt.bz2", slowLicense);
    m_impatientUser = true;
    RunRecord record;
    ASSERT_EQ(Run({}, record), 0);
    EXPECT_EQ(record.error, "");
    EXPECT_EQ(record.license, m_license);
    EXPECT_FALSE(record.acceptedUnseen);
    EXPECT_EQ(record.statuses.back(), "Launching");
}

TEST_F(PatchRunTest, NoChangeRunLaunchesWithoutWindowOrFurtherTransfers)
{
    InstallFirstRelease();
    // Taken after the first installation, so the difference counts this run alone.
    std::size_t before = m_http.Requests().size();
    RunRecord record;
    ASSERT_EQ(Run({"-p", m_install.Path().string()}, record), 0);
    EXPECT_EQ(record.error, "");
    EXPECT_FALSE(record.shown);
    EXPECT_EQ(record.statuses.back(), "Launching");
    std::vector<Corvanth::Testing::HttpTestServer::Request> requests = m_http.Requests();
    // Just one request more: the installation document is enough to see that nothing has changed,
    // so neither the manifest nor a file is fetched.
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().uri, "/release/Installation.xml.bz2");
    EXPECT_NE(WaitForLaunch(), "");
}

TEST_F(PatchRunTest, UpdateFetchesOnlyTheTwoChangedFilesAndKeepsTheirModes)
{
    InstallFirstRelease();
    ::chmod((m_install / "Data/a.txt").c_str(), 0600);
    // Changes both data files and the change log, but not the license or the client, so the last
    // two must not be fetched again.
    PublishFiles("alpha two", "map two", "Changes 2");
    std::size_t clientFetches = CountRequests("Velmor.Client.exe.bz2");
    std::size_t licenseFetches = CountRequests("License.txt.bz2");

    RunRecord record;
    ASSERT_EQ(Run({"--patch_dir", m_install.Path().string()}, record), 0);
    EXPECT_EQ(record.error, "");
    // Empty because the window never showed the license; the one accepted at installation still
    // holds.
    EXPECT_EQ(record.license, "");
    EXPECT_EQ(record.changeLog, "Changes 2");
    EXPECT_EQ(ReadFile(m_install / "Data/a.txt"), "alpha two");
    EXPECT_EQ(ReadFile(m_install / "Data/Maps/m.bin"), "map two");
    EXPECT_EQ(CountRequests("Velmor.Client.exe.bz2"), clientFetches);
    EXPECT_EQ(CountRequests("License.txt.bz2"), licenseFetches);
    // One fetch from the first installation and one from this update.
    EXPECT_EQ(CountRequests("a.txt.bz2"), 2u);
    struct stat status
    {
    };
    ASSERT_EQ(::stat((m_install / "Data/a.txt").c_str(), &status), 0);
    // The manifest gives a.txt no Chmod, so the mode set by hand above must survive the
    // replacement of the file.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_NE(WaitForLaunch(), "");
}

TEST_F(PatchRunTest, ForceChecksEveryFileAndBypassSkipsAll)
{
    InstallFirstRelease();
    fs::remove(m_install / "Data/Maps/m.bin");
    RunRecord bypass;
    // With both switches given, bypass wins: the missing file is not noticed, yet the client is
    // launched.
    ASSERT_EQ(Run({"-b", "-f"}, bypass), 0);
    EXPECT_FALSE(fs::exists(m_install / "Data/Maps/m.bin"));
    EXPECT_NE(WaitForLaunch(), "");
    fs::remove(m_install / "launched.txt");

    RunRecord force;
    // Nothing has changed on the server, so an ordinary run would stop at the installation
    // document. Force compares the files themselves and brings the missing one back.
    ASSERT_EQ(Run({"-f"}, force), 0);
    EXPECT_EQ(force.error, "");
    EXPECT_EQ(ReadFile(m_install / "Data/Maps/m.bin"), "map one");
}

// Each refusal ends the run with its text and leaves the installation as it was.
TEST_F(PatchRunTest, RefusalsLeaveTheInstallationAsItWas)
{
    InstallFirstRelease();
    // Compared after each case, as a refused release must not be recorded as installed.
    const std::string recorded = ReadFile(m_install / "Software Updates/Installation.xml");
    const std::string good = PatchRelease::Hash("alpha");
    // One refusal: prepare alters the server or the settings, and message is the exact text the
    // window must then show.
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        std::string message;
    } cases[] = {
        {"tampered document",
         [&]
         {
             PublishFiles("alpha 2", "map one");
             std::string xml = "<Installation><Version Hash=\"x\"/><License Hash=\"y\"/></Installation>";
             // The signature is a real one, but made for the text with one more space, so it
             // doesn't fit the document it is attached to.
             m_release.PutCompressed("Installation.xml", xml + PatchRelease::Sign(xml + " "));
         },
         "Bad cryptographic signature."},
        {"unsigned document",
         [&]
         {
             // Carries 300 spaces in the place where a signature would stand.
             m_release.PutCompressed("Installation.xml",
                                     "<Installation><Version Hash=\"x\"/></Installation>" +
                                         std::string(300, ' '));
         },
         "Bad cryptographic signature."},
        {"blank key", [&] { WriteSettings(""); },
         "The patch server's public key is not set; the update can't be verified."},
        {"name leaving the folder",
         [&]
         {
             // The document is properly signed here, so the refusal comes from the check of the
             // name itself: ".." would lead out of the installation folder.
             std::string manifest = "<Patch ProgramCode=\"Velmor\"><File Name=\"..\" Hash=\"" + good +
                                    "\" RemoteName=\"a\"/></Patch>";
             m_release.Publish(m_license, "c", manifest);
         },
         "Bad patch data (file)."},
        {"non-web file address",
         [&]
         {
             std::string manifest = "<Patch ProgramCode=\"Velmor\"><File Name=\"x\" Hash=\"" + good +
                                    "\" Url=\"file:///etc/passwd\"/></Patch>";
             m_release.Publish(m_license, "c", manifest);
         },
         "Bad patch data (file)."},
        {"non-web patch address",
         [&]
         { m_release.Publish(m_license, "c", "<Patch ProgramCode=\"Velmor\"/>", "", "file:///tmp/release"); },
         "Bad patch URL."},
        {"manifest not vouched for",
         [&]
         {
             PublishFiles("alpha 2", "map one");
             // Replaces the manifest after the signed document was made, so its hash is no longer
             // the one the document names.
             m_release.PutCompressed("Installation Manifest.xml", "<Patch ProgramCode=\"Velmor\"/>");
         },
         "Bad patch data."},
        {"program code in other case",
         [&] { m_release.Publish(m_license, "c", "<Patch ProgramCode=\"velmor\"/>"); }, "Bad program code."},
        {"download that does not match",
         [&]
         {
             // "alpha 2" differs from the installed "alpha", which makes the patcher fetch a.txt.
             // What it gets then fails the hash in the manifest.
             PublishFiles("alpha 2", "map one");
             m_release.PutCompressed("Download/Data Files/a.txt", "something else");
         },
         "a.txt doesn't match the patch description."},
        {"missing file",
         [&]
         {
             PublishFiles("alpha 2", "map one");
             fs::remove(m_server / "root/release/Download/Data Files/a.txt.bz2");
         },
         "File not found."},
        {"license changed underway",
         [&]
         {
             // The signed document carries the hash of "New terms." while the server hands out
             // "Other terms.", as if the license had been replaced between two requests.
             m_license = "New terms.";
             PublishFiles("alpha", "map one");
             m_release.PutCompressed("License.txt", "Other terms.");
         },
         "License failed to read. Try again later."},
        {"download cut short",
         [&]
         {
             PublishFiles("alpha 2", "map one");
             const std::string compressed = PatchRelease::Compress("alpha 2");
             // Drops the last 10 bytes of the compressed file, so the transfer itself succeeds but
             // the bzip2 stream never reaches its end.
             m_server.WriteFile("root/release/Download/Data Files/a.txt.bz2",
                                compressed.substr(0, compressed.size() - 10));
         },
         "The download ended early."},
    };
    // The cases share one installation, and each relies on the one before having left it
    // untouched. The server keeps its state too: the blank key meets the unsigned document, and
    // must still be reported as a missing key.
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        test.prepare();
        RunRecord record;
        ASSERT_EQ(Run({}, record), 0);
        EXPECT_EQ(record.error, test.message);
        EXPECT_EQ(record.statuses.back(), "Error");
        EXPECT_EQ(ReadFile(m_install / "Data/a.txt"), "alpha");
        EXPECT_EQ(ReadFile(m_install / "Data/Maps/m.bin"), "map one");
        EXPECT_EQ(ReadFile(m_install / "Software Updates/Installation.xml"), recorded);
        EXPECT_FALSE(fs::exists(m_install / "x"));
        EXPECT_FALSE(fs::exists(m_install / "launched.txt"));
        // Undoes what the blank-key and changed-license cases altered, so the next case starts
        // from a valid key and the accepted license.
        WriteSettings(PatchRelease::SigningKey().modulusHex);
        m_license = "You agree to play nicely.\r\n";
    }
}

TEST_F(PatchRunTest, DocumentOverTheCapIsRefusedWhileItArrives)
{
    // One byte over 64 MiB even without the element in front. Spaces compress to almost nothing,
    // so the cap has to count the unpacked bytes and not those sent.
    std::string huge(64u * 1024 * 1024 + 1, ' ');
    m_release.PutCompressed("Installation.xml", "<Installation/>" + huge);
    RunRecord record;
    ASSERT_EQ(Run({}, record), 0);
    EXPECT_EQ(record.error, "A patch document is too large (over 64 MiB).");
    EXPECT_FALSE(fs::exists(m_install / "Software Updates/Installation.xml"));
}

TEST_F(PatchRunTest, ClientThatCannotStartIsReportedWithItsCommandLine)
{
    // The manifest lists no files and nothing was installed before, so there is no client to
    // start.
    m_release.Publish(m_license, "c", "<Patch ProgramCode=\"Velmor\"/>", "-a");
    RunRecord record;
    ASSERT_EQ(Run({"-b", "my folder"}, record), 0);
    // Shows how the line is put together: program, published argument, then the patcher's own.
    // "-b" is passed on as well, and only the argument with a space is put in quotes.
    EXPECT_EQ(record.errorBox,
              "Error|Couldn't run the program.\n\nCommand Line:\nVelmor.Client.exe -a -b \"my folder\"");
}

TEST(PatchTransferToFile, FullDiskIsReportedWithTheSystemsErrorNumber)
{
    TempDir server;
    PatchRelease release(server.Path());
    release.PutCompressed("big.bin", std::string(200000, 'x'));
    Corvanth::Testing::HttpTestServer http(server.Path());
    TempDir folder;
    // /dev/full takes the open and refuses every write with ENOSPC, as a full disk does.
    fs::create_symlink("/dev/full", folder / "download.bin");
    // Paired with Release() at the end. The inner block makes sure that the transport and the
    // transfer are destroyed before the library is released.
    PatchLibrary::Initialize();
    {
        LibraryTransport transport;
        auto transfer = std::make_shared<PatchTransfer>();
        transfer->url = http.Url("/release/big.bin.bz2");
        transfer->file = folder / "download.bin";
        // Starts at -1, so a transfer that never completes can't pass for one that reported a
        // result.
        int result = -1;
        transfer->onComplete = [&result](PatchTransfer&, int done, long) { result = done; };
        ASSERT_EQ(transport.Start(transfer), TransferStart::Started);
        // The transfer advances only while it is polled. A hundred rounds of up to 100 ms limit
        // the wait to about ten seconds.
        for (int i = 0; i < 100 && transport.GetTransferCount() > 0; ++i)
            transport.Poll(std::chrono::milliseconds(100));
        EXPECT_EQ(result, 5);
        // The system's error number has to be stored with the transfer, as errno itself may be
        // overwritten by later calls.
        EXPECT_EQ(transfer->writeError, ENOSPC);
    }
    PatchLibrary::Release();
}

TEST(PatchRunStartUp, BadPatchDirectoryEndsWithTwo)
{
    RunRecord record;
    TestHost host(fs::current_path(), record, false);
    testing::internal::CaptureStdout();
    // A folder that doesn't exist and a "-p" without its value are told apart by exit code, 2 and
    // 7. Each capture of the output ends when it is read, so the second run needs its own.
    EXPECT_EQ(PatcherProgram::Run({"-p", "/nonexistent/velmor"}, host), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Bad patch directory.\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(PatcherProgram::Run({"-p"}, host), 7);
    EXPECT_NE(testing::internal::GetCapturedStdout(), "");
}

} // namespace
} // namespace Corvanth::Patcher
