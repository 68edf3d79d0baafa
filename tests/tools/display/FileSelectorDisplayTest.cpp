// The file selector inside the running client: a real directory tree in a temporary folder,
// the name box typed into, the buttons clicked and the list walked as the map editor's user does.

#include "ToolsDisplaySupport.h"
#include "core/GC.h"
#include "core/Text.h"
#include "core/system/UserFolders.h"
#include "gui/controls/SForm.h"
#include "support/TempDir.h"
#include "tools/files/FileSelector.h"

#include <SDL.h>
#include <filesystem>

namespace Corvanth
{
namespace
{

using namespace Testing;

// Runs the file selector in a live client against a small directory tree and checks what it lists,
// what it accepts and how it closes. Show creates a selector, subscribes a recorder to its two
// events and hangs that recorder on the form. The recorder writes into these counters, which
// belong to the fixture, so they can still be read once the window is gone and they add up over
// several selectors in one test. The tests then type, click or select rows through the harness and
// compare the rows, the name box, the path and the counters.
struct SelectorCounts
{
    int accepted = 0;
    int cancelled = 0;
};

// Kept by the selector's form, so it lives exactly as long as the window it counts for.
class SelectorRecorder final : public TagValue
{
public:
    explicit SelectorRecorder(SelectorCounts& counts) : m_counts(counts) {}
    void OnAccepted() { ++m_counts.accepted; }
    void OnCancelled() { ++m_counts.cancelled; }
    std::size_t GetSize() const override { return sizeof(SelectorRecorder); }

private:
    // A reference into the fixture: TearDown stops the client before the fixture's members are
    // destroyed, so the counters outlast the events.
    SelectorCounts& m_counts;
};

const TagKey kRecorderTag("Selector Recorder");

class FileSelectorDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tree has a case for each listing rule: an upper-case extension, a foreign one, a
        // file without any, and two directories whose names differ in case. It is written before
        // the client starts, so every listing finds it complete.
        m_folder.WriteFile("b.map", "b");
        m_folder.WriteFile("A.MAP", "a");
        m_folder.WriteFile("nm3.map", "3");
        m_folder.WriteFile("notes.txt", "n");
        m_folder.WriteFile("README", "r");
        m_folder.WriteFile("maps/inner.map", "i");
        m_folder.WriteFile("Zone/z.map", "z");
        m_harness.Start();
        ASSERT_TRUE(m_harness.RunUntil(AccountLoginShown)) << m_harness.GetStandardError();
    }
    void TearDown() override
    {
        // The selector is garbage collected, so the pointer is only dropped, never deleted, and
        // this happens while the harness can still run calls.
        m_harness.Call([this](GuiManager*) { m_selector = nullptr; });
        m_harness.Stop();
    }

    // Shows a selector for the login window, listing the folder with the extension.
    void Show(const std::string& extension, const std::string& directory = {})
    {
        m_harness.Call(
            [&](GuiManager* manager)
            {
                m_selector = GC::New<FileSelector>();
                // An empty directory argument stands for the temporary folder. Directory and
                // extension are set before the window is shown, so the first rows a test reads
                // already follow them.
                m_selector->SetDirectory(directory.empty() ? m_folder.Path().string() : directory);
                m_selector->SetExtension(extension);
                auto* recorder = GC::New<SelectorRecorder>(m_recorder);
                m_selector->Accepted().Subscribe<&SelectorRecorder::OnAccepted>(recorder);
                m_selector->Cancelled().Subscribe<&SelectorRecorder::OnCancelled>(recorder);
                m_selector->Show(TopWindow(manager));
                // The tag is what ties the recorder to the form, as nothing in the fixture keeps a
                // pointer to it.
                m_selector->GetForm()->SetTagValue(kRecorderTag, recorder);
            });
        m_harness.RunPasses(2);
    }
    std::vector<std::u16string> Rows()
    {
        return m_harness.Call(
            [](GuiManager* manager)
            {
                std::vector<std::u16string> rows;
                auto* list = Find<ListBox>(manager, "Files");
                for (std::size_t i = 0; i < list->GetItemCount(); ++i)
                    rows.push_back(list->GetItemText(i));
                return rows;
            });
    }
    std::u16string NameBox()
    {
        return m_harness.Call([](GuiManager* manager) { return Find<TextBox>(manager, "Filename")->GetText(); });
    }
    bool IsShown()
    {
        // A closed form has no parent but can still be reached through the selector, so this works
        // after accepting or cancelling.
        return m_harness.Call([this](GuiManager*) { return m_selector->GetForm()->GetParent() != nullptr; });
    }
    // Types into the name box (emptied first) and presses Enter.
    void Enter(const std::string& text)
    {
        Fill(m_harness, "Filename", text);
        m_harness.Press(SDLK_RETURN);
        m_harness.RunPasses(2);
    }

    TempDir m_folder;
    ClientHarness m_harness;
    SelectorCounts m_recorder;
    FileSelector* m_selector = nullptr;
};

TEST_F(FileSelectorDisplayTest, ListsDirectoriesFirstThenFilesOfTheExtensionInByteOrder)
{
    Show(".map");
    // Byte order puts upper case first: Z (0x5A) comes before m (0x6D), and A (0x41) before b
    // (0x62). The extension itself matches in either case, so A.MAP is listed for .map, while
    // notes.txt and README are left out.
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"Zone", u"maps", u"A.MAP", u"b.map", u"nm3.map"}));
    m_harness.Call(
        [this](GuiManager*)
        {
            EXPECT_EQ(m_selector->GetForm()->GetText(), FromUtf8(m_folder.Path().string()));
            EXPECT_TRUE(m_selector->GetForm()->HasFlag(Element::Modal));
        });
    m_harness.SaveFrame("file-selector");

    // An empty extension lists only the files without one.
    m_harness.Call([this](GuiManager*) { m_selector->SetExtension(""); ASSERT_TRUE(m_selector->ListDirectory(m_folder.Path().string())); });
    // Directories are listed whatever the extension is; README is the one file in the folder
    // without an extension.
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"Zone", u"maps", u"README"}));
}

TEST_F(FileSelectorDisplayTest, ANameWithoutExtensionAcceptsTheFileWithIt)
{
    Show(".map");
    // No file is called plain nm3, so the selector's extension completes the name and the path
    // ends in nm3.map.
    Enter("nm3");
    EXPECT_EQ(m_recorder.accepted, 1);
    EXPECT_FALSE(IsShown());
    m_harness.Call([this](GuiManager*) { EXPECT_EQ(m_selector->GetPath(), (m_folder / "nm3.map").string()); });
}

TEST_F(FileSelectorDisplayTest, ASubDirectoryNameListsItAndAMissingNameIsSelectedForCorrection)
{
    Show(".map");
    // Entering a directory name moves the listing there and empties the box; it does not count as
    // accepting.
    Enter("maps");
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"inner.map"}));
    EXPECT_EQ(NameBox(), u"");

    Enter("nothing");
    EXPECT_EQ(m_recorder.accepted, 0);
    EXPECT_TRUE(IsShown());
    m_harness.Call(
        [](GuiManager* manager)
        {
            std::uint32_t start = 0, end = 0;
            // The 7 characters of "nothing" are all selected, so the next typing replaces the
            // wrong name.
            Find<TextBox>(manager, "Filename")->GetSelection(start, end);
            EXPECT_EQ(end - start, 7u) << "the whole name is selected";
        });

    // Up goes back to the folder; at the root it does nothing.
    m_harness.Click("Up");
    m_harness.RunPasses(2);
    EXPECT_EQ(Rows().size(), 5u);
    m_harness.Call(
        [this](GuiManager*)
        {
            ASSERT_TRUE(m_selector->ListDirectory("/"));
            m_selector->GoUp();
            EXPECT_EQ(m_selector->GetDirectory(), "/");
        });
}

// One path is a file and the other does not exist. ListDirectory returns false for both, and the
// directory, the title and the rows stay those of the last successful listing.
TEST_F(FileSelectorDisplayTest, AnUnreadableDirectoryChangesNothing)
{
    Show(".map");
    m_harness.Call(
        [this](GuiManager*)
        {
            EXPECT_FALSE(m_selector->ListDirectory((m_folder / "notes.txt").string()));
            EXPECT_FALSE(m_selector->ListDirectory((m_folder / "missing").string()));
            EXPECT_EQ(m_selector->GetDirectory(), m_folder.Path().string());
            EXPECT_EQ(m_selector->GetForm()->GetText(), FromUtf8(m_folder.Path().string()));
        });
    EXPECT_EQ(Rows().size(), 5u);
}

TEST_F(FileSelectorDisplayTest, SelectingRowsFillsTheBoxAndOkAcceptsTheSelection)
{
    Show(".map");
    // OK with an empty box and no selection does nothing.
    m_harness.Click("OK");
    m_harness.RunPasses(2);
    EXPECT_TRUE(IsShown());
    EXPECT_EQ(m_recorder.accepted, 0);

    // Row 0 is the directory Zone. With Zone, maps and A.MAP ahead of it, b.map is row 3.
    m_harness.Call([](GuiManager* manager) { Find<ListBox>(manager, "Files")->SetSelectedIndex(0); });
    EXPECT_EQ(NameBox(), u"") << "a directory clears the box";
    m_harness.Call([](GuiManager* manager) { Find<ListBox>(manager, "Files")->SetSelectedIndex(3); });
    EXPECT_EQ(NameBox(), u"b.map");
    // Selecting the row has already filled the box, so OK accepts b.map without anything being
    // typed.
    m_harness.Click("OK");
    m_harness.RunPasses(2);
    EXPECT_EQ(m_recorder.accepted, 1);
    m_harness.Call([this](GuiManager*) { EXPECT_EQ(m_selector->GetPath(), (m_folder / "b.map").string()); });
}

TEST_F(FileSelectorDisplayTest, CancelAndTheCloseRequestRaiseCancelled)
{
    Show(".map");
    m_harness.Click("Cancel");
    m_harness.RunPasses(2);
    EXPECT_EQ(m_recorder.cancelled, 1);
    EXPECT_FALSE(IsShown());

    // This is a new selector with a new recorder, but both recorders count into the same fixture
    // member, so Escape brings the total to 2.
    Show(".map");
    m_harness.Press(SDLK_ESCAPE);
    m_harness.RunPasses(2);
    EXPECT_EQ(m_recorder.cancelled, 2);
    EXPECT_FALSE(IsShown());
    EXPECT_EQ(m_recorder.accepted, 0);
}

// Needs no client: a selector can be created and asked for its directory before it has a window,
// and Show rejects a null element with an exception.
TEST(FileSelectorTest, StartsInTheDocumentsFolderAndRefusesANullElement)
{
    FileSelector* selector = GC::New<FileSelector>();
    EXPECT_EQ(selector->GetDirectory(), GetDocumentsDirectory());
    EXPECT_THROW(selector->Show(nullptr), NullPointerException);
}

} // namespace
} // namespace Corvanth
