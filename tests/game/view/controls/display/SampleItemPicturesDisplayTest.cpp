// The sample world's items in an inventory and on a paperdoll, as the built sample data gives
// them: every object shows its own inventory picture (apart from the map's ground art), and the
// breastplate its portrait picture.

#include "data/storage/ObjectStorage.h"
#include "game/model/catalog/CatalogPaths.h"
#include "game/model/catalog/LegacyItems.h"
#include "game/model/creatures/Creature.h"
#include "game/model/creatures/EquipmentSlotSpace.h"
#include "game/model/creatures/InventorySpace.h"
#include "game/model/items/ItemData.h"
#include "game/view/controls/ItemAreaKinds.h"
#include "game/view/controls/ObjectQuickAccessItem.h"
#include "game/view/controls/PortraitView.h"
#include "game/view/support/FrameTestSupport.h"
#include "game/view/support/WindowViewTestSupport.h"
#include "gui/Painter.h"
#include "gui/controls/PortraitViewContainer.h"
#include "media/art/ArtDatabase.h"
#include "media/support/SavedFrameSupport.h"
#include "platform/color/Color.h"
#include "platform/gl/GLContext.h"
#include "support/map/SampleArt.h"
#include "support/map/SampleArtColors.h"
#include "world/sprites/Object.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::Channel;
using Testing::SampleArtColor;
using Testing::SampleArtColors;
using Testing::SampleArtPlaces;

// Paints the built sample items and compares single pixels with the known sample colours. The
// fixture makes the sample data the working directory, loads the art database from it and gives
// the sprites the manager's archives and storage, all before an object is made. A test then
// creates objects from legacy numbers, puts them into an inventory or into equipment slots, paints
// one frame into a buffer and reads points from it. The working directory and the art database are
// shared by the whole process, so TearDown has to undo both.
class SampleItemPicturesTest : public Testing::WindowViewTest
{
protected:
    // The width is also the row length that At uses, so the window and the frame buffer must keep
    // this size.
    static constexpr std::int32_t kWidth = 400;
    static constexpr std::int32_t kHeight = 300;

    SampleItemPicturesTest() : WindowViewTest(kWidth, kHeight) {}

    void SetUp() override
    {
        WindowViewTest::SetUp();
        window->SetFrameDelay(0.0f);
        // The art database is read from the working directory.
        m_previousDirectory = std::filesystem::current_path();
        // Changes the directory for the whole process; the old one is saved just before, so that
        // TearDown can return to it.
        std::filesystem::current_path(data.Path());
        // A missing art file does not fail the set-up. The flag is kept, and each test asserts it
        // first with a hint about where the file comes from.
        hasArt = std::filesystem::exists(data / ArtDatabase::kPath);
        if (hasArt)
            ArtDatabase::Load();
        // The sprites need both sources before the inventory is initialized with them and before
        // NewObject uses them.
        sprites->SetArtArchiveManager(manager->GetArchiveManager());
        sprites->SetObjectStorage(manager->GetObjectStorage());
        // Five columns by four rows, so the cells used below run from (0, 0) to (4, 3).
        inventory = GC::New<Model::InventorySpace>(TileRectangle{0, 0, 5, 4});
        inventory->Initialize(sprites);
    }
    void TearDown() override
    {
        // The database is static state; left loaded, it would still be there for the tests that
        // run next.
        ArtDatabase::Clear();
        std::filesystem::current_path(m_previousDirectory);
        inventory = nullptr;
        WindowViewTest::TearDown();
    }

    Object* NewObject(std::int32_t number)
    {
        // The legacy number is looked up as item data in the manager's storage, and the sprite is
        // then made from that data.
        Object* object = Model::CreateObjectSprite(
            sprites, Model::ItemData::CreateFromLegacy(manager->GetObjectStorage(), number));
        object->UpdateFromItemData();
        return object;
    }

    void PaintFrame(const char* name = "view-5-sample-items")
    {
        // Layout and chains are brought up to date before painting, so that controls added since
        // the last frame have their places. The projection must be pushed and popped in pairs
        // around the paint, and the pixels read back replace the buffer that At looks into.
        manager->UpdateLayout();
        manager->UpdateChains();
        GLContext::Require().Clear(Color::FromArgb(255, 0, 0, 64).ToPacked());
        manager->PushOrthoProjection(false);
        desktop->PaintIfVisible(manager->GetPainter());
        manager->PopProjection();
        frame = Testing::SaveFramePng(name, std::uint32_t(kWidth), std::uint32_t(kHeight),
                                      ReadFrame(*window));
    }
    // The buffer is stored row by row: (16, 48) is entry 48 * 400 + 16 = 19216. PaintFrame must
    // have run, and the point must lie inside the window, as nothing is checked here.
    std::uint32_t At(std::int32_t x, std::int32_t y) const { return frame[std::size_t(y) * kWidth + x]; }

    static void ExpectColor(std::uint32_t pixel, const SampleArtColor& color, const std::string& what)
    {
        // Each channel may be off by 2, which leaves room for rounding; alpha is not compared.
        EXPECT_NEAR(Channel(pixel, 0), color.red, 2) << what;
        EXPECT_NEAR(Channel(pixel, 1), color.green, 2) << what;
        EXPECT_NEAR(Channel(pixel, 2), color.blue, 2) << what;
    }

    bool hasArt = false;
    Model::InventorySpace* inventory = nullptr;
    std::vector<std::uint32_t> frame;

private:
    std::filesystem::path m_previousDirectory;
};

TEST_F(SampleItemPicturesTest, TheSampleItemsShowTheirInventoryAndPortraitPictures)
{
    ASSERT_TRUE(hasArt) << "the build makes data/Data/Art.frc";
    struct Case
    {
        const char* name;
        std::int32_t number;
        std::int32_t picture;
        // The cell the item lies in and a frame point its picture covers.
        std::int32_t x, y;
        // The inventory starts at the frame's corner, so a point follows from the cell. The shield
        // at cell (1, 0) covers two cells each way, x from 33.92 to 101.76 and y from 0 to 67.84,
        // and (66, 40) lies well inside.
        PointI inside;
        SampleArtColor color;
    };
    // Cells of 169.6 / 5 = 33.92 pixels.
    const Case cases[] = {
        {"sword, one by two",
         1,
         SampleArtPlaces::kSwordPicture,
         0,
         0,
         {16, 48},
         SampleArtColors::kSwordPicture},
        {"bow, one by two", 2, SampleArtPlaces::kBowPicture, 4, 0, {152, 48}, SampleArtColors::kBowPicture},
        {"shield, two by two",
         3,
         SampleArtPlaces::kShieldPicture,
         1,
         0,
         {66, 40},
         SampleArtColors::kShieldPicture},
        {"coins, one cell",
         4,
         SampleArtPlaces::kCoinsPicture,
         3,
         0,
         {118, 16},
         SampleArtColors::kCoinsPicture},
        {"scroll, one cell",
         5,
         SampleArtPlaces::kScrollPicture,
         3,
         1,
         {118, 50},
         SampleArtColors::kScrollPicture},
        {"breastplate, two by two",
         7,
         SampleArtPlaces::kBreastplatePicture,
         0,
         2,
         {33, 100},
         SampleArtColors::kBreastplatePicture},
    };
    auto* area = GC::New<InventoryArea>(desktop);
    // The area is bound while the inventory is still empty, so it has to pick up the items as they
    // are moved in.
    area->SetContainer(inventory);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Object* object = NewObject(c.number);
        auto* item = dynamic_cast<Model::ItemData*>(object->GetItemData());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetPicture(ItemPictureKind::InInventory, ""), c.picture);
        // Item pictures never take the ids of the ground art, which the map draws.
        EXPECT_FALSE(ArtDatabase::GetFilename(c.picture).starts_with("Art/Tiles/"));
        // The six footprints do not overlap: the sword fills column 0 and the shield columns 1 and
        // 2 of the top two rows, coins and scroll share column 3, the bow has column 4, and the
        // breastplate lies in rows 2 and 3.
        object->MoveTo(TilePosition{c.x, c.y, 0}, inventory, MoveMode::Place, true);
    }

    // A paperdoll in the breastplate and the hairstyle, beside the inventory.
    Model::Creature* creature =
        Model::Creature::CreateCreature(manager->GetObjectStorage()->Get(Model::CreatureTemplatePath()));
    creature->Initialize(sprites);
    // Set before the paperdoll is made, since the hair colour expected at the end is that of the
    // female picture.
    creature->GetStorageObject()->SetString("Sex", "Female");
    // A second object of number 7, because the first one stays in the inventory and both are
    // checked in the same frame.
    creature->FindEquipmentSlot("Armor")->SetSingleObject(NewObject(7));
    creature->FindEquipmentSlot("Hair")->SetSingleObject(NewObject(6));
    PortraitViewContainer* portrait = CreatePortraitView(desktop, creature);
    // The inventory ends at x = 169.6, so the paperdoll does not cover it. At 169 by 232 the view
    // reaches (389, 252) and still fits in the window.
    const PointF corner{220.0f, 20.0f};
    portrait->SetPosition(corner);

    PaintFrame();
    for (const Case& c : cases)
        ExpectColor(At(c.inside.x, c.inside.y), c.color, c.name);
    // Portrait pictures are drawn from (-135, -116) of the view.
    const auto chest = SampleArtPlaces::kChestBox;
    // Takes the middle of the box in picture coordinates, moves it by the layers' offset and then
    // adds the corner of the view.
    ExpectColor(At(std::int32_t(corner.x) + (chest.left + chest.right) / 2 - 135,
                   std::int32_t(corner.y) + (chest.top + chest.bottom) / 2 - 116),
                SampleArtColors::kBreastplatePortrait, "the breastplate on the paperdoll");
    const auto hair = SampleArtPlaces::kHairBox;
    ExpectColor(At(std::int32_t(corner.x) + (hair.left + hair.right) / 2 - 135,
                   std::int32_t(corner.y) + (hair.top + hair.bottom) / 2 - 116),
                SampleArtColors::kHairPortraitFemale, "her hairstyle");
}

TEST_F(SampleItemPicturesTest, AnItemIsWornByTheCreatureWhoseSpaceItLiesIn)
{
    ASSERT_TRUE(hasArt) << "the build makes data/Data/Art.frc";
    Model::Creature* creature =
        Model::Creature::CreateCreature(manager->GetObjectStorage()->Get(Model::CreatureTemplatePath()));
    creature->Initialize(sprites);
    creature->GetStorageObject()->SetString("Sex", "Female");
    ASSERT_NE(creature->GetInventory(), nullptr);
    // Coins that look like a scroll to a woman, carried in her inventory.
    Object* carried = NewObject(4);
    // The key holds the sex, so this picture applies to a female wearer only and the item's
    // general picture is left as it was.
    dynamic_cast<Model::ItemData*>(carried->GetItemData())
        ->GetStorageObject()
        ->SetInteger(ItemData::GetPictureKey(ItemPictureKind::InInventory, "Female"), SampleArtPlaces::kScrollPicture);
    carried->MoveTo(TilePosition{0, 0, 0}, creature->GetInventory(), MoveMode::Place, true);
    Object* worn = NewObject(7);
    creature->FindEquipmentSlot("Armor")->SetSingleObject(worn);
    Object* loose = NewObject(6);
    // This goes into the fixture's inventory, which belongs to no creature, unlike the two objects
    // above.
    loose->MoveTo(TilePosition{1, 1, 0}, inventory, MoveMode::Place, true);

    // The creature's inventory and its slots are both its own; a space nobody owns falls back to
    // the own player, and there is no session here.
    EXPECT_EQ(GC::New<ObjectQuickAccessItem>(manager, carried)->GetWearerSex(), "Female");
    EXPECT_EQ(GC::New<ObjectQuickAccessItem>(manager, worn)->GetWearerSex(), "Female");
    EXPECT_EQ(GC::New<ObjectQuickAccessItem>(manager, loose)->GetWearerSex(), "");

    auto* area = GC::New<InventoryArea>(desktop);
    // Shows her own inventory and not the fixture's, so the wearer's sex is found through the
    // space that the item lies in.
    area->SetContainer(creature->GetInventory());
    PaintFrame("view-5-item-of-her-sex");
    // The point is inside cell (0, 0), which ends at 33.92. The coins' usual colour here would
    // mean that her sex was not used for the picture.
    ExpectColor(At(16, 16), SampleArtColors::kScrollPicture, "her coins");
}

} // namespace
} // namespace Corvanth
