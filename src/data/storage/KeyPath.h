#pragma once
// A key map of strings (and, for the game model, floats, integers and embedded objects) under
// nested names: the entry E of the names A and B is the key A[B[E]]. A view that caches nothing;
// it may outlive neither its object nor its call. Main thread only.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Corvanth
{

class StorageObject;

// Fails with "keyPath: Must not be empty.".
[[noreturn]] void ThrowKeyPathEmpty();
// Fills prefix and suffix from the names; fails for a null object or no names.
void AppendKeyMapNames(StorageObject* object, const std::vector<std::string>& names, std::string& prefix,
                       std::string& suffix);

class KeyPath
{
public:
    KeyPath(StorageObject* object, const std::vector<std::string>& names);
    // Reads through object and writes into writeObject.
    KeyPath(StorageObject* object, StorageObject* writeObject, const std::vector<std::string>& names);
    static KeyPath Build(StorageObject* object, const std::vector<std::string>& names)
    {
        return KeyPath(object, names);
    }

    const std::string& GetPrefix() const { return m_prefix; }
    const std::string& GetSuffix() const { return m_suffix; }
    StorageObject* GetObject() const { return m_object; }

    std::string Format(std::string_view name) const;
    // The entry name of a key of this family; false when the key is not one.
    bool ExtractName(std::string_view key, std::string& name) const;

    std::string GetString(std::string_view name) const;
    std::vector<std::string> GetStrings(bool ownOnly) const;
    void SetString(std::string_view name, std::string_view value) const;

    float GetFloat(std::string_view name) const;
    void SetFloat(std::string_view name, float value) const;
    void RemoveFloat(std::string_view name) const;
    std::vector<std::string> GetFloatKeys(bool ownOnly) const;
    std::vector<std::string> GetFloatKeys() const { return GetFloatKeys(false); }
    // The names of GetFloatKeys, in its order, each with the value GetFloat reads for it: one walk
    // of the parent chain instead of a lookup per name.
    std::vector<std::pair<std::string, float>> GetFloats() const;

    void SetInteger(std::string_view name, std::int32_t value) const;
    std::vector<std::string> GetIntegerKeys() const;

    bool HasEmbed(std::string_view name) const;
    StorageObject* GetEmbed(std::string_view name) const;

private:
    template <typename Descriptor>
    std::vector<std::string> ListNames(const Descriptor& descriptor, bool ownOnly) const;

    std::string m_prefix;
    std::string m_suffix;
    StorageObject* m_object;
    StorageObject* m_writeObject;
};

} // namespace Corvanth
