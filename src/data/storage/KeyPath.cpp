/*
 * Maps entry names to full keys and back, and uses that to read, write and list one family of keys
 * on a storage object. Format wraps an entry name in the prefix and suffix fixed at construction,
 * and ExtractName undoes it. Reads and listings start at the read object, and the listings climb
 * its parent chain; writes and removals go to the write object, which is the same one unless the
 * caller gave two.
 */
#include "KeyPath.h"

#include "core/Exceptions.h"
#include "StorageObject.h"
#include "ValueType.h"

#include <stdexcept>
#include <unordered_set>

namespace Corvanth
{

void ThrowKeyPathEmpty()
{
    throw std::invalid_argument("keyPath: Must not be empty.");
}

// Appends to prefix and suffix rather than replacing them, so both must arrive empty, as the
// constructors pass them. The names A and B give the prefix "A[B[" and the suffix "]]": one
// closing bracket for each one opened.
void AppendKeyMapNames(StorageObject* object, const std::vector<std::string>& names, std::string& prefix,
                       std::string& suffix)
{
    if (object == nullptr)
        ThrowNullPointerException("object");
    if (names.empty())
        ThrowKeyPathEmpty();
    for (const std::string& name : names)
    {
        prefix += name;
        prefix += '[';
        suffix += ']';
    }
}

KeyPath::KeyPath(StorageObject* object, const std::vector<std::string>& names)
    : KeyPath(object, object, names)
{
}

KeyPath::KeyPath(StorageObject* object, StorageObject* writeObject, const std::vector<std::string>& names)
    : m_object(object), m_writeObject(writeObject)
{
    AppendKeyMapNames(object, names, m_prefix, m_suffix);
}

std::string KeyPath::Format(std::string_view name) const
{
    std::string key;
    key.reserve(m_prefix.size() + name.size() + m_suffix.size());
    key += m_prefix;
    key += name;
    key += m_suffix;
    return key;
}

bool KeyPath::ExtractName(std::string_view key, std::string& name) const
{
    // With the prefix "A[B[" and the suffix "]]", the key "A[B[x]]" has seven characters, six of
    // them framing, which leaves "x". A key of framing alone yields an empty name. Brackets inside
    // the remainder are not examined, so a path of the single name A takes "A[B[x]]" as its entry
    // "B[x]".
    if (key.size() < m_prefix.size() + m_suffix.size() || !key.starts_with(m_prefix) ||
        !key.ends_with(m_suffix))
        return false;
    name.assign(key.substr(m_prefix.size(), key.size() - m_prefix.size() - m_suffix.size()));
    return true;
}

// The descriptor decides which kind of value is listed, so a string and a float under the same key
// appear only in their own lists.
template <typename Descriptor>
std::vector<std::string> KeyPath::ListNames(const Descriptor& descriptor, bool ownOnly) const
{
    std::vector<std::string> names;
    // Own names first, then the parents' that the object does not shadow; a set keeps the check
    // linear for long lists (a creature's skills).
    std::unordered_set<std::string> seen;
    std::string name;
    for (StorageObject* current = m_object; current != nullptr; current = current->GetParent())
    {
        for (std::size_t index = 0; index < descriptor.GetOwnKeyCount(current); ++index)
        {
            // ExtractName has to run first: it fills the name that the set then checks, and a
            // foreign key leaves the set untouched.
            if (ExtractName(descriptor.GetOwnKeyAt(current, index), name) && seen.insert(name).second)
                names.push_back(name);
        }
        if (ownOnly)
            break;
    }
    return names;
}

std::string KeyPath::GetString(std::string_view name) const
{
    std::string value;
    StringValueType().Get(m_object, Format(name), value);
    return value;
}

std::vector<std::string> KeyPath::GetStrings(bool ownOnly) const
{
    return ListNames(StringValueType(), ownOnly);
}

// With a separate write object, GetString still reads through the read object, so a value set here
// need not show up there.
void KeyPath::SetString(std::string_view name, std::string_view value) const
{
    StringValueType().Set(m_writeObject, Format(name), std::string(value));
}

float KeyPath::GetFloat(std::string_view name) const
{
    return m_object->GetFloat(Format(name));
}

void KeyPath::SetFloat(std::string_view name, float value) const
{
    FloatValueType().Set(m_writeObject, Format(name), value);
}

void KeyPath::RemoveFloat(std::string_view name) const
{
    FloatValueType().Remove(m_writeObject, Format(name));
}

std::vector<std::string> KeyPath::GetFloatKeys(bool ownOnly) const
{
    return ListNames(FloatValueType(), ownOnly);
}

std::vector<std::pair<std::string, float>> KeyPath::GetFloats() const
{
    // The names point into the objects' own keys, which nothing writes meanwhile. The first
    // object of the chain holding a name is the one GetFloat reads; the object's own names are
    // distinct, so only a parent's are checked against those found before.
    struct Found
    {
        std::string_view name;
        float value;
    };
    std::vector<Found> found;
    std::unordered_set<std::string_view> seen;
    const std::size_t framing = m_prefix.size() + m_suffix.size();
    // The callback checks only length and suffix; it relies on ForEachOwnFloat to pass just the
    // keys that begin with the prefix. Otherwise the cut at the prefix length would produce wrong
    // names.
    for (StorageObject* current = m_object; current != nullptr; current = current->GetParent())
        current->ForEachOwnFloat(m_prefix,
                                 [&](std::string_view key, float value)
                                 {
                                     if (key.size() < framing || !key.ends_with(m_suffix))
                                         return;
                                     const std::string_view name =
                                         key.substr(m_prefix.size(), key.size() - framing);
                                     if (current != m_object)
                                     {
                                         // The set is filled on the first matching key of a
                                         // parent, so an object whose parents add nothing never
                                         // pays for it. With own x and a parent's x and y, the set
                                         // starts as x, the parent's x is refused and y is added,
                                         // leaving the object's own x in the result.
                                         if (seen.empty())
                                             for (const Found& earlier : found)
                                                 seen.insert(earlier.name);
                                         if (!seen.insert(name).second)
                                             return;
                                     }
                                     found.push_back(Found{name, value});
                                 });
    std::vector<std::pair<std::string, float>> floats;
    // The names become strings of their own here, so the result stays valid when the objects' keys
    // change later.
    floats.reserve(found.size());
    for (const Found& entry : found)
        floats.emplace_back(std::string(entry.name), entry.value);
    return floats;
}

void KeyPath::SetInteger(std::string_view name, std::int32_t value) const
{
    IntegerValueType().Set(m_writeObject, Format(name), value);
}

std::vector<std::string> KeyPath::GetIntegerKeys() const
{
    // False asks for the whole parent chain, so inherited integer entries are listed too.
    return ListNames(IntegerValueType(), false);
}

bool KeyPath::HasEmbed(std::string_view name) const
{
    return EmbedValueType().Has(m_object, Format(name));
}

StorageObject* KeyPath::GetEmbed(std::string_view name) const
{
    // Stays null unless the value type stores an object in it.
    StorageObject* value = nullptr;
    EmbedValueType().Get(m_object, Format(name), value);
    return value;
}

} // namespace Corvanth
