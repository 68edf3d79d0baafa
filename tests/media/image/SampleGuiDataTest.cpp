// The sample GUI data under data/: every settings file and key that the GUI reads, every skin,
// icon and cursor picture that it names (in that exact spelling, decoding as PNG with sides of
// whole GUI units), and the art script's repeatable output. data/ is only read.

#include "media/support/MediaTestSupport.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/vfs/FileOperations.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "media/image/PngCodec.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

namespace fs = std::filesystem;
using Testing::RunTool;
using Testing::TempDir;

// Checks that the sample GUI data can be used by the code that reads it. Two tables drive most of
// the work: rows of kSettings go through CheckKey, which opens the settings file and judges the
// value by its kind, and rows of kArt go through DecodePng, which loads the picture and hands back
// its pixel size. Both work on one virtual file system that the fixture mounts on the data folder.
// The tests of the sample form scan its layout as plain text and then look up what it names. The
// last test runs the art script twice into temporary folders and compares bytes with the data
// folder.
const fs::path kSource(VELMOR_SOURCE_DIR);
const fs::path kData = kSource / "data";
// Picture pixels for each GUI unit along one side, the 4 of "@4x" in the file names. A border
// piece of 20 x 20 units must therefore be stored as 80 x 80 pixels.
constexpr int kArtScale = 4;

// What a settings key must hold.
enum class Kind
{
    EmptyText,     // a text key present with no text
    LanguageFile,  // a text naming a language document
    Colour,        // floats Name.R, Name.G, Name.B (and Name.A) between 0 and 1
    ColourName,    // a text naming a colour of "Gui/Colors.xml"
    FontName,      // a text naming a face of "Gui/Fonts.xml"
    FontFile,      // a text naming a TrueType file
    FontSize,      // an integer point size from 1 to 160
    PositiveFloat, // a float above 0
    Delay,         // a float of at least 0
    Count,         // an integer of at least 0
    EmptyArray,    // an integer array length of 0
    Cursor,        // a cursor image path with its frames and hot spot
    SoundFile,     // a text naming a WAV file
};

// One row of kSettings. For most kinds the key itself holds the value, but for Kind::Colour it is
// only a prefix: "White" stands for "White.R", "White.G", "White.B" and "White.A". For
// Kind::Cursor the key holds the picture path, and further keys such as "Wait.Frames" and
// "Wait.Hotspot" hang from it.
struct SettingsKey
{
    const char* file;
    const char* key;
    Kind kind;
};

// Every settings file and key that the GUI manager, the cursors, the controls and the text
// styles read, with what each must hold.
const SettingsKey kSettings[] = {
    {"Gui/Settings.User.xml", "Language", Kind::EmptyText},
    {"Gui/Languages.xml", "English", Kind::LanguageFile},
    {"Gui/Languages.xml", "Dutch", Kind::LanguageFile},
    {"Gui/Colors.xml", "White", Kind::Colour},
    {"Gui/Colors.xml", "Selection", Kind::Colour},
    {"Gui/Colors.xml", "Highlight", Kind::Colour},
    {"Gui/Fonts.xml", "Sans", Kind::FontFile},
    {"Gui/Fonts.xml", "Sans Bold", Kind::FontFile},
    {"Gui/Fonts.xml", "Cursive.Sans", Kind::FontFile},
    {"Gui/Fonts.xml", "Cursive.Sans Bold", Kind::FontFile},
    {"Gui/Fonts.xml", "Cursive.Sans.Scale", Kind::PositiveFloat},
    {"Gui/Fonts.xml", "Cursive.Sans Bold.Scale", Kind::PositiveFloat},
    {"Gui/Precache.xml", "string-array:PC1.Length", Kind::EmptyArray},
    {"Gui/Precache.xml", "string-array:Object.Length", Kind::EmptyArray},
    {"Gui/Cursors.xml", "Default", Kind::Cursor},
    {"Gui/Cursors.xml", "Wait", Kind::Cursor},
    {"Gui/Cursors.xml", "Text", Kind::Cursor},
    {"Gui/Cursors.xml", "Drag and Drop", Kind::Cursor},
    {"Gui/Controls/Button.xml", "Click.Sound.Default", Kind::SoundFile},
    {"Gui/Controls/Button.xml", "Selection.Color.Default", Kind::ColourName},
    {"Gui/Controls/Button.xml", "Highlight.Color.Default", Kind::ColourName},
    {"Gui/Controls/Label.xml", "Font.Default", Kind::FontName},
    {"Gui/Controls/Label.xml", "Font.Size.Default", Kind::FontSize},
    {"Gui/Controls/SButton.xml", "Font.Default", Kind::FontName},
    {"Gui/Controls/SButton.xml", "Font.Size.Default", Kind::FontSize},
    {"Gui/Controls/SButton.xml", "Hotkey.Font.Default", Kind::FontName},
    {"Gui/Controls/SButton.xml", "Hotkey.Font.Size.Default", Kind::FontSize},
    {"Gui/Controls/TextBox.xml", "Font.Default", Kind::FontName},
    {"Gui/Controls/TextBox.xml", "Font.Size.Default", Kind::FontSize},
    {"Gui/Controls/TextBox.xml", "Selection.Color.Default", Kind::ColourName},
    {"Gui/Controls/ListBox.xml", "Font.Default", Kind::FontName},
    {"Gui/Controls/ListBox.xml", "Font.Size.Default", Kind::FontSize},
    {"Gui/Controls/ListBox.xml", "Selection.Color.Default", Kind::ColourName},
    {"Gui/Controls/MenuItem.xml", "Selection.Color.Default", Kind::ColourName},
    {"Gui/Controls/CheckBox.xml", "Spacing.X", Kind::Count},
    {"Gui/Controls/QuickAccessZone.xml", "Transition.Delay", Kind::Delay},
    {"Gui/Controls/QuickAccessZone.xml", "Selection.Color.Default", Kind::ColourName},
    {"Gui/Controls/QuickAccessCollection.xml", "Icon.Width.Default", Kind::Count},
    {"Gui/Controls/QuickAccessCollection.xml", "Icon.Height.Default", Kind::Count},
    {"Gui/Styles/Title.xml", "Font", Kind::FontName},
    {"Gui/Styles/Title.xml", "Font Size", Kind::FontSize},
    {"Gui/Styles/Body.xml", "Font", Kind::FontName},
    {"Gui/Styles/Body.xml", "Font Size", Kind::FontSize},
};

// The language keys that the GUI looks up itself (list formatting and the text-box menus).
const char* const kLanguageKeys[] = {
    "Translation.LocalizedName",
    "List.2",
    "List.N",
    "List.NOthers",
    "List.Separator",
    "Undo",
    "Redo",
    "Cut",
    "Copy",
    "Paste",
    "Delete",
    "SelectAll",
    "CommandLine.Previous",
    "CommandLine.Next",
};

// One row of kArt. The two sides are checked apart, so a row may fix one and leave the other free:
// a scroll bar piece with 0 and 16 must be 64 pixels high, while its width only has to be a
// multiple of 4 pixels.
struct Art
{
    const char* path;
    // The size in GUI units that the controls draw it at; 0 where they take the picture's own.
    int width;
    int height;
};

// Every skin, icon and menu-icon picture that the controls name, spelt as they spell it.
const Art kArt[] = {
    {"Gui/Art/Skin/Background@4x.png", 0, 0},
    {"Gui/Art/Skin/Border-U@4x.png", 20, 20},
    {"Gui/Art/Skin/Border-D@4x.png", 20, 20},
    {"Gui/Art/Skin/Border-L@4x.png", 20, 20},
    {"Gui/Art/Skin/Border-R@4x.png", 20, 20},
    {"Gui/Art/Skin/Border-UL@4x.png", 20, 20},
    {"Gui/Art/Skin/Border-DL@4x.png", 20, 20},
    {"Gui/Art/Skin/Border-UR@4x.png", 20, 20},
    {"Gui/Art/Skin/Border-DR@4x.png", 20, 20},
    {"Gui/Art/Skin/Topbar-Large-L@4x.png", 0, 0},
    {"Gui/Art/Skin/Topbar-Middle@4x.png", 0, 0},
    {"Gui/Art/Skin/Topbar-Large-R@4x.png", 0, 0},
    {"Gui/Art/Skin/Topbar-Small-L@4x.png", 0, 0},
    {"Gui/Art/Skin/Topbar-Small-R@4x.png", 0, 0},
    {"Gui/Art/Skin/Titlebar-L@4x.png", 0, 0},
    {"Gui/Art/Skin/Titlebar-R@4x.png", 0, 0},
    {"Gui/Art/Skin/Close@4x.png", 0, 0},
    {"Gui/Art/Skin/Close (glow)@4x.png", 0, 0},
    {"Gui/Art/Skin/Maximize@4x.png", 0, 0},
    {"Gui/Art/Skin/Maximize (glow)@4x.png", 0, 0},
    {"Gui/Art/Skin/Resize@4x.png", 0, 0},
    {"Gui/Art/Skin/Resize (glow)@4x.png", 0, 0},
    {"Gui/Art/Skin/HScroll-L-Back@4x.png", 0, 16},
    {"Gui/Art/Skin/HScroll-M-Back@4x.png", 0, 16},
    {"Gui/Art/Skin/HScroll-R-Back@4x.png", 0, 16},
    {"Gui/Art/Skin/HScroll-L@4x.png", 0, 16},
    {"Gui/Art/Skin/HScroll-L (glow)@4x.png", 0, 16},
    {"Gui/Art/Skin/HScroll-R@4x.png", 0, 16},
    {"Gui/Art/Skin/HScroll-R (glow)@4x.png", 0, 16},
    {"Gui/Art/Skin/VScroll-U-Back@4x.png", 16, 0},
    {"Gui/Art/Skin/VScroll-M-Back@4x.png", 16, 0},
    {"Gui/Art/Skin/VScroll-D-Back@4x.png", 16, 0},
    {"Gui/Art/Skin/VScroll-U@4x.png", 16, 0},
    {"Gui/Art/Skin/VScroll-U (glow)@4x.png", 16, 0},
    {"Gui/Art/Skin/VScroll-D@4x.png", 16, 0},
    {"Gui/Art/Skin/VScroll-D (glow)@4x.png", 16, 0},
    {"Gui/Art/Skin/VScroll-D (to the end)@4x.png", 16, 0},
    {"Gui/Art/Skin/VScroll-D (to the end glow)@4x.png", 16, 0},
    {"Gui/Art/Skin/Scroll Ball@4x.png", 16, 16},
    {"Gui/Art/Skin/Scroll Ball (glow)@4x.png", 16, 16},
    {"Gui/Art/Skin/Scroll Slider@4x.png", 0, 28},
    {"Gui/Art/Skin/Scroll Slider (glow)@4x.png", 0, 28},
    {"Gui/Art/Skin/Button-L@4x.png", 20, 30},
    {"Gui/Art/Skin/Button-M@4x.png", 0, 30},
    {"Gui/Art/Skin/Button-R@4x.png", 20, 30},
    {"Gui/Art/Skin/Button-Glow-L@4x.png", 20, 30},
    {"Gui/Art/Skin/Button-Glow-M@4x.png", 0, 30},
    {"Gui/Art/Skin/Button-Glow-R@4x.png", 20, 30},
    {"Gui/Art/Skin/Button-Pressed-L@4x.png", 20, 30},
    {"Gui/Art/Skin/Button-Pressed-M@4x.png", 0, 30},
    {"Gui/Art/Skin/Button-Pressed-R@4x.png", 20, 30},
    {"Gui/Art/Skin/Button-Pressed-Glow-L@4x.png", 20, 30},
    {"Gui/Art/Skin/Button-Pressed-Glow-M@4x.png", 0, 30},
    {"Gui/Art/Skin/Button-Pressed-Glow-R@4x.png", 20, 30},
    {"Gui/Art/Skin/TabButton-L@4x.png", 20, 28},
    {"Gui/Art/Skin/TabButton-M@4x.png", 0, 28},
    {"Gui/Art/Skin/TabButton-R@4x.png", 20, 28},
    {"Gui/Art/Skin/TabButton-Glow-L@4x.png", 20, 28},
    {"Gui/Art/Skin/TabButton-Glow-M@4x.png", 0, 28},
    {"Gui/Art/Skin/TabButton-Glow-R@4x.png", 20, 28},
    {"Gui/Art/Skin/TabButton-Active-L@4x.png", 20, 28},
    {"Gui/Art/Skin/TabButton-Active-M@4x.png", 0, 28},
    {"Gui/Art/Skin/TabButton-Active-R@4x.png", 20, 28},
    {"Gui/Art/Skin/CheckBox@4x.png", 0, 0},
    {"Gui/Art/Skin/CheckBox (checked)@4x.png", 0, 0},
    {"Gui/Art/Skin/CheckBox (glow)@4x.png", 0, 0},
    {"Gui/Art/Skin/CheckBox (checked glow)@4x.png", 0, 0},
    {"Gui/Art/Skin/RadioBox@4x.png", 0, 0},
    {"Gui/Art/Skin/RadioBox (checked)@4x.png", 0, 0},
    {"Gui/Art/Skin/RadioBox (glow)@4x.png", 0, 0},
    {"Gui/Art/Skin/RadioBox (checked glow)@4x.png", 0, 0},
    {"Gui/Art/Skin/Text-L@4x.png", 0, 0},
    {"Gui/Art/Skin/Text-L-Circle@4x.png", 0, 0},
    {"Gui/Art/Skin/Text-L-Shield@4x.png", 0, 0},
    {"Gui/Art/Skin/Text-L-Stat@4x.png", 0, 0},
    {"Gui/Art/Skin/Text-L-Decorative@4x.png", 0, 0},
    {"Gui/Art/Skin/Text-M@4x.png", 0, 0},
    {"Gui/Art/Skin/Text-R@4x.png", 0, 0},
    {"Gui/Art/Skin/Text-R-Decorative@4x.png", 0, 0},
    {"Gui/Art/Skin/Borders/IconBorder@4x.png", 36, 36},
    {"Gui/Art/Skin/Borders/IconBorder-Decorative@4x.png", 36, 36},
    {"Gui/Art/Skin/Borders/IBorder-UL@4x.png", 0, 0},
    {"Gui/Art/Skin/Borders/IBorder-TOP@4x.png", 0, 0},
    {"Gui/Art/Skin/Borders/IBorder-UR@4x.png", 0, 0},
    {"Gui/Art/Skin/Borders/IBorder-RGT@4x.png", 0, 0},
    {"Gui/Art/Skin/Borders/IBorder-DR@4x.png", 0, 0},
    {"Gui/Art/Skin/Borders/IBorder-BOT@4x.png", 0, 0},
    {"Gui/Art/Skin/Borders/IBorder-DL@4x.png", 0, 0},
    {"Gui/Art/Skin/Borders/IBorder-LFT@4x.png", 0, 0},
    // The decorative border pieces carry no "@4x" in their names.
    {"Gui/Art/Skin/Borders/IBorder-UL-Decorative.png", 0, 0},
    {"Gui/Art/Skin/Borders/IBorder-U-Decorative.png", 0, 0},
    {"Gui/Art/Skin/Borders/IBorder-UR-Decorative.png", 0, 0},
    {"Gui/Art/Skin/Borders/IBorder-R-Decorative.png", 0, 0},
    {"Gui/Art/Skin/Borders/IBorder-DR-Decorative.png", 0, 0},
    {"Gui/Art/Skin/Borders/IBorder-D-Decorative.png", 0, 0},
    {"Gui/Art/Skin/Borders/IBorder-DL-Decorative.png", 0, 0},
    {"Gui/Art/Skin/Borders/IBorder-L-Decorative.png", 0, 0},
    {"Gui/Art/Skin/Dividers/HDiv-L@4x.png", 0, 12},
    {"Gui/Art/Skin/Dividers/HDiv-R@4x.png", 0, 12},
    {"Gui/Art/Skin/Dividers/HDiv-M@4x.png", 0, 12},
    {"Gui/Art/Skin/Dividers/HDiv@4x.png", 0, 12},
    {"Gui/Art/Skin/Dividers/VDiv-T@4x.png", 12, 0},
    {"Gui/Art/Skin/Dividers/VDiv-B@4x.png", 12, 0},
    {"Gui/Art/Skin/Dividers/VDiv-M@4x.png", 12, 0},
    {"Gui/Art/Skin/Dividers/VDiv@4x.png", 12, 0},
    {"Gui/Art/Skin/ExpBars/Empty-L@4x.png", 0, 32},
    {"Gui/Art/Skin/ExpBars/Empty-R@4x.png", 0, 32},
    {"Gui/Art/Skin/ExpBars/Empty-M@4x.png", 0, 32},
    {"Gui/Art/Skin/ExpBars/Empty@4x.png", 0, 32},
    {"Gui/Art/Skin/ExpBars/Experience-L@4x.png", 0, 32},
    {"Gui/Art/Skin/ExpBars/Experience-R@4x.png", 0, 32},
    {"Gui/Art/Skin/ExpBars/Experience-M@4x.png", 0, 32},
    {"Gui/Art/Skin/ExpBars/Experience@4x.png", 0, 32},
    {"Gui/Art/Skin/MiniButtons/Close@4x.png", 24, 24},
    {"Gui/Art/Skin/MiniButtons/Close-Pressed@4x.png", 24, 24},
    {"Gui/Art/Skin/MiniButtons/Close-Glow@4x.png", 24, 24},
    {"Gui/Art/Skin/MiniButtons/Close-Pressed-Glow@4x.png", 24, 24},
    {"icons:stat-damage@4x.png", 0, 0},
    {"minicons:arrow-up@4x.png", 0, 0},
    {"minicons:arrow-down@4x.png", 0, 0},
    {"minicons:arrow-left@4x.png", 0, 0},
    {"minicons:arrow-right@4x.png", 0, 0},
    {"minicons:cut@4x.png", 0, 0},
    {"minicons:copy@4x.png", 0, 0},
    {"minicons:paste@4x.png", 0, 0},
    {"minicons:close-no-2@4x.png", 0, 0},
};

// The element and command names that the sample form must use at least this often.
const std::pair<const char*, int> kFormElements[] = {
    {"Form", 1},
    {"VStack", 1},
    {"HStack", 1},
    {"Label", 1},
    {"Button", 1},
    {"SButton", 1},
    {"CheckBox", 1},
    {"RadioBox", 2},
    {"STabBook", 1},
    {"TabPage", 2},
    {"ScrollableControl", 1},
    {"ListBox", 1},
    {"Item", 1},
    {"TextBox", 1},
    {"CommandLine", 1},
    {"MenuBar", 1},
    {"QuickAccessCollection", 1},
    {"Animation", 1},
    {"Event", 1},
    {"If", 1},
    {"Else", 1},
    {"Set", 1},
};

std::string Expand(const std::string& path)
{
    for (const auto& [alias, folder] :
         {std::pair{"icons:", "Gui/Art/Icons/Small/"}, std::pair{"minicons:", "Gui/Art/Icons/Mini/"}})
    {
        // Searching backwards from position 0 can match only at the very start. A plain search
        // would also find "icons:" inside "minicons:", at position 3, and would send the mini
        // icons to the wrong folder.
        if (path.rfind(alias, 0) == 0)
            return folder + path.substr(std::string(alias).size());
    }
    return path;
}

// The size of a decoded picture in pixels, not GUI units. It stays 0 x 0 when the file is missing
// or does not decode, after DecodePng has already recorded the failure.
struct Decoded
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// GoogleTest builds a new fixture for each test, so no test sees documents that another one opened
// in the storage. The helpers record failures themselves and mostly return normally, which lets
// the loops in the tests go on and report several bad entries in one run.
class SampleGuiDataTest : public ::testing::Test
{
protected:
    SampleGuiDataTest() : m_fileSystem(MakeRef<VirtualFileSystem>())
    {
        // Paths given to the storage and to the file system are relative to the data folder from
        // here on, which is why the tables say "Gui/..." without a root. The mount and the aliases
        // are set before the storage is made on top of them.
        m_fileSystem->Mount(MakeRef<NativeFileSystem>(kData.string()));
        m_fileSystem->SetAlias("icons:", "Gui/Art/Icons/Small/");
        m_fileSystem->SetAlias("minicons:", "Gui/Art/Icons/Mini/");
        m_storage = GC::New<ObjectStorage>(m_fileSystem);
    }

    // The picture through the PNG codec, after checking that the file exists with exactly this
    // spelling (the data folder's own lookup would also accept another case).
    Decoded DecodePng(const std::string& path)
    {
        Decoded decoded;
        const std::string file = Expand(path);
        // EXPECT is used with a separate return because the ASSERT macros can stand only in
        // functions that return void. The path is expanded first, as the native file system is
        // asked directly.
        EXPECT_TRUE(fs::is_regular_file(kData / file)) << path << " is missing";
        if (!fs::is_regular_file(kData / file))
            return decoded;
        RefPtr<ImageCodec> codec = ImageCodec::ForExtension(file);
        // The codec is picked by extension, so this shows that the name leads to the PNG codec and
        // not to one for another format. It is an expectation only; the load below still uses
        // whatever codec was found.
        EXPECT_NE(dynamic_cast<PngCodec*>(codec.Get()), nullptr) << path;
        RefPtr<BufferImage> image;
        std::int32_t alphaMode = -1;
        try
        {
            // The load takes the name as the controls spell it, alias included, and not the
            // expanded one. The aliases of the virtual file system are thereby tested together
            // with the picture.
            codec->LoadFile(MakeRef<Path>(m_fileSystem, path), image, {}, alphaMode);
        }
        catch (const std::exception& failure)
        {
            // A decoding error becomes a recorded failure instead of leaving the test, so the
            // remaining pictures of the table are still checked.
            ADD_FAILURE() << path << ": " << failure.what();
            return decoded;
        }
        decoded.width = image->GetWidth();
        decoded.height = image->GetHeight();
        // Both sides must divide by 4 so that the picture covers whole GUI units: 80 pixels are 20
        // units, while 82 would leave half a unit over. The rule also holds for the decorative
        // border pieces, whose names lack "@4x", and for the pictures that the sample form names.
        EXPECT_EQ(decoded.width % kArtScale, 0u) << path;
        EXPECT_EQ(decoded.height % kArtScale, 0u) << path;
        return decoded;
    }

    // The first bytes of a file reached through the data folder.
    std::string Head(const std::string& path, std::size_t count)
    {
        // The whole file is read and then cut, so a file shorter than count gives a shorter text.
        // A file that cannot be read gives an empty text after the failure has been recorded under
        // its path.
        try
        {
            return ReadAllText(*m_fileSystem, path).substr(0, count);
        }
        catch (const std::exception& failure)
        {
            ADD_FAILURE() << path << ": " << failure.what();
            return {};
        }
    }

    // Answers for one colour name whether its four channels, alpha included, are present as floats
    // from 0 to 1, both ends allowed. It returns false instead of recording a failure so that the
    // caller can report which key or text led to the colour.
    bool IsColour(const std::string& name)
    {
        StorageObject* colours = m_storage->Get("Gui/Colors.xml");
        for (const char* channel : {".R", ".G", ".B", ".A"})
        {
            if (!colours->HasFloat(name + channel))
                return false;
            const float value = colours->GetFloat(name + channel);
            if (value < 0.0f || value > 1.0f)
                return false;
        }
        return true;
    }

    void ExpectFontFile(const std::string& path)
    {
        // TrueType outlines begin with the version 1.0 tag.
        EXPECT_EQ(Head(path, 4), std::string("\0\1\0\0", 4)) << path << " is not a TrueType font";
    }

    // Checks one row of kSettings. The function returns void so that it can use ASSERT, which
    // leaves only this call: a missing key ends the check of its own row before the value is read,
    // and the loop in the test goes on with the next row.
    void CheckKey(const SettingsKey& entry)
    {
        // Adds the file and key to each failure recorded during this call, including those from
        // DecodePng and Head, which know only the path they were given.
        SCOPED_TRACE(std::string(entry.file) + " \"" + entry.key + "\"");
        StorageObject* object = m_storage->Get(entry.file);
        const std::string key = entry.key;
        // Read up front for the kinds that hold text. A key that is missing or is not a string
        // gives an empty text here; the number kinds ignore it and query the object again with
        // their own type.
        const std::string text(object->HasString(key) ? object->GetString(key) : "");
        switch (entry.kind)
        {
        case Kind::EmptyText:
            // The presence check carries the weight here, since a missing key would also leave the
            // text empty and pass the comparison below.
            EXPECT_TRUE(object->HasOwnString(key));
            EXPECT_EQ(text, "");
            break;
        case Kind::LanguageFile:
            ASSERT_FALSE(text.empty());
            // The text is the path of another document, which is opened through the same storage.
            // Its localized name serves as the sign that it is a language document and not some
            // other settings file.
            EXPECT_TRUE(m_storage->Get(text)->HasString("Translation.LocalizedName"));
            break;
        case Kind::Colour:
            EXPECT_TRUE(IsColour(key));
            break;
        case Kind::ColourName:
            // Here the value is the name to look up in "Gui/Colors.xml", whereas for Kind::Colour
            // the key itself is that name.
            EXPECT_TRUE(IsColour(text)) << "colour '" << text << "'";
            break;
        case Kind::FontName:
        {
            StorageObject* fonts = m_storage->Get("Gui/Fonts.xml");
            // A font name is followed in two steps: the text, say "Sans", is a key of
            // "Gui/Fonts.xml", and the value of that key is the path of the font file. The file
            // behind the "Cursive." twin is not opened here; the FontFile rows of kSettings do
            // that for the faces they list.
            ASSERT_TRUE(fonts->HasString(text)) << "font '" << text << "'";
            ExpectFontFile(std::string(fonts->GetString(text)));
            // With cursive fonts on, every face has a cursive twin.
            ASSERT_TRUE(fonts->HasString("Cursive." + text)) << "font 'Cursive." << text << "'";
            break;
        }
        case Kind::FontFile:
            ExpectFontFile(text);
            break;
        case Kind::FontSize:
            ASSERT_TRUE(object->HasInteger(key));
            EXPECT_GE(object->GetInteger(key), 1);
            EXPECT_LE(object->GetInteger(key), 160);
            break;
        case Kind::PositiveFloat:
            ASSERT_TRUE(object->HasFloat(key));
            EXPECT_GT(object->GetFloat(key), 0.0f);
            break;
        case Kind::Delay:
            ASSERT_TRUE(object->HasFloat(key));
            EXPECT_GE(object->GetFloat(key), 0.0f);
            break;
        case Kind::Count:
            ASSERT_TRUE(object->HasInteger(key));
            EXPECT_GE(object->GetInteger(key), 0);
            break;
        case Kind::EmptyArray:
            // The length must be stored as an explicit 0, because a missing key is not accepted as
            // an empty array. Sample data that lists something to precache needs another kind in
            // kSettings.
            ASSERT_TRUE(object->HasOwnInteger(key));
            EXPECT_EQ(object->GetInteger(key), 0);
            break;
        case Kind::Cursor:
        {
            ASSERT_FALSE(text.empty());
            const Decoded image = DecodePng(text);
            const std::int32_t frames =
                object->HasInteger(key + ".Frames") ? object->GetInteger(key + ".Frames") : 1;
            // Must come before the widths below, which divide by the number of frames. A cursor
            // without a ".Frames" key counts as one frame.
            ASSERT_GE(frames, 1);
            // The frames lie side by side in one picture, so a strip of 512 pixels with 4 frames
            // has frames of 512 / 4 / 4 = 32 units. The check that follows asks for a multiple of
            // 4 x 4 = 16 pixels: a strip of 520 pixels would pass the whole-unit check in
            // DecodePng but leave 8 pixels over here.
            const std::uint32_t frameWidth = image.width / kArtScale / static_cast<std::uint32_t>(frames);
            EXPECT_EQ(image.width % (static_cast<std::uint32_t>(frames) * kArtScale), 0u)
                << "frames of one width";
            const std::string hotspot(object->GetString(key + ".Hotspot"));
            const std::size_t comma = hotspot.find(',');
            // The hot spot is written as "x,y" in GUI units. Without the comma there is nothing to
            // split, so the row ends here.
            ASSERT_NE(comma, std::string::npos) << "hot spot '" << hotspot << "'";
            const int x = std::atoi(hotspot.substr(0, comma).c_str());
            const int y = std::atoi(hotspot.substr(comma + 1).c_str());
            // The hot spot must lie within a single frame, not merely within the strip, and counts
            // from 0: with frames of 32 units, x may run from 0 to 31.
            EXPECT_TRUE(x >= 0 && static_cast<std::uint32_t>(x) < frameWidth) << "hot spot " << hotspot;
            EXPECT_TRUE(y >= 0 && static_cast<std::uint32_t>(y) < image.height / kArtScale)
                << "hot spot " << hotspot;
            // The key is optional, but a cursor that has it must say "Pin", the one value accepted
            // here.
            if (object->HasString(key + ".FrameSource"))
            {
                EXPECT_EQ(object->GetString(key + ".FrameSource"), "Pin");
            }
            break;
        }
        case Kind::SoundFile:
        {
            // A RIFF file starts with the four letters "RIFF", a four-byte size and a four-letter
            // form type. Twelve bytes are enough to see both names, and bytes 4 to 7 are left out
            // because the size differs from file to file.
            const std::string head = Head(text, 12);
            EXPECT_EQ(head.substr(0, 4), "RIFF") << text;
            EXPECT_EQ(head.substr(8, 4), "WAVE") << text;
            break;
        }
        }
    }

    // Shared by the storage, DecodePng and Head, so settings, pictures and raw bytes are found
    // through the same mount and aliases.
    RefPtr<VirtualFileSystem> m_fileSystem;
    // Made with GC::New and not deleted by the fixture.
    ObjectStorage* m_storage;
};

TEST_F(SampleGuiDataTest, EverySettingsKeyTheGuiReadsHoldsAUsableValue)
{
    for (const SettingsKey& entry : kSettings)
        CheckKey(entry);
    // One cursor plays out pinned and one draws with its own blitter.
    StorageObject* cursors = m_storage->Get("Gui/Cursors.xml");
    // CheckKey accepts a cursor without a frame source and with any number of frames from 1 up.
    // These lines pin the features that the sample cursors are meant to show, so that simplifying
    // the data does not drop them unnoticed.
    EXPECT_EQ(cursors->GetString("Drag and Drop.FrameSource"), "Pin");
    EXPECT_TRUE(cursors->HasString("Drag and Drop.Blitter"));
    EXPECT_EQ(cursors->GetInteger("Wait.Frames"), 4);
}

TEST_F(SampleGuiDataTest, EveryLanguageHasTheGuiKeysAndEveryTextOfTheSampleForm)
{
    const std::string layout = TempDir::ReadFile(kData / "Gui/Forms/Sample/Layout.xml");
    // Starts with the keys that the GUI looks up itself and is then filled with those that the
    // layout names. As a set it keeps a text used by several controls only once.
    std::set<std::string> keys(std::begin(kLanguageKeys), std::end(kLanguageKeys));
    const std::string prefix = "@lang:";
    for (std::size_t at = layout.find(prefix); at != std::string::npos; at = layout.find(prefix, at + 1))
    {
        const std::size_t start = at + prefix.size();
        // The key runs from behind "@lang:" to the closing double quote, so an attribute value
        // "@lang:Undo" adds "Undo". Layout texts must therefore hold nothing after the key inside
        // the quotes.
        keys.insert(layout.substr(start, layout.find('"', start) - start));
    }
    // Fails when the scan added no key at all. Without this, a layout whose texts were no longer
    // written as "@lang:" would pass with only the fixed keys checked.
    ASSERT_GT(keys.size(), std::size(kLanguageKeys));

    StorageObject* languages = m_storage->Get("Gui/Languages.xml");
    std::set<std::string> localizedNames;
    for (const char* language : {"English", "Dutch"})
    {
        StorageObject* document = m_storage->Get(std::string(languages->GetString(language)));
        for (const std::string& key : keys)
            EXPECT_TRUE(document->HasOwnString(key)) << language << " lacks \"" << key << "\"";
        localizedNames.insert(std::string(document->GetString("Translation.LocalizedName")));
        // A presence check would not notice a translation that lost a placeholder. The pattern for
        // two items must contain both "{A}" and "{B}", while the one for further items is checked
        // for "{B}" only.
        EXPECT_NE(document->GetString("List.2").find("{A}"), std::string_view::npos);
        EXPECT_NE(document->GetString("List.2").find("{B}"), std::string_view::npos);
        EXPECT_NE(document->GetString("List.NOthers").find("{B}"), std::string_view::npos);
    }
    // The set shrinks to one entry when both documents give the same name, as would happen if a
    // language file were copied and its name left untranslated.
    EXPECT_EQ(localizedNames.size(), 2u) << "each language shows its own name";
}

TEST_F(SampleGuiDataTest, EverySkinAndIconPictureExistsAsSpeltAndDecodesInWholeUnits)
{
    for (const Art& art : kArt)
    {
        SCOPED_TRACE(art.path);
        const Decoded image = DecodePng(art.path);
        // The dot after "@4x" ties the marker to the place right before an extension. The
        // assertion below guards the table and not the picture: a row may ask for a fixed size
        // only if its name carries the marker.
        const bool fourTimes = std::string(art.path).find("@4x.") != std::string::npos;
        ASSERT_TRUE(fourTimes || (art.width == 0 && art.height == 0));
        if (art.width != 0)
        {
            EXPECT_EQ(image.width, static_cast<std::uint32_t>(art.width * kArtScale));
        }
        if (art.height != 0)
        {
            EXPECT_EQ(image.height, static_cast<std::uint32_t>(art.height * kArtScale));
        }
    }
}

TEST_F(SampleGuiDataTest, WallpaperSoundAndFontsArePresent)
{
    // The same RIFF header as for sounds, with the form type "AVI ", whose trailing space belongs
    // to the four-letter code. Only the header is read here, so this says nothing about whether
    // the movie plays.
    const std::string wallpaper = Head("Gui/Art/Login Wallpaper.avi", 12);
    EXPECT_EQ(wallpaper.substr(0, 4), "RIFF");
    EXPECT_EQ(wallpaper.substr(8, 4), "AVI ");
    for (const char* face :
         {"Gui/Fonts/DejaVuSans.ttf", "Gui/Fonts/DejaVuSans-Bold.ttf", "Gui/Fonts/DejaVuSerif.ttf"})
        ExpectFontFile(face);
}

TEST_F(SampleGuiDataTest, SampleFormUsesEveryControlKindWithUniqueKeys)
{
    const std::string layout = TempDir::ReadFile(kData / "Gui/Forms/Sample/Layout.xml");
    ASSERT_NE(layout.find("<Gui>"), std::string::npos);
    std::map<std::string, int> tags;
    // Counts elements without parsing the XML: a name runs from behind "<" to the next space,
    // slash, ">" or line break. A closing tag such as "</Form>" ends at once and is counted under
    // the empty name, so it does not raise the count of "Form".
    for (std::size_t at = layout.find('<'); at != std::string::npos; at = layout.find('<', at + 1))
    {
        const std::size_t end = layout.find_first_of(" />\n", at + 1);
        tags[layout.substr(at + 1, end - at - 1)]++;
    }
    // Looking up a name that the layout lacks inserts it with 0, which then fails the comparison
    // under that name.
    for (const auto& [name, count] : kFormElements)
        EXPECT_GE(tags[name], count) << "<" << name << ">";

    // Element keys name elements once; the keys of the script commands must name one of them.
    std::set<std::string> keys;
    std::vector<std::string> targets;
    // The leading space keeps attributes that merely end in "Key" from matching. It also means
    // that the layout must put a space, not a line break, right before each Key attribute.
    const std::string attribute = " Key=\"";
    for (std::size_t at = layout.find(attribute); at != std::string::npos;
         at = layout.find(attribute, at + 1))
    {
        const std::size_t start = at + attribute.size();
        const std::string key = layout.substr(start, layout.find('"', start) - start);
        // Finds the last "<Event " before the key; the key belongs to it only if that event closes
        // after the key. With an event from 100 to 200, a key at 150 is a script target, while one
        // at 250 is an element key.
        const std::size_t event = layout.rfind("<Event ", at);
        if (event != std::string::npos && layout.find("</Event>", event) > at)
            targets.push_back(key);
        else
            EXPECT_TRUE(keys.insert(key).second) << "key " << key << " twice";
    }
    ASSERT_FALSE(targets.empty());
    // Targets are compared only after the whole layout has been scanned, so a script may name an
    // element that stands further down.
    for (const std::string& target : targets)
        EXPECT_EQ(keys.count(target), 1u) << "script target " << target;
    for (const char* key : {"Form", "Button", "Slide", "PageA", "PageB", "Title", "Note"})
        EXPECT_EQ(keys.count(key), 1u) << key;

    // The pictures that the form names decode like the skins.
    int pictures = 0;
    // The size that DecodePng returns is not needed, as it records its own failures. The count
    // afterwards makes sure that the scan found pictures at all.
    for (const std::string picture : {" ImageSource=\"", " Icon=\""})
    {
        for (std::size_t at = layout.find(picture); at != std::string::npos;
             at = layout.find(picture, at + 1))
        {
            const std::size_t start = at + picture.size();
            DecodePng(layout.substr(start, layout.find('"', start) - start));
            ++pictures;
        }
    }
    EXPECT_GE(pictures, 2);
}

// The directory tree below a folder: relative path to the file's bytes.
std::map<std::string, std::string> ReadTree(const fs::path& root)
{
    // The map sorts by relative path, which makes two trees comparable although the order of
    // directory iteration is unspecified. Only regular files are entered, so an empty folder
    // leaves no trace.
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
    {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = TempDir::ReadFile(entry.path());
    }
    return files;
}

// Needs python3 to be callable, and both runs must end with exit code 0. The comparison with the
// data folder goes one way: each file that the script writes must be there with the same bytes,
// while files in data/ that the script does not write are left alone. After a change to the
// script, its output has to be stored in data/ again.
TEST_F(SampleGuiDataTest, ArtScriptGivesTheSameBytesOnEveryRun)
{
    TempDir first;
    TempDir second;
    const std::string script = (kSource / "scripts/make-gui-art.py").string();
    ASSERT_EQ(RunTool({"python3", script, first.Path().string()}), 0);
    ASSERT_EQ(RunTool({"python3", script, second.Path().string()}), 0);
    const std::map<std::string, std::string> firstFiles = ReadTree(first.Path());
    const std::map<std::string, std::string> secondFiles = ReadTree(second.Path());
    // Two empty trees would compare equal, so the script must first be seen to write more files
    // than kArt has rows.
    ASSERT_GT(firstFiles.size(), std::size(kArt));
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print the contents of both trees, binary
    // picture data included, when they differ.
    EXPECT_TRUE(firstFiles == secondFiles);
    // The data folder holds the output of the script as it is now.
    for (const auto& [name, bytes] : firstFiles)
        EXPECT_TRUE(TempDir::ReadFile(kData / name) == bytes) << name << " differs from the script's output";
}

} // namespace
} // namespace Corvanth
