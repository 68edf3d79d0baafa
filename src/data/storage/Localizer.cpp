/*
 * Resolves references inside texts against the current language document and its parents. Expand
 * splits a text into literal pieces and references, sending "lang:" ones to Lookup and "file:"
 * ones to GetFile, which may call Expand again for an alias. Looked-up texts and files read from
 * disk then pass through ApplySpelling, so a language that inherits a text can still respell it.
 * All of this reads the current language, which SetLanguage replaces before it raises Changed.
 */
#include "Localizer.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "data/vfs/FileOperations.h"
#include "ObjectStorage.h"
#include "SpellingList.h"
#include "StorageObject.h"
#include "data/vfs/VirtualFileSystem.h"

namespace Corvanth
{

namespace
{
constexpr std::string_view kFilePrefix = "file:";
constexpr std::string_view kLangPrefix = "lang:";
constexpr std::string_view kFileAliasPrefix = "file-alias:";
constexpr int kMaxAliasDepth = 16;
} // namespace

Localizer::Localizer(RefPtr<VirtualFileSystem> fileSystem, ObjectStorage* storage,
                     std::string_view languagesPath, std::string_view initialLanguage)
    : m_fileSystem(std::move(fileSystem)), m_storage(storage), m_languages(nullptr), m_language(nullptr)
{
    if (!m_fileSystem)
        ThrowNullPointerException("fileSystem");
    if (storage == nullptr)
        ThrowNullPointerException("storage");
    m_languages = storage->Get(languagesPath);
    // The languages document maps a language key to the reference of that language's own document,
    // hence the two steps.
    m_language = storage->Get(m_languages->GetString(initialLanguage));
    RaiseChanged();
}

Localizer::~Localizer() = default;

void Localizer::RaiseChanged()
{
    EventArgs arguments;
    Changed.Raise(this, arguments);
}

void Localizer::SetLanguage(std::string_view languageKey)
{
    // Loaded first: a failure keeps the current language.
    StorageObject* language = m_storage->Get(std::string(m_languages->GetString(languageKey)));
    m_language = language;
    RaiseChanged();
}

void Localizer::LoadLanguageNames(std::map<std::u16string, std::string>& names)
{
    names.clear();
    for (std::size_t index = 0; index < m_languages->GetStringCount(); ++index)
    {
        const std::string key = m_languages->GetStringKeyAt(index);
        // Each language document is fetched from the storage just to read its display name.
        StorageObject* language = m_storage->Get(std::string(m_languages->GetOwnString(key)));
        // Two languages with the same display name share one entry, and the later key wins.
        names[language->GetText("Translation.LocalizedName")] = key;
    }
}

// Finds the nearest document, from the current language upwards, that holds the key itself.
// Callers use it as the point where respelling stops.
StorageObject* Localizer::FindDefiningDocument(std::string_view key)
{
    for (StorageObject* document = m_language; document != nullptr; document = document->GetParent())
    {
        if (document->HasOwnString(key))
            return document;
    }
    return nullptr;
}

std::u16string Localizer::Lookup(const std::vector<std::string>& parts)
{
    std::string key;
    for (std::size_t index = 0; index < parts.size(); ++index)
    {
        if (index != 0)
            key += '/';
        key += parts[index];
    }
    std::u16string text;
    // A missing key gives an empty text, which the spelling step leaves empty.
    if (m_language->HasString(key))
        text = FromUtf8(m_language->GetString(key));
    ApplySpelling(text, m_language, FindDefiningDocument(key));
    return text;
}

std::u16string Localizer::LookupParts(std::string_view key)
{
    return Lookup({std::string(key)});
}

void Localizer::ApplySpelling(std::u16string& text, StorageObject* from, StorageObject* stop)
{
    // The lists apply from the highest document below the stop down to the first one.
    std::vector<StorageObject*> chain;
    // The stop document is left out, so a text is not respelled by the language that wrote it. If
    // language C inherits from B and B from A, a text defined in A gets B's list and then C's; one
    // defined in C gets none. A null stop takes in the whole chain.
    for (StorageObject* document = from; document != nullptr && document != stop;
         document = document->GetParent())
        chain.push_back(document);
    for (auto document = chain.rbegin(); document != chain.rend(); ++document)
    {
        SpellingList spelling(*document, {"Spelling"});
        // Only the document's own sources are used, since each ancestor in the chain has its turn
        // with its own list.
        for (const std::string& source : spelling.GetSources(true))
        {
            const std::u16string wideSource = FromUtf8(source);
            // An empty source would match in every text, so it is skipped. Each source is sought
            // in the text as the earlier ones left it, so their order can matter.
            if (wideSource.empty() || text.find(wideSource) == std::u16string::npos)
                continue;
            text = ReplaceOutsideBraces(text, wideSource, spelling.GetReplacement(source));
        }
    }
}

std::u16string Localizer::Respell(std::u16string_view text)
{
    std::u16string result(text);
    ApplySpelling(result, m_language, nullptr);
    return result;
}

std::u16string Localizer::GetFile(std::string_view fileName, StorageObject* start)
{
    std::string aliasKey(kFileAliasPrefix);
    aliasKey += fileName;
    if (m_language->HasString(aliasKey))
    {
        // An alias that names itself is entered sixteen times; the next entry finds the depth at
        // 16 and throws instead of exhausting the stack.
        if (m_aliasDepth >= kMaxAliasDepth)
            throw RuntimeException("File alias '" + std::string(fileName) + "' refers to itself.");
        StorageObject* defining = FindDefiningDocument(aliasKey);
        ++m_aliasDepth;
        try
        {
            // The alias's defining document replaces the caller's start, so a file named by the
            // alias is respelled only by languages below the one that defined it.
            std::u16string text = Expand(std::string(m_language->GetString(aliasKey)), defining);
            --m_aliasDepth;
            return text;
        }
        catch (...)
        {
            // The depth outlives the call, so a failed expansion must give its level back or later
            // aliases would hit the limit early.
            --m_aliasDepth;
            throw;
        }
    }
    std::u16string text = ReadAllTextWide(*m_fileSystem, std::string(fileName));
    ApplySpelling(text, m_language, start);
    return text;
}

std::u16string Localizer::GetFileText(std::string_view fileName)
{
    return GetFile(fileName, nullptr);
}

std::u16string Localizer::Expand(std::string_view text, StorageObject* start)
{
    if (text.find('@') == std::string_view::npos)
        return FromUtf8(text);
    std::u16string out;
    std::size_t position = 0;
    while (position <= text.size())
    {
        std::size_t at = text.find('@', position);
        if (at == std::string_view::npos)
            at = text.size();
        out += FromUtf8(text.substr(position, at - position));
        // A "@" that is the last character is dropped.
        if (at + 1 >= text.size())
            break;
        const char next = text[at + 1];
        // A doubled sign stands for one literal "@": "a@@b" becomes "a@b".
        if (next == '@')
        {
            out += u'@';
            position = at + 2;
            continue;
        }
        std::string_view reference;
        if (next == '{')
        {
            const std::size_t close = text.find('}', at + 2);
            // In "Hi @{lang:X}!" the sign is at 3 and the closing brace at 11, so six characters
            // from 5 give "lang:X" and reading resumes at 12. Without a closing brace the
            // reference takes the rest, and a position past the end stops the loop.
            reference = text.substr(at + 2, close == std::string_view::npos ? std::string_view::npos
                                                                            : close - at - 2);
            position = close == std::string_view::npos ? text.size() + 1 : close + 1;
        }
        else
        {
            // An unbraced reference runs to the end of the text, so anything meant to follow it
            // needs the braced form.
            reference = text.substr(at + 1);
            position = text.size() + 1;
        }
        // A reference with neither prefix adds nothing to the output.
        if (reference.starts_with(kFilePrefix))
            out += GetFile(reference.substr(kFilePrefix.size()), start);
        else if (reference.starts_with(kLangPrefix))
            out += LookupParts(reference.substr(kLangPrefix.size()));
    }
    return out;
}

void Localizer::Trace()
{
    GC::TraceMember(Changed);
    GC::AddRoot(m_storage);
    GC::AddRoot(m_languages);
    GC::AddRoot(m_language);
}

} // namespace Corvanth
