#pragma once
// Item fixtures: storage documents written into a temporary data folder, a language document
// with the item texts, and views over fresh instances. Main thread only.

#include "core/GC.h"
#include "data/storage/Localizer.h"
#include "data/support/StorageTestSupport.h"
#include "game/model/items/ItemData.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace Corvanth::Testing
{

// The body of a storage document, one typed group at a time.
class DocumentBody
{
public:
    DocumentBody& Boolean(const std::string& key, bool value)
    {
        return Add(m_booleans, "Boolean", key, value ? "True" : "False");
    }
    DocumentBody& Integer(const std::string& key, int value)
    {
        return Add(m_integers, "Integer", key, std::to_string(value));
    }
    DocumentBody& Float(const std::string& key, const std::string& value)
    {
        return Add(m_floats, "Float", key, value);
    }
    DocumentBody& String(const std::string& key, const std::string& value)
    {
        return Add(m_strings, "String", key, value);
    }
    // An embedded element (its own body) of an array, and the array's length.
    DocumentBody& Embed(const std::string& key, const DocumentBody& element)
    {
        m_embeds += "<Embed Key=\"" + key + "\">" + element.Text() + "</Embed>";
        return *this;
    }

    std::string Text() const
    {
        return Group("Booleans", m_booleans) + Group("Floats", m_floats) + Group("Integers", m_integers) +
               Group("Strings", m_strings) + Group("Embeds", m_embeds);
    }

private:
    static std::string Group(const char* name, const std::string& items)
    {
        return items.empty() ? std::string() : "<" + std::string(name) + ">" + items + "</" + name + ">";
    }
    DocumentBody& Add(std::string& group, const char* item, const std::string& key, const std::string& value)
    {
        group += "<" + std::string(item) + " Key=\"" + key + "\" Value=\"" + value + "\"/>";
        return *this;
    }

    std::string m_booleans;
    std::string m_floats;
    std::string m_integers;
    std::string m_strings;
    std::string m_embeds;
};

class ItemTest : public StorageTest
{
protected:
    using Texts = std::vector<std::pair<std::string, std::string>>;

    ItemTest()
    {
        Write("Gui/Languages.xml",
              Document(DocumentBody().String("English", "Gui/Languages/English.xml").Text()));
        WriteLanguage({});
    }

    // Replaces the language document's texts; the localizer is made afresh.
    void WriteLanguage(const Texts& texts)
    {
        DocumentBody body;
        body.String("Translation.LocalizedName", "English");
        for (const auto& [key, value] : texts)
            body.String(key, value);
        Write("Gui/Languages/English.xml", Document(body.Text()));
        m_storage = GC::New<ObjectStorage>(m_fileSystem);
        m_localizer = GC::New<Localizer>(m_fileSystem, m_storage, "Gui/Languages.xml", "English");
    }

    void WriteObject(const std::string& path, const DocumentBody& body)
    {
        Write(path, Document(body.Text()));
    }

    // A view over a new instance of the document, read by a fresh storage (so that a rewritten
    // document is read again).
    Model::ItemData* NewItem(const std::string& path, const DocumentBody& body)
    {
        WriteObject(path, body);
        m_storage = GC::New<ObjectStorage>(m_fileSystem);
        return Model::ItemData::CreateItemDataInstance(m_storage->Get(path));
    }

    Localizer* m_localizer = nullptr;
};

} // namespace Corvanth::Testing
