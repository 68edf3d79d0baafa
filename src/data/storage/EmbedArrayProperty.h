#pragma once
// The model-side view of an array of embedded objects held by the storage object of the view's
// DataView: a model class names the array's key and wraps each element object in its own view
// type. Holds nothing beyond the DataView; main thread, like the storage.

#include "DataView.h"
#include "EmbedArray.h"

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
    Element* At(std::uint32_t index) { return Wrap(EmbedArray(GetStorageObject(), GetKey()).At(index)); }

protected:
    // The most derived class builds the DataView with the storage object.
    EmbedArrayProperty() = default;
};

} // namespace Corvanth
