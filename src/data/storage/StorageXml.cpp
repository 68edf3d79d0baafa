/*
 * Turns storage objects into XML and back through a TinyXML tree. A load runs LoadFile,
 * ReadDocument and ReadXml; a save runs SaveFile, WriteDocument and WriteXml, and the tree lives
 * only as long as that one call. ReadXml and WriteXml call themselves for embedded objects, which
 * are nested elements of the same shape as the root, so a change of the format has to be made in
 * both. Typed values share one pair of templates, where the kinds differ only in element names and
 * a conversion.
 */
#include "StorageXml.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/ReentryGuard.h"
#include "core/Text.h"
#include "core/WeakReference.h"
#include "core/XmlNesting.h"
#include "ObjectStorage.h"
#include "StorageFiles.h"
#include "StorageHandle.h"
#include "StorageObject.h"
#include "data/stream/XmlElement.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <tinyxml.h>

namespace Corvanth
{

namespace
{

constexpr std::string_view kNoSavePrefix = "no-save:";

// A key shorter than the prefix is fine: substr clamps the length, so "no" is compared as "no" and
// does not match.
bool IsNoSaveKey(std::string_view key)
{
    return key.substr(0, kNoSavePrefix.size()) == kNoSavePrefix;
}

// A missing attribute throws with the attribute's name, while an empty value passes. The returned
// text belongs to the element, so use or copy it while the tree is alive.
const char* RequireAttribute(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    if (value == nullptr)
        ThrowNullPointerException(name);
    return value;
}

TiXmlElement* AppendElement(TiXmlNode& parent, const char* name)
{
    auto element = std::make_unique<TiXmlElement>(name);
    // LinkEndChild takes ownership, so the unique_ptr gives the element up here and callers get a
    // pointer borrowed from the tree.
    return parent.LinkEndChild(element.release())->ToElement();
}

// The text must not be null, because string_view measures its length; ReadXml tests for the
// missing attribute first. "Null" and "NULL" both match.
bool EqualsNullIgnoringCase(const char* text)
{
    return ToLowerAscii(std::string_view(text)) == "null";
}

// The parser recurses once per element level; a hostile document must not exhaust the stack.
void CheckNestingDepth(std::string_view text, std::string_view fileName)
{
    if (IsXmlNestedDeeperThan(text, StorageXml::kMaxNestingDepth))
        throw FileException("Error reading '" + std::string(fileName) + "': elements nested deeper than " +
                            std::to_string(StorageXml::kMaxNestingDepth) + " levels.");
}

// Reads the first group of the given name only. A missing group means no values, the counterpart
// of WriteTypedItems leaving out empty maps.
template <typename T, typename Convert>
void ReadTypedItems(const TiXmlElement& element, const char* groupName, const char* itemName,
                    TypedKeyMap<T>& map, Convert&& convert)
{
    const TiXmlElement* group = element.FirstChildElement(groupName);
    if (group == nullptr)
        return;
    for (const TiXmlElement* item = group->FirstChildElement(); item != nullptr;
         item = item->NextSiblingElement())
    {
        // Elements of another name are passed over, but one with the right name must carry both
        // attributes or the load throws.
        if (std::strcmp(item->Value(), itemName) != 0)
            continue;
        const char* key = RequireAttribute(*item, "Key");
        const char* value = RequireAttribute(*item, "Value");
        // A repeated key is accepted and the last one wins: StoreLoaded falls back to Store when
        // the key does not sort after the last entry, so key "a" with 1 and then 2 ends as 2.
        map.StoreLoaded(std::string(key), convert(value));
    }
}

template <typename T, typename Format>
void WriteTypedItems(TiXmlElement& element, const char* groupName, const char* itemName,
                     const TypedKeyMap<T>& map, Format&& format)
{
    if (map.Empty())
        return;
    TiXmlElement* group = AppendElement(element, groupName);
    for (const auto& entry : map)
    {
        TiXmlElement* item = AppendElement(*group, itemName);
        item->SetAttribute("Key", entry.first);
        // A no-save key keeps its entry but not its value: integer 7 under "no-save:x" is written
        // as 0, so a reload finds the key with the default.
        item->SetAttribute("Value", IsNoSaveKey(entry.first) ? format(T{}) : format(entry.second));
    }
}

} // namespace

// Friend of StorageObject: the loader writes the maps directly, without change recording.
class StorageXmlAccess
{
public:
    static void ReadXml(StorageObject& object, const TiXmlElement& element, ObjectStorage& storage);
    static void WriteXml(StorageObject& object, TiXmlElement& element);
};

// Recurses once per embedded object, and each such level costs two elements, Embeds and Embed.
// With the limit of 512 levels, counting the root as one, that gives at most 255 nested calls, as
// 1 + 2 * 255 = 511.
void StorageXmlAccess::ReadXml(StorageObject& object, const TiXmlElement& element, ObjectStorage& storage)
{
    // Has to come first: the steps below only add entries or overwrite them, so old values that
    // the document lacks would otherwise stay.
    object.ResetValues();
    if (const char* parent = element.Attribute("Parent"))
        object.SetParent(storage.Get(parent), false, true);
    // Applied after Parent, should a document carry both; WriteXml emits at most one of the two.
    if (const char* dynamicParent = element.Attribute("DynamicParent"))
        object.SetParentReference(dynamicParent, false);

    // Booleans, floats and integers are parsed from wide text, while strings keep their UTF-8
    // bytes unchanged.
    ReadTypedItems(element, "Booleans", "Boolean", object.m_booleans,
                   [](const char* text) { return ParseBool(FromUtf8(text)); });
    ReadTypedItems(element, "Floats", "Float", object.m_floats,
                   [](const char* text) { return ParseFloatWide(FromUtf8(text)); });
    ReadTypedItems(element, "Integers", "Integer", object.m_integers,
                   [](const char* text) { return static_cast<std::int32_t>(ParseInt(FromUtf8(text))); });
    ReadTypedItems(element, "Strings", "String", object.m_strings,
                   [](const char* text) { return std::string(text); });

    if (const TiXmlElement* children = element.FirstChildElement("Children"))
    {
        for (const TiXmlElement* child = children->FirstChildElement("Child"); child != nullptr;
             child = child->NextSiblingElement("Child"))
        {
            StorageHandle* handle = storage.GetHandle(RequireAttribute(*child, "Filename"));
            // The list holds weak references to handles, so it does not keep the children alive by
            // itself; WriteXml tests each handle for null.
            object.m_children.push_back(GC::GetWeakReference(handle));
        }
    }

    if (const TiXmlElement* embeds = element.FirstChildElement("Embeds"))
    {
        for (const TiXmlElement* embed = embeds->FirstChildElement("Embed"); embed != nullptr;
             embed = embed->NextSiblingElement("Embed"))
        {
            std::string key = RequireAttribute(*embed, "Key");
            StorageObject* previous = object.GetOwnEmbed(key);
            // When the key already has an embed, that object is about to be replaced, so its link
            // back to this container is cut first.
            if (previous != nullptr)
                previous->m_container = nullptr;
            const char* value = embed->Attribute("Value");
            // A null embed is an entry of its own, not the same as a missing key. Any other Value
            // text is ignored and the element is read as an object.
            if (value != nullptr && EqualsNullIgnoringCase(value))
            {
                object.m_embedded.StoreLoaded(std::move(key), nullptr);
                continue;
            }
            StorageObject* embedded = GC::New<StorageObject>(&storage);
            // The container link and the map entry are set before the content is read, so nested
            // reads see a complete chain up to the root. Moving the raw pointer only copies it,
            // which keeps it usable below.
            embedded->m_container = &object;
            object.m_embedded.StoreLoaded(std::move(key), std::move(embedded));
            embedded->Load(false);
            ReadXml(*embedded, *embed, storage);
        }
    }

    // Runs after the last value is stored, so that loading does not count as a change. Nested
    // objects have finished their own ReadXml by now, so the references are resolved with all
    // embeds in place.
    object.ClearModified();
    object.ResolveEmbeddedReferences(false);
}

void StorageXmlAccess::WriteXml(StorageObject& object, TiXmlElement& element)
{
    ReentryGuard guard;
    // The guard covers the whole call, including the Saving event and the nested writes.
    guard.Enter(object.m_saveGuard);
    // Raised before any value is read, so changes its handlers make to this object reach the
    // document.
    object.RaiseSaving();

    // A parent reference takes precedence over the handle. A parent that cannot be serialized
    // leaves no attribute at all.
    if (!object.m_parentReference.empty())
        element.SetAttribute("DynamicParent", object.m_parentReference);
    else if (object.m_parentHandle != nullptr && object.m_parentHandle->CanSerialize())
        element.SetAttribute("Parent", object.m_parentHandle->GetReference());

    auto children = std::make_unique<TiXmlElement>("Children");
    // An embedded child read back from this list and the same embed loaded with its container
    // are two handles of one reference: it is listed once, or the list grows with every save.
    std::set<std::string, std::less<>> listed;
    for (std::size_t index = 0; index < object.GetChildCount(); ++index)
    {
        StorageHandle* child = object.GetChildHandle(index);
        if (child == nullptr || !child->CanSerialize())
            continue;
        // The loaded test must stay first, since only a loaded child has an object to ask. A child
        // that is not loaded is listed without this check.
        if (child->IsLoaded() && !child->GetLoadedObject()->GetParentReference().empty())
            continue;
        std::string reference = child->GetReference();
        if (listed.contains(reference))
            continue;
        AppendElement(*children, "Child")->SetAttribute("Filename", reference);
        listed.insert(std::move(reference));
    }
    // The element is linked only when it has content; otherwise the unique_ptr frees it and the
    // document has no empty group.
    if (children->FirstChildElement() != nullptr)
        element.LinkEndChild(children.release());

    WriteTypedItems(element, "Booleans", "Boolean", object.m_booleans,
                    [](bool value) { return ToUtf8(BoolToWString(value)); });
    WriteTypedItems(element, "Floats", "Float", object.m_floats,
                    [](float value) { return ToUtf8(FloatToWString(value)); });
    WriteTypedItems(element, "Integers", "Integer", object.m_integers,
                    [](std::int32_t value) { return ToUtf8(IntToWString(value)); });
    WriteTypedItems(element, "Strings", "String", object.m_strings,
                    [](const std::string& value) { return value; });

    auto embeds = std::make_unique<TiXmlElement>("Embeds");
    // Count is read again on each turn, and the entry is not touched after the nested WriteXml,
    // which raises Saving on the embedded object.
    for (std::size_t index = 0; index < object.m_embedded.Count(); ++index)
    {
        const auto entry = object.m_embedded.IteratorAt(index);
        StorageObject* embedded = entry->second;
        // Plain overrides leave no element, so a reload does not create an own embed for their
        // key.
        if (embedded != nullptr && embedded->IsPlainOverride())
            continue;
        auto embed = std::make_unique<TiXmlElement>("Embed");
        embed->SetAttribute("Key", entry->first);
        if (embedded == nullptr)
            embed->SetAttribute("Value", "Null");
        else
            WriteXml(*embedded, *embed);
        embeds->LinkEndChild(embed.release());
    }
    if (embeds->FirstChildElement() != nullptr)
        element.LinkEndChild(embeds.release());
}

void StorageXml::ReadDocument(StorageObject& object, std::string_view bytes, std::string_view fileName)
{
    CheckNestingDepth(bytes, fileName);
    TiXmlDocument document;
    // Parse needs a terminated C string, which a string_view does not promise. The copy is a named
    // local so that it outlives the call.
    const std::string text = XmlDocument::TerminatedForParser(bytes);
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error())
    {
        throw FileException("Error reading '" + std::string(fileName) + "' at row " +
                            std::to_string(document.ErrorRow()) + ", column " +
                            std::to_string(document.ErrorCol()) + ": " + document.ErrorDesc());
    }
    // Parsing and this lookup precede ReadXml, so a malformed document or a wrong root name throws
    // before the object is changed.
    const TiXmlElement* root = document.FirstChildElement("Object");
    if (root == nullptr)
        ThrowNullPointerException("Object");
    StorageXmlAccess::ReadXml(object, *root, *object.GetStorage());
}

std::string StorageXml::WriteDocument(StorageObject& object)
{
    TiXmlDocument document;
    document.LinkEndChild(std::make_unique<TiXmlDeclaration>("1.0", "utf-8", "yes").release());
    TiXmlElement* root = AppendElement(document, "Object");
    StorageXmlAccess::WriteXml(object, *root);
    TiXmlPrinter printer;
    printer.SetIndent("  ");
    printer.SetLineBreak("\n");
    document.Accept(&printer);
    return printer.Str();
}

// When the read reports false, the object keeps its content, as ReadDocument is not reached. The
// handle's reference serves only for error messages; the file is opened by the handle's path.
bool StorageXml::LoadFile(StorageObject& object, bool allowMissing)
{
    const std::string path = object.GetHandle()->GetReference();
    std::string bytes;
    if (!ReadStorageFile(*object.GetHandle()->GetPath(), allowMissing, bytes))
        return false;
    ReadDocument(object, bytes, path);
    return true;
}

void StorageXml::SaveFile(StorageObject& object)
{
    // The full text is built before the file is touched, so an exception while printing leaves the
    // old file as it was.
    const std::string text = WriteDocument(object);
    WriteStorageFile(*object.GetHandle()->GetPath(), text);
}

} // namespace Corvanth
