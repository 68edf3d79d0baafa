// The settings record over a real user-settings file, and the parental controls over a real
// registry key: reading with defaults, applying, storing, and the friends list.

#include "client/ClientSettings.h"

#include "client/ParentalControlSettings.h"
#include "core/GC.h"
#include "core/system/RegistryKey.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "gui/GuiManager.h"
#include "media/sound/SoundManager.h"
#include "net/stages/NetService.h"
#include "support/ExpectThrowText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

// Path inside the mounted folder; the same relative name reaches the file through the storage and
// directly on disk.
constexpr const char* kUserFile = "Gui/Settings.User.xml";

// GoogleTest builds a new fixture for each test, so each one starts with its own folder, file
// system, storage and manager. The folder is declared before the file system that mounts it, so it
// is created first and removed last.
class ClientSettingsTest : public ::testing::Test
{
protected:
    ClientSettingsTest()
    {
        // The values are picked to be awkward: a volume above 100 and a negative frame rate.
        // Several settings have no key here, so that reading must supply their defaults.
        folder.WriteFile(kUserFile, R"(<?xml version="1.0" encoding="utf-8" ?>
<Object>
  <Integers>
    <Integer Key="Audio.SoundVolume" Value="150" />
    <Integer Key="Display.Width" Value="1024" />
    <Integer Key="Display.MaxFrameRate" Value="-5" />
  </Integers>
  <Booleans>
    <Boolean Key="API" Value="True" />
  </Booleans>
</Object>
)");
        fileSystem->Mount(MakeRef<NativeFileSystem>(folder.Path().string() + "/"));
        storage = GC::New<ObjectStorage>(fileSystem);
        manager = GC::New<GuiManager>(RectI{0, 640, 0, 480}, 1.0f);
    }

    // Goes through whatever storage is current. A test that rewrites the file replaces the storage
    // first, so that no object loaded from the old text can answer.
    ClientSettings* Read() { return ReadSettingsFrom(manager, storage->Get(kUserFile)); }
    // Reads the bytes on disk and not the storage's objects, so it shows what was really written.
    std::string SavedFile() const { return Testing::TempDir::ReadFile(folder / kUserFile); }

    Testing::TempDir folder;
    RefPtr<VirtualFileSystem> fileSystem = MakeRef<VirtualFileSystem>();
    ObjectStorage* storage = nullptr;
    GuiManager* manager = nullptr;
};

TEST_F(ClientSettingsTest, StoredValuesComeWithTheirDefaults)
{
    const ClientSettings* settings = Read();
    EXPECT_EQ(settings->soundVolume.stored, 150);
    // The file has no key for the music volume, height, object labels or benchmark mode, so the
    // 100, 0, true and false expected for them are defaults.
    EXPECT_EQ(settings->musicVolume.stored, 100);
    EXPECT_EQ(settings->width.stored, 1024);
    EXPECT_EQ(settings->height.stored, 0);
    // Reading keeps the negative rate as it stands; FrameDelayFor is what later turns it into "no
    // limit".
    EXPECT_EQ(settings->maxFrameRate.stored, -5);
    EXPECT_TRUE(settings->objectLabels.stored);
    EXPECT_TRUE(settings->chatBridge.stored);
    EXPECT_FALSE(settings->benchmarkMode.stored);
    EXPECT_FALSE(settings->HasPendingChanges());
    EXPECT_THROW(ReadSettings(nullptr), NullPointerException);
}

TEST_F(ClientSettingsTest, ApplyingSetsVolumesUnclampedAndTheSwitches)
{
    ClientSettings* settings = Read();
    auto* sound = GC::New<SoundManager>(fileSystem);
    settings->musicVolume.Set(50);
    settings->objectLabels.Set(false);
    // Applying uses pending values before they are stored: the music volume of 50 set above
    // counts, while the sound volume still comes from the file. The last argument is null, so
    // applying has to work without it.
    ApplySettingsTo(*settings, sound, nullptr);
    // Volumes are percentages divided by 100 with no upper limit, so 150 becomes 1.5.
    EXPECT_FLOAT_EQ(sound->GetSoundVolume(), 1.5f);
    EXPECT_FLOAT_EQ(sound->GetMusicVolume(), 0.5f);
    EXPECT_FALSE(GetShowObjectLabels());
    EXPECT_TRUE(GetChatBridgeSetting());
    // Both switches are now turned the other way. The getters take no settings record, so this
    // shows that each apply overwrites what the previous one left behind.
    settings->objectLabels.Set(true);
    settings->chatBridge.Set(false);
    ApplySettingsTo(*settings, sound, nullptr);
    EXPECT_TRUE(GetShowObjectLabels());
    EXPECT_FALSE(GetChatBridgeSetting());
}

TEST(FrameDelayTest, OneOverTheRateOrNoLimit)
{
    EXPECT_FLOAT_EQ(FrameDelayFor(60), 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(FrameDelayFor(1), 1.0f);
    // Zero stands for no limit. Rates of zero and below must be caught before the division, or 0
    // would divide by zero and -5 would give a negative delay.
    EXPECT_EQ(FrameDelayFor(0), 0.0f);
    EXPECT_EQ(FrameDelayFor(-5), 0.0f);
}

TEST_F(ClientSettingsTest, StoringWritesAllNineKeysAndTellsWhenARestartIsNeeded)
{
    struct Case
    {
        const char* what;
        // The lambdas in the table capture nothing, which is what lets them convert to a plain
        // function pointer.
        void (*change)(ClientSettings&);
        bool written;
        bool restart;
    };
    // Setting the value that is already stored leaves nothing pending: width 1024 writes nothing,
    // while 800 is written and asks for a restart. A new music volume is written too, but needs no
    // restart.
    const Case cases[] = {
        {"nothing pending", [](ClientSettings&) {}, false, false},
        {"the same value again", [](ClientSettings& s) { s.width.Set(1024); }, false, false},
        {"music only", [](ClientSettings& s) { s.musicVolume.Set(40); }, true, false},
        {"width", [](ClientSettings& s) { s.width.Set(800); }, true, true},
        {"cursive fonts", [](ClientSettings& s) { s.cursiveFonts.Set(true); }, true, true},
        {"benchmark mode", [](ClientSettings& s) { s.benchmarkMode.Set(true); }, true, true},
    };
    const std::string original = SavedFile();
    for (const Case& test : cases)
    {
        // Each row starts again from the original text and a fresh storage, so a value written by
        // one row cannot reach the next.
        folder.WriteFile(kUserFile, original);
        storage = GC::New<ObjectStorage>(fileSystem);
        ClientSettings* settings = Read();
        test.change(*settings);
        // Starts as true so that an expected false proves StoreSettings sets the flag even when it
        // has nothing to write.
        bool restart = true;
        StoreSettings(*settings, restart);
        EXPECT_EQ(restart, test.restart) << test.what;
        const std::string saved = SavedFile();
        if (!test.written)
        {
            EXPECT_EQ(saved, original) << test.what;
            continue;
        }
        // The original file holds only four of these keys. One changed setting is enough for the
        // other five to be written as well.
        for (const char* key : {"Audio.SoundVolume", "Audio.MusicVolume", "Display.Height", "Display.Width",
                                "Display.MaxFrameRate", "Display.UseCursiveFonts", "Game.ShowObjectLabels",
                                "BenchmarkMode", "API"})
            EXPECT_NE(saved.find(std::string("Key=\"") + key + "\""), std::string::npos)
                << test.what << " " << key;
        // The others keep their stored values.
        EXPECT_NE(saved.find("Key=\"Audio.SoundVolume\" Value=\"150\""), std::string::npos) << test.what;
    }
}

// A user settings file the start cannot read (cut short, a value without its attribute) gives
// one line naming it; the client starts with the defaults, and storing changed settings never
// writes over the file.
TEST_F(ClientSettingsTest, UnreadableUserSettingsStartWithTheDefaultsAndAreKept)
{
    // The music volume of 70 differs from the built-in default of 100, so a test can tell that
    // this file was used.
    folder.WriteFile("Gui/Settings.User.Default.xml", R"(<Object><Integers>
    <Integer Key="Display.Width" Value="1280" /><Integer Key="Audio.MusicVolume" Value="70" />
    </Integers></Object>)");
    // The first text breaks off inside an attribute and is not well-formed XML. The second is
    // well-formed, but its entry has no Value attribute.
    const char* documents[] = {
        "<?xml version=\"1.0\" ?>\n<Object><Integers><Integer Key=\"Display.Width\" Val",
        "<Object><Integers><Integer Key=\"Display.Width\" ValAe=\"1920\" /></Integers></Object>",
    };
    for (const char* document : documents)
    {
        folder.WriteFile(kUserFile, document);
        storage = GC::New<ObjectStorage>(fileSystem);
        // The capture covers only the opening, so the text searched below holds nothing from later
        // steps.
        testing::internal::CaptureStderr();
        StorageObject* userSettings = nullptr;
        EXPECT_NO_THROW(userSettings = OpenUserSettings(*storage)) << document;
        const std::string error = testing::internal::GetCapturedStderr();
        ASSERT_NE(userSettings, nullptr) << document;
        const std::string line = "Could not read the user settings 'Gui/Settings.User.xml': ";
        const std::size_t at = error.find(line);
        EXPECT_NE(at, std::string::npos) << error;
        // Searching again from one character past the first match shows that the line is printed
        // only once.
        EXPECT_EQ(error.find(line, at + 1), std::string::npos) << error;
        EXPECT_NE(error.find(" The defaults are used and the file is left as it is.\n"), std::string::npos) << error;
        // The fallback passed here is 0, so 70 can only have come from the default file.
        EXPECT_EQ(userSettings->GetIntegerOr("Audio.MusicVolume", 0), 70) << document;

        ClientSettings* settings = ReadSettingsFrom(manager, userSettings);
        // A pending change gives StoreSettings a reason to write. SaveAll follows, so that a write
        // put off until then would be noticed too; the damaged text must survive both.
        settings->soundVolume.Set(20);
        bool restart = true;
        StoreSettings(*settings, restart);
        storage->SaveAll();
        EXPECT_EQ(SavedFile(), document);
    }

    // A parent that is not there fails by its name; the file stays as it is.
    const std::string orphan = "<Object Parent=\"Gui/Missing.xml\"><Integers><Integer Key=\"A\" Value=\"1\" /></Integers></Object>";
    folder.WriteFile(kUserFile, orphan);
    storage = GC::New<ObjectStorage>(fileSystem);
    testing::internal::CaptureStderr();
    // Unlike a damaged document, a missing parent is not replaced by the defaults: the exception
    // leaves OpenUserSettings and names the parent, not the user's file.
    Testing::ExpectThrowText<FileNotFoundException>([&] { OpenUserSettings(*storage); },
                                                    "File 'Gui/Missing.xml' was not found.");
    // The text is not needed, but the call ends the capture, which would otherwise go on holding
    // back the error output.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(SavedFile(), orphan);

    // A readable file keeps its own values and takes the defaults for the rest.
    folder.WriteFile(kUserFile, "<Object><Integers><Integer Key=\"Display.Width\" Value=\"800\" /></Integers></Object>");
    storage = GC::New<ObjectStorage>(fileSystem);
    StorageObject* userSettings = OpenUserSettings(*storage);
    // The file's 800 wins over the 1280 of the default file.
    EXPECT_EQ(userSettings->GetInteger("Display.Width"), 800);
    EXPECT_EQ(userSettings->GetInteger("Audio.MusicVolume"), 70);
}

TEST(ParentalControlsTest, FriendsTextBecomesNamesSeparatedByNul)
{
    ParentalControlSettings controls;
    SetFriendsListText(controls, u"Ann\n\n  Bob \n");
    // The length is given because the constructor would otherwise stop at the first NUL: 3 + 1 + 3
    // = 7 characters. Blank lines and outer spaces are gone, and no NUL follows the last name.
    EXPECT_EQ(controls.friendsList.pending, std::u16string(u"Ann\0Bob", 7));
    EXPECT_TRUE(controls.friendsList.isPending);
    EXPECT_EQ(GetFriendsList(controls), (std::vector<std::u16string>{u"Ann", u"Bob"}));
    EXPECT_EQ(controls.GetFriendsList(), std::u16string(u"Ann\0Bob", 7));
    // Stands in for a save. The next text is laid out differently but yields the same seven
    // characters, so nothing is pending.
    controls.friendsList.stored = controls.friendsList.pending;
    SetFriendsListText(controls, u"Ann\nBob");
    EXPECT_FALSE(controls.friendsList.isPending);
    // Text with only blanks gives an empty list, not a list with one empty name.
    SetFriendsListText(controls, u" \n\n");
    EXPECT_TRUE(controls.friendsList.pending.empty());
    EXPECT_TRUE(GetFriendsList(controls).empty());
}

TEST(ParentalControlsTest, SavedValuesReadBackAndReportWhatLoginSends)
{
    Testing::TempDir root;
    // The key gets the temporary folder as its root, so the saved values live and go with this
    // test.
    RegistryKey key("Software\\Corvanth Studios\\Velmor\\Parental Controls", root.Path());
    ParentalControlSettings controls;
    bool changed = true;
    SaveParentalControls(controls, key, changed);
    EXPECT_FALSE(changed);

    controls.noDeathAnimations.Set(true);
    SaveParentalControls(controls, key, changed);
    // Death animations are not sent with the character login.
    EXPECT_FALSE(changed);
    // These two settings do count as changes for the login. The flag covers the whole save, so it
    // does not tell which of them changed.
    controls.playMode.Set(3);
    SetFriendsListText(controls, u"Ann\nNördlich");
    SaveParentalControls(controls, key, changed);
    EXPECT_TRUE(changed);

    // A fresh record holds nothing from the saves above, so what it reports was read from the key,
    // including the non-ASCII name.
    ParentalControlSettings loaded;
    LoadParentalControls(loaded, key);
    EXPECT_TRUE(loaded.noDeathAnimations.stored);
    EXPECT_EQ(loaded.GetPlayMode(), 3);
    EXPECT_EQ(GetFriendsList(loaded), (std::vector<std::u16string>{u"Ann", u"Nördlich"}));
    EXPECT_EQ(key.ReadString("No Death Animations"), "1");
}

} // namespace
} // namespace Corvanth
