// The strict INI dialect of the older data files: what loads, what fails, and the saved form.

#include "core/Exceptions.h"
#include "data/vfs/Path.h"
#include "support/ExpectThrowText.h"
#include "tools/legacy/IniFile.h"
#include "tools/support/LegacyRecord.h"

#include <gtest/gtest.h>

namespace Corvanth::Tools
{
namespace
{

using Testing::LegacyDataFolder;

class IniFileTest : public ::testing::Test
{
protected:
    IniFile* Open(const std::string& name)
    {
        return GC::New<IniFile>(MakeRef<Path>(RefPtr<VirtualFileSystem>(data.FileSystem()), name));
    }
    IniFile* Load(const std::string& text)
    {
        data.WriteFile("test.ini", text);
        IniFile* ini = Open("test.ini");
        ini->Load();
        return ini;
    }

    LegacyDataFolder data;
};

TEST_F(IniFileTest, ReadsEntriesWhateverTheLineEnds)
{
    struct Case
    {
        std::string text;
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"[Descriptions]\r\nFire Ball=A ball of fire.\r\n", "Descriptions", "Fire Ball", "A ball of fire."},
        {"[Descriptions]\nFire Ball=A ball of fire.\n", "Descriptions", "Fire Ball", "A ball of fire."},
        {"[Descriptions]\rFire Ball=A ball of fire.\r", "Descriptions", "Fire Ball", "A ball of fire."},
        {"[Descriptions]\r\nFire Ball=A ball of fire.", "Descriptions", "Fire Ball", "A ball of fire."},
        {"[s]\r\nk=1\r\nk=2\r\n", "s", "k", "2"},
        {"[s]\r\nk=\r\n", "s", "k", ""},
        // A tab after the value ends it; a blank belongs to it.
        {"[s]\r\nk=v\t\r\n", "s", "k", "v"},
        {"[s]\r\nk=v \r\n", "s", "k", "v "},
        {"[s]\r\n k = v\r\n", "s", " k ", " v"},
        {"[s]\r\n  \r\nk=v\r\n", "s", "k", "v"},
        {"[s]\r\nk=x\r\n[t]\r\nk=y\r\n[s]\r\nj=(50%) \"it's\", ok! a\\b+c\r\n", "s", "j", "(50%) \"it's\", ok! a\\b+c"},
        // Everything after a zero byte is never read.
        {std::string("[s]\r\nk=v\r\n\0;garbage\x80", 21), "s", "k", "v"},
    };
    for (const Case& test : cases)
    {
        IniFile* ini = Load(test.text);
        EXPECT_TRUE(ini->HasKey(test.section, test.key)) << test.text;
        EXPECT_EQ(ini->GetValue(test.section, test.key), test.value) << test.text;
    }

    IniFile* twice = Load("[s]\r\nk=1\r\nk=2\r\n");
    EXPECT_EQ(twice->GetSections().at("s").size(), 1u);
    EXPECT_EQ(Load("[s]\r\nk=\r\n")->GetInteger("s", "k"), 0);
    EXPECT_EQ(Load("[Opts]\r\ncount=12\r\n")->GetInteger("Opts", "count"), 12);
    EXPECT_EQ(Load("[s]\r\nk=x\r\n[t]\r\nk=y\r\n[s]\r\nj=z\r\n")->GetSections().at("s").size(), 2u);
    EXPECT_TRUE(Load("")->GetSections().empty());
    // Names and keys are compared byte by byte.
    IniFile* cased = Load("[s]\r\nName=1\r\n");
    EXPECT_FALSE(cased->HasKey("s", "name"));
    EXPECT_FALSE(cased->HasKey("s", "Name "));
    EXPECT_FALSE(cased->HasSection("S"));
    EXPECT_EQ(cased->GetValue("missing", "Name"), "");
}

TEST_F(IniFileTest, AnyOtherTextFailsTheWholeLoad)
{
    const std::string cases[] = {
        "\r\n[s]\r\nk=v\r\n",         // an empty line before the first header
        ";x\r\n[s]\r\n",              // no comments
        "#x\r\n[s]\r\n",
        "k=v\r\n[s]\r\n",             // an entry before any header
        "[s]\r\na=b:c\r\n",           // ":" is not a value byte
        "[s]\r\nk=\x80\r\n",          // nor is any byte of 0x80 and above
        "[s\x80]\r\nk=v\r\n",
        "\xEF\xBB\xBF[s]\r\nk=v\r\n", // a byte-order mark
        "[s]\r\n  ",                  // a last line of blanks needs its line end
        "[s]\r\n\tk=v\r\n",           // a tab cannot start a key
        "[s]\r\nk=v=w\r\n",
        "[s] x\r\n",
    };
    for (const std::string& text : cases)
    {
        data.WriteFile("test.ini", text);
        IniFile* ini = Open("test.ini");
        Testing::ExpectThrowText<BadImageFormatException>([ini] { ini->Load(); }, "Parsing error reading INI file.");
    }
    // The line end after a last line of blanks is enough; a header alone makes no section.
    EXPECT_FALSE(Load("[s]\r\n  \r\n")->HasSection("s"));
    EXPECT_EQ(Load("[s]\r\n  \r\nk=v")->GetValue("s", "k"), "v");
}

TEST_F(IniFileTest, EntriesBeforeTheFaultStayLoaded)
{
    data.WriteFile("test.ini", "[s]\r\nfirst=1\r\nsecond=2:3\r\nthird=3\r\n");
    IniFile* ini = Open("test.ini");
    ini->SetValue("old", "k", "v");
    EXPECT_THROW(ini->Load(), BadImageFormatException);
    EXPECT_EQ(ini->GetValue("s", "first"), "1");
    // The failing line's value was stored before the rest of its line failed.
    EXPECT_EQ(ini->GetValue("s", "second"), "2");
    EXPECT_FALSE(ini->HasKey("s", "third"));
    EXPECT_FALSE(ini->HasSection("old"));
}

TEST_F(IniFileTest, SavesSectionsInOrderAndLoadsThemBack)
{
    IniFile* ini = Open("saved.ini");
    ini->SetValue("b", "y", "2");
    ini->SetValue("b", "x", "1");
    ini->SetValue("a", "k", "v w");
    ini->Save();
    EXPECT_EQ(data.Read("saved.ini"), "[a]\r\nk=v w\r\n\r\n[b]\r\nx=1\r\ny=2\r\n\r\n");

    IniFile* loaded = Open("saved.ini");
    loaded->Load();
    EXPECT_EQ(loaded->GetSections(), ini->GetSections());
    loaded->Clear();
    EXPECT_FALSE(loaded->HasSection("a"));
}

TEST_F(IniFileTest, MissingFileAndNullPathFail)
{
    IniFile* ini = Open("missing.ini");
    EXPECT_THROW(ini->Load(), FileNotFoundException);
    Testing::ExpectThrowText<NullPointerException>([] { GC::New<IniFile>(RefPtr<Path>()); }, "path: Must not be null.");
}

} // namespace
} // namespace Corvanth::Tools
