/*
 * Checks registry-style keys stored as text files, one "name=value" line per value, under a root
 * folder. Reads fall back to a default or to empty text when a value is missing or malformed,
 * whereas failing to open or write a key throws. A write replaces the whole file by way of a
 * temporary one, so readers and failed writes see the old content or the new, never a mixture. The
 * tests pass their own temporary root, apart from the last, which redirects the process
 * environment.
 */
#include "core/system/RegistryKey.h"

#include "core/Exceptions.h"
#include "support/TempDir.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace Corvanth;
using Corvanth::Testing::TempDir;

namespace
{

// Gives the inode and modification time by which the tests tell whether a file was replaced.
struct stat StatOf(const std::filesystem::path& path)
{
    struct stat info = {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

// Expects the constructor itself to throw, so that no key object exists for an unusable path or
// root.
void ExpectOpenFails(const std::string& keyPath, const std::filesystem::path& root)
{
    try
    {
        RegistryKey key(keyPath, root);
        ADD_FAILURE() << "no exception for " << keyPath;
    }
    catch (const RuntimeException& e)
    {
        EXPECT_STREQ(e.what(), "Unable to open registry key.");
    }
}

} // namespace

TEST(RegistryKeyTest, ValuesSurviveANewKeyOnTheSameRoot)
{
    TempDir dir;
    {
        RegistryKey key("Software\\Corvanth Studios\\Velmor\\Settings", dir.Path());
        // The leading company and product folders are dropped from the path, which is why the
        // short name "Settings" below opens the same file.
        EXPECT_EQ(key.GetFilePath(), dir / "Settings.txt");
        key.WriteString("800", "Display.Width");
        key.WriteText(u"Gr\u00FC\u00DFe \xD83D\xDE00", "Friends List");
        key.WriteInt(-42, "Play Mode");
        key.WriteBool(true, "API");
        key.WriteBool(false, "BenchmarkMode");
        // Bytes that the file format itself uses.
        key.WriteString("a=b\\c\nd\re", "odd=name\\\n");
        key.WriteString(std::string(5000, 'x'), "Long");
    }
    RegistryKey key("Settings", dir.Path());
    EXPECT_EQ(key.ReadString("Display.Width"), "800");
    EXPECT_EQ(key.ReadInt("Display.Width", 1), 800);
    EXPECT_EQ(key.ReadText("Friends List"), u"Gr\u00FC\u00DFe \xD83D\xDE00");
    EXPECT_EQ(key.ReadInt("Play Mode", 0), -42);
    EXPECT_TRUE(key.ReadBool("API"));
    EXPECT_FALSE(key.ReadBool("BenchmarkMode"));
    EXPECT_EQ(key.ReadString("odd=name\\\n"), "a=b\\c\nd\re");
    // No read limit.
    EXPECT_EQ(key.ReadString("Long"), std::string(5000, 'x'));
    EXPECT_EQ(key.ReadString("Missing"), "");

    // Keys are separate files; a subkey lives in a folder of its parent's name.
    RegistryKey parental("Parental Controls", dir.Path());
    EXPECT_EQ(parental.ReadString("Display.Width"), "");
    RegistryKey subkey("Settings\\Windows", dir.Path());
    EXPECT_EQ(subkey.GetFilePath(), dir / "Settings" / "Windows.txt");
    EXPECT_EQ(subkey.ReadString("Display.Width"), "");
}

TEST(RegistryKeyTest, ReadsFallBackOnMissingOrMalformedValues)
{
    TempDir dir;
    // Written by hand to bypass the key's own formatting and supply values it would not produce.
    dir.WriteFile("Settings.txt", "Digits=12a\nEmpty=\nSpaced= 7\nBig=99999999999\nPlus=+3\n"
                                  "Bad=\xC3\nNoSeparator\nTrue=2\nFalse=-1\n");
    RegistryKey key("Settings", dir.Path());
    struct Case
    {
        const char* name;
        int value;
    };
    // The fallback 5 appears in no stored value, so a result of 5 means the text was rejected.
    // Trailing letters, a leading space, a plus sign and a number too large for int are all
    // refused rather than partly parsed.
    const Case cases[] = {{"Digits", 5},  {"Empty", 5},       {"Spaced", 5}, {"Big", 5},   {"Plus", 5},
                          {"Missing", 5}, {"NoSeparator", 5}, {"True", 2},   {"False", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(key.ReadInt(c.name, 5), c.value) << c.name;
    // 2 reads as true but -1 as false, so this is not a plain nonzero test.
    EXPECT_TRUE(key.ReadBool("True"));
    EXPECT_FALSE(key.ReadBool("False"));
    EXPECT_FALSE(key.ReadBool("Digits"));
    // A value that is not UTF-8 reads as empty text rather than failing.
    EXPECT_EQ(key.ReadString("Bad"), "\xC3");
    EXPECT_EQ(key.ReadText("Bad"), u"");
}

TEST(RegistryKeyTest, WritingTheStoredTextPerformsNoWrite)
{
    TempDir dir;
    RegistryKey key("Settings", dir.Path());
    key.WriteString("1", "API");
    // A rewrite would create a new file and change the inode, so an equal inode and time show that
    // nothing was written. true and 1 are both stored as "1" and therefore match too.
    struct stat before = StatOf(key.GetFilePath());
    key.WriteString("1", "API");
    key.WriteBool(true, "API");
    key.WriteInt(1, "API");
    struct stat after = StatOf(key.GetFilePath());
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);

    key.WriteString("0", "API");
    // The old file still exists while its replacement is being created, so the two cannot share an
    // inode.
    EXPECT_NE(StatOf(key.GetFilePath()).st_ino, before.st_ino);
    EXPECT_EQ(key.ReadString("API"), "0");
}

TEST(RegistryKeyTest, KeyThatCannotBeCreatedThrows)
{
    TempDir dir;
    std::filesystem::path plainFile = dir.WriteFile("file", "x");
    // A plain file cannot serve as the root folder, nor as the parent of one.
    ExpectOpenFails("Settings", plainFile);
    ExpectOpenFails("Settings", plainFile / "deeper");
    // Key paths may not climb out of the root, be empty, or end in a backslash with no name after
    // it.
    ExpectOpenFails("..\\Settings", dir.Path());
    ExpectOpenFails("", dir.Path());
    ExpectOpenFails("Software\\Corvanth Studios\\Velmor\\", dir.Path());
}

TEST(RegistryKeyTest, FailedWriteThrowsAndLeavesTheOldFile)
{
    TempDir dir;
    RegistryKey key("Settings", dir.Path());
    key.WriteString("old", "Name");

    // A file size limit makes the write itself fail, which works for root too.
    struct rlimit saved = {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process; when ignored, the oversized write returns an error
    // instead.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges. The
    // 1000-character value cannot fit in 64 bytes, while the stored "Name=old" does.
    limited.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool threw = false;
    try
    {
        key.WriteString(std::string(1000, 'n'), "Name");
    }
    catch (const RuntimeException& e)
    {
        threw = true;
        EXPECT_STREQ(e.what(), "Unable to write registry key.");
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    // Checked only after the limit is lifted, so that test output to a file is not cut short by
    // it.
    EXPECT_TRUE(threw);
    EXPECT_EQ(key.ReadString("Name"), "old");
    EXPECT_EQ(TempDir::ReadFile(key.GetFilePath()), "Name=old\n");
    // The temporary file is gone too.
    int entries = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(RegistryKeyTest, ConcurrentReadersNeverSeeAHalfWrittenFile)
{
    TempDir dir;
    // Different letters and lengths make a truncated or mixed read equal to neither value.
    const std::string first(20000, 'a');
    const std::string second(30000, 'b');
    RegistryKey writerKey("Settings", dir.Path());
    writerKey.WriteString(first, "Value");

    std::atomic<bool> done = false;
    std::atomic<int> badReads = 0;
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
    {
        readers.emplace_back(
            [&]
            {
                // Each reader opens its own key, so the threads share nothing but the file.
                RegistryKey key("Settings", dir.Path());
                for (int i = 0; i < 5000 && !done; ++i)
                {
                    std::string value = key.ReadString("Value");
                    if (value != first && value != second)
                        ++badReads;
                }
            });
    }
    // The file starts with first and i = 0 writes second, so the values alternate and no write is
    // skipped as unchanged.
    for (int i = 0; i < 200; ++i)
        writerKey.WriteString(i % 2 ? first : second, "Value");
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(badReads, 0);
}

TEST(RegistryKeyTest, ProcessWideKeysLiveUnderTheConfigHome)
{
    TempDir dir;
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer from getenv; later the pointer serves only
    // to tell whether the variable was set.
    std::string saved = previous ? previous : "";
    const char* home = std::getenv("HOME");
    std::string savedHome = home ? home : "";
    ::setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    EXPECT_EQ(RegistryKey::DefaultRoot(), dir / "Corvanth Studios" / "Velmor");
    // A relative config home is ignored.
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    ::setenv("HOME", dir.Path().c_str(), 1);
    EXPECT_EQ(RegistryKey::DefaultRoot(), dir / ".config" / "Corvanth Studios" / "Velmor");
    ::setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);

    // The environment must already point into the temporary folder here, or the user's real
    // settings would be written.
    SettingsRegistryKey().WriteInt(1024, "Display.Width");
    ParentalControlsRegistryKey().WriteInt(2, "Play Mode");
    EXPECT_EQ(TempDir::ReadFile(dir / "Corvanth Studios" / "Velmor" / "Settings.txt"),
              "Display.Width=1024\n");
    EXPECT_EQ(TempDir::ReadFile(dir / "Corvanth Studios" / "Velmor" / "Parental Controls.txt"),
              "Play Mode=2\n");

    // A variable that was unset is removed again rather than left empty, since the two states
    // differ.
    if (home)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
    if (previous)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}
