/*
 * Tests archives as read-only file sources at three levels: the archive that hands out member
 * streams, the streams themselves, and the file system that serves an archive under a path prefix.
 * Most tests build an archive image in memory and wrap it in a stream. Entry streams share the
 * archive and keep it alive by reference, yet each has its own position and error flag. The last
 * tests mount archives over native folders to check search order and writes.
 */
#include "data/zgf/ZgfFileSystem.h"

#include "ZgfTestArchive.h"
#include "core/Exceptions.h"
#include "data/vfs/FileOperations.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/zgf/ZgfEntryStream.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <type_traits>

using namespace Corvanth;
using namespace Corvanth::Testing;

namespace
{

// With 7-byte blocks a 100-byte member takes 14 full reads and one of 2 bytes, so reads continue
// across block borders and end on a short one.
std::string ReadStream(Stream& stream)
{
    std::string text;
    char block[7];
    while (const std::uint32_t got = stream.Read(block, sizeof(block)))
        text.append(block, got);
    return text;
}

// The order matters, since a test picks Art/b.png by index 2. The empty member must still open as
// a stream and not look missing.
const ZgfMembers kMembers = {{"Forms/Main.xml", "archived main"},
                             {"Art/a.png", std::string(100, 'a')},
                             {"Art/b.png", std::string(5000, 'b')},
                             {"Empty", ""}};

} // namespace

TEST(ZgfArchiveTest, OpenEntryGivesMemberStreamsOrNull)
{
    auto archive = MakeRef<ZgfArchive>(StreamOver(BuildZgfImage(kMembers)));
    for (const auto& [name, data] : kMembers)
    {
        RefPtr<ZgfEntryStream> entry = archive->OpenEntry(name);
        ASSERT_TRUE(entry) << name;
        EXPECT_EQ(entry->GetLength(), static_cast<std::int64_t>(data.size()));
        EXPECT_EQ(entry->GetAccess(), FileAccess::Read);
        EXPECT_EQ(ReadStream(*entry), data);
        EXPECT_FALSE(entry->HasMore());
        EXPECT_FALSE(entry->HasError());
    }
    // A name that differs in case is as absent as an unknown one; both give null, not an
    // exception.
    EXPECT_FALSE(archive->OpenEntry("forms/main.xml"));
    EXPECT_FALSE(archive->OpenEntry("Missing"));
    archive->Preload();
    EXPECT_EQ(ReadStream(*archive->OpenEntry("Art/b.png")), kMembers[2].second);
}

// Every entry stream holds a reference to its archive, which would delete an archive on the stack
// or inside another object once the stream is released: archives are built only through MakeRef.
TEST(ZgfArchiveTest, ArchivesAreBuiltOnlyThroughMakeRef)
{
    // The inner parentheses keep the macro from splitting its argument at the comma in the
    // template list.
    EXPECT_FALSE((std::is_constructible_v<ZgfArchive, RefPtr<Stream>>));
    EXPECT_FALSE((std::is_constructible_v<ZgfArchive, RefPtr<MemoryStream>>));
    auto archive = MakeRef<ZgfArchive>(StreamOver(BuildZgfImage(kMembers)));
    {
        RefPtr<ZgfEntryStream> entry = archive->OpenEntry("Forms/Main.xml");
        // One reference is held here and one by the entry stream; the count falls back to 1 when
        // the entry leaves its scope.
        EXPECT_EQ(archive->GetRefCount(), 2);
    }
    EXPECT_EQ(archive->GetRefCount(), 1);
}

TEST(ZgfArchiveTest, UnreadableArchivesAreBadImages)
{
    // No bytes, unrelated text and an image cut off after 100 bytes all give the same exception.
    const std::string texts[] = {"", "not an archive at all, just text",
                                 BuildZgfImage(kMembers).substr(0, 100)};
    for (const std::string& bytes : texts)
    {
        try
        {
            MakeRef<ZgfArchive>(StreamOver(bytes));
            FAIL();
        }
        catch (const BadImageFormatException& error)
        {
            EXPECT_STREQ(error.what(), "Unable to open ZGF archive.");
        }
    }
    EXPECT_THROW(MakeRef<ZgfArchive>(nullptr), NullPointerException);
    try
    {
        // The file system reports the same failure with its prefix added, which tells several
        // mounted archives apart.
        ZgfFileSystem("Gui/", StreamOver("junk"));
        FAIL();
    }
    catch (const BadImageFormatException& error)
    {
        EXPECT_STREQ(error.what(), "Unable to open ZGF archive, prefix is Gui/.");
    }
    EXPECT_THROW(ZgfFileSystem("Gui/", nullptr), NullPointerException);
}

TEST(ZgfEntryStreamTest, SeeksFlagTargetsOutsideTheMember)
{
    auto archive = MakeRef<ZgfArchive>(StreamOver(BuildZgfImage(kMembers)));
    RefPtr<ZgfEntryStream> entry = archive->OpenEntry("Art/a.png");
    EXPECT_EQ(entry->Seek(40, SeekOrigin::Begin), 40);
    // Ten past the end of 100 returns the requested 110, but only the flag changes: the position
    // stays at 40, and the read below moves it to 41.
    EXPECT_EQ(entry->Seek(10, SeekOrigin::End), 110);
    EXPECT_TRUE(entry->HasError());
    EXPECT_EQ(entry->GetPosition(), 40);
    char byte = 0;
    EXPECT_EQ(entry->Read(&byte, 1), 1u); // a member read works while the flag is set
    entry->ClearError();
    // An unknown origin counts from the start: from position 41 or from the end the result would
    // be 46 or 105.
    EXPECT_EQ(entry->Seek(5, static_cast<SeekOrigin>(7)), 5);
    EXPECT_FALSE(entry->HasError());
    EXPECT_EQ(entry->Seek(-2, SeekOrigin::Current), 3);
    // 2^32 + 3 would land on 3 if only its low 32 bits were looked at.
    EXPECT_EQ(entry->Seek(0x100000003ll, SeekOrigin::Begin), 0x100000003ll);
    EXPECT_TRUE(entry->HasError());
    EXPECT_EQ(entry->GetPosition(), 3);
    entry->ClearError();
    // Writing is refused by returning 0 and setting the flag; a write of zero bytes asks for
    // nothing and leaves the flag alone.
    EXPECT_EQ(entry->Write("x", 1), 0u);
    EXPECT_TRUE(entry->HasError());
    entry->ClearError();
    EXPECT_EQ(entry->Write("x", 0), 0u);
    EXPECT_FALSE(entry->HasError());
}

TEST(ZgfEntryStreamTest, EntryStreamsOutliveTheirFileSystemAndInterleave)
{
    RefPtr<ZgfEntryStream> a;
    RefPtr<ZgfEntryStream> b;
    {
        // The file system is gone at the end of this block, so from then on the archive lives only
        // through the two streams.
        auto fileSystem = MakeRef<ZgfFileSystem>("", StreamOver(BuildZgfImage(kMembers)));
        a = fileSystem->GetArchive()->OpenEntry("Art/a.png");
        b = fileSystem->GetArchive()->OpenEntry("Art/b.png");
    }
    std::string fromA;
    std::string fromB;
    char block[3];
    // Forty rounds of 3 bytes ask for 120. The first member gives 33 full reads, then 1 byte, then
    // nothing; the second still has bytes left.
    for (int i = 0; i < 40; ++i)
    {
        fromA.append(block, a->Read(block, sizeof(block)));
        fromB.append(block, b->Read(block, sizeof(block)));
    }
    EXPECT_EQ(fromA, std::string(100, 'a'));
    EXPECT_EQ(fromB, std::string(120, 'b'));
}

TEST(ZgfEntryStreamTest, ThreadsReadingOneArchiveGetTheirOwnBytes)
{
    ZgfMembers members;
    // Each member repeats its own letter, so a byte from another thread's member shows up as a
    // mismatch.
    for (int i = 0; i < 8; ++i)
        members.emplace_back("m" + std::to_string(i), std::string(20000, static_cast<char>('A' + i)));
    auto archive = MakeRef<ZgfArchive>(StreamOver(BuildZgfImage(members)));
    std::vector<std::thread> threads;
    // Each thread writes only its own counter, so no lock is needed; the counters are read after
    // all joins.
    std::vector<int> wrong(members.size(), 0);
    for (std::size_t t = 0; t < members.size(); ++t)
    {
        // The index is copied because the loop changes it while threads run. The rest is captured
        // by reference and outlives them thanks to the joins.
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < 20; ++round)
                {
                    RefPtr<ZgfEntryStream> entry = archive->OpenEntry(members[t].first);
                    if (ReadStream(*entry) != members[t].second)
                        ++wrong[t];
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(members.size(), 0));
}

TEST(ZgfFileSystemTest, MountedArchiveShadowsLooseFilesForReadsOnly)
{
    TempDir temp;
    temp.WriteFile("data/Gui/Forms/Main.xml", "loose main");
    temp.WriteFile("data/Gui/Only/Loose.txt", "loose only");
    auto vfs = MakeRef<VirtualFileSystem>();
    vfs->Mount(MakeRef<NativeFileSystem>((temp / "data").string()));
    // Mounted last, the archive is asked first, and files it lacks fall through to the loose
    // folder.
    vfs->Mount(MakeRef<ZgfFileSystem>("Gui/", StreamOver(BuildZgfImage(kMembers))));
    EXPECT_EQ(ReadAllText(*vfs, "Gui/Forms/Main.xml"), "archived main");
    EXPECT_EQ(ReadAllText(*vfs, "Gui\\Forms\\Main.xml"), "archived main");
    EXPECT_EQ(ReadAllText(*vfs, "Gui/Only/Loose.txt"), "loose only");
    EXPECT_EQ(ReadAllText(*vfs, "gui/Forms/Main.xml"), "loose main"); // the prefix is case-sensitive
    // The archive does not take the write, so the loose file is replaced; later reads still find
    // the archived member.
    RefPtr<Stream> written = vfs->Open("Gui/Forms/Main.xml", FileAccess::CreateOrTruncate);
    EXPECT_TRUE(Stream::IsWritable(*written));
    written->Write("rewritten", 9);
    written->Close();
    EXPECT_EQ(TempDir::ReadFile(temp / "data/Gui/Forms/Main.xml"), "rewritten");
    EXPECT_EQ(ReadAllText(*vfs, "Gui/Forms/Main.xml"), "archived main");
    std::vector<std::string> names;
    vfs->List("Gui", names);
    EXPECT_EQ(names.size(), 2u); // the archive lists nothing
}

TEST(ZgfFileSystemTest, PackerArchiveMountsUnderEmptyPrefix)
{
    TempDir temp;
    temp.WriteFile("tree/Gui/Forms/Main.xml", "packed main");
    temp.WriteFile("tree/Maps/one.map", std::string(70000, 'm'));
    const std::string archive = (temp / "packed.zgf").string();
    // Runs the packer built with the project through the shell; the quotes keep paths with spaces
    // whole.
    const std::string command = std::string(VELMOR_BINARY_DIR) + "/src/data/zgfpack '" +
                                (temp / "tree").string() + "' '" + archive + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto vfs = MakeRef<VirtualFileSystem>();
    auto native = MakeRef<NativeFileSystem>(temp.Path().string());
    vfs->Mount(native);
    // The archive is opened through the file system before it is mounted there. The loose copies
    // lie under "tree/", so the paths below can only come from the archive.
    vfs->Mount(MakeRef<ZgfFileSystem>("", vfs->Open("packed.zgf", FileAccess::Read)));
    EXPECT_EQ(ReadAllText(*vfs, "Gui/Forms/Main.xml"), "packed main");
    EXPECT_EQ(ReadAllBytes(*vfs, "Maps/one.map")->GetLength(), 70000u);
}
