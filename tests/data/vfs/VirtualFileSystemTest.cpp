/*
 * Exercises the virtual file system over real temporary folders: alias expansion, the containment
 * of paths in the root, the fallback between mounts, and the native streams that read and replace
 * files. The fixture builds a small data tree with one file beside it, mounts the tree and
 * registers two aliases, so its tests start from the same state. They open paths through the
 * mounts and compare the bytes or the exact exception text. Writes are mostly checked by reading
 * the disk directly, past the virtual layer. A truncating stream changes the named file only when
 * Close succeeds, so tests that write this way must call it first.
 */
#include "core/Exceptions.h"
#include "core/Text.h"
#include "data/vfs/DataDirectory.h"
#include "data/vfs/FileOperations.h"
#include "data/stream/NativeFileStream.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/Path.h"
#include "support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Corvanth;
using Corvanth::Testing::TempDir;

namespace
{

// Reads from the current position until Read returns 0, so the text is built from as many 64-byte
// blocks as the stream has, the last one possibly shorter.
std::string ReadStream(Stream& stream)
{
    std::string text;
    char block[64];
    while (const std::uint32_t got = stream.Read(block, sizeof(block)))
        text.append(block, got);
    return text;
}

// Callers name E and let F be deduced. An exception of type E, or derived from it, gives its
// message; any other type passes through to the test framework. When nothing is thrown, the
// returned marker makes the caller's comparison fail with a readable text.
template <typename E, typename F>
std::string ErrorText(F&& action)
{
    try
    {
        action();
    }
    catch (const E& error)
    {
        return error.what();
    }
    return "(no exception)";
}

class VirtualFileSystemTest : public ::testing::Test
{
protected:
    // The root is a folder inside the temporary one, which leaves room for outside.txt next to it:
    // the containment tests then aim at a file that really exists.
    VirtualFileSystemTest() : m_root(m_temp / "data")
    {
        m_temp.WriteFile("data/Gui/Forms/Main.xml", "main");
        m_temp.WriteFile("data/Gui/Art/Icons/Small/sword.png", "small sword");
        m_temp.WriteFile("data/Gui/Art/Icons/Mini/sword.png", "mini sword");
        m_temp.WriteFile("data/Maps/one.map", "1");
        m_temp.WriteFile("data/Maps/two.map", "2");
        m_temp.WriteFile("outside.txt", "outside");
        m_native = MakeRef<NativeFileSystem>(m_root.string());
        m_vfs = MakeRef<VirtualFileSystem>();
        m_vfs->Mount(m_native);
        // The prefix "icons:" is also the tail of "minicons:". Replacing it anywhere in a path
        // would turn "minicons:sword.png" into "minGui/Art/Icons/Small/sword.png".
        m_vfs->SetAlias("minicons:", "Gui/Art/Icons/Mini/");
        m_vfs->SetAlias("icons:", "Gui/Art/Icons/Small/");
    }

    std::string ReadVirtual(const std::string& path, std::uint32_t access = FileAccess::Read)
    {
        RefPtr<Stream> stream = m_vfs->Open(path, access);
        return ReadStream(*stream);
    }

    // Must stay declared before m_root, whose initializer uses it. It is also destroyed last,
    // after the file systems that work in its folder.
    TempDir m_temp;
    std::filesystem::path m_root;
    RefPtr<NativeFileSystem> m_native;
    RefPtr<VirtualFileSystem> m_vfs;
};

} // namespace

TEST_F(VirtualFileSystemTest, AliasesReplaceOnlyALeadingPrefix)
{
    struct Case
    {
        const char* path;
        const char* expanded;
    };
    // The last two paths contain "icons:" but do not begin with it, so they come back unchanged.
    const Case cases[] = {
        {"icons:sword.png", "Gui/Art/Icons/Small/sword.png"},
        {"minicons:sword.png", "Gui/Art/Icons/Mini/sword.png"},
        {"Gui/icons:sword.png", "Gui/icons:sword.png"},
        {"xicons:sword.png", "xicons:sword.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_vfs->ApplyAliases(c.path), c.expanded);
    EXPECT_EQ(ReadVirtual("icons:sword.png"), "small sword");
    EXPECT_EQ(ReadVirtual("minicons:sword.png"), "mini sword");
    // Aliases apply one after another in prefix order.
    m_vfs->SetAlias("a:", "b:");
    m_vfs->SetAlias("b:", "Maps/");
    // "a:one.map" becomes "b:one.map" and then "Maps/one.map". In the opposite order "b:" would
    // find nothing to replace and the path would end as "b:one.map".
    EXPECT_EQ(ReadVirtual("a:one.map"), "1");
}

TEST_F(VirtualFileSystemTest, MissingFilesReportThePathAsGiven)
{
    // The native file system answers "not here"; the virtual one, which nothing answered, reports
    // the path it was given and prints where it looked.
    EXPECT_EQ(m_native->Open("Gui/Art/Icons/Small/none.png", FileAccess::Read, *m_vfs), nullptr);
    // A missing folder, or a file where a folder is needed, counts as a plain miss too. Null
    // rather than an exception is what lets the search go on to another mount.
    EXPECT_EQ(m_native->Open("Gui/Nowhere/none.png", FileAccess::Read, *m_vfs), nullptr);
    EXPECT_EQ(m_native->Open("Maps/one.map/none.png", FileAccess::Read, *m_vfs), nullptr)
        << "a file where a folder should be";
    // The two reports differ: the line on stderr shows the path after alias expansion, the
    // exception the path as the caller wrote it.
    testing::internal::CaptureStderr();
    const std::string text =
        ErrorText<FileNotFoundException>([&] { m_vfs->Open("icons:none.png", FileAccess::Read); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "File not found! Gui/Art/Icons/Small/none.png\n");
    EXPECT_EQ(text, "File 'icons:none.png' was not found.");
    // With nothing mounted the search must still end in the same exception. Its stderr line is
    // captured only to keep it out of the test output.
    auto empty = MakeRef<VirtualFileSystem>();
    testing::internal::CaptureStderr();
    EXPECT_EQ(ErrorText<FileNotFoundException>([&] { empty->Open("icons:x", FileAccess::Read); }),
              "File 'icons:x' was not found.");
    testing::internal::GetCapturedStderr();
    EXPECT_THROW(OpenFile(nullptr, "x", FileAccess::Read), NullPointerException);
}

// The user's folder mounted over the data directory: a file missing from the later mount is
// looked for in the earlier one.
TEST_F(VirtualFileSystemTest, ASecondNativeMountFallsBackToTheFirstForMissingFiles)
{
    m_temp.WriteFile("user/Maps/one.map", "mine");
    m_temp.WriteFile("user/Gui/Art/Icons/Small/shield.png", "my shield");
    m_vfs->Mount(MakeRef<NativeFileSystem>((m_temp / "user").string()));

    EXPECT_EQ(ReadVirtual("Maps/one.map"), "mine") << "the later mount is asked first";
    EXPECT_EQ(ReadVirtual("Maps/two.map"), "2") << "missing from the user's folder";
    EXPECT_EQ(ReadVirtual("Gui/Forms/Main.xml"), "main") << "its folder missing from the user's folder";
    // Aliases are expanded whichever mount answers, so one alias reaches both folders: the sword
    // comes from the data directory and the shield from the user's.
    EXPECT_EQ(ReadVirtual("icons:sword.png"), "small sword");
    EXPECT_EQ(ReadVirtual("icons:shield.png"), "my shield");

    testing::internal::CaptureStderr();
    EXPECT_EQ(ErrorText<FileNotFoundException>([&] { m_vfs->Open("Maps/three.map", FileAccess::Read); }),
              "File 'Maps/three.map' was not found.");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "File not found! Maps/three.map\n") << "once";

    // A file that is there but cannot be opened is an error, not a miss: the search ends.
    std::filesystem::create_symlink("loop.map", m_temp / "user/Maps/loop.map");
    // The link above points to itself, so opening it fails with a link loop and not with "no such
    // file". This readable copy in the earlier mount is what a continued search would wrongly
    // return.
    m_temp.WriteFile("data/Maps/loop.map", "data's");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ErrorText<FileNotFoundException>([&] { m_vfs->Open("Maps/loop.map", FileAccess::Read); }),
              "File 'Maps/loop.map' was not found.");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "File not found! Maps/loop.map\n");

    // Writes go to the later mount and never fall through to the data directory.
    WriteAllText(*m_vfs, "Maps/new.map", "new");
    EXPECT_EQ(TempDir::ReadFile(m_temp / "user/Maps/new.map"), "new");
    EXPECT_FALSE(std::filesystem::exists(m_root / "Maps/new.map"));
    testing::internal::CaptureStderr();
    // Gui/Forms exists only in the data directory. The later mount lacks the folder and does not
    // create it, so the write fails instead of landing in the earlier mount.
    EXPECT_THROW(m_vfs->Open("Gui/Forms/Other.xml", FileAccess::CreateOrTruncate), FileNotFoundException);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(std::filesystem::exists(m_root / "Gui/Forms/Other.xml"));
}

TEST_F(VirtualFileSystemTest, MountingTwiceOrNullIsRefused)
{
    EXPECT_EQ(ErrorText<std::invalid_argument>([&] { m_vfs->Mount(m_native); }),
              "fileSystem: Already added.");
    EXPECT_THROW(m_vfs->Mount(nullptr), NullPointerException);
    // List on the virtual file system replaces what the vector held: if "stale" had stayed, the
    // two maps would make three names.
    std::vector<std::string> names{"stale"};
    m_vfs->List("Maps", names);
    EXPECT_EQ(names.size(), 2u); // listed once: the second mount was refused
}

TEST_F(VirtualFileSystemTest, PathsStayInsideTheDataDirectory)
{
    // A ".." is allowed as long as the resolved path is still below the root, and so is an
    // absolute path that points into it.
    EXPECT_EQ(ReadVirtual("Gui/../Gui/Forms/Main.xml"), "main");
    EXPECT_EQ(ReadVirtual((m_root / "Gui/Forms/Main.xml").string()), "main");
    struct Case
    {
        std::string path;
    };
    // The second path enters one folder and climbs two, ending beside the root. The fourth shows
    // that a backslash counts as a separator before the check. Each is refused with the security
    // message, not reported as a missing file.
    const Case refused[] = {{"../outside.txt"},
                            {"Gui/../../outside.txt"},
                            {(m_temp / "outside.txt").string()},
                            {"..\\outside.txt"},
                            {"/etc/passwd"}};
    for (const Case& c : refused)
        EXPECT_EQ(ErrorText<FileException>([&] { m_vfs->Open(c.path, FileAccess::Read); }),
                  "Security failure opening '" + c.path + "'.");
    // The extra access flag lifts the containment check for this one open.
    EXPECT_EQ(ReadVirtual("../outside.txt", FileAccess::Read | FileAccess::OutsideRoot), "outside");
    // A sibling whose name starts like the root is still outside it.
    m_temp.WriteFile("data2/x.txt", "x");
    EXPECT_THROW(m_vfs->Open("../data2/x.txt", FileAccess::Read), FileException);
}

TEST_F(VirtualFileSystemTest, BackslashesAndCaseDifferencesFindTheFile)
{
    EXPECT_EQ(ReadVirtual("Gui\\Forms\\Main.xml"), "main");
    EXPECT_EQ(ReadVirtual("gui/FORMS/main.XML"), "main");
    // With both spellings on disk, an exact match wins over one that differs in case, so each path
    // reaches its own file.
    m_temp.WriteFile("data/Maps/ONE.map", "upper");
    EXPECT_EQ(ReadVirtual("Maps/ONE.map"), "upper");
    EXPECT_EQ(ReadVirtual("Maps/one.map"), "1");
    // A new file goes into the existing folder whatever case the path uses.
    WriteAllText(*m_vfs, "gui/forms/New.xml", "new");
    // No second "gui/forms" folder appears: the existing names are used for the folders, and only
    // the new file takes its spelling from the path.
    EXPECT_EQ(TempDir::ReadFile(m_root / "Gui/Forms/New.xml"), "new");
}

TEST_F(VirtualFileSystemTest, ListNamesEntriesAndKeepsTheContainmentRule)
{
    std::vector<std::string> names;
    m_native->List("Maps", names);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Maps/one.map", "Maps/two.map"}));
    names.clear();
    // An empty path lists the root itself. Names are relative to the root, and outside.txt is
    // absent because it lies above it.
    m_native->List("", names);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Gui", "Maps"}));
    EXPECT_EQ(ErrorText<FileException>([&] { m_native->List("..", names); }),
              "Security failure opening '..'.");
    // Listing a missing folder throws, unlike Open on the same native file system, which answers
    // null for a miss.
    EXPECT_THROW(m_native->List("Nothing", names), std::filesystem::filesystem_error);
}

TEST_F(VirtualFileSystemTest, PathOpensThroughItsFileSystem)
{
    // The path keeps its text as given; the alias is resolved when it is opened.
    Path path(m_vfs, "icons:sword.png");
    EXPECT_EQ(path.GetText(), "icons:sword.png");
    EXPECT_EQ(path.GetFileSystem(), m_vfs);
    EXPECT_EQ(ReadStream(*path.Open(FileAccess::Read)), "small sword");
    EXPECT_THROW(Path(nullptr, "x"), NullPointerException);
}

TEST_F(VirtualFileSystemTest, NativeRootComesFromTheDataDirectory)
{
    SetDataDirectory(m_root.string() + "/");
    auto native = MakeRef<NativeFileSystem>();
    // The directory is changed before the root is examined: the file system took its root when it
    // was constructed, and later changes do not move it. The trailing slash is gone as well, since
    // a path ending in a slash would not compare equal to m_root.
    SetDataDirectory("");
    EXPECT_EQ(native->GetRoot(), m_root.lexically_normal());
    auto vfs = MakeRef<VirtualFileSystem>();
    vfs->Mount(native);
    EXPECT_EQ(ReadStream(*vfs->Open("Maps/two.map", FileAccess::Read)), "2");
    EXPECT_THROW(vfs->Open("../outside.txt", FileAccess::Read), FileException);
}

TEST(NativeFileStreamTest, AccessModesChooseOpenCreateOrTruncate)
{
    TempDir temp;
    const auto file = temp.WriteFile("f.bin", "0123456789");
    EXPECT_EQ(ErrorText<std::invalid_argument>([&] { NativeFileStream(file, 4, "f.bin"); }),
              "access: Invalid access mode.");
    {
        // Opening an existing file this way keeps its ten bytes, and GetAccess returns the mode
        // together with the option flag.
        NativeFileStream keep(file, FileAccess::OpenOrCreate | FileAccess::Sequential, "f.bin");
        EXPECT_EQ(keep.GetAccess(), 6u);
        EXPECT_EQ(keep.GetLength(), 10);
        // Three back from the end of ten is 7. The two bytes go to positions 7 and 8, leaving the
        // position at 9 with one old byte, the "9", still ahead.
        EXPECT_EQ(keep.Seek(-3, SeekOrigin::End), 7);
        EXPECT_EQ(keep.Write("ab", 2), 2u);
        EXPECT_TRUE(keep.HasMore());
        EXPECT_EQ(keep.Seek(0, SeekOrigin::Current), 9);
    }
    EXPECT_EQ(TempDir::ReadFile(file), "0123456ab9");
    {
        NativeFileStream created(temp / "new.bin", FileAccess::OpenOrCreate, "new.bin");
        EXPECT_EQ(created.GetLength(), 0);
        EXPECT_FALSE(created.HasMore());
    }
    EXPECT_TRUE(std::filesystem::exists(temp / "new.bin"));
    {
        // The stream starts empty at once, although the named file changes only at Close.
        NativeFileStream truncated(file, FileAccess::CreateOrTruncate, "f.bin");
        EXPECT_EQ(truncated.GetLength(), 0);
        EXPECT_EQ(truncated.Write("xy", 2), 2u);
        truncated.Close();
        EXPECT_FALSE(truncated.HasError());
    }
    EXPECT_EQ(TempDir::ReadFile(file), "xy");
    NativeFileStream reader(file, FileAccess::Read, "f.bin");
    // A null buffer is accepted only when no bytes are asked for.
    EXPECT_EQ(reader.Read(nullptr, 0), 0u);
    EXPECT_THROW(reader.Read(nullptr, 1), NullPointerException);
    EXPECT_EQ(reader.Write("z", 1), 0u); // the descriptor is read-only
    // A failed write returns 0 and raises a flag instead of throwing; the flag is cleared here so
    // that the next check sees only the seek's own failure.
    EXPECT_TRUE(reader.HasError());
    reader.ClearError();
    EXPECT_EQ(reader.Seek(-5, SeekOrigin::Begin), 0);
    EXPECT_TRUE(reader.HasError());
    // A target before the start merely sets the flag, but an unknown origin is a caller's mistake
    // and throws.
    EXPECT_THROW(reader.Seek(0, static_cast<SeekOrigin>(3)), std::invalid_argument);
}

// Replacement is all or nothing: an error before Close leaves the old file untouched, and a
// successful Close swaps in the new contents while keeping the file's permissions.
TEST(NativeFileStreamTest, FailedReplacementKeepsTheOldFile)
{
    TempDir temp;
    const auto file = temp.WriteFile("keep.txt", "old contents");
    ::chmod(file.c_str(), 0640);
    {
        NativeFileStream stream(file, FileAccess::CreateOrTruncate, "keep.txt");
        stream.Write("new", 3);
        stream.Seek(-1, SeekOrigin::Begin); // an I/O failure during the write
        // Close sees the error raised by the seek and drops the new contents, although the three
        // bytes themselves were written.
        stream.Close();
        EXPECT_TRUE(stream.HasError());
    }
    EXPECT_EQ(TempDir::ReadFile(file), "old contents");
    {
        NativeFileStream stream(file, FileAccess::CreateOrTruncate, "keep.txt");
        stream.Write("new", 3);
        EXPECT_EQ(TempDir::ReadFile(file), "old contents"); // not replaced before the close
        stream.Close();
        EXPECT_FALSE(stream.HasError());
    }
    EXPECT_EQ(TempDir::ReadFile(file), "new");
    // The keyword "struct" is needed because the function stat hides the type of the same name.
    struct stat status
    {
    };
    ::stat(file.c_str(), &status);
    // The mask removes the file type bits. The mode set by chmod must survive although the
    // contents were replaced.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    // One directory entry means that neither the failed nor the successful attempt left a
    // temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

// A writer that stops half-way, by returning early or by throwing, must not replace the file
// with its half: only an explicit, successful Close commits.
TEST_F(VirtualFileSystemTest, ReplacingWriteCommitsOnlyAtExplicitClose)
{
    struct WriterFailed
    {
    };
    const std::string original = "ORIGINAL CONTENT";
    // Each function takes the stream by value and so decides how it ends: by leaving the function,
    // by stack unwinding, or by an explicit reset. None of them calls Close.
    const std::vector<std::pair<const char*, std::function<void(RefPtr<Stream>)>>> abandoned = {
        {"released", [](RefPtr<Stream>) {}},
        {"unwound", [](RefPtr<Stream>) { throw WriterFailed(); }},
        {"reset", [](RefPtr<Stream> stream) { stream.Reset(); }},
    };
    for (const auto& [how, finish] : abandoned)
    {
        m_temp.WriteFile("data/Saved.txt", original);
        try
        {
            RefPtr<Stream> stream = m_vfs->Open("Saved.txt", FileAccess::CreateOrTruncate);
            ASSERT_EQ(stream->Write("PART", 4), 4u);
            // The move gives up this scope's reference, so the stream ends inside finish.
            finish(std::move(stream));
        }
        catch (const WriterFailed&)
        {
        }
        EXPECT_EQ(TempDir::ReadFile(m_root / "Saved.txt"), original) << how;
        // Nothing but the old file is left: the temporary file went with the stream.
        std::size_t entries = 0;
        // With start position 0, rfind can match only at the beginning, so a longer name starting
        // with "Saved.txt" is counted too. The comparison adds 1 or 0.
        for (const auto& entry : std::filesystem::directory_iterator(m_root))
            entries += entry.path().filename().string().rfind("Saved.txt", 0) == 0;
        EXPECT_EQ(entries, 1u) << how;
    }
    // The same four bytes with an explicit Close do replace the file, so Close is what makes the
    // difference to the cases above.
    RefPtr<Stream> stream = m_vfs->Open("Saved.txt", FileAccess::CreateOrTruncate);
    ASSERT_EQ(stream->Write("PART", 4), 4u);
    stream->Close();
    EXPECT_FALSE(stream->HasError());
    stream.Reset();
    EXPECT_EQ(TempDir::ReadFile(m_root / "Saved.txt"), "PART");
}

TEST_F(VirtualFileSystemTest, WholeFileOperationsMoveEveryByte)
{
    // A null source is valid for zero bytes and creates an empty file; with a length of 1 the same
    // call throws, as checked further down.
    WriteAllBytes(nullptr, *m_vfs, "Empty.bin", 0);
    EXPECT_EQ(ReadAllBytes(*m_vfs, "Empty.bin")->GetLength(), 0u);
    WriteAllTextWide(*m_vfs, "Maps/Wide.txt", u"Gr\u00FC\u00DFe");
    // The text is UTF-16 in memory and UTF-8 on disk: U+00FC becomes C3 BC and U+00DF becomes C3
    // 9F. The literal is split because the hex escape would otherwise take the "e" as another
    // digit.
    EXPECT_EQ(TempDir::ReadFile(m_root / "Maps/Wide.txt"), "Gr\xC3\xBC\xC3\x9F"
                                                           "e");
    EXPECT_EQ(ReadAllTextWide(*m_vfs, "Maps/Wide.txt"), u"Gr\u00FC\u00DFe");
    m_temp.WriteFile("data/Bom.txt", "\xEF\xBB\xBFx");
    // The narrow read returns the bytes unchanged, byte order mark included.
    EXPECT_EQ(ReadAllText(*m_vfs, "Bom.txt"), "\xEF\xBB\xBFx");
    // The byte FF never occurs in UTF-8, so the conversion to wide text must fail rather than
    // substitute a character.
    m_temp.WriteFile("data/Bad.txt", "\xFF");
    EXPECT_THROW(ReadAllTextWide(*m_vfs, "Bad.txt"), UnicodeException);
    EXPECT_EQ(ErrorText<RuntimeException>([&] { WriteAllBytes(nullptr, *m_vfs, "x.bin", 1); }),
              "Requirement not met.");
    EXPECT_EQ(ErrorText<FileException>([&] { WriteAllText(*m_vfs, "../outside.txt", "lost"); }),
              "Security failure opening '../outside.txt'.");
    EXPECT_EQ(TempDir::ReadFile(m_temp / "outside.txt"), "outside");
    EXPECT_THROW(ReadAllBytes(*m_vfs, "Missing.bin"), FileNotFoundException);
    EXPECT_THROW(WriteAllText(*m_vfs, "NoFolder/x.txt", "x"), FileNotFoundException);
}

TEST(SafeRelativePathTest, OutsideNamesCannotLeaveTheirFolder)
{
    struct Case
    {
        const char* name;
        bool safe;
    };
    // Two dots are refused only as a whole component: "a..b/c" passes, while "a/../b" fails even
    // though it would resolve inside the folder. Backslashes separate components too, and rooted,
    // drive-prefixed, empty and line-breaking names are refused.
    const Case cases[] = {
        {"Maps/one.map", true}, {"a..b/c", true}, {"..", false},  {"a/../b", false}, {"a\\..\\b", false},
        {"/etc/passwd", false}, {"\\x", false},   {"C:x", false}, {"a\nb", false},   {"", false},
        {"a/..", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsSafeRelativePath(c.name), c.safe) << c.name;
}
