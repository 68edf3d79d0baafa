// A humanoid over the sample map as the view draws it: its layers composited into one picture
// that fades as a whole (the body never shows through a faded breastplate), the same humanoid
// shown or hidden at half opacity where the driver has no framebuffer objects, and a layer
// tinted by its item's colorization.

#include "core/TaskQueue.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/model/creatures/Creature.h"
#include "game/model/items/ItemData.h"
#include "game/view/controls/AppearanceCreature.h"
#include "game/view/draw/CreatureDrawable.h"
#include "game/view/support/FrameTestSupport.h"
#include "game/view/support/ViewDrawables.h"
#include "game/view/support/ViewFrameTestSupport.h"
#include "media/animation/KeyframeTrack.h"
#include "support/Patience.h"
#include "support/map/SampleArt.h"
#include "support/map/SampleArtColors.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

using Testing::Channel;
using Testing::SampleArtColor;
using Testing::SampleArtColors;
using Testing::SampleArtPlaces;

// The breastplate of the sample objects.
constexpr std::int32_t kBreastplate = 7;

class CreatureCompositingTest : public Testing::ViewFrameTest
{
protected:
    // A humanoid of the trader's template in the breastplate, on open grass, drawn once its
    // drawable has its frame and its fade has reached its target.
    void ShowHumanoid(bool stealthy, const char* colorization)
    {
        ASSERT_TRUE(hasArt && hasMap) << "the build makes the sample art and map";
        sprites->SetArtArchiveManager(manager->GetArchiveManager());
        sprites->SetObjectStorage(manager->GetObjectStorage());
        creature = Model::Creature::CreateCreature(manager->GetObjectStorage()->Get("Data/Creatures/2.xml"));
        creature->GetStorageObject()->SetBoolean("Stealth", stealthy);
        creature->Initialize(sprites);
        EquipAppearancePart(sprites, creature, "Armor", kBreastplate);
        Model::ItemData* armor = creature->GetEquippedItemData("Armor");
        ASSERT_NE(armor, nullptr);
        if (colorization)
            armor->GetStorageObject()->SetString("Colorization", colorization);
        creature->MoveTo(TilePosition{108, 106, 0}, space);
        creature->UpdateArt();
        view = MakeLitTopDownView(TilePosition{108, 106, 0});
        ASSERT_TRUE(Testing::PollUntil(
            [&]
            {
                drawable = Find();
                return creature->GetOpacity() == creature->GetTargetOpacity() && drawable &&
                       drawable->GetTrack()->GetLayers().size() == 2;
            },
            [&]
            {
                TaskQueue::GetMainThreadQueue()->RunPending();
                sprites->Refresh(0.05f);
                view->Refresh(0.05f);
                PaintFrame();
            }));
        PaintFrame();
    }

    CreatureDrawable* Find() const { return Testing::FindDrawable<CreatureDrawable>(view, creature); }

    // The frame pixel in the middle of the breastplate: the humanoid's frame stands with its
    // bottom centre on the tile's projection.
    std::uint32_t ArmorPixel() const
    {
        const PointF anchor = view->WorldToScreen(108, 106, 0);
        const RectF range = view->GetViewRectangle();
        const std::int32_t y = std::int32_t(anchor.y - range.top) - SampleArtPlaces::kHumanoidHeight +
                               (SampleArtPlaces::kArmorTop + SampleArtPlaces::kArmorBottom) / 2;
        return At(std::int32_t(anchor.x - range.left), y);
    }

    static void ExpectMix(std::uint32_t pixel, const SampleArtColor& over, const SampleArtColor& under,
                          float opacity, const std::string& what)
    {
        EXPECT_NEAR(Channel(pixel, 0), over.red * opacity + under.red * (1 - opacity), 4) << what;
        EXPECT_NEAR(Channel(pixel, 1), over.green * opacity + under.green * (1 - opacity), 4) << what;
        EXPECT_NEAR(Channel(pixel, 2), over.blue * opacity + under.blue * (1 - opacity), 4) << what;
    }

    Model::Creature* creature = nullptr;
    GameControl2D* view = nullptr;
    CreatureDrawable* drawable = nullptr;
};

// (108, 106): patch (13 + 13) % 3 = 2 of the sample map's ground, dark grass.
const SampleArtColor kGround = SampleArtColors::kDarkGrass;

TEST_F(CreatureCompositingTest, AFadedHumanoidFadesAsOnePictureOverTheGround)
{
    ShowHumanoid(true, nullptr);
    ASSERT_TRUE(view->IsCompositingSupported());
    SaveFrame("view-3-humanoid-composited-fade");
    EXPECT_FLOAT_EQ(drawable->GetOpacity(), 0.4f) << "a stealthy creature stands at 0.4, not snapped";
    // Faded layer by layer, the body would show through the breastplate: 0.4 armour, 0.24 body.
    ExpectMix(ArmorPixel(), SampleArtColors::kArmor, kGround, 0.4f, "the breastplate over the ground");
    EXPECT_EQ(drawable->GetImageOverride(), nullptr) << "a drawable that is not hovered drops its picture";
}

TEST_F(CreatureCompositingTest, AnOpaqueHumanoidShowsItsLayersInOrder)
{
    ShowHumanoid(false, nullptr);
    ExpectMix(ArmorPixel(), SampleArtColors::kArmor, kGround, 1.0f, "the breastplate over the body");
}

TEST_F(CreatureCompositingTest, ALayersColorizationTintsOnlyThatLayer)
{
    ShowHumanoid(false, "Grayscale");
    SaveFrame("view-3-humanoid-colorized-armor");
    const std::uint32_t pixel = ArmorPixel();
    EXPECT_NEAR(Channel(pixel, 0), Channel(pixel, 1), 3) << "grey";
    EXPECT_NEAR(Channel(pixel, 1), Channel(pixel, 2), 3) << "grey";
    const double luma = 0.3086 * SampleArtColors::kArmor.red + 0.6094 * SampleArtColors::kArmor.green +
                        0.082 * SampleArtColors::kArmor.blue;
    EXPECT_NEAR(Channel(pixel, 1), luma, 6);
    // The body below the breastplate keeps its colour.
    const PointF anchor = view->WorldToScreen(108, 106, 0);
    const RectF range = view->GetViewRectangle();
    const std::uint32_t head = At(std::int32_t(anchor.x - range.left),
                                  std::int32_t(anchor.y - range.top) - SampleArtPlaces::kHumanoidHeight + 12);
    ExpectMix(head, SampleArtColors::kBody, kGround, 1.0f, "the head");
}

// Without framebuffer objects there is no picture to fade: a humanoid is shown whole or not at all.
class CreatureWithoutCompositingTest : public CreatureCompositingTest
{
protected:
    void SetUp() override
    {
        GLContext::SetCapabilityMaskForTesting(GLCapabilityMask{{"GL_EXT_framebuffer_object"}, {}});
        CreatureCompositingTest::SetUp();
        GLContext::SetCapabilityMaskForTesting({});
    }
};

TEST_F(CreatureWithoutCompositingTest, AHumanoidBelowHalfOpacityIsHidden)
{
    ShowHumanoid(true, nullptr);
    ASSERT_FALSE(view->IsCompositingSupported());
    EXPECT_EQ(drawable->GetOpacity(), 0.0f);
    ExpectMix(ArmorPixel(), kGround, kGround, 1.0f, "only the ground");
    EXPECT_EQ(drawable->GetImageOverride(), nullptr);
}

} // namespace
} // namespace Corvanth
