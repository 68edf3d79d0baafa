// Appearance records and tints from the server: the display creatures of the three record kinds
// with their parts, sex and art, the name in every case, and the "Colorization" text that a tint
// sets and the neutral tint removes.

#include "core/CollectTestSupport.h"
#include "core/GC.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "game/model/creatures/Creature.h"
#include "game/model/creatures/EquipmentSlotSpace.h"
#include "game/session/handlers/LegacyAppearance.h"
#include "game/view/controls/AppearanceCreature.h"
#include "game/view/frame/ClientViewHooks.h"
#include "media/art/ArtDatabase.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"
#include "platform/color/ColorEffect.h"
#include "platform/color/ColorMatrix.h"
#include "support/ArtDatabaseFile.h"
#include "support/TempDir.h"
#include "world/sprites/Object.h"
#include "world/sprites/ObservableList.h"
#include "world/sprites/SpriteManager.h"

#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

// Builds appearance packets by hand, feeds them to the creature and tint readers, and checks the
// creature or the stored text that comes out. RecordHead starts a record, the test appends the
// body of its kind and WriteTint ends it, so the calls must keep that wire order. The fixture
// supplies the sprite manager and object storage, reading from a temporary copy of the sample
// data. It also changes the working directory and the static art database, which the whole process
// shares, and restores the one and clears the other when a test ends.
struct Tint
{
    // A channel is a factor over 128, so 128 leaves it as it is and 220 scales it by about 1.72.
    std::uint8_t red = 128, green = 128, blue = 128;
    // Thousandths of a degree: 30000 turns the hue by 30 degrees.
    std::uint32_t hue = 0;
    // Thousandths as well: 1000 is a factor of 1.0 and 800 is 0.8. With all the defaults together
    // the tint is the neutral one.
    std::uint16_t saturation = 1000, value = 1000;
};

// Writes the fields in the order the reader takes them. The widths differ from field to field, so
// a changed width or order would shift everything after it.
void WriteTint(opacket& packet, const Tint& tint)
{
    packet.WriteByte(tint.red);
    packet.WriteByte(tint.green);
    packet.WriteByte(tint.blue);
    packet.WriteMedium(tint.hue);
    packet.WriteShort(tint.saturation);
    packet.WriteShort(tint.value);
}

// Record head: the name and sex, then the kind.
opacket RecordHead(const std::string& name, std::uint8_t sex, std::uint8_t kind)
{
    opacket head;
    head.WriteSubpacket(name.data(), static_cast<std::uint32_t>(name.size()));
    head.WriteByte(sex);
    opacket record(0);
    // Name and sex are nested in a subpacket of their own; the kind byte follows outside it, in
    // the record itself.
    record.WriteSubpacket(head);
    record.WriteByte(kind);
    return record;
}

ipacket Read(const opacket& packet)
{
    // Callers keep the packet in a variable that outlives the reader made here.
    return ipacket(0, packet.GetData(), packet.GetLength());
}

class AppearanceCreatureTest : public Testing::CollectingTest
{
protected:
    AppearanceCreatureTest() : m_previous(std::filesystem::current_path())
    {
        std::filesystem::copy(std::filesystem::path(VELMOR_SOURCE_DIR) / "data/Data", folder / "Data",
                              std::filesystem::copy_options::recursive);
        // Load takes no path, so the folder has to be the working directory before the database is
        // loaded from its place below it.
        std::filesystem::current_path(folder.Path());
        // Creature art 13003 for the record code 10002.
        Testing::WriteArtDatabase(folder / ArtDatabase::kPath,
                                  "INSERT INTO entries VALUES (1, 13003, 'creature');"
                                  "INSERT INTO entry_files VALUES (1, 'Art/Creatures/3.png', 1, 1);");
        // The database is static; clearing it first keeps entries of an earlier test out of this
        // one.
        ArtDatabase::Clear();
        ArtDatabase::Load();
        auto fileSystem = MakeRef<VirtualFileSystem>();
        fileSystem->Mount(MakeRef<NativeFileSystem>(folder.Path().string()));
        storage = GC::New<ObjectStorage>(fileSystem);
        sprites = GC::New<SpriteManager>();
        sprites->SetObservableList(GC::New<ObservableList>(sprites));
        sprites->SetObjectStorage(storage);
    }
    ~AppearanceCreatureTest() override
    {
        // Runs before the members are destroyed, so the process has left the temporary folder by
        // the time that folder's own destructor runs.
        ArtDatabase::Clear();
        std::filesystem::current_path(m_previous);
    }

    // Reads one whole record and hands back the creature, or null when none is made. The name is
    // filled in either way.
    Model::Creature* Make(const opacket& record, std::u16string& name)
    {
        ipacket packet = Read(record);
        Model::Creature* creature = CreateAppearanceCreature(packet, sprites, name);
        // Holds for refused records too: a reader that stopped early would leave bytes behind for
        // whatever follows in the stream.
        EXPECT_FALSE(packet.HasMore());
        return creature;
    }
    static std::int32_t ItemIn(Model::Creature* creature, const std::string& slot)
    {
        // An empty slot gives null, which the cast passes on, so it counts as 0. The slot itself
        // must exist, because its pointer is used unchecked.
        auto* object = dynamic_cast<Object*>(creature->FindEquipmentSlot(slot)->GetSingleObject());
        return object && object->GetItemData() ? 1 : 0;
    }

    Testing::TempDir folder;
    ObjectStorage* storage = nullptr;
    SpriteManager* sprites = nullptr;

private:
    std::filesystem::path m_previous;
};

TEST_F(AppearanceCreatureTest, AFullRecordDressesAHumanoidOfTheRecordsSex)
{
    opacket record = RecordHead("Mira", 1, 1);
    opacket equipment;
    // Weapon, Armor, Shield, Helmet, Gauntlets, Boots, Cape, Greaves.
    for (std::uint16_t code : {2, 1, 0, 0, 3, 0, 0, 0})
        equipment.WriteShort(code);
    opacket head;
    for (int index = 0; index < 4; ++index)
        head.WriteShort(0);
    record.WriteSubpacket(equipment);
    record.WriteSubpacket(head);
    WriteTint(record, Tint{});
    std::u16string name;
    Model::Creature* creature = Make(record, name);
    ASSERT_NE(creature, nullptr);
    EXPECT_EQ(name, u"Mira");
    EXPECT_EQ(creature->GetDisplayName(), u"Mira");
    StorageObject* data = creature->GetStorageObject();
    EXPECT_TRUE(data->GetBoolean("Humanoid"));
    // Sex 1 selects body 100002, and sex 0 selects 100001 in the loop below.
    EXPECT_EQ(data->GetInteger("Body"), 100002);
    EXPECT_EQ(data->GetString("Sex"), "Female");
    EXPECT_EQ(creature->GetManager(), sprites);
    EXPECT_EQ(ItemIn(creature, "Weapon"), 1);
    EXPECT_EQ(ItemIn(creature, "Armor"), 1);
    EXPECT_EQ(ItemIn(creature, "Shield"), 0);
    // The record's gauntlets are worn in the gloves slot.
    EXPECT_EQ(ItemIn(creature, "Gloves"), 1);
    // The neutral tint stores no text at all, rather than a text that changes nothing.
    EXPECT_FALSE(data->HasOwnString("Colorization"));

    // A sex byte above 1 is female too; 0 is male.
    for (const auto& [sex, body, text] : {std::tuple{0, 100001, "Male"}, std::tuple{7, 100002, "Female"}})
    {
        opacket other = RecordHead("X", static_cast<std::uint8_t>(sex), 1);
        opacket empty;
        for (int index = 0; index < 8; ++index)
            empty.WriteShort(0);
        other.WriteSubpacket(empty);
        // The eight zeros serve as equipment and again as the head part, which had four values
        // above. The record is still read to its end, as the part is a subpacket with its own
        // length.
        other.WriteSubpacket(empty);
        WriteTint(other, Tint{});
        Model::Creature* made = Make(other, name);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetStorageObject()->GetInteger("Body"), body) << sex;
        EXPECT_EQ(made->GetStorageObject()->GetString("Sex"), text) << sex;
    }
}

TEST_F(AppearanceCreatureTest, CreatureArtOutsideItsRangeOrNothingGivesNoCreatureButTheName)
{
    struct Case
    {
        std::uint8_t kind;
        std::uint16_t code;
        bool made;
    };
    // Only art 13003 is in the database, so just code 10002 of kind 2 can succeed. The last case
    // repeats that code with kind 3 to show that the kind decides as well.
    for (const Case& c : {Case{2, 10002, true}, Case{2, 9999, false}, Case{2, 11000, false}, Case{2, 10003, false},
                          Case{3, 10002, false}})
    {
        opacket record = RecordHead("Wolf", 0, c.kind);
        record.WriteShort(c.code);
        // Red 200 is not neutral, so a creature that is made must carry its own "Colorization".
        WriteTint(record, Tint{200, 128, 128, 0, 1000, 1000});
        std::u16string name;
        Model::Creature* creature = Make(record, name);
        EXPECT_EQ(name, u"Wolf");
        EXPECT_EQ(creature != nullptr, c.made) << int(c.kind) << " " << c.code;
        if (creature)
        {
            EXPECT_EQ(creature->GetStorageObject()->GetInteger("Art (portrait)"), 13003);
            EXPECT_TRUE(creature->GetStorageObject()->GetBoolean("Humanoid"));
            EXPECT_TRUE(creature->GetStorageObject()->HasOwnString("Colorization"));
        }
    }
    // The client's hooks make them the same way.
    ClientViewHooks hooks;
    opacket record = RecordHead("Wolf", 0, 2);
    record.WriteShort(10002);
    WriteTint(record, Tint{});
    ipacket packet = Read(record);
    std::u16string name;
    EXPECT_NE(hooks.CreateAppearanceCreature(packet, sprites, name), nullptr);
    EXPECT_EQ(name, u"Wolf");
}

TEST_F(AppearanceCreatureTest, ATintIsStoredOnceAndTheNeutralTintRemovesIt)
{
    opacket record = RecordHead("Plain", 0, 2);
    record.WriteShort(10002);
    WriteTint(record, Tint{});
    std::u16string name;
    Model::Creature* creature = Make(record, name);
    ASSERT_NE(creature, nullptr);
    StorageObject* data = creature->GetStorageObject();

    // Sends one tint through a fresh packet and returns whether the reader reported a change.
    auto apply = [&](const Tint& tint)
    {
        opacket packet(0);
        WriteTint(packet, tint);
        ipacket read = Read(packet);
        // Starts false for each call, so a true result can only come from this tint.
        bool changed = false;
        ReadColorizationParts(changed, read, creature);
        EXPECT_FALSE(read.HasMore());
        return changed;
    };
    EXPECT_FALSE(apply(Tint{}));
    EXPECT_FALSE(data->HasOwnString("Colorization"));
    const Tint red{220, 100, 90, 30000, 800, 1100};
    EXPECT_TRUE(apply(red));
    // Copied, so that the comparison after the second apply does not depend on storage that the
    // apply might have rewritten.
    const std::string text(data->GetString("Colorization"));
    // The text reads back as the tint's effect: the channels scaled by 220, 100 and 90 over 128,
    // then the hue turned by 30 degrees with saturation 0.8 and value 1.1.
    Matrix4 expected;
    // The order of the factors matters, since matrix products do not commute: swapping scale and
    // hue would give another effect.
    Matrix4Multiply(expected, ColorMatrix::ScaleForContext(220.0f / 128.0f, 100.0f / 128.0f, 90.0f / 128.0f),
                    ColorMatrix::Hsv(30.0f, 0.8f, 1.1f));
    Matrix4 parsed;
    ColorEffect::ParseForContext(parsed, text);
    for (std::size_t index = 0; index < 16; ++index)
        EXPECT_NEAR(parsed[index], expected[index], 1e-4f) << index << " of " << text;
    // The same tint again reports no change and leaves the text as it was, so a caller can tell a
    // real change from a repeat.
    EXPECT_FALSE(apply(red));
    EXPECT_EQ(data->GetString("Colorization"), text);
    EXPECT_TRUE(apply(Tint{}));
    EXPECT_FALSE(data->HasOwnString("Colorization"));
    EXPECT_FALSE(apply(Tint{}));
    // Without a creature the fields are read all the same.
    opacket packet(0);
    WriteTint(packet, red);
    ipacket read = Read(packet);
    bool changed = false;
    // The null creature leaves the flag false even for a tint that is not neutral.
    ReadColorizationParts(changed, read, nullptr);
    EXPECT_FALSE(read.HasMore());
    EXPECT_FALSE(changed);
}

} // namespace
} // namespace Corvanth
