/*
 * Checks a list of sprites together with the stack of controllers that belongs to it. Log objects
 * turn the events of the list and of the controllers into lines of text in one shared vector, so a
 * test can compare both what was raised and in which order. The sprite tests cover duplicates,
 * cycling and sprites that leave the world. The controller tests activate, raise and deactivate
 * controllers and check that changes of the topmost one are announced and that its events and
 * answers pass through the list.
 */
#include "world/sprites/ObservableList.h"

#include "core/Exceptions.h"
#include "core/WeakReference.h"
#include "support/ExpectThrowText.h"
#include "world/support/WorldTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Testing::StubCreature;
using Testing::TestSprite;

// Records the list's events by name, with the sprite's index among the test's sprites.
class ListLog : public virtual GCObject
{
public:
    // Both vectors are borrowed from the fixture. Sprites added to the second one later are found
    // as well, because the log keeps the pointer and not a copy.
    ListLog(std::vector<std::string>* lines, std::vector<Sprite*>* sprites)
        : m_lines(lines), m_sprites(sprites)
    {
    }

    void Watch(ObservableList* list)
    {
        list->Adding().Subscribe<&ListLog::OnAdding>(this);
        list->Added().Subscribe<&ListLog::OnAdded>(this);
        list->Removing().Subscribe<&ListLog::OnRemoving>(this);
        list->Removed().Subscribe<&ListLog::OnRemoved>(this);
        list->ControllerChanged().Subscribe<&ListLog::OnControllerChanged>(this);
        list->ControllerChangedAfter().Subscribe<&ListLog::OnControllerChangedAfter>(this);
        list->ControlledSpritesChanged().Subscribe<&ListLog::OnControlledSpritesChanged>(this);
    }

    void OnAdding(SpriteEventArgs& args) { Add("Adding", args.GetSprite()); }
    void OnAdded(SpriteEventArgs& args) { Add("Added", args.GetSprite()); }
    void OnRemoving(SpriteEventArgs& args) { Add("Removing", args.GetSprite()); }
    void OnRemoved(SpriteEventArgs& args) { Add("Removed", args.GetSprite()); }
    void OnControllerChanged() { m_lines->push_back("ControllerChanged"); }
    void OnControllerChangedAfter() { m_lines->push_back("ControllerChangedAfter"); }
    void OnControlledSpritesChanged(ControlledSpritesChangedEventArgs& args)
    {
        // Writes the number of controlled sprites before and after, as in "0>1". A change from one
        // sprite to another therefore reads "1>1".
        m_lines->push_back("ControlledSpritesChanged " + std::to_string(args.GetOldSprites().size()) + ">" +
                           std::to_string(args.GetNewSprites().size()));
    }

private:
    void Add(const char* what, Sprite* sprite)
    {
        // A sprite that is not among the test's sprites gets the index one past the end, 4 with
        // this fixture, so a wrong sprite shows up in the text instead of failing here.
        std::size_t index = 0;
        while (index < m_sprites->size() && (*m_sprites)[index] != sprite)
            ++index;
        m_lines->push_back(std::string(what) + " " + std::to_string(index));
    }

    std::vector<std::string>* m_lines;
    std::vector<Sprite*>* m_sprites;
};

// A controller that steers a chosen object and logs the events the list raises on it.
class TestController : public GameViewController
{
public:
    TestController(std::string name, std::vector<std::string>* lines)
        : m_name(std::move(name)), m_lines(lines)
    {
        // The controller listens to its own two events. The list raises them on the controller
        // concerned, so the lines show which one was told and when.
        CurrentChanging().Subscribe<&TestController::OnChanging>(this);
        CurrentChanged().Subscribe<&TestController::OnChanged>(this);
    }

    GCObject* GetControlled() override { return controlled; }
    std::vector<Sprite*> GetControlledSprites() override
    {
        // The cast gives null both for no object and for an object that is no sprite, and either
        // way the result is an empty list.
        auto* sprite = dynamic_cast<Sprite*>(controlled);
        return sprite ? std::vector<Sprite*>{sprite} : std::vector<Sprite*>{};
    }
    GCObject* Query() override { return queried; }

    void OnChanging(ObservableListEventArgs& args) { Log("changing", args); }
    void OnChanged(ObservableListEventArgs& args) { Log("changed", args); }

    GCObject* controlled = nullptr;
    GCObject* queried = nullptr;

private:
    void Log(const char* what, ObservableListEventArgs& args)
    {
        // Both controllers write into the same vector as the list's log, which makes the order
        // between their events and the list's comparable. The suffix would show that the arguments
        // named another list than the controller's own.
        m_lines->push_back(m_name + " " + what + (args.GetList() == GetList() ? "" : " elsewhere"));
    }

    std::string m_name;
    std::vector<std::string>* m_lines;
};

class ObservableListTest : public Testing::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        list = GC::New<ObservableList>(manager);
        // The manager and the list are made known to each other in both directions: the list gets
        // its owner on creation, the manager gets the list here.
        manager->SetObservableList(list);
        log = GC::New<ListLog>(&lines, &sprites);
        log->Watch(list);
        for (int i = 0; i < 4; ++i)
            sprites.push_back(NewSprite());
    }

    TestController* NewController(const std::string& name)
    {
        auto* controller = GC::New<TestController>(name, &lines);
        // A controller acts on the list it was given here; the last test shows that one without a
        // list does nothing.
        controller->SetList(list);
        return controller;
    }

    ObservableList* list = nullptr;
    ListLog* log = nullptr;
    std::vector<std::string> lines;
    std::vector<Sprite*> sprites;
};

TEST_F(ObservableListTest, AddAndRemoveRaiseTheirEventsAlsoForAbsentSprites)
{
    list->AddSprite(sprites[0]);
    list->AddSprite(sprites[1]);
    // Adding a sprite twice is allowed and gives a second entry, so the list is now 0, 1, 0.
    // Removing 0 takes the first entry and leaves 1, 0, which is why the list still contains it.
    list->AddSprite(sprites[0]);
    list->RemoveSprite(sprites[0]);
    // This sprite was never added. RemoveSprite raises both events all the same, so a handler
    // cannot take "Removed" as proof that the sprite was listed.
    list->RemoveSprite(sprites[2]);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Adding 0", "Added 0", "Adding 1", "Added 1", "Adding 0", "Added 0",
                                        "Removing 0", "Removed 0", "Removing 2", "Removed 2"}));
    EXPECT_EQ(list->GetAll(), (std::vector<Sprite*>{sprites[1], sprites[0]})) << "the first occurrence goes";
    EXPECT_TRUE(list->Contains(sprites[0]));
    EXPECT_FALSE(list->Contains(sprites[2]));
    ExpectThrowText<NullPointerException>([&] { list->AddSprite(nullptr); }, "sprite: Must not be null.");
    ExpectThrowText<NullPointerException>([&] { list->RemoveSprite(nullptr); }, "sprite: Must not be null.");
    ExpectThrowText<NullPointerException>([&] { GC::New<ObservableList>(nullptr); },
                                          "owner: Must not be null.");
}

TEST_F(ObservableListTest, GetNextCyclesAndStartsOverForUnknownSprites)
{
    EXPECT_EQ(list->GetNext(sprites[0]), nullptr) << "empty";
    for (int i = 0; i < 3; ++i)
        list->AddSprite(sprites[i]);
    struct Case
    {
        Sprite* given;
        Sprite* next;
    };
    // With 0, 1 and 2 listed, the sprite after 2 is 0 again. Null and the unlisted sprite 3 both
    // lead to the first entry, so a caller can start the cycle with either.
    const Case cases[] = {{nullptr, sprites[0]},
                          {sprites[0], sprites[1]},
                          {sprites[1], sprites[2]},
                          {sprites[2], sprites[0]},
                          {sprites[3], sprites[0]}};
    for (const Case& c : cases)
        EXPECT_EQ(list->GetNext(c.given), c.next);
}

TEST_F(ObservableListTest, SpriteRemovedFromTheWorldLeavesTheList)
{
    list->AddSprite(sprites[1]);
    list->AddSprite(sprites[2]);
    // Drops the lines from the two additions, so that the comparison covers the removals alone.
    lines.clear();
    manager->Remove(sprites[1]);
    // Unlike a direct RemoveSprite, a removal from the world raises the list's events only if the
    // sprite was listed.
    manager->Remove(sprites[3]);
    EXPECT_EQ(lines, (std::vector<std::string>{"Removing 1", "Removed 1"}))
        << "a sprite not listed raises nothing";
    EXPECT_EQ(list->GetAll(), (std::vector<Sprite*>{sprites[2]}));
}

TEST_F(ObservableListTest, CollectedListStaysSubscribedHarmlessly)
{
    auto* loose = GC::New<ObservableList>(manager);
    loose->AddSprite(sprites[0]);
    WeakReference* weak = GC::GetWeakReference(loose);
    // The loose list is the one object left out of the roots, so the collection may free it. That
    // it does shows that the manager, whose removals the list follows, does not keep it alive.
    Testing::CollectWithRoots(manager, archives, list, log, weak, sprites[0], sprites[1], sprites[2],
                              sprites[3]);
    ASSERT_TRUE(weak->IsExpired());
    // The sprite was in the collected list, so this removal would reach it if the manager still
    // called it.
    EXPECT_NO_THROW(manager->Remove(sprites[0]));
    EXPECT_FALSE(manager->Contains(sprites[0]));
}

TEST_F(ObservableListTest, ControllerStackAnnouncesOnlyChangesOfTheCurrentController)
{
    TestController* first = NewController("first");
    TestController* second = NewController("second");
    first->controlled = sprites[0];
    second->controlled = sprites[1];
    struct Step
    {
        const char* name;
        std::function<void()> action;
        std::vector<std::string> announced;
        GameViewController* current;
    };
    const std::vector<std::string> none;
    // The steps build on one another and their order matters. The stack grows to first, second;
    // raising first turns it into second, first; deactivating second leaves first alone, and the
    // last step empties it. On a change the outgoing controller is told before the incoming one,
    // and the list's own three events follow. Steps that leave the top as it was announce nothing.
    const Step steps[] = {
        {"activate first",
         [&] { first->Activate(); },
         {"first changing", "first changed", "ControllerChanged", "ControllerChangedAfter",
          "ControlledSpritesChanged 0>1"},
         first},
        {"activate first again", [&] { first->Activate(); }, none, first},
        {"activate second",
         [&] { second->Activate(); },
         {"first changing", "first changed", "second changing", "second changed", "ControllerChanged",
          "ControllerChangedAfter", "ControlledSpritesChanged 1>1"},
         second},
        {"raise the top", [&] { second->Raise(); }, none, second},
        {"raise first",
         [&] { first->Raise(); },
         {"second changing", "second changed", "first changing", "first changed", "ControllerChanged",
          "ControllerChangedAfter", "ControlledSpritesChanged 1>1"},
         first},
        {"deactivate the one below", [&] { second->Deactivate(); }, none, first},
        {"raise one not on the stack", [&] { second->Raise(); }, none, first},
        {"deactivate the top",
         [&] { first->Deactivate(); },
         {"first changing", "first changed", "ControllerChanged", "ControllerChangedAfter",
          "ControlledSpritesChanged 1>0"},
         nullptr},
    };
    for (const Step& step : steps)
    {
        // Cleared before each action, so a step is compared with its own lines only, while the
        // stack carries over.
        lines.clear();
        step.action();
        EXPECT_EQ(lines, step.announced) << step.name;
        EXPECT_EQ(list->GetCurrentController(), step.current) << step.name;
    }
}

TEST_F(ObservableListTest, DeactivatingTheTopMakesTheOneBelowCurrent)
{
    TestController* first = NewController("first");
    TestController* second = NewController("second");
    auto* creature = NewSprite<StubCreature>();
    // Both controllers steer the same creature, so the controlled sprites are equal before and
    // after the change. That is the reason why no "ControlledSpritesChanged" line is expected,
    // although the controller itself does change.
    first->controlled = creature;
    second->controlled = creature;
    first->Activate();
    second->Activate();
    lines.clear();
    second->Deactivate();
    EXPECT_EQ(lines,
              (std::vector<std::string>{"second changing", "second changed", "first changing",
                                        "first changed", "ControllerChanged", "ControllerChangedAfter"}))
        << "the same controlled object raises no sprite change";
    EXPECT_EQ(list->GetCurrentController(), first);
    EXPECT_EQ(list->GetCurrentCreature(), creature);
}

TEST_F(ObservableListTest, OnlyTheCurrentControllersOwnEventsReachTheList)
{
    TestController* first = NewController("first");
    TestController* second = NewController("second");
    // What reaches the list when the controller's view raises its two events.
    const auto reaching = [&](TestController* controller)
    {
        // Clearing here also discards what the step's action announced, so the result holds just
        // the two events raised below.
        lines.clear();
        ControlledSpritesChangedEventArgs changed({}, {sprites[0]});
        // The event is raised directly on the controller, as its view would do, without changing
        // what it controls. The line "0>1" comes from these arguments.
        controller->ControlledSpritesChanged().Raise(controller, changed);
        EventArgs view;
        controller->ViewChanged().Raise(controller, view);
        return lines;
    };
    // The list passes the first event on under the same name, and a change of the view comes out
    // as "ControllerChangedAfter".
    const std::vector<std::string> reached{"ControlledSpritesChanged 0>1", "ControllerChangedAfter"};
    const std::vector<std::string> none;
    struct Step
    {
        const char* name;
        std::function<void()> action;
        bool firstReaches;
        bool secondReaches;
    };
    // The list has to move its subscription along with the top of the stack. "activate first
    // again" does not bring first back to the top, so second still reaches the list. "raise the
    // top" would show doubled lines if the list subscribed a second time to the same controller.
    const Step steps[] = {
        {"no controller", [] {}, false, false},
        {"activate first", [&] { first->Activate(); }, true, false},
        {"activate second", [&] { second->Activate(); }, false, true},
        {"activate first again", [&] { first->Activate(); }, false, true},
        {"raise first", [&] { first->Raise(); }, true, false},
        {"raise the top", [&] { first->Raise(); }, true, false},
        {"deactivate the top", [&] { first->Deactivate(); }, false, true},
        {"deactivate the last", [&] { second->Deactivate(); }, false, false},
    };
    for (const Step& step : steps)
    {
        step.action();
        EXPECT_EQ(reaching(first), step.firstReaches ? reached : none) << step.name;
        EXPECT_EQ(reaching(second), step.secondReaches ? reached : none) << step.name;
    }
    // With the stack empty the list must have taken its handlers back; otherwise a controller that
    // is no longer active would still hold a path to it.
    EXPECT_FALSE(first->ControlledSpritesChanged().HasHandlers());
    EXPECT_FALSE(second->ViewChanged().HasHandlers());
}

TEST_F(ObservableListTest, TheListPassesTheControllersArgumentsOn)
{
    TestController* first = NewController("first");
    // Activated before the observer subscribes, so the events of the activation itself do not
    // reach it.
    first->Activate();
    struct Seen : public virtual GCObject
    {
        // Stores the address alone. The arguments live on the test's stack until its end, so the
        // pointers can still be compared there.
        void OnSprites(ControlledSpritesChangedEventArgs& args) { sprites = &args; }
        void OnView(EventArgs& args) { view = &args; }
        const EventArgs* sprites = nullptr;
        const EventArgs* view = nullptr;
    };
    auto* seen = GC::New<Seen>();
    list->ControlledSpritesChanged().Subscribe<&Seen::OnSprites>(seen);
    list->ControllerChangedAfter().Subscribe<&Seen::OnView>(seen);
    ControlledSpritesChangedEventArgs changed({sprites[1]}, {});
    first->ControlledSpritesChanged().Raise(first, changed);
    EventArgs view;
    first->ViewChanged().Raise(first, view);
    // Comparing addresses shows that the list hands on the very same object and not a copy with
    // equal content.
    EXPECT_EQ(seen->sprites, &changed);
    EXPECT_EQ(seen->view, &view);
}

TEST_F(ObservableListTest, TheListKeepsItsOwnerAlive)
{
    auto* owner = GC::New<SpriteManager>();
    auto* owned = GC::New<ObservableList>(owner);
    // Reading the owner through the base class as well makes sure that both ways lead to the same
    // manager.
    const OwnerReference* reference = owned;
    EXPECT_EQ(reference->GetOwner(), owner);
    EXPECT_EQ(owned->GetOwner(), owner);
    WeakReference* weakOwner = GC::GetWeakReference(owner);
    // The owner is left out of the roots while the list is among them, so the manager can survive
    // only through the list. In the other direction nothing holds: a list that is merely
    // subscribed to its manager is collected.
    Testing::CollectWithRoots(manager, archives, list, log, owned, weakOwner, sprites[0], sprites[1],
                              sprites[2], sprites[3]);
    EXPECT_FALSE(weakOwner->IsExpired());
}

TEST_F(ObservableListTest, QueriesPassToTheCurrentController)
{
    // With no controller on the stack the queries give null instead of throwing.
    EXPECT_EQ(list->GetCurrentControlled(), nullptr);
    EXPECT_EQ(list->QueryCurrentController(), nullptr);
    EXPECT_EQ(list->GetCurrentCreature(), nullptr);
    TestController* first = NewController("first");
    TestController* second = NewController("second");
    first->controlled = sprites[0];
    first->queried = sprites[2];
    first->Activate();
    second->Activate();
    // Second is on top already, so this changes nothing; the next line then moves first above it.
    // The order is now second, first, with index 0 at the bottom and the current controller at the
    // highest index.
    second->Raise();
    first->Raise();
    EXPECT_EQ(list->GetControllerCount(), 2u);
    EXPECT_EQ(list->GetController(0), second);
    EXPECT_EQ(list->GetController(1), first);
    // Two controllers give the valid indexes 0 and 1, so 2 is the first one past the end.
    ExpectThrowText<ArgumentOutOfRangeException>([&] { (void)list->GetController(2); },
                                                 "index: Value out of range.");
    EXPECT_EQ(list->GetCurrentControlled(), sprites[0]);
    EXPECT_EQ(list->QueryCurrentController(), sprites[2]);
    EXPECT_EQ(list->GetCurrentCreature(), nullptr) << "a plain sprite is no creature";

    // Created directly and not through NewController, so it never gets a list.
    auto* loose = GC::New<TestController>("loose", &lines);
    lines.clear();
    loose->Activate();
    loose->Raise();
    loose->Deactivate();
    EXPECT_TRUE(lines.empty()) << "a controller of no list does nothing";
    EXPECT_EQ(list->GetControllerCount(), 2u);
}

} // namespace
} // namespace Corvanth
