#pragma once
// The model-side view of an array of embedded objects held by the storage object of the view's
// DataView: a model class names the array's key and wraps each element object in its own view
// type. Holds nothing beyond the DataView; main thread, like the storage.

#include "DataView.h"
#include "EmbedArray.h"
#include "ObjectStorage.h"
#include "StorageObject.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

template <typename Element>
class EmbedArrayProperty : public virtual DataView
{
public:
    // The array's key (UTF-8).
    virtual std::string GetKey() const = 0;
    // The model object that views the element object (null for a null or missing element).
    virtual Element* Wrap(StorageObject* element) = 0;

    // The view of the element at the index, read afresh from the storage object; an index not
    // below the array's count throws ArgumentOutOfRangeException.
    Element* At(std::uint32_t index) { return Wrap(Array().At(index)); }
    // The array's length, own or inherited; 0 when absent or negative.
    std::uint32_t Count() { return Array().Count(); }
    // Appends a new instance of the template (or a blank instance) and wraps it; an inherited
    // array is taken over first, so the object's own array keeps the inherited elements.
    Element* Add(StorageObject* templateObject = nullptr)
    {
        const EmbedArray array = Array();
        if (!array.IsOwn())
            array.Override(true);
        StorageObject* element = GetStorageObject()->GetStorage()->CreateObject(templateObject);
        array.Append(element);
        return Wrap(element);
    }
    // Leaves an own, empty array that hides an inherited one.
    void Clear()
    {
        const EmbedArray array = Array();
        if (!array.IsOwn())
            array.Override(false);
        array.Clear(true);
    }
    // Drops the object's own array: the inherited one, if any, shows again.
    void Reset() { Array().Clear(false); }

protected:
    // The most derived class builds the DataView with the storage object.
    EmbedArrayProperty() = default;

private:
    EmbedArray Array() { return EmbedArray(GetStorageObject(), GetKey()); }
};

} // namespace Corvanth
