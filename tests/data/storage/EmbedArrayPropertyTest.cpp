/*
 * Checks an array property that presents the embedded elements of a storage object as typed view
 * objects. The views hold no elements of their own: they read through the storage object, so
 * changes made with a plain EmbedArray on the same key show up at once. Much of the checking
 * concerns inheritance, where an object shows the array of its parent until it has a length of its
 * own. Two small model classes supply the key and the wrapping step, and one of them also joins
 * two views over one object.
 */
#include "data/storage/EmbedArrayProperty.h"

#include "data/support/StorageTestSupport.h"
#include "core/Exceptions.h"

namespace Corvanth::Testing
{
namespace
{

// An element view, as a game-model modifier would be.
class ElementView : public DataView
{
public:
    explicit ElementView(StorageObject* object) : DataView(object) {}
};

// A second view of the same model object, as a bonus source would be.
class OtherView : public virtual DataView
{
public:
    // Reads through the storage object held by the shared DataView base, so it sees the same
    // object as the array property of the full class.
    bool HasOwnName() { return GetStorageObject()->HasOwnString("Name"); }

protected:
    // Names no object for DataView. A virtual base is built by the most derived class, and this
    // class is abstract, so it can never be that class.
    OtherView() = default;
    virtual void Describe() = 0;
};

// A model object that is an array property and another view over its one storage object.
class ModelView : public EmbedArrayProperty<ElementView>, public OtherView
{
public:
    // Builds the shared DataView directly, as the most derived class must; initialisers for it in
    // the intermediate classes are ignored.
    explicit ModelView(StorageObject* object) : DataView(object) {}

    std::string GetKey() const override { return "Modifiers"; }
    ElementView* Wrap(StorageObject* element) override
    {
        // Counted before the null check, so calls for null entries count too. The tests use this
        // to tell a call with null from no call.
        ++wrapped;
        return element ? GC::New<ElementView>(element) : nullptr;
    }

    int wrapped = 0;

protected:
    void Describe() override {}
};

// An array under a second key, with no null check in Wrap: a null entry would reach the
// ElementView constructor, which throws NullPointerException.
class RecipeArray : public EmbedArrayProperty<ElementView>
{
public:
    explicit RecipeArray(StorageObject* object) : DataView(object) {}

    std::string GetKey() const override { return "Recipe"; }
    ElementView* Wrap(StorageObject* element) override { return GC::New<ElementView>(element); }
};

class EmbedArrayPropertyTest : public StorageTest
{
protected:
    StorageObject* NewObject(StorageObject* templateObject = nullptr)
    {
        return m_storage->CreateObject(templateObject);
    }
};

TEST_F(EmbedArrayPropertyTest, AtWrapsTheElementOfTheViewedObjectReadAfresh)
{
    StorageObject* parent = NewObject();
    StorageObject* object = NewObject(parent);
    ModelView* view = GC::New<ModelView>(object);
    EmbedArrayProperty<ElementView>& modifiers = *view;
    EXPECT_EQ(modifiers.GetStorageObject(), object);

    // The array of the parent shows through until the object overrides it.
    StorageObject* inherited = NewObject();
    const EmbedArray parentArray(parent, "Modifiers");
    // The parent array is written by hand as a length and an indexed key, which shows the stored
    // form: a count of 1 and one embed at "Modifiers[0]".
    parent->SetInteger(parentArray.LengthKey(), 1);
    parent->SetEmbed("Modifiers[0]", inherited);
    ElementView* first = modifiers.At(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetStorageObject(), inherited);

    const EmbedArray array(object, "Modifiers");
    // Overriding with true keeps the inherited elements. The object's own length starts at 1, so
    // the appended element lands at index 1 while index 0 still reads the parent's.
    array.Override(true);
    StorageObject* appended = NewObject();
    array.Append(appended);
    EXPECT_EQ(modifiers.At(1)->GetStorageObject(), appended);
    EXPECT_EQ(modifiers.At(0)->GetStorageObject(), inherited);

    // A null entry reaches Wrap as null; an index past the count fails before Wrap is asked.
    array.SetAt(1, nullptr);
    view->wrapped = 0;
    EXPECT_EQ(modifiers.At(1), nullptr);
    EXPECT_EQ(view->wrapped, 1);
    EXPECT_THROW(modifiers.At(2), ArgumentOutOfRangeException);
    EXPECT_EQ(view->wrapped, 1);
}

TEST_F(EmbedArrayPropertyTest, AddTakesOverTheInheritedArrayAndResetGivesItBack)
{
    StorageObject* parent = NewObject();
    StorageObject* object = NewObject(parent);
    const EmbedArray parentArray(parent, "Modifiers");
    // Overriding with false starts an own empty array. The parent needs one before anything can be
    // appended to it.
    parentArray.Override(false);
    StorageObject* first = NewObject();
    StorageObject* second = NewObject();
    parentArray.AppendAll({first, second});
    ModelView* view = GC::New<ModelView>(object);
    EmbedArrayProperty<ElementView>& modifiers = *view;
    EXPECT_EQ(modifiers.Count(), 2u);

    StorageObject* modifierTemplate = NewObject();
    modifierTemplate->SetString("Name", "Sharp");
    // The first Add overrides the inherited array by itself and keeps its two elements, so the
    // count goes from 2 to 3. The template becomes the parent of a new object and is not inserted
    // itself, which is why "Sharp" is read by inheritance.
    ElementView* added = modifiers.Add(modifierTemplate);
    const EmbedArray array(object, "Modifiers");
    EXPECT_TRUE(array.IsOwn());
    EXPECT_EQ(modifiers.Count(), 3u);
    EXPECT_EQ(array.ToList(), (std::vector<StorageObject*>{first, second, added->GetStorageObject()}));
    EXPECT_EQ(added->GetStorageObject()->GetParent(), modifierTemplate);
    EXPECT_EQ(added->GetStorageObject()->GetString("Name"), "Sharp");
    EXPECT_EQ(parentArray.ToList(), (std::vector<StorageObject*>{first, second}))
        << "the parent is unchanged";
    EXPECT_NE(modifiers.Add()->GetStorageObject(), nullptr);
    EXPECT_EQ(modifiers.Count(), 4u);

    // Gives up the object's own length and its own elements, so the count falls from 4 back to the
    // parent's 2. A leftover element key would hide a parent element at the same index.
    modifiers.Reset();
    EXPECT_FALSE(array.IsOwn());
    for (const char* key : {"Modifiers[0]", "Modifiers[1]", "Modifiers[2]", "Modifiers[3]"})
        EXPECT_FALSE(object->HasOwnEmbed(key)) << key;
    EXPECT_EQ(modifiers.Count(), 2u);
}

TEST_F(EmbedArrayPropertyTest, ClearLeavesAnOwnEmptyArrayOverAnInheritedOne)
{
    StorageObject* parent = NewObject();
    StorageObject* object = NewObject(parent);
    ModelView* view = GC::New<ModelView>(object);
    EmbedArrayProperty<ElementView>& modifiers = *view;
    const EmbedArray array(object, "Modifiers");

    // An inherited empty array is cleared in place without giving the object keys of its own.
    EmbedArray(parent, "Modifiers").Override(false);
    array.Clear(true);
    EXPECT_FALSE(array.IsOwn());

    // With one element in the parent, clearing has to write an own length of 0; without it the
    // inherited element would show through again.
    EmbedArray(parent, "Modifiers").Append(NewObject());
    modifiers.Clear();
    EXPECT_TRUE(array.IsOwn());
    EXPECT_EQ(object->GetOwnInteger(array.LengthKey()), 0);
    EXPECT_EQ(modifiers.Count(), 0u);
    modifiers.Clear();
    EXPECT_EQ(modifiers.Count(), 0u);
}

TEST_F(EmbedArrayPropertyTest, ViewsShareOneStorageObjectAndRefuseNull)
{
    StorageObject* object = NewObject();
    StorageObject* element = NewObject();
    const EmbedArray recipe(object, "Recipe");
    recipe.Override(false);
    recipe.Append(element);
    RecipeArray* recipes = GC::New<RecipeArray>(object);
    EXPECT_EQ(recipes->GetKey(), "Recipe");
    EXPECT_EQ(recipes->At(0)->GetStorageObject(), element);
    // The array property and the other view of one model object read the same single object.
    ModelView* view = GC::New<ModelView>(object);
    // The name is set after both views exist, so it can only be seen by reading the object at the
    // time of the call.
    object->SetString("Name", "x");
    EXPECT_TRUE(static_cast<OtherView&>(*view).HasOwnName());
    // Both casts lead to one DataView, because it is a virtual base on either path. With ordinary
    // inheritance there would be two, each with its own object pointer.
    EXPECT_EQ(static_cast<DataView*>(static_cast<OtherView*>(view)),
              static_cast<DataView*>(static_cast<EmbedArrayProperty<ElementView>*>(view)));

    try
    {
        // The message names the constructor argument, and the ADD_FAILURE after this line is
        // reached only when no exception was thrown.
        GC::New<ElementView>(nullptr);
        ADD_FAILURE() << "a view over null was built";
    }
    catch (const NullPointerException& failure)
    {
        EXPECT_STREQ(failure.what(), "storageObject: Must not be null.");
    }
}

} // namespace
} // namespace Corvanth::Testing
