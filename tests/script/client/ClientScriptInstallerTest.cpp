#include "script/client/ClientScriptInstaller.h"

#include "script/ScriptBindingTestSupport.h"
#include "script/classes/ScriptClassBinding.h"
#include "core/WeakReference.h"
#include "data/storage/ObjectStorage.h"
#include "game/model/creatures/Creature.h"
#include "game/model/creatures/Player.h"
#include "script/client/ClientScripting.h"
#include "script/values/ScriptValue.h"
#include "world/map/TileMap.h"
#include "world/spaces/GridSpace.h"
#include "world/sprites/ObservableList.h"
#include "world/sprites/SpriteManager.h"

#include <string>

namespace Corvanth::Script::Testing
{
namespace
{

using Corvanth::Testing::CollectWithRoots;

constexpr std::int32_t kMapNumber = 7;

// The client's own host over the sample data, one manager made by it, and the sample creatures
// bound as the session binds them: the rat stands in a map space, the player in none.
class ClientScriptInstallerTest : public ScriptBindingTest
{
protected:
    ClientScriptInstallerTest()
    {
        m_data = MakeRef<VirtualFileSystem>();
        m_data->Mount(MakeRef<NativeFileSystem>(std::string(VELMOR_SOURCE_DIR) + "/data"));
        m_storage = GC::New<ObjectStorage>(m_data);
        m_sprites = GC::New<SpriteManager>();
        m_sprites->SetObjectStorage(m_storage);
        m_sprites->SetObservableList(GC::New<ObservableList>(m_sprites));
        auto* map = GC::New<BlankTileMap>(TileRectangle{0, 0, 16, 16});
        map->SetId(kMapNumber);
        m_space = GC::New<GridSpace>(map);
        m_space->Initialize(m_sprites);
        m_clientHost = CreateClientScriptHost(m_data.Get());
        m_scripts = m_clientHost->CreateScriptManager();
        m_vm = m_scripts->GetVm()->GetHandle();
    }

    Model::Creature* NewRat()
    {
        Model::Creature* rat = Model::Creature::CreateCreature(m_storage->Get("Data/Creatures/1.xml"));
        rat->Initialize(m_sprites);
        rat->PlaceAt(m_space, {5, 6, 0});
        return rat;
    }

    Model::Player* NewPlayer()
    {
        Model::Player* player = Model::Player::CreatePlayer(m_storage->Get("Data/Creatures/Templates/Creature.xml"));
        player->Initialize(m_sprites);
        player->SetNameOverride(u"Newcomer");
        return player;
    }

    // The object as the script sees it, in a slot of the root table.
    void Hand(GCObject* object, const char16_t* name)
    {
        sq_pushroottable(m_vm);
        sq_pushstring(m_vm, name, -1);
        ScriptValue value;
        value.SetObject(object);
        value.Push(m_vm);
        ASSERT_GE(sq_newslot(m_vm, -3, SQFalse), 0);
        sq_pop(m_vm, 1);
    }

    // The text the expression gives, or the error it raises.
    std::string Evaluate(const std::string& expression)
    {
        EXPECT_TRUE(Run(m_vm, "try { ::result <- \"\" + (" + expression + "); } catch (e) { ::result <- \"error: \" + e; }"))
            << expression;
        return RootString(m_vm, u"result");
    }

    // The weak references the test watches with are kept too.
    void Collect(WeakReference* first = nullptr, WeakReference* second = nullptr)
    {
        CollectWithRoots(m_scripts, m_sprites, m_space, m_storage, first, second);
    }

    RefPtr<VirtualFileSystem> m_data;
    ObjectStorage* m_storage = nullptr;
    SpriteManager* m_sprites = nullptr;
    GridSpace* m_space = nullptr;
    ScriptHost* m_clientHost = nullptr;
    ScriptManager* m_scripts = nullptr;
    HSQUIRRELVM m_vm = nullptr;
};

TEST_F(ClientScriptInstallerTest, BoundCreaturesAnswerTheirMembers)
{
    Hand(NewRat(), u"rat");
    Hand(NewPlayer(), u"player");
    struct Case
    {
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        {"rat.GetName()", "Giant Rat"},
        {"rat.GetLevel()", "3"},
        {"rat.IsDead()", "false"},
        {"rat.IsInWorld()", "true"},
        {"rat.GetX() + \",\" + rat.GetY() + \",\" + rat.GetZ()", "5,6,0"},
        {"rat.GetMap()", "7"},
        {"rat instanceof Creature", "true"},
        {"rat instanceof Player", "false"},
        {"player.GetName()", "Newcomer"},
        {"player.IsInWorld()", "false"},
        {"player.GetMap()", "-1"},
        {"player instanceof Player && player instanceof Creature", "true"},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(Evaluate(entry.expression), entry.expected) << entry.expression;
    EXPECT_EQ(m_clientHost->GetClassName(GetScriptEngineTypeName(typeid(Model::Player))), u"Player");
    EXPECT_EQ(m_clientHost->GetClassName(GetScriptEngineTypeName(typeid(Model::Creature))), u"Creature");
}

TEST_F(ClientScriptInstallerTest, LaterManagersOfTheHostKeepTheClassTags)
{
    auto classTag = [](HSQUIRRELVM vm, const char16_t* name)
    {
        PushScriptClass(vm, name);
        SQUserPointer tag = nullptr;
        sq_gettypetag(vm, -1, &tag);
        sq_pop(vm, 1);
        return tag;
    };
    const SQUserPointer creatureTag = classTag(m_vm, u"Creature");
    const SQUserPointer playerTag = classTag(m_vm, u"Player");
    EXPECT_NE(creatureTag, nullptr);
    EXPECT_NE(creatureTag, playerTag);
    for (int again = 0; again < 3; ++again)
    {
        m_scripts = m_clientHost->CreateScriptManager();
        m_vm = m_scripts->GetVm()->GetHandle();
        EXPECT_EQ(classTag(m_vm, u"Creature"), creatureTag);
        EXPECT_EQ(classTag(m_vm, u"Player"), playerTag);
        Hand(NewPlayer(), u"player");
        EXPECT_EQ(Evaluate("player.GetName()"), "Newcomer");
    }
}

TEST_F(ClientScriptInstallerTest, MembersRefuseWhatStandsForNoCreature)
{
    Hand(NewRat(), u"rat");
    ASSERT_TRUE(Run(m_vm, "class Mine extends Player {} class Other { function GetName() { return 1; } }"));
    // The members never read a user pointer they did not bind: a script's own instances, other
    // classes and plain values all fail in the script instead.
    const char* expressions[] = {
        "Creature().GetName()",
        "Mine().GetLevel()",
        "rat.GetName.call(Other())",
        "rat.GetName.call(5)",
        "rat.GetMap.call(::getroottable())",
    };
    for (const char* expression : expressions)
        EXPECT_EQ(Evaluate(expression), "error: The object is no creature of the game.") << expression;
    EXPECT_EQ(Evaluate("rat.GetName()"), "Giant Rat");
    EXPECT_EQ(GetScriptCreature(m_vm, 1), nullptr);
}

TEST_F(ClientScriptInstallerTest, ScriptKeepsItsCreatureUntilItLetsGo)
{
    // A rat that dies and leaves the world while a script still holds it.
    Model::Creature* rat = NewRat();
    WeakReference* watch = GC::GetWeakReference(rat);
    Hand(rat, u"rat");
    rat->Die(true);
    m_sprites->Remove(rat, true);
    rat = nullptr;
    Collect(watch);
    Collect(watch);
    ASSERT_FALSE(watch->IsExpired());
    EXPECT_EQ(Evaluate("rat.IsDead() + \" \" + rat.IsInWorld() + \" \" + rat.GetName() + \" \" + rat.GetMap()"),
              "true false Giant Rat -1");

    // Once the script lets go, one collection frees it, and the VM goes on.
    ASSERT_TRUE(Run(m_vm, "delete ::rat;"));
    Collect(watch);
    EXPECT_TRUE(watch->IsExpired());
    EXPECT_EQ(Evaluate("\"still \" + (1 + 1)"), "still 2");
}

TEST_F(ClientScriptInstallerTest, ForgottenManagerGoesWithTheCreaturesItHeld)
{
    // As after "~test": the manager is reachable only from its own VM, which holds the player.
    Model::Player* player = NewPlayer();
    WeakReference* watchPlayer = GC::GetWeakReference(player);
    WeakReference* watchManager = GC::GetWeakReference(m_scripts);
    Hand(player, u"player");
    m_sprites->Remove(player, true);
    m_scripts = nullptr;
    m_vm = nullptr;
    Collect(watchPlayer, watchManager);
    Collect(watchPlayer, watchManager);
    EXPECT_TRUE(watchManager->IsExpired());
    EXPECT_TRUE(watchPlayer->IsExpired());
}

} // namespace
} // namespace Corvanth::Script::Testing
