// A creature of the game model over the sample map as the view draws it: what it says joins the
// view's overlay pass and shows above its frame in the colour of its number, nothing of it shows
// while the creature is invisible, and a drawable whose creature left the view hears no more.

#include "core/TaskQueue.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/model/creatures/Creature.h"
#include "game/view/draw/CreatureDrawable.h"
#include "game/view/frame/IndexPaletteColor.h"
#include "game/view/support/FrameTestSupport.h"
#include "game/view/support/ViewDrawables.h"
#include "game/view/support/ViewFrameTestSupport.h"
#include "support/Patience.h"

#include <cmath>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Testing::Channel;

constexpr TilePosition kTile{108, 106, 0};

class CreatureSpeechTest : public Testing::ViewFrameTest
{
protected:
    void SetUp() override
    {
        ViewFrameTest::SetUp();
        if (!hasArt || !hasMap)
            GTEST_SKIP() << "the build makes the sample art and map";
        sprites->SetArtArchiveManager(manager->GetArchiveManager());
        sprites->SetObjectStorage(manager->GetObjectStorage());
        creature = Model::Creature::CreateCreature(manager->GetObjectStorage()->Get("Data/Creatures/2.xml"));
        creature->Initialize(sprites);
        creature->MoveTo(kTile, space);
        creature->UpdateArt();
        view = MakeLitTopDownView(kTile);
        ASSERT_TRUE(Testing::PollUntil([&] { return (drawable = Testing::FindDrawable<CreatureDrawable>(view, creature)); },
                                       [&] { Frame(0.05f); }));
    }

    void Frame(float timeStep)
    {
        TaskQueue::GetMainThreadQueue()->RunPending();
        sprites->Refresh(timeStep);
        view->Refresh(timeStep);
        PaintFrame();
    }

    // Pixels of the speaker's colour in the block above the creature's frame.
    int SpeakerPixels() const
    {
        const PointF ground = view->WorldToScreen(float(kTile.x), float(kTile.y), float(kTile.z));
        const RectF range = view->GetViewRectangle();
        const int x = int(ground.x - range.left);
        const int top = int(ground.y - range.top) + drawable->GetFrameBounds().top;
        const ColorF colour = IndexPaletteColor(creature->GetId());
        int count = 0;
        for (int row = std::max(top - 80, 0); row < top; ++row)
            for (int column = std::max(x - 80, 0); column < std::min(x + 80, kWidth); ++column)
            {
                const std::uint32_t pixel = At(column, row);
                count += std::abs(Channel(pixel, 0) - colour.red * 255.0f) < 40.0f &&
                         std::abs(Channel(pixel, 1) - colour.green * 255.0f) < 40.0f &&
                         std::abs(Channel(pixel, 2) - colour.blue * 255.0f) < 40.0f;
            }
        return count;
    }

    Model::Creature* creature = nullptr;
    GameControl2D* view = nullptr;
    CreatureDrawable* drawable = nullptr;
};

TEST_F(CreatureSpeechTest, WhatTheCreatureSaysShowsAboveItsFrameUnlessItIsInvisible)
{
    EXPECT_FALSE(view->IsOverlayRegistered(drawable));
    creature->ShowSpeech(u"Hail, friend!", 0);
    Frame(1.0f);
    EXPECT_EQ(drawable->Copy(), u"Hail, friend!");
    EXPECT_TRUE(view->IsOverlayRegistered(drawable)) << "joins the overlay pass while it has text";
    SaveFrame("view-3-creature-speech");
    const int shown = SpeakerPixels();
    EXPECT_GT(shown, 60) << "above the head";

    creature->GetStorageObject()->SetBoolean("Invisible", true);
    Frame(0.05f);
    EXPECT_LT(SpeakerPixels(), 10 + shown / 20) << "nothing of an invisible creature's speech";
    creature->GetStorageObject()->SetBoolean("Invisible", false);

    // The creature says nothing more: the text runs out, the message fades and the overlay lets go.
    for (int second = 0; second < 14 && drawable->HasMessages(); ++second)
        Frame(1.0f);
    EXPECT_FALSE(drawable->HasMessages());
    EXPECT_FALSE(view->IsOverlayRegistered(drawable));
}

TEST_F(CreatureSpeechTest, ADrawableWhoseCreatureLeftTheViewHearsNoMore)
{
    creature->MoveTo(TilePosition{20, 20, 0}, space);
    ASSERT_TRUE(Testing::PollUntil([&] { return Testing::FindDrawable<CreatureDrawable>(view, creature) == nullptr; },
                                   [&] { Frame(0.05f); }));
    creature->ShowSpeech(u"Anyone there?", 0);
    Frame(0.05f);
    EXPECT_FALSE(drawable->HasText());
    EXPECT_FALSE(view->IsOverlayRegistered(drawable));
}

} // namespace
} // namespace Corvanth
