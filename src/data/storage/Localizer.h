#pragma once
// Turns "@lang:" keys and "@file:" texts (also braced "@{...}" references inside longer texts)
// into text of the current language, with language inheritance, spelling lists and file
// aliases. Owned by the GUI manager; collectable; main thread only.

#include "core/Event.h"
#include "core/GCObject.h"
#include "core/RefCounted.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class ObjectStorage;
class StorageObject;
class VirtualFileSystem;

class Localizer : public virtual GCObject
{
public:
    Localizer(RefPtr<VirtualFileSystem> fileSystem, ObjectStorage* storage, std::string_view languagesPath,
              std::string_view initialLanguage);

    // Raised after every change of language.
    Event<Localizer, EventArgs> Changed;

    void SetLanguage(std::string_view languageKey);
    StorageObject* GetLanguage() const { return m_language; }
    void LoadLanguageNames(std::map<std::u16string, std::string>& names);

    std::u16string Lookup(const std::vector<std::string>& parts);
    std::u16string LookupParts(std::string_view key);
    std::u16string GetFile(std::string_view fileName, StorageObject* start);
    std::u16string GetFileText(std::string_view fileName);
    std::u16string Expand(std::string_view text, StorageObject* start = nullptr);
    std::u16string Respell(std::u16string_view text);
    void ApplySpelling(std::u16string& text, StorageObject* from, StorageObject* stop);

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(Localizer); }

protected:
    ~Localizer() override;

private:
    StorageObject* FindDefiningDocument(std::string_view key);
    void RaiseChanged();

    RefPtr<VirtualFileSystem> m_fileSystem;
    ObjectStorage* m_storage;
    StorageObject* m_languages;
    StorageObject* m_language;
    // How many file aliases are being expanded; bounds an alias that names itself.
    int m_aliasDepth = 0;
};

} // namespace Corvanth
