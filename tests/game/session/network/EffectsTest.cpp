// Projectiles, effects, particles and sounds in the own player's space.

#include "game/session/support/SessionTestSupport.h"
#include "gameserver/GameScript.h"
#include "net/wire/GameChannels.h"
#include "world/map/TileMap.h"
#include "world/spaces/GridSpace.h"
#include "world/sprites/Projectile.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Sends effect packets to a session whose own player stands in a small blank map, then looks at
// what appeared in the sprite manager or was raised by the space. Projectiles, effects and
// particles are found by searching the sprites by type or by comparing counts before and after.
// Sounds leave no sprite, so a recorder subscribed to the space's sound event keeps them. The
// map's id is 3, and packets that name another map serve as the counterexamples.
class SoundRecorder : public virtual GCObject
{
public:
    void OnSound(PositionedSoundEventArgs& args)
    {
        sounds.push_back({args.GetName(), args.GetValue(), args.GetPosition().x, args.GetPosition().y});
    }
    struct Sound
    {
        std::string name;
        float delay;
        float x;
        float y;
        // Lets whole lists be compared. The floats are compared exactly, which works because the
        // values used, such as 0.25 and 4, have exact binary forms.
        bool operator==(const Sound&) const = default;
    };
    std::vector<Sound> sounds;
};

class EffectsTest : public ClientSessionTest
{
protected:
    void SetUp() override
    {
        ClientSessionTest::SetUp();
        // The map covers tiles 0 to 63 in both directions, so 64 is the first coordinate outside
        // it.
        auto* tileMap = GC::New<BlankTileMap>(TileRectangle{0, 0, 64, 64});
        tileMap->SetId(3);
        space = GC::New<GridSpace>(tileMap);
        space->Initialize(session->GetSprites());
        // The effects go to the space of the own player, so without this placement they would not
        // arrive in the space under test.
        session->GetPlayer()->PlaceAt(space, {10, 10, 0});
    }
    // Finds sprites by cast, so derived types are included, and returns a list of its own.
    template <typename T>
    std::vector<T*> All() const
    {
        std::vector<T*> found;
        for (Sprite* sprite : session->GetSprites()->GetSprites())
            if (auto* typed = dynamic_cast<T*>(sprite))
                found.push_back(typed);
        return found;
    }
    // Compares the exact type name, unlike the cast in All, so no header for the effect type is
    // needed.
    std::size_t Count(std::string_view type) const
    {
        std::size_t count = 0;
        for (Sprite* sprite : session->GetSprites()->GetSprites())
            count += sprite->GetTypeName() == type ? 1 : 0;
        return count;
    }
    GridSpace* space = nullptr;
};

TEST_F(EffectsTest, ProjectileRecordsRepeatAndFlagAllButTheFirst)
{
    // Speed 10, at (20, 30), direction 45 (90 degrees - 45 = 45 degrees), rise 127 (level flight).
    const ScriptBytes full =
        Byte(10) + CompactShort(20) + CompactShort(30) + Byte(0) + Byte(45) + Byte(3) + Byte(127);
    // A lone 0x80 stands for the record before it once more, so one full record and two such bytes
    // make three projectiles, and the two repeats carry the flag.
    Deliver(kChannelProjectiles, full + Byte(0x80) + Byte(0x80));
    std::vector<Projectile*> projectiles = All<Projectile>();
    ASSERT_EQ(projectiles.size(), 3u);
    int flagged = 0;
    for (Projectile* projectile : projectiles)
    {
        flagged += projectile->HasFlags(1) ? 1 : 0;
        // Speed 10 at 45 degrees gives 10 * 0.7071 on each axis, with y negative.
        EXPECT_NEAR(projectile->GetVelocity().x, 7.0710678f, 1e-4f);
        EXPECT_NEAR(projectile->GetVelocity().y, -7.0710678f, 1e-4f);
        EXPECT_NEAR(projectile->GetVelocity().z, 0.0f, 1e-5f);
        EXPECT_EQ(projectile->GetSpace(), space);
    }
    EXPECT_EQ(flagged, 2);
    // Clears the way for the next count. The loop runs over the copied list, because removing
    // changes the manager's own.
    for (Projectile* projectile : projectiles)
        session->GetSprites()->Remove(projectile);

    // A repeat with nothing before it in its packet does not reach back to the earlier packet: it
    // yields speed 0 at tile (0, 0, 0), and as the first of its packet it is not flagged.
    Deliver(kChannelProjectilesScrambled, Scrambled(Byte(0x80)));
    projectiles = All<Projectile>();
    ASSERT_EQ(projectiles.size(), 1u);
    EXPECT_EQ(projectiles[0]->GetVelocity().x, 0.0f);
    EXPECT_EQ(projectiles[0]->GetCurrentTile(), (TilePosition{0, 0, 0}));
    EXPECT_FALSE(projectiles[0]->HasFlags(1));
}

TEST_F(EffectsTest, CellEffectsOnlyInsideTheMapAndOtherEffects)
{
    const auto cellEffect = [](std::uint16_t x, std::uint16_t y)
    { return Byte(0) + Byte(0) + Short(x) + Short(y) + Short(100) + Byte(0) + Byte(4); };
    // The record outside the map stands in the middle, so the count of 2 also shows that the one
    // after it is still read.
    Deliver(kChannelCellEffects, cellEffect(5, 5) + cellEffect(64, 5) + cellEffect(63, 63));
    EXPECT_EQ(Count("FreeStandingEffect"), 2u);
    Deliver(kChannelPositionEffect, Medium(0) + CompactShort(0) + Short(1) + Short(2) + Byte(0));
    EXPECT_EQ(Count("FreeStandingEffect"), 3u);
    // An unknown creature id or target kind does nothing.
    Deliver(kChannelCreatureEffectScrambled, Scrambled(Byte(0) + Medium(5) + CompactShort(77)));
    Deliver(kChannelCreatureEffectScrambled, Scrambled(Byte(2) + Medium(5) + CompactShort(77)));
    EXPECT_EQ(Count("FreeStandingEffect"), 3u);
}

TEST_F(EffectsTest, ParticlesOnlyOnTheCurrentMap)
{
    const std::size_t before = session->GetSprites()->GetSpriteCount();
    // x 5, y 6, level 1; system 1 for 20 x 0.05 s.
    const ScriptBytes record = Medium(5 | 6 << 9 | 1 << 18) + Byte(0) + Byte(1) + Short(20);
    // Map 4 is not the player's map 3, so the same record that works below adds nothing here.
    Deliver(kChannelParticles, Byte(4) + record);
    EXPECT_EQ(session->GetSprites()->GetSpriteCount(), before);
    Deliver(kChannelParticles, Byte(3) + record);
    ASSERT_EQ(session->GetSprites()->GetSpriteCount(), before + 1);
    // The new sprite is taken from the back of the list, or from the front when the player is
    // last, so the test relies on it standing at one of the two ends.
    Sprite* system = session->GetSprites()->GetSprites().back() == session->GetPlayer()
                         ? session->GetSprites()->GetSprites().front()
                         : session->GetSprites()->GetSprites().back();
    EXPECT_EQ(system->GetCurrentTile(), (TilePosition{5, 6, 1}));
}

TEST_F(EffectsTest, SoundsPlayInTheSpaceAndUnsafeNamesAreRefused)
{
    SoundRecorder* recorder = GC::New<SoundRecorder>();
    space->SoundAt().Subscribe<&SoundRecorder::OnSound>(recorder);
    const auto sound = [](std::uint16_t map, const char* name)
    { return Short(map) + Short(4) + Short(5) + Short(0) + Short(250) + Latin1(name); };
    Deliver(kChannelSound, sound(3, "door.wav"));
    Deliver(kChannelSound, sound(2, "elsewhere.wav"));
    testing::internal::CaptureStderr();
    // A parent path, a leading slash, a backslash, a colon, a control character and an empty name:
    // each is refused with one line of its own, which makes the six counted below.
    for (const char* name : {"../secret.wav", "/etc/passwd", "\\share", "c:x.wav", "bell\x01.wav", ""})
        Deliver(kChannelSound, sound(3, name));
    const std::string errors = testing::internal::GetCapturedStderr();
    // Only the sound for map 3 came through, with the folder put before its name and the delay of
    // 250 milliseconds turned into 0.25 seconds.
    EXPECT_EQ(recorder->sounds, (std::vector<SoundRecorder::Sound>{{"Sounds/door.wav", 0.25f, 4.0f, 5.0f}}));
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 6);
}

} // namespace
} // namespace Corvanth
