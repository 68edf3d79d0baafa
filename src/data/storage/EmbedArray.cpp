/*
 * Presents separate keyed values of a storage object as one array. Readers take their bounds from
 * Count, which filters the stored length, and Append works only once the object has a length of
 * its own, which Override creates. Operations that change several values hold a ChangeLock, so
 * listeners get one event.
 */
#include "EmbedArray.h"

#include "core/Exceptions.h"
#include "ChangeLock.h"
#include "StorageObject.h"
#include "ValueType.h"

#include <cstdio>

namespace Corvanth
{

EmbedArray::EmbedArray(StorageObject* object, std::string_view key) : KeyRef(object, key) {}

std::string EmbedArray::LengthKey() const
{
    std::string key(EmbedValueType().GetTypeName());
    key += "-array:";
    key += KeyText();
    key += ".Length";
    return key;
}

std::string EmbedArray::ElementKey(std::uint32_t index) const
{
    return FormatIndexedKey(KeyText(), index);
}

std::uint32_t EmbedArray::Count() const
{
    const std::int32_t length = GetObject()->GetInteger(LengthKey());
    // 65,535 is still accepted; 65,536 reads as 0 with a message, and a negative length as 0
    // without one.
    if (length > static_cast<std::int32_t>(kMaxCount))
    {
        // A corrupt document would otherwise have every reader walk (and reserve) billions of
        // elements.
        std::fprintf(stderr, "data: embed array '%s' of '%s' claims %d elements; read as empty.\n",
                     KeyText().c_str(), GetObject()->GetName().c_str(), length);
        return 0;
    }
    return length > 0 ? static_cast<std::uint32_t>(length) : 0;
}

StorageObject* EmbedArray::At(std::uint32_t index) const
{
    if (index >= Count())
        ThrowArgumentOutOfRangeException("index");
    StorageObject* element = nullptr;
    EmbedValueType().Get(GetObject(), ElementKey(index), element);
    return element;
}

std::vector<StorageObject*> EmbedArray::ToList() const
{
    std::vector<StorageObject*> elements;
    const std::uint32_t count = Count();
    elements.reserve(count);
    for (std::uint32_t index = 0; index < count; ++index)
        elements.push_back(At(index));
    return elements;
}

bool EmbedArray::IsOwn() const
{
    return GetObject()->HasOwnInteger(LengthKey());
}

void EmbedArray::EnsureOwn() const
{
    if (!IsOwn())
        throw InvalidOperationException("The array must be overridden before changing that.");
}

// Does not call EnsureOwn, so one element can be replaced while the length is still inherited.
void EmbedArray::SetAt(std::uint32_t index, StorageObject* element) const
{
    if (index >= Count())
        ThrowArgumentOutOfRangeException("index");
    const std::string key = ElementKey(index);
    // An element that the key already shows through inheritance stays where it is.
    if (GetObject()->GetEmbed(key) == element && element != nullptr)
        return;
    EmbedValueType().Set(GetObject(), key, element);
}

void EmbedArray::Append(StorageObject* element) const
{
    EnsureOwn();
    const std::uint32_t count = Count();
    ChangeLock lock(GetObject());
    // The length grows first because SetAt rejects an index at or above Count: with two elements
    // it becomes 3, and then index 2 is valid.
    IntegerValueType().Set(GetObject(), LengthKey(), static_cast<std::int32_t>(count + 1));
    SetAt(count, element);
}

void EmbedArray::AppendAll(const std::vector<StorageObject*>& elements) const
{
    // The locks taken in Append nest inside this one, so the whole batch is delivered once.
    ChangeLock lock(GetObject());
    for (StorageObject* element : elements)
        Append(element);
}

void EmbedArray::Override(bool copyElements) const
{
    if (IsOwn())
        return;
    if (copyElements)
    {
        // Read before Override(false), whose own length of 0 hides the inherited one. Inherited
        // elements still show under their keys, so SetAt leaves them there and mainly the length
        // becomes own.
        const std::vector<StorageObject*> elements = ToList();
        ChangeLock lock(GetObject());
        Override(false);
        AppendAll(elements);
        return;
    }
    IntegerValueType().Set(GetObject(), LengthKey(), 0);
}

void EmbedArray::Clear(bool keepOwnEmptyArray) const
{
    // Emptying an inherited array that has elements throws here; without keepOwnEmptyArray an
    // inherited array is left alone.
    if (keepOwnEmptyArray && !IsEmpty())
        EnsureOwn();
    if (!IsOwn())
        return;
    ChangeLock lock(GetObject());
    // The length must stay until the loop ends, since Count is its bound.
    for (std::uint32_t index = 0; index < Count(); ++index)
        EmbedValueType().Remove(GetObject(), ElementKey(index));
    // An own length of 0 keeps hiding an inherited array, while removing the key lets it show
    // again.
    if (keepOwnEmptyArray)
        IntegerValueType().Set(GetObject(), LengthKey(), 0);
    else
        GetObject()->RemoveInteger(LengthKey());
}

} // namespace Corvanth
