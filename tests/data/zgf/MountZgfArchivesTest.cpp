/*
 * Checks how archives named in a settings object are mounted into a virtual file system. A key of
 * the form "ZGF[prefix]" gives the prefix and its value the archive's path. Tests first write
 * archives and settings below the mounted folder, then load the settings through the storage, run
 * the mounting and read through the file system to see which source answers.
 */
#include "data/zgf/MountZgfArchives.h"

#include "data/support/StorageTestSupport.h"
#include "core/Exceptions.h"
#include "data/vfs/FileOperations.h"
#include "data/zgf/Zgf.h"

#include <cstdio>
#include <map>

namespace Corvanth::Testing
{
namespace
{

class MountZgfArchivesTest : public StorageTest
{
protected:
    // Packs the members into a real archive file below the mounted folder.
    void WriteArchive(const std::string& name, const std::map<std::string, std::string>& members)
    {
        std::FILE* file = std::fopen((Folder() / name).c_str(), "w+b");
        ASSERT_NE(file, nullptr);
        ZgfContext* context = nullptr;
        ASSERT_GE(zgf_create(&context), 0);
        zgf_use_stdio(context, file);
        // The member count is given before the first member. The first failure stays in result and
        // skips the later steps, but the context is still destroyed and the file closed before
        // result is asserted.
        int result = zgf_write_begin(context, static_cast<std::uint32_t>(members.size()));
        for (const auto& member : members)
        {
            if (result >= 0)
                result = zgf_write_add(context, member.first.c_str(), member.second.data(),
                                       static_cast<std::uint32_t>(member.second.size()));
        }
        if (result >= 0)
            result = zgf_write_finish(context);
        // The context goes before the file it works on is closed.
        zgf_destroy(&context);
        ASSERT_EQ(std::fclose(file), 0);
        ASSERT_GE(result, 0);
    }

    StorageObject* Settings(const std::string& strings, const std::string& parentStrings = "")
    {
        Write("Gui/VFSBase.xml", Document("<Strings>" + parentStrings + "</Strings>"));
        std::string document = Document("<Strings>" + strings + "</Strings>");
        // The first "<Object" is the opening tag, as the closing one has a slash; its 7 characters
        // are replaced to add the parent.
        document.replace(document.find("<Object"), 7, "<Object Parent=\"Gui/VFSBase.xml\"");
        Write("Gui/VFS.xml", document);
        return m_storage->Get("Gui/VFS.xml");
    }

    std::string ReadVirtual(const std::string& path) { return ReadAllText(*m_fileSystem, path); }
};

TEST_F(MountZgfArchivesTest, MountsOwnKeysInKeyOrderSoTheGreatestPrefixIsSearchedFirst)
{
    WriteArchive("gui.zgf", {{"x", "gui x"}, {"Data/y", "shadowed"}});
    WriteArchive("data.zgf", {{"y", "data y"}});
    WriteArchive("all.zgf", {{"Gui/x", "empty prefix"}, {"z", "z"}});
    WriteArchive("inherited.zgf", {{"w", "w"}});
    Write("Gui/x", "from disk");
    StorageObject* settings = Settings("<String Key=\"ZGF[Gui/]\" Value=\"gui.zgf\"/>"
                                       "<String Key=\"ZGF[Data/]\" Value=\"data.zgf\"/>"
                                       "<String Key=\"ZGF[]\" Value=\"all.zgf\"/>"
                                       "<String Key=\"Other\" Value=\"x.zgf\"/>",
                                       "<String Key=\"ZGF[Old/]\" Value=\"inherited.zgf\"/>");
    MountZgfArchives(settings, m_fileSystem.Get());
    // "ZGF[]" is the greatest key ("]" sorts after the letters): that archive is asked first.
    EXPECT_EQ(ReadVirtual("Gui/x"), "empty prefix");
    // The archive with the empty prefix has no such member, so "Gui/" is next: without its prefix
    // the path is Data/y, found in gui.zgf.
    EXPECT_EQ(ReadVirtual("Gui/Data/y"), "shadowed");
    EXPECT_EQ(ReadVirtual("Data/y"), "data y");
    EXPECT_EQ(ReadVirtual("z"), "z");
    // This key exists only in the parent object, and inherited keys are not mounted.
    EXPECT_THROW(ReadVirtual("Old/w"), FileNotFoundException);
    // Case-sensitive prefixes: the request falls through to the data directory.
    Write("gui/x", "lower case on disk");
    EXPECT_EQ(ReadVirtual("gui/x"), "lower case on disk");
}

TEST_F(MountZgfArchivesTest, FailuresEndTheProcedureAndKeepEarlierMounts)
{
    WriteArchive("a.zgf", {{"m", "a"}});
    Write("bad.zgf", "not an archive at all, just text");
    // The keys run A, B, C. A is mounted, B fails and C is never reached; its missing file would
    // raise a different exception.
    StorageObject* settings = Settings("<String Key=\"ZGF[A/]\" Value=\"a.zgf\"/>"
                                       "<String Key=\"ZGF[B/]\" Value=\"bad.zgf\"/>"
                                       "<String Key=\"ZGF[C/]\" Value=\"missing.zgf\"/>");
    try
    {
        MountZgfArchives(settings, m_fileSystem.Get());
        FAIL();
    }
    catch (const BadImageFormatException& failure)
    {
        EXPECT_STREQ(failure.what(), "Unable to open ZGF archive, prefix is B/.");
    }
    EXPECT_EQ(ReadVirtual("A/m"), "a");

    // A missing archive file keeps its own exception type and is not reported as a bad image.
    StorageObject* missing = m_storage->CreateObject(nullptr);
    missing->SetString("ZGF[C/]", "missing.zgf");
    EXPECT_THROW(MountZgfArchives(missing, m_fileSystem.Get()), FileNotFoundException);
    EXPECT_THROW(MountZgfArchives(nullptr, m_fileSystem.Get()), NullPointerException);
    EXPECT_THROW(MountZgfArchives(missing, nullptr), NullPointerException);
}

} // namespace
} // namespace Corvanth::Testing
