/*
 * Checks the parts of the patcher that work on documents and settings without a real transfer:
 * file names, addresses, the installation document, the walk through the manifest, restrictions,
 * keys and the start rules. The patcher gets an idle transport and simple digests, so its results
 * depend on the input and on the system it runs on. The walk takes a parsed manifest and fills the
 * list of files to check. Bad manifest data ends in the Failed state, with a message passed to the
 * error callback, which these tests store in a small record.
 */
#include "PatcherFakes.h"
#include "data/stream/XmlElement.h"
#include "patcher/Patcher.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace Corvanth::Patcher
{
namespace
{

// Receives the patcher's error callback. The user pointer leads back to the record, which keeps
// the latest message and stays empty if nothing fails.
struct Failure
{
    std::string message;
    static void Record(void* user, const std::string& message)
    {
        static_cast<Failure*>(user)->message = message;
    }
};

class PatcherDocumentsTest : public ::testing::Test
{
protected:
    // The patcher is built from the folder's path, so m_folder has to be declared before
    // m_patcher, as members are constructed in that order.
    PatcherDocumentsTest()
        : m_patcher(std::make_unique<Testing::IdleTransport>(), std::make_unique<Testing::PlainDigests>(),
                    m_folder.Path())
    {
        m_patcher.SetErrorCallback(&Failure::Record, &m_failure);
    }

    // Parses the manifest and walks it from the top, with an empty relative path and a fixed
    // download address.
    bool Walk(const std::string& manifest)
    {
        XmlElement root;
        EXPECT_TRUE(XmlDocument::Parse(manifest, root));
        return m_patcher.ReadFileTree(std::string(), root, "http://host/release/Download");
    }

    Corvanth::Testing::TempDir m_folder;
    Patcher m_patcher;
    Failure m_failure;
};

TEST(PatcherFileNames, RefusesNamesThatCouldLeaveTheirFolder)
{
    // CheckFileName returns true when the name is refused, not when it is good.
    struct Case
    {
        const char* name;
        bool refused;
    } cases[] = {
        {"Velmor.Client.exe", false},
        {"Data Files", false},
        {"a.b.c", false},
        {"", true},
        {".", true},
        {"..", true},
        {"..hidden", true},
        {"a..b", true},
        {"a/b", true},
        {"a\\b", true},
        {"C:", true},
        {"what?", true},
        {"star*", true},
        {"trailing ", true},
        {" leading", true},
        {"tab\tinside", true},
        {"new\nline", true},
    };
    // Two dots in a row are refused anywhere in a name, even in the harmless "a..b", while single
    // dots between letters pass. Blanks are fine inside a name but not at its ends.
    for (const Case& test : cases)
        EXPECT_EQ(Patcher::CheckFileName(test.name), test.refused) << test.name;
}

TEST(PatcherAddresses, AppendUrlEncodesOneComponent)
{
    // The joining slash is added only when the base doesn't end in one, so both forms of the base
    // give a single slash.
    EXPECT_EQ(Patcher::AppendUrl("http://h/release", "Installation.xml.bz2"),
              "http://h/release/Installation.xml.bz2");
    EXPECT_EQ(Patcher::AppendUrl("http://h/release/", "Change Log.txt.bz2"),
              "http://h/release/Change%20Log.txt.bz2");
    // The name is encoded as one component, so even its slash becomes %2F and can't add a path
    // level. Letters and ~ _ - stay, + becomes %2B, and the two UTF-8 bytes of the accented letter
    // are encoded one by one.
    EXPECT_EQ(Patcher::AppendUrl("http://h/r", "a/b~c_d-e+f\xC3\xA9"), "http://h/r/a%2Fb~c_d-e%2Bf%C3%A9");
    EXPECT_TRUE(Patcher::IsTransferUrl("http://h/x"));
    // The scheme is compared without regard to case.
    EXPECT_TRUE(Patcher::IsTransferUrl("HTTPS://h/x"));
    EXPECT_FALSE(Patcher::IsTransferUrl("file:///etc/passwd"));
    EXPECT_FALSE(Patcher::IsTransferUrl("ftp://h/x"));
    // A scheme with nothing behind it is not an address.
    EXPECT_FALSE(Patcher::IsTransferUrl("http://"));
}

TEST(PatcherInstallationDocument, ReadsTheFieldsAndWritesTheLocalForm)
{
    InstallationInfo info;
    // The 256 blanks at the end stand where a verified signature was blanked out, and the reader
    // has to accept them.
    ASSERT_TRUE(Patcher::ReadInstallation(
        "<Installation><Version Hash=\"v\" StartupArguments=\"-a &quot;b c&quot;\"/><License Hash=\"l\"/>"
        "<ChangeLog Hash=\"c\"/><Patch Url=\"http://p/\"/></Installation>" +
            std::string(256, ' '),
        info));
    EXPECT_EQ(info.versionHash, "v");
    EXPECT_EQ(info.startupArguments, "-a \"b c\"");
    EXPECT_EQ(info.licenseHash, "l");
    EXPECT_EQ(info.changeLogHash, "c");
    EXPECT_EQ(info.patchUrl, "http://p/");

    // The local form keeps the version and license hashes. The arguments, the change log hash and
    // the patch address are left out.
    EXPECT_EQ(
        Patcher::WriteInstallation(info),
        "<?xml ?>\n<Installation>\n  <Version Hash=\"v\" />\n  <License Hash=\"l\" />\n</Installation>\n");

    EXPECT_FALSE(Patcher::ReadInstallation("<Other/>", info));
    // A failed read also clears the result. The "v" from the first read would otherwise pass for
    // the data of the refused document.
    EXPECT_TRUE(info.versionHash.empty());
    EXPECT_FALSE(Patcher::ReadInstallation("<Installation><Version", info));
    EXPECT_FALSE(Patcher::ReadInstallation("", info));

    // Nested deeper than the parser's stack allows: refused before parsing.
    std::string deep = "<Installation><Version Hash=\"v\"/>";
    // 40000 open elements are enough to exhaust the stack of a parser that recurses once per
    // level.
    for (int i = 0; i < 40000; ++i)
        deep += "<x>";
    EXPECT_FALSE(Patcher::ReadInstallation(deep + "</Installation>", info));
    EXPECT_TRUE(info.versionHash.empty());
}

TEST_F(PatcherDocumentsTest, WalkListsDirectoriesThenGroupsThenFilesWithTheirAddresses)
{
    ASSERT_TRUE(Walk(R"(<Patch ProgramCode="Velmor">
        <File Name="top.txt" Hash="h1" Chmod="755"/>
        <Group><File Name="plain-group.txt" Hash="h2"/></Group>
        <Group RemoteName="linux"><File Name="grouped.txt" Hash="h3" RemoteName="grouped-remote.txt"/></Group>
        <Directory Name="Data" RemoteName="Data Files">
          <Directory Name="Maps"><File Name="map.bin" Hash="h4"/></Directory>
          <File Name="fixed.bin" Hash="h5" Url="http://elsewhere/exact.bz2"/>
        </Directory>
      </Patch>)"));
    // The list doesn't follow the order of the document: top.txt comes first in the manifest but
    // last here, because each level takes its directories, then its groups, then its own files.
    const auto& files = m_patcher.GetFilesToCheck();
    ASSERT_EQ(files.size(), 5u);
    struct Expected
    {
        const char* path;
        const char* url;
    } expected[] = {
        {"Data/Maps/map.bin", "http://host/release/Download/Data%20Files/Maps/map.bin.bz2"},
        {"Data/fixed.bin", "http://elsewhere/exact.bz2"},
        {"plain-group.txt", "http://host/release/Download/plain-group.txt.bz2"},
        {"grouped.txt", "http://host/release/Download/linux/grouped-remote.txt.bz2"},
        {"top.txt", "http://host/release/Download/top.txt.bz2"},
    };
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        EXPECT_EQ(files[i].GetRelativePath(), expected[i].path);
        EXPECT_EQ(files[i].url, expected[i].url);
        EXPECT_EQ(files[i].attempts, 0);
    }
    EXPECT_EQ(files[4].chmod, "755");
    // The download path repeats the local path below the update folder and has no .bz2 ending,
    // although the address has one.
    EXPECT_EQ(files[0].GetDownloadFile(),
              std::filesystem::path("Software Updates/Download/Data/Maps/map.bin"));
    EXPECT_EQ(files[4].GetDownloadDirectory(), std::filesystem::path("Software Updates/Download"));
    EXPECT_TRUE(m_failure.message.empty());
}

TEST_F(PatcherDocumentsTest, WalkRefusesBadEntriesWithTheirTexts)
{
    // Each manifest has one fault, and the message names the kind of element that holds it. An
    // explicit Url doesn't replace the hash, remote names must pass the same kind of check as
    // local ones, and a restriction needs a Class.
    struct Case
    {
        const char* manifest;
        const char* message;
    } cases[] = {
        {R"(<Patch><Directory Name="../up"/></Patch>)", "Bad patch data (directory)."},
        {R"(<Patch><Directory RemoteName="x"/></Patch>)", "Bad patch data (directory)."},
        {R"(<Patch><Directory Name="ok" RemoteName="a/b"/></Patch>)", "Bad patch data (directory)."},
        {R"(<Patch><Group RemoteName=".."/></Patch>)", "Bad patch data (group)."},
        {R"(<Patch><File Name="x" Url="http://h/x.bz2"/></Patch>)", "Bad patch data (file)."},
        {R"(<Patch><File Hash="h"/></Patch>)", "Bad patch data (file)."},
        {R"(<Patch><File Name="x " Hash="h"/></Patch>)", "Bad patch data (file)."},
        {R"(<Patch><File Name="x" Hash="h" RemoteName="/etc/passwd"/></Patch>)", "Bad patch data (file)."},
        {R"(<Patch><File Name="x" Hash="h" Url="file:///etc/passwd"/></Patch>)", "Bad patch data (file)."},
        {R"(<Patch><File Name="x" Hash="h" Chmod="rwx"/></Patch>)", "Bad patch data (file)."},
        {R"(<Patch><File Name="x" Hash="h"><Restrict Allow="Linux"/></File></Patch>)",
         "Bad patch data (restriction)."},
    };
    for (const Case& test : cases)
    {
        // A refused manifest leaves the patcher in the Failed state, so each case gets a new one
        // along with its own failure record.
        Corvanth::Testing::TempDir folder;
        Patcher patcher(std::make_unique<Testing::IdleTransport>(), std::make_unique<Testing::PlainDigests>(),
                        folder.Path());
        Failure failure;
        patcher.SetErrorCallback(&Failure::Record, &failure);
        XmlElement root;
        ASSERT_TRUE(XmlDocument::Parse(test.manifest, root));
        EXPECT_FALSE(patcher.ReadFileTree(std::string(), root, "http://h/Download")) << test.manifest;
        EXPECT_EQ(failure.message, test.message) << test.manifest;
        EXPECT_EQ(patcher.GetState(), PatchState::Failed);
    }
}

TEST_F(PatcherDocumentsTest, RestrictionsFollowTheSystemProperties)
{
    // The expected values hold on 64-bit x86 Linux and would differ on another system. All
    // restrictions of an element must pass, so one mismatch is enough to exclude it.
    struct Case
    {
        const char* restrictions;
        bool passes;
    } cases[] = {
        {"", true},
        {R"(<Restrict Class="Platform" Allow="Linux"/>)", true},
        {R"(<Restrict Class="Platform" Allow="Win32;Win64"/>)", false},
        {R"(<Restrict Class="Platform" Deny="Linux"/>)", false},
        {R"(<Restrict Class="Platform" Deny="Windows"/>)", true},
        {R"(<Restrict Class="Platform" Allow="Win32,,;Linux"/>)", true},
        {R"(<Restrict Class="Platform" Allow=", Linux"/>)", false},
        {R"(<Restrict Class="Platform" Allow=""/>)", false},
        {R"(<Restrict Class="CPU Bits" Allow="64"/><Restrict Class="CPU" Allow="x86_64"/>)", true},
        {R"(<Restrict Class="CPU Bits" Allow="64"/><Restrict Class="CPU" Allow="i386"/>)", false},
        {R"(<Restrict Class="Version" Allow="1.0"/><Restrict Class="Endianness" Deny="Big"/>)", true},
        {R"(<Restrict Class="platform" Allow="Linux"/>)", false},
    };
    // Lists are split at commas and semicolons, and empty entries are skipped, so "Win32,,;Linux"
    // still matches. Entries are not trimmed: ", Linux" holds " Linux" with its blank and doesn't
    // match. Class names are case-sensitive too.
    for (const Case& test : cases)
    {
        XmlElement element;
        ASSERT_TRUE(XmlDocument::Parse(std::string("<File>") + test.restrictions + "</File>", element));
        EXPECT_EQ(m_patcher.EvaluateRestrictions(element), test.passes) << test.restrictions;
    }
    // A restriction that doesn't pass is a normal outcome, so it must not be reported as an error.
    EXPECT_TRUE(m_failure.message.empty());
}

TEST_F(PatcherDocumentsTest, SkipsRestrictedElementsWithEverythingBelow)
{
    // The directory and the group are excluded by their own restrictions, so a.dll and b are
    // dropped although they carry none themselves.
    ASSERT_TRUE(Walk(R"(<Patch>
        <Directory Name="Win"><Restrict Class="Platform" Allow="Windows"/><File Name="a.dll" Hash="h"/></Directory>
        <Group><Restrict Class="Platform" Deny="Linux"/><File Name="b" Hash="h"/></Group>
        <File Name="c" Hash="h"><Restrict Class="Platform" Allow="Linux"/></File>
      </Patch>)"));
    ASSERT_EQ(m_patcher.GetFilesToCheck().size(), 1u);
    EXPECT_EQ(m_patcher.GetFilesToCheck()[0].name, "c");
}

TEST(PatcherProperties, AddRefusesSeparatorsAndContainsIsExact)
{
    Properties properties;
    properties.Add("Win32", "Platform");
    // Adding the same value twice is allowed and raises nothing.
    properties.Add("Win32", "Platform");
    EXPECT_THROW(
        {
            try
            {
                // The inner handler checks the text and throws again, so that the surrounding
                // EXPECT_THROW still sees the exception type. The separators are refused because a
                // restriction list would split such a value and never match it.
                properties.Add("a;b", "Platform");
            }
            catch (const std::invalid_argument& error)
            {
                EXPECT_STREQ(error.what(), "value: Invalid (may have used , or ;).");
                throw;
            }
        },
        std::invalid_argument);
    EXPECT_THROW(properties.Add("a,b", "Platform"), std::invalid_argument);
    EXPECT_TRUE(properties.Contains("Platform", "Win32"));
    EXPECT_FALSE(properties.Contains("Platform", "win32"));
    EXPECT_FALSE(properties.Contains("CPU", "Win32"));
}

TEST(PatcherSetup, KeyAndStartRules)
{
    Corvanth::Testing::TempDir folder;
    Patcher patcher(std::make_unique<Testing::IdleTransport>(), std::make_unique<Testing::PlainDigests>(),
                    folder.Path());
    // A hex digit holds 4 bits. 127 digits can't form whole bytes, and 126 are even but give 504
    // bits, just short of 512.
    struct Case
    {
        std::string key;
        const char* message;
    } cases[] = {
        {std::string(127, 'a'), "hexKeyString: Length must be a multiple of two."},
        {std::string(126, 'a'), "hexKeyString: Keys must be either blank or at least 512 bits."},
    };
    for (const Case& test : cases)
    {
        try
        {
            patcher.ParsePublicKey(test.key);
            ADD_FAILURE() << test.message;
        }
        catch (const std::invalid_argument& error)
        {
            EXPECT_STREQ(error.what(), test.message);
        }
    }
    // 512 digits make a key of 2048 bits, which is accepted.
    patcher.ParsePublicKey(std::string(512, 'b'));
    patcher.Start("http://127.0.0.1:1/release", "Velmor");
    // No Update is called, so the run stays in its first fetching state for the checks below.
    EXPECT_EQ(patcher.GetState(), PatchState::FetchingInstallation);
    // Once a run has begun, a second Start and changes to the force and bypass settings are
    // refused as errors of the caller.
    EXPECT_THROW(patcher.Start("http://127.0.0.1:1/release", "Velmor"), std::logic_error);
    EXPECT_THROW(patcher.SetForce(true), std::logic_error);
    EXPECT_THROW(patcher.SetBypass(true), std::logic_error);
}

TEST(PatcherSetup, BlankKeyOrNonWebAddressEndsTheRunBeforeAnythingIsFetched)
{
    struct Case
    {
        std::string key;
        std::string url;
        const char* message;
    } cases[] = {
        {"", "http://127.0.0.1:1/release",
         "The patch server's public key is not set; the update can't be verified."},
        {std::string(512, 'b'), "file:///tmp/release", "Bad patch URL."},
    };
    for (const Case& test : cases)
    {
        Corvanth::Testing::TempDir folder;
        Patcher patcher(std::make_unique<Testing::IdleTransport>(), std::make_unique<Testing::PlainDigests>(),
                        folder.Path());
        Failure failure;
        patcher.SetErrorCallback(&Failure::Record, &failure);
        patcher.ParsePublicKey(test.key);
        // Start doesn't throw for these inputs. The problem reaches the caller through the error
        // callback and the Failed state, which are checked after one Update.
        patcher.Start(test.url, "Velmor");
        patcher.Update();
        EXPECT_EQ(patcher.GetState(), PatchState::Failed);
        EXPECT_EQ(failure.message, test.message);
    }
}

} // namespace
} // namespace Corvanth::Patcher
