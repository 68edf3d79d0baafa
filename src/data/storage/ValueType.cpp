/*
 * Forwards each descriptor call to the storage object's accessor for that kind, so the descriptors
 * hold no data and add no checks. Within a class, all methods must address the same kind: a key
 * found through GetOwnKeyAt is passed back to Get, HasOwn or Remove. StringValueType and
 * TextValueType are two views of one set of values. A null object is not tested for, so callers
 * must pass a real one.
 */
#include "ValueType.h"

#include "core/Exceptions.h"
#include "StorageObject.h"

namespace Corvanth
{

// Defined here so that the templates in the header can throw without including the exception
// types. It must not return, as its declaration is marked noreturn.
void ThrowNotSupported()
{
    throw NotSupportedException("Not supported.");
}

// Has and HasOwn go to separate queries of the object, and only HasOwn matches the keys that
// GetOwnKeyCount and GetOwnKeyAt walk.
bool BooleanValueType::Has(StorageObject* object, std::string_view key) const
{
    return object->HasBoolean(key);
}

// Overwrites the caller's variable without asking whether the key exists; a caller that must tell
// a missing key from a stored false calls Has first.
void BooleanValueType::Get(StorageObject* object, std::string_view key, bool& value) const
{
    value = object->GetBoolean(key);
}

bool BooleanValueType::HasOwn(StorageObject* object, std::string_view key) const
{
    return object->HasOwnBoolean(key);
}

void BooleanValueType::Remove(StorageObject* object, std::string_view key) const
{
    object->RemoveBoolean(key);
}

// Does not call Validate, so a caller that wants the check has to make it beforehand.
void BooleanValueType::Set(StorageObject* object, std::string_view key, const bool& value) const
{
    object->SetBoolean(key, value);
}

std::size_t BooleanValueType::GetOwnKeyCount(StorageObject* object) const
{
    return object->GetBooleanCount();
}

// Valid indexes run from 0 to GetOwnKeyCount - 1. The key is returned by value, so the caller's
// text stays good even after that entry is removed.
std::string BooleanValueType::GetOwnKeyAt(StorageObject* object, std::size_t index) const
{
    return object->GetBooleanKeyAt(index);
}

bool IntegerValueType::Has(StorageObject* object, std::string_view key) const
{
    return object->HasInteger(key);
}

void IntegerValueType::Get(StorageObject* object, std::string_view key, std::int32_t& value) const
{
    value = object->GetInteger(key);
}

// Asks for the object's own integer, where Has above uses the wider query.
bool IntegerValueType::HasOwn(StorageObject* object, std::string_view key) const
{
    return object->HasOwnInteger(key);
}

void IntegerValueType::Remove(StorageObject* object, std::string_view key) const
{
    object->RemoveInteger(key);
}

void IntegerValueType::Set(StorageObject* object, std::string_view key, const std::int32_t& value) const
{
    object->SetInteger(key, value);
}

std::size_t IntegerValueType::GetOwnKeyCount(StorageObject* object) const
{
    return object->GetIntegerCount();
}

std::string IntegerValueType::GetOwnKeyAt(StorageObject* object, std::size_t index) const
{
    return object->GetIntegerKeyAt(index);
}

bool FloatValueType::Has(StorageObject* object, std::string_view key) const
{
    return object->HasFloat(key);
}

// As with the other kinds, presence is not reported: a result of 0 alone does not prove that the
// key is stored.
void FloatValueType::Get(StorageObject* object, std::string_view key, float& value) const
{
    value = object->GetFloat(key);
}

bool FloatValueType::HasOwn(StorageObject* object, std::string_view key) const
{
    return object->HasOwnFloat(key);
}

void FloatValueType::Remove(StorageObject* object, std::string_view key) const
{
    object->RemoveFloat(key);
}

void FloatValueType::Set(StorageObject* object, std::string_view key, const float& value) const
{
    object->SetFloat(key, value);
}

std::size_t FloatValueType::GetOwnKeyCount(StorageObject* object) const
{
    return object->GetFloatCount();
}

std::string FloatValueType::GetOwnKeyAt(StorageObject* object, std::size_t index) const
{
    return object->GetFloatKeyAt(index);
}

bool StringValueType::Has(StorageObject* object, std::string_view key) const
{
    return object->HasString(key);
}

// Copies into the caller's string, which can reuse its buffer over many calls and does not depend
// on the object afterwards.
void StringValueType::Get(StorageObject* object, std::string_view key, std::string& value) const
{
    value.assign(object->GetString(key));
}

bool StringValueType::HasOwn(StorageObject* object, std::string_view key) const
{
    return object->HasOwnString(key);
}

void StringValueType::Remove(StorageObject* object, std::string_view key) const
{
    object->RemoveString(key);
}

void StringValueType::Set(StorageObject* object, std::string_view key, const std::string& value) const
{
    object->SetString(key, value);
}

std::size_t StringValueType::GetOwnKeyCount(StorageObject* object) const
{
    return object->GetStringCount();
}

std::string StringValueType::GetOwnKeyAt(StorageObject* object, std::size_t index) const
{
    return object->GetStringKeyAt(index);
}

// Presence, removal and key listing use the string accessors; only Get and Set go through the
// wide-text ones. A key set here is therefore also found by StringValueType.
bool TextValueType::Has(StorageObject* object, std::string_view key) const
{
    return object->HasString(key);
}

void TextValueType::Get(StorageObject* object, std::string_view key, std::u16string& value) const
{
    value = object->GetText(key);
}

bool TextValueType::HasOwn(StorageObject* object, std::string_view key) const
{
    return object->HasOwnString(key);
}

// Removes the string value itself, so it is gone for StringValueType too.
void TextValueType::Remove(StorageObject* object, std::string_view key) const
{
    object->RemoveString(key);
}

void TextValueType::Set(StorageObject* object, std::string_view key, const std::u16string& value) const
{
    object->SetText(key, value);
}

// Counts the same keys as StringValueType, so code that walks every kind should use one of the two
// or it meets each string twice.
std::size_t TextValueType::GetOwnKeyCount(StorageObject* object) const
{
    return object->GetStringCount();
}

std::string TextValueType::GetOwnKeyAt(StorageObject* object, std::size_t index) const
{
    return object->GetStringKeyAt(index);
}

bool EmbedValueType::Has(StorageObject* object, std::string_view key) const
{
    return object->HasEmbed(key);
}

// Hands out a pointer, not a copy: changes made through it reach the embedded object itself.
void EmbedValueType::Get(StorageObject* object, std::string_view key, StorageObject*& value) const
{
    value = object->GetEmbed(key);
}

bool EmbedValueType::HasOwn(StorageObject* object, std::string_view key) const
{
    return object->HasOwnEmbed(key);
}

void EmbedValueType::Remove(StorageObject* object, std::string_view key) const
{
    object->RemoveEmbed(key);
}

// The pointer is passed on as it is, null included, and the descriptor keeps no reference to it.
void EmbedValueType::Set(StorageObject* object, std::string_view key, StorageObject* const& value) const
{
    object->SetEmbed(key, value);
}

std::size_t EmbedValueType::GetOwnKeyCount(StorageObject* object) const
{
    return object->GetEmbedCount();
}

std::string EmbedValueType::GetOwnKeyAt(StorageObject* object, std::size_t index) const
{
    return object->GetEmbedKeyAt(index);
}

} // namespace Corvanth
