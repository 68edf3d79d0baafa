/*
 * Exercises how a storage turns reference texts into objects: file names, embedded objects
 * addressed with '#', and instances that have no name at all. The tests write small XML documents,
 * ask m_storage for objects and check identity, values or exception text. A loaded object stays
 * with its reference text, so rewriting a file after the first Get changes nothing that later
 * calls return. A lookup can also change data, since asking for an embed that is only inherited
 * creates an override and marks the file's object modified.
 */
#include "data/support/StorageTestSupport.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/CompareObjectNames.h"
#include "data/storage/StorageHandle.h"

#include <algorithm>
#include <functional>

namespace Corvanth::Testing
{
namespace
{

class ObjectStorageTest : public StorageTest
{
};

TEST_F(ObjectStorageTest, EmptyReferencesFailWithRequirementNotMet)
{
    // A lambda can't capture a member by name, so the pointer is copied to a local first.
    ObjectStorage* storage = m_storage;
    const std::function<void()> operations[] = {[storage] { storage->Get(""); },
                                                [storage] { storage->Find(""); }};
    for (const auto& operation : operations)
    {
        try
        {
            operation();
            // Non-fatal, so the second operation still runs when the first one doesn't throw.
            ADD_FAILURE();
        }
        catch (const RuntimeException& failure)
        {
            EXPECT_STREQ(failure.what(), "Requirement not met.");
        }
    }
    EXPECT_THROW(m_storage->GetWithFlags("", true), RuntimeException);
    EXPECT_THROW(GC::New<ObjectStorage>(nullptr), NullPointerException);
}

TEST_F(ObjectStorageTest, OneObjectPerReferenceTextReadOnce)
{
    Write("Gui/Settings.xml", Document("<Integers><Integer Key=\"a\" Value=\"1\"/></Integers>"));
    StorageObject* first = m_storage->Get("Gui/Settings.xml");
    // The file now holds 2, but the next Get must return the object already loaded, so "a" still
    // reads 1.
    Write("Gui/Settings.xml", Document("<Integers><Integer Key=\"a\" Value=\"2\"/></Integers>"));
    StorageObject* second = m_storage->Get("Gui/Settings.xml");
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->GetInteger("a"), 1);
    first->SetInteger("b", 3);
    EXPECT_EQ(second->GetInteger("b"), 3);
    EXPECT_EQ(first->GetName(), "Gui/Settings.xml");

    // Reference texts differ by case. The flag lets the call succeed whether or not the file
    // system finds a file under the lower-case name, and either way the object must be another
    // one.
    StorageObject* lower = m_storage->GetWithFlags("gui/settings.xml", true);
    EXPECT_NE(lower, first);
    EXPECT_NE(m_storage->GetHandle("gui/settings.xml"), m_storage->GetHandle("Gui/Settings.xml"));
}

TEST_F(ObjectStorageTest, MissingFileLeavesUnloadedHandleUntilCreated)
{
    try
    {
        m_storage->Get("none.xml");
        FAIL();
    }
    catch (const FileNotFoundException& failure)
    {
        EXPECT_STREQ(failure.what(), "File 'none.xml' was not found.");
    }
    EXPECT_FALSE(m_storage->Exists("none.xml"));
    // GetHandle still yields a handle for the missing file, but one with no object in it.
    EXPECT_FALSE(m_storage->GetHandle("none.xml")->IsLoaded());
    // With the flag set a missing file gives a new empty object. From then on a plain Get finds it
    // and Exists is true, although nothing has been saved.
    StorageObject* created = m_storage->GetWithFlags("none.xml", true);
    EXPECT_TRUE(created->IsEmpty());
    EXPECT_EQ(m_storage->Get("none.xml"), created);
    EXPECT_TRUE(m_storage->Exists("none.xml"));
}

TEST_F(ObjectStorageTest, HashReferenceMakesOverrideOfParentsEmbed)
{
    Write("p.xml", Document("<Embeds><Embed Key=\"K\"><Integers><Integer Key=\"v\" Value=\"3\"/></Integers>"
                            "</Embed></Embeds>"));
    Write("o.xml", "<Object Parent=\"p.xml\"/>");
    StorageObject* file = m_storage->Get("o.xml");
    // Loading alone leaves the object unmodified, so the mark checked below must come from the
    // override made by the next lookup.
    EXPECT_FALSE(file->IsModified());
    // o.xml has no embed "K" of its own but its parent p.xml has one. The lookup therefore puts an
    // override into o.xml, and "v" reads 3 through the parent's embed.
    StorageObject* override = m_storage->Get("o.xml#K");
    EXPECT_EQ(override->GetContainer(), file);
    EXPECT_EQ(override->GetParent(), m_storage->Get("p.xml")->GetOwnEmbed("K"));
    EXPECT_EQ(override->GetInteger("v"), 3);
    EXPECT_TRUE(file->IsModified());

    // No document defines A or B, yet the lookup succeeds, and the object's name leads back to the
    // same object.
    StorageObject* inner = m_storage->Get("o.xml#A#B");
    EXPECT_EQ(inner->GetHandle()->GetReference(), "o.xml#A#B");
    EXPECT_EQ(m_storage->Get(inner->GetName()), inner);

    // Null over an existing embed leaves an own null entry. A plain Get refuses such an entry,
    // while the flag puts a new object in its place.
    file->SetEmbed("N", m_storage->CreateObject(nullptr));
    file->SetEmbed("N", nullptr);
    try
    {
        m_storage->Get("o.xml#N");
        FAIL();
    }
    catch (const FileNotFoundException& failure)
    {
        EXPECT_STREQ(failure.what(), "The requested embedded object was not found: o.xml#N");
    }
    StorageObject* created = m_storage->GetWithFlags("o.xml#N", true);
    EXPECT_EQ(file->GetOwnEmbed("N"), created);
}

TEST_F(ObjectStorageTest, InstancesReadThroughTemplateAndCannotBeNamed)
{
    Write("t.xml", Document("<Strings><String Key=\"Name\" Value=\"Sword\"/></Strings>"));
    StorageObject* instance = m_storage->CreateObject(m_storage->Get("t.xml"));
    EXPECT_TRUE(instance->IsInstance());
    EXPECT_EQ(instance->GetString("Name"), "Sword");
    EXPECT_EQ(instance->GetName(), "(instanced)");
    EXPECT_FALSE(instance->GetHandle()->CanSerialize());
    try
    {
        instance->GetHandle()->GetReference();
        FAIL();
    }
    catch (const InvalidOperationException& failure)
    {
        EXPECT_STREQ(failure.what(), "Can't serialize object.");
    }
    // The template's "Children" list names no instance.
    m_storage->SaveAll();
    // Making an instance marks the template modified, so SaveAll does rewrite t.xml. "Child" would
    // match both the list element and its entries.
    EXPECT_EQ(Read("t.xml").find("Child"), std::string::npos);
}

TEST_F(ObjectStorageTest, CollectionDropsUnheldInstanceChildrenButKeepsFileObjects)
{
    Write("t.xml", Document(""));
    Write("c.xml", "<Object Parent=\"t.xml\"/>");
    StorageObject* templateObject = m_storage->Get("t.xml");
    m_storage->Get("c.xml");
    // The returned instance isn't kept here, so the template's child list is what still names it,
    // and that must not keep it alive.
    m_storage->CreateObject(templateObject);
    EXPECT_EQ(templateObject->GetChildCount(), 2u);
    // Roots the storage so that objects loaded from files stay reachable through it. The child
    // count then falls from 2 to 1.
    GC::AddRoot(m_storage);
    GC::Collect();
    EXPECT_EQ(templateObject->GetChildCount(), 1u);
    EXPECT_EQ(templateObject->GetChild(0), m_storage->Get("c.xml"));
}

TEST_F(ObjectStorageTest, ObjectNamesCompareByNameText)
{
    const char* names[][2] = {
        {"a.xml", "Beta"}, {"b.xml", "Alpha"}, {"c.xml", "Alphabet"}, {"d.xml", "Alpha"}};
    for (const auto& entry : names)
        Write(entry[0],
              Document(std::string("<Strings><String Key=\"Name\" Value=\"") + entry[1] + "\"/></Strings>"));
    const CompareObjectNames less(m_storage->Get("a.xml"));
    // The names are Beta, Alphabet and Alpha in this order. Sorted, Alpha comes before the longer
    // Alphabet, which gives b, c, a.
    std::vector<std::string> paths = {"a.xml", "c.xml", "b.xml"};
    std::sort(paths.begin(), paths.end(), less);
    EXPECT_EQ(paths, (std::vector<std::string>{"b.xml", "c.xml", "a.xml"}));
    // Both files carry the name Alpha. Equal names must compare false both ways, because std::sort
    // needs a strict weak ordering.
    EXPECT_FALSE(less("b.xml", "d.xml"));
    EXPECT_FALSE(less("d.xml", "b.xml"));
}

} // namespace
} // namespace Corvanth::Testing
