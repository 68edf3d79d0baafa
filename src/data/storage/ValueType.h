/*
 * Lets templates work on any value kind through one interface built in three layers. ValueTypeBase
 * reads, ValueType adds checking and writing, and ArrayValueType adds walking the object's own
 * keys by index. The final classes at the end bind these layers to one C++ type each and forward
 * to the storage object passed with every call. A typical walk takes GetOwnKeyCount, then
 * GetOwnKeyAt for each index, then Get with that key.
 */
#pragma once
// Value-type descriptors: stateless objects that give generic code (arrays, key maps, language
// lookup) access to one value kind of a storage object. Built and copied freely; main thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Corvanth
{

// A forward declaration is enough, since only pointers to the object appear here; the source file
// includes the full type.
class StorageObject;

// The reading layer, enough for code that looks values up but does not change them.
template <typename T>
class ValueTypeBase
{
public:
    using ValueT = T;
    // Virtual so that a descriptor can be deleted through a pointer to any of its bases.
    virtual ~ValueTypeBase() = default;

    // Returns a view, so an override must refer to text that outlives the call; the literals used
    // below last for the whole program.
    virtual std::string_view GetTypeName() const = 0;
    virtual bool Has(StorageObject* object, std::string_view key) const = 0;
    // The result comes through a reference, which lets a caller reuse one string or variable
    // across many keys.
    virtual void Get(StorageObject* object, std::string_view key, T& value) const = 0;
    virtual bool HasOwn(StorageObject* object, std::string_view key) const = 0;
};

// Adds writing. Each override takes const T&, so for small types such as bool the signature must
// still be a reference or it would not override.
template <typename T>
class ValueType : public ValueTypeBase<T>
{
public:
    // Accepts everything unless overridden, and no descriptor below overrides it. The parameters
    // are unnamed because the default ignores them.
    virtual bool Validate(StorageObject* /*object*/, std::string_view /*key*/, const T& /*value*/) const
    {
        return true;
    }
    virtual void Remove(StorageObject* object, std::string_view key) const = 0;
    virtual void Set(StorageObject* object, std::string_view key, const T& value) const = 0;
};

// The attribute lets the functions below, which promise a size or a string, end without a return
// statement.
[[noreturn]] void ThrowNotSupported();

// Both methods have throwing defaults instead of being pure, so a descriptor without listable keys
// can still derive from this class and fails only when asked to list. Override them as a pair,
// since the count bounds the index.
template <typename T>
class ArrayValueType : public ValueType<T>
{
public:
    virtual std::size_t GetOwnKeyCount(StorageObject* /*object*/) const { ThrowNotSupported(); }
    virtual std::string GetOwnKeyAt(StorageObject* /*object*/, std::size_t /*index*/) const
    {
        ThrowNotSupported();
    }
};

// Shows the pattern for the other kinds: the type name is inline, and everything else forwards to
// the object in the source file.
class BooleanValueType final : public ArrayValueType<bool>
{
public:
    std::string_view GetTypeName() const override { return "boolean"; }
    bool Has(StorageObject* object, std::string_view key) const override;
    void Get(StorageObject* object, std::string_view key, bool& value) const override;
    bool HasOwn(StorageObject* object, std::string_view key) const override;
    void Remove(StorageObject* object, std::string_view key) const override;
    void Set(StorageObject* object, std::string_view key, const bool& value) const override;
    std::size_t GetOwnKeyCount(StorageObject* object) const override;
    std::string GetOwnKeyAt(StorageObject* object, std::size_t index) const override;
};

// Fixed at 32 bits, the same width to which the XML loader casts integers.
class IntegerValueType final : public ArrayValueType<std::int32_t>
{
public:
    std::string_view GetTypeName() const override { return "integer"; }
    bool Has(StorageObject* object, std::string_view key) const override;
    void Get(StorageObject* object, std::string_view key, std::int32_t& value) const override;
    bool HasOwn(StorageObject* object, std::string_view key) const override;
    void Remove(StorageObject* object, std::string_view key) const override;
    void Set(StorageObject* object, std::string_view key, const std::int32_t& value) const override;
    std::size_t GetOwnKeyCount(StorageObject* object) const override;
    std::string GetOwnKeyAt(StorageObject* object, std::size_t index) const override;
};

// Single precision throughout, so a double passed to Set is narrowed before it reaches the object.
class FloatValueType final : public ArrayValueType<float>
{
public:
    std::string_view GetTypeName() const override { return "float"; }
    bool Has(StorageObject* object, std::string_view key) const override;
    void Get(StorageObject* object, std::string_view key, float& value) const override;
    bool HasOwn(StorageObject* object, std::string_view key) const override;
    void Remove(StorageObject* object, std::string_view key) const override;
    void Set(StorageObject* object, std::string_view key, const float& value) const override;
    std::size_t GetOwnKeyCount(StorageObject* object) const override;
    std::string GetOwnKeyAt(StorageObject* object, std::size_t index) const override;
};

// Works on the strings as stored, without conversion; TextValueType is the choice for callers that
// hold UTF-16 text.
class StringValueType final : public ArrayValueType<std::string>
{
public:
    std::string_view GetTypeName() const override { return "string"; }
    bool Has(StorageObject* object, std::string_view key) const override;
    void Get(StorageObject* object, std::string_view key, std::string& value) const override;
    bool HasOwn(StorageObject* object, std::string_view key) const override;
    void Remove(StorageObject* object, std::string_view key) const override;
    void Set(StorageObject* object, std::string_view key, const std::string& value) const override;
    std::size_t GetOwnKeyCount(StorageObject* object) const override;
    std::string GetOwnKeyAt(StorageObject* object, std::size_t index) const override;
};

// The same string values as StringValueType, seen as wide text.
class TextValueType final : public ArrayValueType<std::u16string>
{
public:
    // The same name as StringValueType reports, so the name identifies the stored kind and cannot
    // tell these two descriptors apart.
    std::string_view GetTypeName() const override { return "string"; }
    bool Has(StorageObject* object, std::string_view key) const override;
    void Get(StorageObject* object, std::string_view key, std::u16string& value) const override;
    bool HasOwn(StorageObject* object, std::string_view key) const override;
    void Remove(StorageObject* object, std::string_view key) const override;
    void Set(StorageObject* object, std::string_view key, const std::u16string& value) const override;
    std::size_t GetOwnKeyCount(StorageObject* object) const override;
    std::string GetOwnKeyAt(StorageObject* object, std::size_t index) const override;
};

// Here T is itself a pointer, so the values passed around are addresses and a null pointer is a
// possible value.
class EmbedValueType final : public ArrayValueType<StorageObject*>
{
public:
    std::string_view GetTypeName() const override { return "embed"; }
    bool Has(StorageObject* object, std::string_view key) const override;
    void Get(StorageObject* object, std::string_view key, StorageObject*& value) const override;
    bool HasOwn(StorageObject* object, std::string_view key) const override;
    void Remove(StorageObject* object, std::string_view key) const override;
    // This is what const T& becomes for a pointer type: the pointer is constant, not the object.
    // Writing const StorageObject*& instead would not match the base and the override would fail
    // to compile.
    void Set(StorageObject* object, std::string_view key, StorageObject* const& value) const override;
    std::size_t GetOwnKeyCount(StorageObject* object) const override;
    std::string GetOwnKeyAt(StorageObject* object, std::size_t index) const override;
};

} // namespace Corvanth
