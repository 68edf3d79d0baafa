/*
 * Covers a single storage object and its ties to others: typed values by key, inheritance from a
 * parent, embedding, child lists, and the modified mark and revision. Reads look at the object's
 * own values first and then at its parent, while the "Own" calls stop at the object. Writes touch
 * own values only, and a write in an embedded object also marks the containers around it. Most
 * tests build unnamed objects in memory and use files only where a named object matters. Refused
 * operations are checked by exception text and often by the state they leave behind.
 */
#include "core/Exceptions.h"
#include "data/storage/ChangeLock.h"
#include "data/storage/StorageHandle.h"
#include "data/support/StorageTestSupport.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Corvanth::Testing
{
namespace
{

class StorageObjectTest : public StorageTest
{
protected:
    // The template becomes the parent of the new object; without one the object has no parent.
    StorageObject* NewObject(StorageObject* templateObject = nullptr)
    {
        return m_storage->CreateObject(templateObject);
    }
};

TEST_F(StorageObjectTest, MissingKeysReadAsDefaultsEverywhere)
{
    // The parent is empty as well, so each read has to pass both levels before it falls back to
    // the default.
    StorageObject* parent = NewObject();
    StorageObject* object = NewObject(parent);
    EXPECT_FALSE(object->GetBoolean("k"));
    EXPECT_EQ(object->GetInteger("k"), 0);
    EXPECT_EQ(object->GetFloat("k"), 0.0f);
    EXPECT_EQ(object->GetString("k"), "");
    EXPECT_EQ(object->GetEmbed("k"), nullptr);
    EXPECT_EQ(object->GetReference("k"), nullptr);
    EXPECT_FALSE(object->HasBoolean("k") || object->HasInteger("k") || object->HasFloat("k") ||
                 object->HasString("k") || object->HasEmbed("k") || object->HasReference("k"));
}

TEST_F(StorageObjectTest, InheritedValueWinsOverDefaultAndOwnValueShadowsIt)
{
    StorageObject* parent = NewObject();
    StorageObject* object = NewObject(parent);
    parent->SetInteger("level", 7);
    // The fallback counts only when neither the object nor its parent has the key. The inherited 7
    // beats 5, while "other" is found nowhere and gives 5.
    EXPECT_EQ(object->GetIntegerOr("level", 5), 7);
    EXPECT_EQ(object->GetIntegerOr("other", 5), 5);
    EXPECT_FALSE(object->HasOwnInteger("level"));
    EXPECT_EQ(object->GetOwnInteger("level"), 0);

    // Equal to the inherited value, yet it must become an own entry. Otherwise the parent's later
    // change to 9 would show through.
    object->SetInteger("level", 7);
    EXPECT_TRUE(object->HasOwnInteger("level"));
    parent->SetInteger("level", 9);
    EXPECT_EQ(object->GetInteger("level"), 7);
    // Removing the own entry uncovers what the parent holds now, 9, and not the 7 it held when the
    // entry was made.
    object->RemoveInteger("level");
    EXPECT_EQ(object->GetInteger("level"), 9);
}

TEST_F(StorageObjectTest, KindsAreSeparateNameSpaces)
{
    StorageObject* object = NewObject();
    object->SetBoolean("k", true);
    object->SetInteger("k", 3);
    object->SetFloat("k", 1.5f);
    object->SetString("k", "text");
    // Removes only the Boolean "k"; the entries of the other kinds under the same key must stay.
    object->RemoveBoolean("k");
    EXPECT_FALSE(object->HasOwnBoolean("k"));
    EXPECT_EQ(object->GetInteger("k"), 3);
    EXPECT_EQ(object->GetFloat("k"), 1.5f);
    EXPECT_EQ(object->GetString("k"), "text");
}

TEST_F(StorageObjectTest, OwnKeysListInUnsignedByteOrder)
{
    StorageObject* object = NewObject();
    // The keys go in unsorted, and an empty key is allowed. The last but one starts with byte
    // 0xC3, which is 195 unsigned and sorts after 'b' (98); as a signed char it would be -61 and
    // come first.
    for (const char* key : {"b", "ab", "a", "Z", "\xC3\xA9", ""})
        object->SetInteger(key, 1);
    const char* expected[] = {"", "Z", "a", "ab", "b", "\xC3\xA9"};
    ASSERT_EQ(object->GetIntegerCount(), 6u);
    for (std::size_t index = 0; index < 6; ++index)
        EXPECT_EQ(object->GetIntegerKeyAt(index), expected[index]);
    // Walking backwards after forwards still gives the right keys.
    EXPECT_EQ(object->GetIntegerKeyAt(1), "Z");
    EXPECT_EQ(object->CopyIntegerKeys().size(), 6u);
    try
    {
        // Valid indexes run from 0 to 5, so the count itself is already out of range.
        object->GetIntegerKeyAt(6);
        FAIL();
    }
    catch (const ArgumentOutOfRangeException& failure)
    {
        EXPECT_STREQ(failure.what(), "index: Out of range.");
    }
    EXPECT_THROW(NewObject()->GetBooleanKeyAt(0), ArgumentOutOfRangeException);
}

TEST_F(StorageObjectTest, FloatStoreComparesAsFloats)
{
    StorageObject* object = NewObject();
    object->SetFloat("zero", 0.0f);
    object->SetFloat("zero", -0.0f);
    // Looks at the sign bit because 0.0f and -0.0f compare equal. For the same reason the store
    // took -0.0f for the value it already had and kept the positive zero.
    EXPECT_FALSE(std::signbit(object->GetFloat("zero")));
    object->SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    const std::uint64_t revision = object->GetRevision();
    // NaN is unequal even to itself, so a float comparison can't take this for the value already
    // stored.
    object->SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(object->GetFloat("nan")));
    EXPECT_TRUE(object->RevisionDiffers(revision));
}

TEST_F(StorageObjectTest, TextsAreStoredAsUtf8AndDecodedStrictly)
{
    StorageObject* object = NewObject();
    object->SetText("name", u"K\u00E4se \u20AC");
    // The UTF-16 text becomes UTF-8: U+00E4 turns into C3 A4 and U+20AC into E2 82 AC.
    EXPECT_EQ(object->GetString("name"), "K\xC3\xA4se \xE2\x82\xAC");
    EXPECT_EQ(object->GetOwnText("name"), u"K\u00E4se \u20AC");
    // Byte FF can't occur in UTF-8. SetString takes the bytes as they are, so the error appears
    // only when GetText decodes them.
    object->SetString("bad", "\xFF");
    EXPECT_THROW(object->GetText("bad"), UnicodeException);
}

TEST_F(StorageObjectTest, WritesInDeepEmbeddedObjectMarkEveryContainer)
{
    StorageObject* top = NewObject();
    StorageObject* middle = NewObject();
    StorageObject* inner = NewObject();
    top->SetEmbed("a", middle);
    middle->SetEmbed("b", inner);
    // Building the chain may already have marked these two, so the marks are cleared to show that
    // the write in the innermost object sets them again.
    top->ClearModified();
    middle->ClearModified();
    const std::uint64_t topRevision = top->GetRevision();
    // The write climbs from inner through middle to top, marking each of them and moving the
    // revision of top.
    inner->SetBoolean("x", true);
    EXPECT_TRUE(top->IsModified());
    EXPECT_TRUE(middle->IsModified());
    EXPECT_TRUE(inner->IsModified());
    EXPECT_TRUE(top->RevisionDiffers(topRevision));
}

TEST_F(StorageObjectTest, ReferencesAreWeakUnrecordedAndNotCountedAsContent)
{
    StorageObject* object = NewObject();
    StorageObject* target = NewObject();
    object->SetReference("r", target);
    EXPECT_EQ(object->GetReference("r"), target);
    // A reference is not content: the object still counts as empty and unmodified, and its
    // revision stays 0.
    EXPECT_TRUE(object->IsEmpty());
    EXPECT_FALSE(object->IsModified());
    EXPECT_EQ(object->GetRevision(), 0u);
}

TEST_F(StorageObjectTest, EmbeddingChecksRefuseNamedEmbeddedSelfAndCycles)
{
    Write("named.xml", Document(""));
    StorageObject* object = NewObject();
    StorageObject* named = m_storage->Get("named.xml");
    StorageObject* embedded = NewObject();
    // Gives this object a container, so embedding it a second time must be refused.
    NewObject()->SetEmbed("k", embedded);
    StorageObject* inner = NewObject();
    object->SetEmbed("inner", inner);

    // Each row holds the receiving object, the value to embed and the exact message. In the last
    // row object already contains inner, so putting object into inner would close a loop.
    struct Case
    {
        StorageObject* container;
        StorageObject* value;
        const char* text;
    } cases[] = {
        {object, named, "value: Must be either an instance or null."},
        {object, embedded, "value: Already embedded."},
        {object, object, "value: Can't embed an object in itself."},
        {inner, object, "value: Can't embed an object in one of its own embedded objects."},
    };
    for (const Case& item : cases)
    {
        try
        {
            item.container->SetEmbed("new", item.value);
            ADD_FAILURE() << item.text;
        }
        catch (const std::invalid_argument& failure)
        {
            EXPECT_STREQ(failure.what(), item.text);
        }
        // A refused value leaves no entry behind, not even a null one.
        EXPECT_FALSE(item.container->HasOwnEmbed("new"));
    }
}

TEST_F(StorageObjectTest, ReplacingAndRemovingEmbedsDetachesAndUncoversInheritedObjects)
{
    StorageObject* parent = NewObject();
    StorageObject* object = NewObject(parent);
    StorageObject* inherited = NewObject();
    parent->SetEmbed("k", inherited);
    StorageObject* first = NewObject();
    StorageObject* second = NewObject();
    object->SetEmbed("k", first);
    // The replaced embed loses its container, and the new one gets it.
    object->SetEmbed("k", second);
    EXPECT_EQ(first->GetContainer(), nullptr);
    EXPECT_EQ(second->GetContainer(), object);

    // Null over an existing embed is a value of its own: the key stays and hides the inherited
    // object. Only RemoveEmbed drops the entry and lets the parent's embed show again.
    object->SetEmbed("k", nullptr);
    EXPECT_TRUE(object->HasOwnEmbed("k"));
    EXPECT_EQ(object->GetEmbed("k"), nullptr);
    object->RemoveEmbed("k");
    EXPECT_EQ(object->GetEmbed("k"), inherited);

    // There is nothing under this key to replace or hide, so storing null makes no entry.
    object->SetEmbed("none", nullptr);
    EXPECT_FALSE(object->HasOwnEmbed("none"));
}

TEST_F(StorageObjectTest, OverrideInheritsFromParentsEmbedAndFollowsParentChanges)
{
    StorageObject* p = NewObject();
    StorageObject* q = NewObject();
    StorageObject* e = NewObject();
    e->SetInteger("hp", 10);
    p->SetEmbed("K", e);
    StorageObject* o = NewObject(p);
    // K is inherited from p, so writing needs an override in o. It takes e as its natural parent,
    // which is why "hp" reads 10 without being copied.
    StorageObject* over = o->GetEmbedForWrite("K");
    EXPECT_EQ(over->GetParentReference(), StorageObject::kNaturalParent);
    EXPECT_EQ(over->GetParent(), e);
    EXPECT_EQ(over->GetInteger("hp"), 10);
    EXPECT_TRUE(over->IsPlainOverride());
    // The second call finds the override already there and must not stack another one on it.
    EXPECT_EQ(o->GetEmbedForWrite("K"), over);

    // A natural parent is found through the container: the embed with the same key in the
    // container's parent. q has no K yet, so there is none; once q gets f, the override follows
    // without being touched itself.
    o->ChangeParent(q);
    EXPECT_EQ(over->GetParent(), nullptr);
    StorageObject* f = NewObject();
    q->SetEmbed("K", f);
    EXPECT_EQ(over->GetParent(), f);

    o->SetEmbed("N", NewObject());
    o->SetEmbed("N", nullptr);
    try
    {
        // An own entry counts as overridden even when it is null.
        StorageObject::OverrideEmbed(o, "N", true);
        FAIL();
    }
    catch (const std::invalid_argument& failure)
    {
        EXPECT_STREQ(failure.what(), "key: Already overridden.");
    }
}

TEST_F(StorageObjectTest, ParentChangesRefuseCyclesAndLockedObjects)
{
    StorageObject* top = NewObject();
    StorageObject* child = NewObject(top);
    // Both choices would close a loop: top under itself, or top under its own child.
    for (StorageObject* bad : {top, child})
    {
        try
        {
            top->ChangeParent(bad);
            FAIL();
        }
        catch (const std::invalid_argument& failure)
        {
            EXPECT_STREQ(failure.what(),
                         "object: Must not be a descendant of or the object getting a new parent.");
        }
    }
    EXPECT_FALSE(top->HasParent());

    StorageObject* other = NewObject();
    // The lock is on the object whose parent would change. The refusal must come before any
    // change, so top is still the parent afterwards.
    ChangeLock lock(child);
    try
    {
        child->ChangeParent(other);
        FAIL();
    }
    catch (const InvalidOperationException& failure)
    {
        EXPECT_STREQ(failure.what(), "Object is locked.");
    }
    EXPECT_EQ(child->GetParent(), top);
}

TEST_F(StorageObjectTest, ParentReferenceAcceptsOnlyTheNaturalParent)
{
    StorageObject* object = NewObject();
    // The text must match exactly, including case, so the lower-case form is refused like any
    // other word.
    for (const char* bad : {"", "|naturalparent|", "x"})
    {
        try
        {
            object->SetParentReference(bad, false);
            FAIL();
        }
        catch (const std::invalid_argument& failure)
        {
            EXPECT_STREQ(failure.what(), "reference: Not a valid dynamic reference.");
        }
    }
    // The object has no container, so the reference is stored but leads to no parent.
    object->SetParentReference(StorageObject::kNaturalParent, false);
    EXPECT_FALSE(object->HasParent());
    // The third argument decides what happens to the stored reference: false keeps it, true
    // empties it.
    object->SetParent(nullptr, false, false);
    EXPECT_EQ(object->GetParentReference(), StorageObject::kNaturalParent);
    object->SetParent(nullptr, false, true);
    EXPECT_EQ(object->GetParentReference(), "");
}

TEST_F(StorageObjectTest, TemplateListsInstanceAsChildAndCountsAsModified)
{
    StorageObject* templateObject = NewObject();
    // Cleared so that the mark checked below can only come from making the instance.
    templateObject->ClearModified();
    StorageObject* instance = NewObject(templateObject);
    EXPECT_TRUE(templateObject->IsModified());
    ASSERT_EQ(templateObject->GetChildCount(), 1u);
    EXPECT_EQ(templateObject->GetChild(0), instance);
    EXPECT_EQ(instance->GetName(), "(instanced)");
    EXPECT_THROW(templateObject->GetChildHandle(1), ArgumentOutOfRangeException);
    // Starts at a wrong value, so the later 0 proves that the call wrote the index.
    std::size_t index = 9;
    EXPECT_TRUE(templateObject->IndexOfChild(instance->GetHandle(), index));
    EXPECT_EQ(index, 0u);
}

TEST_F(StorageObjectTest, ParentsListEachChildOnceAcrossMoves)
{
    StorageObject* first = NewObject();
    StorageObject* second = NewObject();
    StorageObject* instance = NewObject(first);
    StorageObject* sibling = NewObject(first);
    // The instance leaves first, visits second, has no parent for a moment and returns. Coming
    // back puts it at the end of the list, behind the sibling that was second before.
    instance->ChangeParent(second);
    instance->ChangeParent(nullptr);
    instance->ChangeParent(first);
    ASSERT_EQ(first->GetChildCount(), 2u);
    EXPECT_EQ(first->GetChild(0), sibling);
    EXPECT_EQ(first->GetChild(1), instance);
    EXPECT_EQ(second->GetChildCount(), 0u);

    // A document read with its parent already lists it under that parent: setting the same parent
    // again, or after a move away and back, adds no second entry.
    Write("t.xml", Document(""));
    // t.xml itself names no children; loading c.xml is what adds the entry.
    Write("c.xml", "<Object Parent=\"t.xml\"/>");
    StorageObject* fileTemplate = m_storage->Get("t.xml");
    StorageObject* document = m_storage->Get("c.xml");
    document->ChangeParent(second);
    document->ChangeParent(fileTemplate);
    document->ChangeParent(fileTemplate);
    ASSERT_EQ(fileTemplate->GetChildCount(), 1u);
    EXPECT_EQ(fileTemplate->GetChild(0), document);
    EXPECT_EQ(second->GetChildCount(), 0u);
}

TEST_F(StorageObjectTest, EmbeddedKeyOfDetachedObjectFails)
{
    try
    {
        NewObject()->GetEmbeddedKey();
        FAIL();
    }
    catch (const RuntimeException& failure)
    {
        EXPECT_STREQ(failure.what(), "Embedded object isn't its parents' kid, or object isn't embedded.");
    }
}

TEST_F(StorageObjectTest, ClearAllEmptiesObjectAndRefusesWhileLockedWithParent)
{
    StorageObject* parent = NewObject();
    StorageObject* object = NewObject(parent);
    object->SetBoolean("a", true);
    object->SetString("s", "x");
    object->SetEmbed("e", NewObject());
    // References don't count as content, but ClearAll must drop them too, as the count at the end
    // shows.
    object->SetReference("r", parent);
    {
        ChangeLock lock(object);
        // ClearAll would also take away the parent, and a locked object can't change its parent.
        // The call has to refuse before it removes any value, so "a" is still there.
        EXPECT_THROW(object->ClearAll(), InvalidOperationException);
        EXPECT_TRUE(object->HasOwnBoolean("a"));
    }
    object->ClearAll();
    EXPECT_TRUE(object->IsEmpty());
    EXPECT_FALSE(object->HasParent());
    EXPECT_EQ(object->GetReferenceCount(), 0u);
}

TEST_F(StorageObjectTest, ResetValuesEmptiesQuietlyAndDetachesEmbeds)
{
    StorageObject* object = NewObject();
    StorageObject* embedded = NewObject();
    object->SetEmbed("e", embedded);
    object->SetInteger("i", 1);
    // Clears the marks left by the writes above, so that one made by ResetValues would show.
    object->ClearModified();
    const std::uint64_t revision = object->GetRevision();
    // Unlike ClearAll this neither marks the object nor moves its revision, but embedded objects
    // still lose their container.
    object->ResetValues();
    EXPECT_TRUE(object->IsEmpty());
    EXPECT_EQ(embedded->GetContainer(), nullptr);
    EXPECT_FALSE(object->IsModified());
    EXPECT_EQ(object->GetRevision(), revision);
}

TEST_F(StorageObjectTest, LockAndRecordingCountsReportMisuse)
{
    StorageObject* object = NewObject();
    // Lock and suspend counts start at zero, so a single release without its counterpart must
    // throw. Pointers to members let one loop run both.
    struct Case
    {
        void (StorageObject::*operation)();
        const char* text;
    } cases[] = {
        {&StorageObject::Unlock, "Object is not locked."},
        {&StorageObject::ResumeRecording, "Changes recording is already enabled."},
    };
    for (const Case& item : cases)
    {
        try
        {
            (object->*item.operation)();
            ADD_FAILURE() << item.text;
        }
        catch (const InvalidOperationException& failure)
        {
            EXPECT_STREQ(failure.what(), item.text);
        }
    }
    // The constructor throws, so no destructor runs to release a lock that was not taken.
    EXPECT_THROW(ChangeLock(nullptr), NullPointerException);
}

} // namespace
} // namespace Corvanth::Testing
