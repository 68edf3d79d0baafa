// Item pictures and title colours against a real GUI manager in a real window: the colour keys of
// the sample "Gui/Interfaces/Objects.xml" and "Gui/Colors.xml", icons from the art database's
// file names, and the draw operation and style of an item's "Colorization".

#include "core/Exceptions.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "game/model/items/ItemData.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "media/art/ArtDatabase.h"
#include "media/image/ImageLoader.h"
#include "media/support/MediaTestSupport.h"
#include "platform/gl/BlitManager.h"
#include "platform/gl/BlitStyle.h"
#include "platform/image/Image.h"
#include "platform/support/VideoWindowTestSupport.h"
#include "support/ArtDatabaseFile.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Model::ItemData;

// Side of the square window in pixels. DrawWhite fills all of it and samples row 16, column 16.
constexpr std::int32_t kSize = 32;

// llvmpipe may round each channel a little differently from the matrix arithmetic.
testing::AssertionResult NearPixel(std::uint32_t actual, std::uint32_t expected)
{
    // Compares the four 8-bit channels one at a time, each with a tolerance of 2: 127 passes for
    // 128, but 131 does not. Comparing the packed values as a whole would let a small step in a
    // high channel look huge.
    for (int shift = 0; shift < 32; shift += 8)
    {
        if (std::abs(int(actual >> shift & 0xFF) - int(expected >> shift & 0xFF)) > 2)
            return testing::AssertionFailure() << std::hex << actual << " is not near " << expected;
    }
    return testing::AssertionSuccess();
}

// Sets up a window, a GUI manager and an art database over a temporary data folder. The order in
// SetUp matters: the interface files, aliases and mount must be in place before the manager is
// built, and the working folder must be changed before the art database loads.
class ItemPictureDisplayTest : public Testing::VideoWindowTest
{
protected:
    void SetUp() override
    {
        VideoWindowTest::SetUp();
        window = Open(kSize, kSize);
        // Lets DrawWhite give its rectangle in window pixels.
        PushPixelProjection(*window);
        // Kept before the working folder changes below, so that TearDown can go back to it.
        previousFolder = std::filesystem::current_path();
        // The sample interface data, with its "Gui/Colors.xml" and "Gui/Interfaces/Objects.xml".
        std::filesystem::copy(std::filesystem::path(VELMOR_SOURCE_DIR) / "data/Gui", dir / "Gui",
                              std::filesystem::copy_options::recursive);
        fileSystem = MakeRef<VirtualFileSystem>();
        // The client's icon aliases, which the GUI manager's start-up images use.
        fileSystem->SetAlias("icons:", "Gui/Art/Icons/Small/");
        fileSystem->SetAlias("minicons:", "Gui/Art/Icons/Mini/");
        // Makes the temporary folder the root for virtual paths such as Art/Items/sword.png.
        fileSystem->Mount(MakeRef<NativeFileSystem>(dir.Path().string()));
        storage = GC::New<ObjectStorage>(fileSystem);
        manager = GC::New<GuiManager>(fileSystem, window, 1.0f, storage, nullptr, nullptr, false);
        std::filesystem::create_directories(dir / "Art/Items");
        // 24 opaque white pixels, 6 by 4. The tests recognise the icon and the mask by this size.
        GC::New<ImageLoader>(fileSystem)
            ->SaveImage("Art/Items/sword.png",
                        Testing::MakeImage("rgba32", 6, 4, std::vector<std::uint32_t>(24, 0xFFFFFFFFu)));

        // Load takes no path, so the database is found relative to the working folder, which has
        // to be the temporary one by then.
        std::filesystem::current_path(dir.Path());
        // Maps picture number 812 to the image saved above; the size in the row matches the file.
        Testing::WriteArtDatabase(dir / ArtDatabase::kPath,
                                  "INSERT INTO entries VALUES (812, 812, NULL);"
                                  "INSERT INTO entry_files VALUES (812, 'Art/Items/sword.png', 6, 4);");
        ArtDatabase::Load();
    }
    void TearDown() override
    {
        // The loader and the art database are static state that would otherwise reach the next
        // test.
        BlitStyle::SetNamedImageLoader(nullptr);
        ArtDatabase::Clear();
        // Leave the temporary folder while it still exists; some platforms cannot delete a
        // process's working folder.
        std::filesystem::current_path(previousFolder);
        // The manager was built on the window, so the pointers are dropped before the base class
        // tears the window down.
        manager = nullptr;
        storage = nullptr;
        VideoWindowTest::TearDown();
    }

    // The storage object starts without a document, so a test sets just the properties it is
    // about.
    ItemData* NewItem() { return ItemData::CreateItemDataInstance(GC::New<StorageObject>(storage)); }

    // The middle pixel after white is drawn over black through the operation.
    std::uint32_t DrawWhite(RenderOperation* operation)
    {
        // Opaque black first, so that nothing from an earlier draw shows in the sampled pixel.
        GLContext::Require().Clear(Color::FromArgb(255, 0, 0, 0).ToPacked());
        manager->GetPainter()->FillRectangle(RectF{0.0f, float(kSize), 0.0f, float(kSize)}, operation,
                                             Color::FromArgb(255, 255, 255, 255));
        const std::vector<std::uint32_t> frame = ReadFrame(*window);
        return frame[std::size_t(kSize / 2) * kSize + kSize / 2];
    }

    // Declared first and so destroyed last, after the reference to the file system mounted on it
    // is released.
    Testing::TempDir dir;
    std::filesystem::path previousFolder;
    RefPtr<VirtualFileSystem> fileSystem;
    VideoWindow* window = nullptr;
    ObjectStorage* storage = nullptr;
    GuiManager* manager = nullptr;
};

// The table also fixes the precedence: Invalid turns a quest item back to White, and Unique Item
// gives Highlight even with a modifier, which alone would give Selection.
TEST_F(ItemPictureDisplayTest, TitleColourFollowsTheObjectsInterfaceAndTheColourTable)
{
    StorageObject* modifier = GC::New<StorageObject>(storage);
    struct Case
    {
        const char* flag;
        bool invalid;
        bool modified;
        const char* colorName;
    } cases[] = {
        {nullptr, false, false, "White"},     {"Quest Item", false, false, "Highlight"},
        {"Quest Item", true, false, "White"}, {"Unique Item", false, true, "Highlight"},
        {nullptr, false, true, "Selection"},  {"Lost Artifact", false, false, "Highlight"},
    };
    for (const Case& c : cases)
    {
        ItemData* item = NewItem();
        if (c.flag != nullptr)
            item->GetStorageObject()->SetBoolean(c.flag, true);
        item->GetStorageObject()->SetBoolean("Invalid", c.invalid);
        if (c.modified)
            item->AddModifier(modifier);
        const Color color = item->GetTitleColor(manager);
        // Looked up by name, so the test holds when the sample colour table changes a shade.
        const Color expected = manager->GetColor(c.colorName);
        EXPECT_EQ(color.ToPacked(), expected.ToPacked()) << (c.flag ? c.flag : "none") << " " << c.invalid;
    }
    // The loop alone would also pass if every name gave the same colour, so White is pinned to its
    // value and the other two are kept apart.
    EXPECT_EQ(manager->GetColor("White").ToPacked(), Color::FromArgb(255, 255, 255, 255).ToPacked());
    EXPECT_NE(manager->GetColor("Highlight").ToPacked(), manager->GetColor("Selection").ToPacked());
    EXPECT_THROW(NewItem()->GetTitleColor(nullptr), NullPointerException);
}

TEST_F(ItemPictureDisplayTest, WithoutTheObjectsInterfaceTitlesTakeTheEmptyKeysColour)
{
    // The manager already exists here, so the test relies on the interface being read when a title
    // colour is asked for, not at start-up.
    std::filesystem::remove(dir / "Gui/Interfaces/Objects.xml");
    ItemData* item = NewItem();
    item->GetStorageObject()->SetBoolean("Quest Item", true);
    Color color{};
    EXPECT_NO_THROW(color = item->GetTitleColor(manager));
    EXPECT_EQ(color.ToPacked(), manager->GetColor("").ToPacked());
}

TEST_F(ItemPictureDisplayTest, IconPictureIsTheCachedImageOfTheInventoryArt)
{
    ItemData* item = NewItem();
    // The sex is part of the property name, and the number leads through the art database to the
    // file name.
    item->GetStorageObject()->SetInteger("Picture (in inventory) (sex: Female)", 812);
    Image* icon = item->CreateIconPicture("Female", manager);
    // Stops the test here on null, because the next lines use the pointer.
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetWidth(), 6);
    EXPECT_EQ(icon->GetHeight(), 4);
    // Compares pointers, not pixels: the icon must be the very image the manager's cache holds for
    // that file.
    EXPECT_EQ(icon, manager->GetImage("Art/Items/sword.png"));
    // Without the sex's picture the plain one is used; without any, the cache's answer for the
    // empty name, which is no image.
    EXPECT_THROW(item->CreateIconPicture("Male", manager), std::exception);
    item->GetStorageObject()->SetInteger("Picture (in inventory)", 812);
    EXPECT_EQ(item->CreateIconPicture("Male", manager), icon);
    EXPECT_THROW(item->CreateIconPicture("", nullptr), NullPointerException);
}

TEST_F(ItemPictureDisplayTest, PictureIsDrawnThroughTheColorizationUnderTheMatrix)
{
    ItemData* item = NewItem();
    // Without a colorization and with the identity matrix no new operation is made; the shared
    // default one comes back.
    EXPECT_EQ(item->LoadPicture(Matrix4::Identity(), manager), BlitManager::Instance().GetDefaultOperation());
    EXPECT_TRUE(NearPixel(DrawWhite(item->LoadPicture(Matrix4::Identity(), manager)),
                          Testing::Rgba(255, 255, 255, 255)));

    Matrix4 half = Matrix4::Identity();
    // Diagonal entries 0, 5 and 10 scale red, green and blue, while 15 stays 1 and keeps alpha.
    // White becomes 255 * 0.5 = 127.5, within the tolerance of 128.
    for (int index : {0, 5, 10})
        half.m[index] = 0.5f;
    EXPECT_TRUE(NearPixel(DrawWhite(item->LoadPicture(half, manager)), Testing::Rgba(128, 128, 128, 255)));

    item->GetStorageObject()->SetString("Colorization", "Sepia");
    // The expected pixel is drawn through the blit manager's own Sepia operation, so no colour
    // value is written down here.
    const std::uint32_t sepia =
        DrawWhite(BlitManager::Instance().GetStyleOperation(nullptr, Matrix4::Identity(), "Sepia"));
    EXPECT_TRUE(NearPixel(DrawWhite(item->LoadPicture(Matrix4::Identity(), manager)), sepia));
    // If Sepia left white unchanged, the comparison above would pass even with the colorization
    // ignored.
    EXPECT_NE(sepia, Testing::Rgba(255, 255, 255, 255));
    EXPECT_THROW(item->LoadPicture(Matrix4::Identity(), nullptr), NullPointerException);
}

TEST_F(ItemPictureDisplayTest, ColorizationLoadsItsMaskThroughTheStorageFiles)
{
    // Has to come before GetColorization, which loads the mask image by name; TearDown removes the
    // loader again.
    InstallMediaHooks();
    ItemData* item = NewItem();
    // Dollar signs separate the parts: the mask's path, the solid flag and a named style, whose
    // matrix must equal that of Sepia parsed alone.
    item->GetStorageObject()->SetString("Colorization", "Mask: Art/Items/sword.png$Solid$Sepia");
    const BlitStyle style = item->GetColorization();
    EXPECT_TRUE(style.IsSolid());
    EXPECT_TRUE(Matrix4Equals(style.GetColorMatrix(), BlitStyle::Parse(nullptr, "Sepia").GetColorMatrix()));
    ASSERT_NE(style.GetMaskImage(), nullptr);
    EXPECT_EQ(style.GetMaskImage()->GetWidth(), 6);

    item->GetStorageObject()->SetString("Colorization", "Mask: Art/Items/none.png");
    // A mask file that does not exist is an error, not a style without a mask.
    EXPECT_THROW(item->GetColorization(), FileNotFoundException);
    item->GetStorageObject()->SetString("Colorization", "");
    EXPECT_EQ(item->GetColorization().GetMaskImage(), nullptr);
}

} // namespace
} // namespace Corvanth
