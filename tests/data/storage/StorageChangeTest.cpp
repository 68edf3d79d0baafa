/*
 * Checks when a storage object reports its changes and what the report contains. A write adds its
 * kind and key to the object's change set, which goes to the listeners before the write returns
 * or, under a ChangeLock, when the outermost lock is released. The set is emptied after a delivery
 * that succeeds, so keys can pile up across nested or failed ones. A recorder collects senders and
 * events, and its onChange hook lets a test write or throw in the middle of a delivery. The last
 * test does the same for the Saving event, which is raised inside the XML writer.
 */
#include "data/support/StorageTestSupport.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/ChangeLock.h"
#include "data/storage/StorageXml.h"

namespace Corvanth::Testing
{
namespace
{

using Keys = StorageChangeSet::KeySet;

class StorageChangeTest : public StorageTest
{
protected:
    // GoogleTest builds a new fixture for each test, so no events are left over from an earlier
    // one.
    StorageChangeTest() : m_recorder(GC::New<ChangeRecorder>()) {}

    StorageObject* NewObject(StorageObject* templateObject = nullptr)
    {
        return m_storage->CreateObject(templateObject);
    }

    ChangeRecorder* m_recorder;
};

TEST_F(StorageChangeTest, UnlockedWriteDeliversBeforeReturningEvenWithoutChange)
{
    StorageObject* object = NewObject();
    m_recorder->Listen(object);
    object->SetInteger("a", 1);
    // Storing the same value again still raises an event, and so does removing a key that isn't
    // there. That makes three events and revision 3.
    object->SetInteger("a", 1);
    object->RemoveBoolean("absent");
    ASSERT_EQ(m_recorder->events.size(), 3u);
    EXPECT_EQ(m_recorder->events[1].GetKeys(StorageKind::Integer), Keys{"a"});
    EXPECT_TRUE(m_recorder->events[2].HasChanged(StorageKind::Boolean, "absent"));
    EXPECT_FALSE(m_recorder->events[2].HasChanged(StorageKind::Integer, "a"));
    EXPECT_TRUE(object->GetChanges().IsEmpty());
    EXPECT_EQ(object->GetRevision(), 3u);
}

TEST_F(StorageChangeTest, NestedLocksDeliverAllKeysOnceAtOutermostRelease)
{
    StorageObject* object = NewObject();
    m_recorder->Listen(object);
    {
        ChangeLock outer(object);
        {
            ChangeLock inner(object);
            object->SetBoolean("b", true);
            // Two writes to one key leave a single entry, because the set holds keys and not
            // values or a history.
            object->SetBoolean("b", false);
            object->SetFloat("f", 1.0f);
        }
        // The inner lock is already released here, but the outer one still holds the delivery
        // back.
        EXPECT_TRUE(m_recorder->events.empty());
        object->SetString("s", "x");
        object->SetEmbed("e", NewObject());
    }
    ASSERT_EQ(m_recorder->events.size(), 1u);
    const StorageChangeSet& changes = m_recorder->events[0];
    EXPECT_EQ(changes.GetKeys(StorageKind::Boolean), Keys{"b"});
    EXPECT_EQ(changes.GetKeys(StorageKind::Float), Keys{"f"});
    EXPECT_EQ(changes.GetKeys(StorageKind::String), Keys{"s"});
    EXPECT_EQ(changes.GetKeys(StorageKind::Embed), Keys{"e"});
}

TEST_F(StorageChangeTest, ListenerWriteRaisesNestedEventWithBothKeys)
{
    StorageObject* object = NewObject();
    m_recorder->Listen(object);
    m_recorder->onChange = [](StorageObject* sender)
    {
        // Ends the recursion: without this check each delivery would write again and raise another
        // one.
        if (!sender->HasOwnInteger("second"))
            sender->SetInteger("second", 2);
    };
    object->SetInteger("first", 1);
    ASSERT_EQ(m_recorder->events.size(), 2u);
    // "first" is still pending while its listeners run, so the event raised by the nested write
    // carries both keys.
    EXPECT_EQ(m_recorder->events[1].GetKeys(StorageKind::Integer), (Keys{"first", "second"}));
}

TEST_F(StorageChangeTest, SuspendedRecordingChangesRevisionButRaisesNothing)
{
    StorageObject* object = NewObject();
    m_recorder->Listen(object);
    object->SuspendRecording();
    EXPECT_FALSE(object->IsRecording());
    object->SetInteger("a", 1);
    // The revision counts writes even while recording is suspended. Nothing is delivered later for
    // them, as the empty event list after resuming shows.
    EXPECT_EQ(object->GetRevision(), 1u);
    object->ResumeRecording();
    EXPECT_TRUE(m_recorder->events.empty());
    // Each resume needs its own suspend, so one too many throws.
    EXPECT_THROW(object->ResumeRecording(), InvalidOperationException);
}

TEST_F(StorageChangeTest, SpecialChangeUnderLockRefusesLaterKeysButKeepsValue)
{
    StorageObject* object = NewObject();
    // Gives the object a container, because a natural parent is looked up through the container's
    // parent.
    NewObject()->SetEmbed("k", object);
    // The lock keeps the special change pending. Without it the change would be delivered at once
    // and the next write would meet an empty set.
    ChangeLock lock(object);
    object->SetParentReference(StorageObject::kNaturalParent, true);
    try
    {
        object->SetInteger("a", 1);
        FAIL();
    }
    catch (const InvalidOperationException& failure)
    {
        EXPECT_STREQ(failure.what(),
                     "Special changes cannot be changed after they are set, andkeys cannot be "
                     "changed if a special change has been made.");
    }
    // The value is stored before the key is recorded, so the exception doesn't undo the write.
    EXPECT_EQ(object->GetOwnInteger("a"), 1);
    EXPECT_EQ(object->GetChanges().GetSpecial(), SpecialChange::ParentReferenceChanged);
    // While a special change is pending, HasChanged answers true even for a key that was not
    // written.
    EXPECT_TRUE(object->GetChanges().HasChanged(StorageKind::String, "anything"));

    // The opposite order is refused too: a set that already holds a key takes no special change.
    StorageChangeSet keyed;
    keyed.AddKey(StorageKind::Integer, "a");
    try
    {
        keyed.SetSpecial(SpecialChange::ParentChanged);
        FAIL();
    }
    catch (const InvalidOperationException& failure)
    {
        EXPECT_STREQ(failure.what(), "Special changes cannot be made if any keys have changed.");
    }
}

TEST_F(StorageChangeTest, ParentChangeReachesLoadedChildrenAfterParentsListeners)
{
    StorageObject* parent = NewObject();
    StorageObject* child = NewObject(parent);
    m_recorder->Listen(parent);
    m_recorder->Listen(child);
    // A lock on the child holds back the child's own changes, not the news that its parent
    // changed. That event arrives with an empty change set, since the child has no changed keys.
    ChangeLock childLock(child);
    parent->SetInteger("p", 1);
    ASSERT_EQ(m_recorder->senders, (std::vector<StorageObject*>{parent, child}));
    EXPECT_TRUE(m_recorder->events[1].IsEmpty());
}

TEST_F(StorageChangeTest, ClearAllRaisesOnceWithEveryKey)
{
    StorageObject* object = NewObject();
    object->SetBoolean("a", true);
    object->SetBoolean("b", true);
    object->SetString("s", "x");
    // Listening starts after the three writes, so the one event counted below comes from ClearAll.
    m_recorder->Listen(object);
    object->ClearAll();
    ASSERT_EQ(m_recorder->events.size(), 1u);
    EXPECT_EQ(m_recorder->events[0].GetKeys(StorageKind::Boolean), (Keys{"a", "b"}));
    EXPECT_EQ(m_recorder->events[0].GetKeys(StorageKind::String), Keys{"s"});
}

TEST_F(StorageChangeTest, FailingListenerKeepsKeysForNextDelivery)
{
    StorageObject* object = NewObject();
    m_recorder->Listen(object);
    // The exception passes through SetInteger to the caller, and "a" stays pending because its
    // delivery didn't finish.
    m_recorder->onChange = [](StorageObject*) { throw RuntimeException("listener"); };
    EXPECT_THROW(object->SetInteger("a", 1), RuntimeException);
    m_recorder->onChange = nullptr;
    object->SetInteger("b", 1);
    // Looks at the last event only, since the failed delivery may have been recorded as well.
    EXPECT_EQ(m_recorder->events.back().GetKeys(StorageKind::Integer), (Keys{"a", "b"}));
}

// Saving listeners run inside the writer: they may store values, but not save the same object.
class SavingListener : public virtual GCObject
{
public:
    // Stores a value first, so that an ordinary save carries it into the file. With reenter set it
    // then starts a second write of the object being written.
    void OnSaving(StorageObject* sender)
    {
        sender->SetString("stamp", "saved");
        if (reenter)
            StorageXml::WriteDocument(*sender);
    }
    bool reenter = false;
};

TEST_F(StorageChangeTest, SavingListenerStoresValuesAndCannotReenterWriter)
{
    StorageObject* object = m_storage->GetWithFlags("s.xml", true);
    SavingListener* listener = GC::New<SavingListener>();
    object->Saving.Subscribe<&SavingListener::OnSaving>(listener);
    object->Save();
    EXPECT_NE(Read("s.xml").find("Key=\"stamp\" Value=\"saved\""), std::string::npos);

    listener->reenter = true;
    try
    {
        // The first save cleared the modified mark, and an unmodified object with a file isn't
        // written, so Saving would not be raised.
        object->MarkModified();
        object->Save();
        FAIL();
    }
    catch (const InvalidOperationException& failure)
    {
        EXPECT_STREQ(failure.what(), "Reentry is not allowed in this method.");
    }
    EXPECT_TRUE(object->IsModified());
    listener->reenter = false;
    // Succeeds only if the writer dropped its reentry guard when the exception left it.
    EXPECT_NO_THROW(StorageXml::WriteDocument(*object));
}

} // namespace
} // namespace Corvanth::Testing
