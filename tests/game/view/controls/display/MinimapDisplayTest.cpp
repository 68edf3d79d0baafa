// The minimap in a real window: the view around the player with and without a map picture, the
// picture's edges, the ping's fade, pulse and return, the marker tints and their changes, and the
// tile a ping drop points at.

#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/model/creatures/Creature.h"
#include "game/view/controls/Minimap.h"
#include "game/view/controls/PingDragObject.h"
#include "game/view/controls/PlayerSpriteSource.h"
#include "game/view/support/FrameTestSupport.h"
#include "game/view/support/ViewFrameTestSupport.h"
#include "gui/DragEventArgs.h"
#include "gui/TimerEventArgs.h"
#include "gui/controls/Container.h"
#include "platform/image/Image.h"
#include "support/map/SampleArt.h"
#include "world/map/TileMap.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace Corvanth
{
namespace
{

using Testing::Channel;

// The game window's answers, as the test sets them.
class TestPlayerSource final : public PlayerSpriteSource
{
public:
    // The lists answer straight from what the test stored, so a test can put a creature in any
    // relation without a real game window behind it.
    std::vector<Sprite*> GetControlledSprites() const override { return controlled; }
    Sprite* GetControlledCreature() const override
    {
        // The first sprite in the list counts as the controlled creature, and an empty list gives
        // null, which is the state until a test calls Control.
        return controlled.empty() ? nullptr : controlled.front();
    }
    // Membership is looked up on each call and assigning own or followers raises no event, so
    // tests fill both lists before the frame whose tints they check.
    bool IsOwnSprite(Sprite* sprite) const override { return std::ranges::count(own, sprite) != 0; }
    bool IsFollower(Sprite* sprite) const override { return std::ranges::count(followers, sprite) != 0; }

    // Replaces the controlled list and announces it the way a change of control in the game would;
    // assigning controlled directly would leave listeners uninformed.
    void Control(std::vector<Sprite*> sprites)
    {
        // The event arguments take the old and the new list, so they are built while controlled
        // still holds the old one.
        ControlledSpritesChangedEventArgs args(controlled, sprites);
        controlled = std::move(sprites);
        // Raised only after the assignment, so that a listener which asks GetControlledSprites or
        // GetControlledCreature back already gets the new answer.
        ControlledSpritesChanged().Raise(this, args);
    }
    void Trace() override
    {
        // The base traces its own references first; the loop then reports the controlled sprites,
        // since the collector would not find them in a plain vector by itself.
        PlayerSpriteSource::Trace();
        for (Sprite* sprite : controlled)
            GC::AddRoot(sprite);
    }
    std::string_view GetTypeName() const override { return "TestPlayerSource"; }
    std::size_t GetSize() const override { return sizeof(TestPlayerSource); }

    std::vector<Sprite*> controlled;
    std::vector<Sprite*> own;
    std::vector<Sprite*> followers;
};

// Puts a minimap of fixed size on the desktop, driven by a TestPlayerSource. Tests place
// creatures, hand over control, step time with Frame and then compare the view rectangle, tints,
// markers or painted pixels.
class MinimapDisplayTest : public Testing::ViewFrameTest
{
protected:
    // The view rectangle takes this size at one unit per pixel, so it reaches 100 to either side
    // of its centre and 50 above and below, unless a picture edge shifts it.
    static constexpr float kMapWidth = 200.0f;
    static constexpr float kMapHeight = 100.0f;

    void SetUp() override
    {
        ViewFrameTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a map
        // that was not loaded.
        ASSERT_TRUE(hasMap) << "the build makes data/Maps/nm1.map";
        // The map's id selects its picture: id 1 goes with nm1, while the blank spaces use id 7.
        map->SetId(1);
        source = GC::New<TestPlayerSource>();
        holder = GC::New<Container>(desktop);
        holder->SetWidth(kMapWidth);
        holder->SetHeight(kMapHeight);
        clickArea = GC::New<Container>(desktop);
        minimap = GC::New<Minimap>(nullptr, source, clickArea, holder);
    }

    // Builds a creature from the shared definition 1.xml, then initializes it before it is placed.
    // Flags set later on one creature's storage object do not show on the others, which the tint
    // test relies on.
    Model::Creature* NewCreature(const TilePosition& tile, SpriteLocation* where)
    {
        Model::Creature* creature =
            Model::Creature::CreateCreature(manager->GetObjectStorage()->Get("Data/Creatures/1.xml"));
        creature->Initialize(sprites);
        creature->MoveTo(tile, where);
        return creature;
    }
    // Control is handed over after the creature has been placed, so listeners of the change meet a
    // player that already has a tile and a space.
    Model::Creature* NewPlayer(const TilePosition& tile, SpriteLocation* where)
    {
        Model::Creature* player = NewCreature(tile, where);
        source->Control({player});
        return player;
    }
    // A blank space of map 7, which has no picture.
    GridSpace* NewSpaceOfMap7()
    {
        auto* tiles = GC::New<BlankTileMap>(TileRectangle{0, 0, 64, 64});
        tiles->SetId(7);
        auto* other = GC::New<GridSpace>(tiles);
        other->Initialize(sprites);
        return other;
    }
    // Runs one step by hand: layout first, so sizes are settled when the update handlers run, then
    // an update with the given elapsed seconds. Frame(0.0f) settles everything without advancing a
    // ping.
    void Frame(float seconds)
    {
        manager->UpdateLayout();
        manager->Update.Raise(manager, TimerEventArgs(0.0f, seconds));
    }

    // RectF lists its values as left, right, top, bottom, not as two corners, so the expected
    // rectangles below read as an x range followed by a y range.
    static void ExpectRect(const RectF& actual, const RectF& expected)
    {
        EXPECT_FLOAT_EQ(actual.left, expected.left);
        EXPECT_FLOAT_EQ(actual.right, expected.right);
        EXPECT_FLOAT_EQ(actual.top, expected.top);
        EXPECT_FLOAT_EQ(actual.bottom, expected.bottom);
    }

    TestPlayerSource* source = nullptr;
    Container* holder = nullptr;
    Container* clickArea = nullptr;
    Minimap* minimap = nullptr;
};

TEST_F(MinimapDisplayTest, ConstructionChecksItsArguments)
{
    EXPECT_EQ(minimap->GetTypeName(), "Control");
    EXPECT_FALSE(minimap->HasFlag(Element::AcceptsFocus));
    // The first argument is null in SetUp too and is accepted; the source, the click area and the
    // holder are each required, so each call leaves out exactly one of them.
    EXPECT_THROW(GC::New<Minimap>(nullptr, source, clickArea, nullptr), NullPointerException);
    EXPECT_THROW(GC::New<Minimap>(nullptr, source, nullptr, holder), NullPointerException);
    EXPECT_THROW(GC::New<Minimap>(nullptr, nullptr, clickArea, holder), NullPointerException);
}

TEST_F(MinimapDisplayTest, WithoutAPictureTheViewCentresOnThePlayerAndShowsOnlyMarkers)
{
    GridSpace* other = NewSpaceOfMap7();
    Model::Creature* player = NewPlayer(TilePosition{50, 30, 0}, other);
    Frame(0.0f);
    EXPECT_EQ(minimap->GetMapPicture(), nullptr);
    // A tile projects to x - y and (x + y) / 2, so (50, 30) lands at (20, 40). Half the view size
    // to each side gives -80 to 120 and -10 to 90; the negative top stays because no picture
    // limits it.
    ExpectRect(minimap->GetViewRectangle(), RectF{-80.0f, 120.0f, -10.0f, 90.0f});
    EXPECT_EQ(minimap->GetMarkerTint(player), minimap->GetTint(Minimap::Tint::Controlled));
    PaintFrame();
    // The white marker in the controlled tint at the centre; nothing else drawn.
    const std::uint32_t centre = At(100, 50);
    EXPECT_EQ(Channel(centre, 0), 255);
    EXPECT_EQ(Channel(centre, 1), 0);
    EXPECT_EQ(Channel(centre, 2), 0);
    EXPECT_EQ(At(10, 10), kClearColor);
    // One marker size below the centre the frame is still clear, which bounds how far the marker
    // may reach.
    EXPECT_EQ(At(100, 50 + Testing::SampleArtPlaces::kMarkerSize), kClearColor);
}

TEST_F(MinimapDisplayTest, TheViewStaysInsideThePictureOrCentresOnASmallOne)
{
    // Near the top of nm1's picture the picture's top edge is the view's.
    NewPlayer(TilePosition{50, 30, 0}, space);
    Frame(0.0f);
    ASSERT_NE(minimap->GetMapPicture(), nullptr);
    EXPECT_EQ(minimap->GetMapPicture()->GetWidth(), 2 * Testing::SampleArtPlaces::kMinimapMapSize);
    // The same tile as without a picture would give -10 to 90; the view is pushed down to start at
    // 0 and keeps its full height.
    ExpectRect(minimap->GetViewRectangle(), RectF{-80.0f, 120.0f, 0.0f, 100.0f});
    // Near the left corner, the left edge.
    source->controlled.front()->MoveTo(TilePosition{0, 500, 0}, space);
    // Tile (0, 500) projects to (-500, 250), so the view would start at -600 and is moved right to
    // the picture's edge at -512. No Frame comes between, so the rectangle must follow the move at
    // once.
    ExpectRect(minimap->GetViewRectangle(), RectF{-512.0f, -312.0f, 200.0f, 300.0f});

    // A picture narrower and lower than the view: centred on it.
    std::vector<std::uint32_t> pixels(64 * 32, 0xFF00FF00u);
    // Saved under map 7's picture name before the player enters that space, so the lookup on
    // entering finds it.
    GC::New<ImageLoader>(fileSystem)
        ->SaveImage("Art/Maps/nm7.png", Testing::MakeImage("rgba32", 64, 32, pixels));
    GridSpace* other = NewSpaceOfMap7();
    source->controlled.front()->MoveTo(TilePosition{40, 2, 0}, other);
    Frame(0.0f);
    ASSERT_NE(minimap->GetMapPicture(), nullptr);
    // The player at (40, 2) projects to (38, 21), but the view ignores that and centres on the
    // picture, at x = 0 and y = 32 / 2 = 16, hence -34 to 66.
    ExpectRect(minimap->GetViewRectangle(), RectF{-100.0f, 100.0f, -34.0f, 66.0f});
}

TEST_F(MinimapDisplayTest, MarkersOverThePictureInTheirTints)
{
    Model::Creature* player = NewPlayer(TilePosition{256, 256, 0}, space);
    Model::Creature* talker = NewCreature(TilePosition{250, 240, 0}, space);
    talker->GetStorageObject()->SetBoolean("Holds Conversation", true);
    // This creature is neither humanoid nor peaceful, so it needs the property to count as
    // friendly; the conversation flag then makes it a talker.
    talker->SetIntProperty("Locally Friendly", 1);
    Frame(0.0f);
    const RectF view = minimap->GetViewRectangle();
    ExpectRect(view, RectF{-100.0f, 100.0f, 206.0f, 306.0f});
    EXPECT_EQ(minimap->GetMarkerTint(player), minimap->GetTint(Minimap::Tint::Controlled));
    EXPECT_EQ(minimap->GetMarkerTint(talker), minimap->GetTint(Minimap::Tint::Talker));
    PaintFrame();
    SaveFrame("view-6-minimap");
    // The picture's pixel at the view's corner, and elsewhere away from the markers.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{199, 99}, std::pair{30, 70}})
    {
        // Picture positions use the view's coordinates: window pixel (0, 0) is the picture's
        // (-100, 206).
        const std::uint32_t expected =
            Testing::MinimapPicturePixel(x + std::int32_t(view.left), y + std::int32_t(view.top));
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(Channel(At(x, y), channel), Channel(expected, channel), 1) << x << "," << y;
    }
    // The player red at the centre, the talker green at its projected place.
    EXPECT_EQ(At(100, 50) & 0xFFFFFFu, 0x0000FFu);
    // Tile (250, 240) projects to (10, 245); less the view's corner (-100, 206) that is pixel
    // (110, 39).
    const PointF talkerAt = Minimap::Project(Vector3f{250, 240, 0});
    const std::int32_t tx = std::int32_t(talkerAt.x - view.left);
    const std::int32_t ty = std::int32_t(talkerAt.y - view.top);
    EXPECT_EQ(At(tx, ty) & 0xFFFFFFu, 0x00FF00u) << tx << "," << ty;
}

TEST_F(MinimapDisplayTest, TintsFollowTheCreaturesAndTheirRelations)
{
    Model::Creature* player = NewPlayer(TilePosition{10, 10, 0}, space);
    Model::Creature* own = NewCreature(TilePosition{11, 10, 0}, space);
    Model::Creature* follower = NewCreature(TilePosition{12, 10, 0}, space);
    Model::Creature* hidden = NewCreature(TilePosition{13, 10, 0}, space);
    Model::Creature* dead = NewCreature(TilePosition{14, 10, 0}, space);
    Model::Creature* humanoid = NewCreature(TilePosition{15, 10, 0}, space);
    Model::Creature* neutral = NewCreature(TilePosition{16, 10, 0}, space);
    source->own = {own};
    source->followers = {follower};
    hidden->GetStorageObject()->SetBoolean("Stealth", true);
    humanoid->GetStorageObject()->SetBoolean("Humanoid", true);
    dead->Die(true);
    // Peaceful humanoids count as friendly the way the creature's own relation says, without
    // "Locally Friendly": a trader, a guarded townsman; one marked hostile stays a humanoid.
    Model::Creature* trader = NewCreature(TilePosition{17, 10, 0}, space);
    Model::Creature* townsman = NewCreature(TilePosition{18, 10, 0}, space);
    Model::Creature* rebel = NewCreature(TilePosition{19, 10, 0}, space);
    for (Model::Creature* peaceful : {trader, townsman, rebel})
    {
        peaceful->GetStorageObject()->SetBoolean("Humanoid", true);
        peaceful->GetStorageObject()->SetBoolean("Peaceful", true);
    }
    trader->GetStorageObject()->SetBoolean("Holds Conversation", true);
    townsman->GetStorageObject()->SetBoolean("Protected by Guards", true);
    rebel->GetStorageObject()->SetBoolean("Protected by Guards", true);
    // Hostility outweighs both the peaceful flag and the guards' protection, so only the humanoid
    // tint remains.
    rebel->SetIntProperty("Locally Hostile", 1);
    Frame(0.0f);
    using T = Minimap::Tint;
    const std::pair<Model::Creature*, T> cases[] = {
        {player, T::Controlled}, {own, T::Own},           {follower, T::Follower}, {hidden, T::Hidden},
        {dead, T::Dead},         {humanoid, T::Humanoid}, {neutral, T::Neutral},   {trader, T::Talker},
        {townsman, T::Friendly}, {rebel, T::Humanoid}};
    for (const auto& [creature, tint] : cases)
        EXPECT_EQ(minimap->GetMarkerTint(creature), minimap->GetTint(tint)) << int(tint);

    // Turning friendly re-tints on the property change; other properties change nothing.
    neutral->GetStorageObject()->SetBoolean("Humanoid", true);
    // The humanoid flag just set would change the tint if it were worked out again, so a tint that
    // stays neutral proves that a Level change does not trigger it.
    neutral->SetIntProperty("Level", 4);
    EXPECT_EQ(minimap->GetMarkerTint(neutral), minimap->GetTint(T::Neutral));
    neutral->SetIntProperty("Locally Friendly", 1);
    EXPECT_EQ(minimap->GetMarkerTint(neutral), minimap->GetTint(T::Friendly));
    // Control passes on: both re-tinted.
    source->Control({neutral});
    EXPECT_EQ(minimap->GetMarkerTint(neutral), minimap->GetTint(T::Controlled));
    EXPECT_EQ(minimap->GetMarkerTint(player), minimap->GetTint(T::Neutral));
    // A creature that leaves for another space is no longer tracked.
    own->MoveTo(TilePosition{1, 1, 0}, NewSpaceOfMap7());
    EXPECT_EQ(minimap->GetMarkers().count(own), 0u);
    // Ten creatures were placed and one left; the dead and the hidden one still count among the
    // nine.
    EXPECT_EQ(minimap->GetMarkers().size(), 9u);
}

TEST_F(MinimapDisplayTest, APingPansOutFadesPulsesAndReturns)
{
    NewPlayer(TilePosition{100, 100, 0}, space);
    Frame(0.0f);
    minimap->Ping(space, 200, 150, 0);
    ASSERT_TRUE(minimap->IsPingActive());
    Frame(1.0f);
    // Half way out: s = 0.5, fade 0.5.
    EXPECT_NEAR(minimap->GetCurrentCentre().x, 150.0f, 1e-3f);
    EXPECT_NEAR(minimap->GetCurrentCentre().y, 125.0f, 1e-3f);
    const auto pulse = [](float t) { return std::sin(2.0f * std::numbers::pi_v<float> * t) * 0.25f + 0.75f; };
    // A whole second puts the sine at zero, so the pulse is 0.75 and the level 0.375.
    EXPECT_NEAR(minimap->GetPingLevel(), 0.5f * pulse(1.0f), 1e-5f);
    // This brings the ping to 10.25 s, where the quarter period puts the pulse at its peak of 1,
    // with the pan and the fade complete.
    Frame(9.25f);
    EXPECT_NEAR(minimap->GetCurrentCentre().x, 200.0f, 1e-3f);
    EXPECT_NEAR(minimap->GetPingLevel(), pulse(10.25f), 1e-5f);
    PaintFrame();
    SaveFrame("minimap-ping");
    // The ping spot at the centre of the view, lit additively at the pulse.
    const std::int32_t lit = std::int32_t(std::lround(255.0f * pulse(10.25f)));
    // The sum is capped because additive light saturates: at the peak lit is 255, so 96 + 255 is
    // expected as 255.
    EXPECT_NEAR(Channel(At(100, 50), 2), std::min(255, 96 + lit), 2);
    Frame(2.75f);
    // At 13 s: half way back, half brightness times the pulse.
    EXPECT_NEAR(minimap->GetPingTime(), 13.0f, 1e-4f);
    EXPECT_NEAR(minimap->GetCurrentCentre().x, 150.0f, 1e-2f);
    EXPECT_NEAR(minimap->GetPingLevel(), 0.5f * pulse(13.0f), 1e-4f);
    // The ping ends at 14 s, and the view is back on the player's tile.
    Frame(1.0f);
    EXPECT_FALSE(minimap->IsPingActive());
    EXPECT_EQ(minimap->GetPingBlitter(), nullptr);
    EXPECT_NEAR(minimap->GetCurrentCentre().x, 100.0f, 1e-4f);

    // A ping into another space jumps there at once; off the desktop nothing starts.
    GridSpace* other = NewSpaceOfMap7();
    minimap->Ping(other, 5, 5, 0);
    Frame(0.5f);
    EXPECT_EQ(minimap->GetCurrentSpace(), other);
    EXPECT_FLOAT_EQ(minimap->GetCurrentCentre().x, 5.0f);
    EXPECT_EQ(minimap->GetMapPicture(), nullptr);
    // Takes the second ping from 0.5 s to 14.5 s, past its end, so the last check cannot be
    // confused by a ping still running.
    Frame(14.0f);
    // Taking the holder off the desktop detaches the minimap along with it.
    for (std::size_t i = 0; i < desktop->GetChildCount(); ++i)
        if (desktop->GetChild(i) == holder)
            Element::RemoveChildAt(desktop, i);
    ASSERT_FALSE(minimap->IsAttached());
    minimap->Ping(space, 1, 1, 0);
    EXPECT_FALSE(minimap->IsPingActive());
}

} // namespace
} // namespace Corvanth
