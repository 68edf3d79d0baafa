/*
 * Builds one skill template per named record of the skill table, with the record's kind byte
 * choosing the action it performs. For a standard creation skill the record also carries a code,
 * which leads to an INI file; that file is converted on the spot into a document of entries, and
 * the skill keeps the document's path. The entries copy pictures from object templates, so the
 * objects must be available in the storage first.
 */
#include "SkillsImporter.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "data/storage/EmbedArray.h"
#include "data/storage/KeyRef.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/Path.h"
#include "game/model/catalog/CatalogPaths.h"
#include "IniFile.h"
#include "LegacyTable.h"
#include "LegacyValues.h"

#include <stdexcept>

namespace Corvanth::Tools
{

namespace
{

constexpr std::uint32_t kRecordSize = 128;
constexpr std::uint8_t kTrade = 8;
constexpr std::uint8_t kCreation = 9;
// More entries than any creation window lists: a larger count is a damaged file.
constexpr std::int32_t kMaximumEntries = 65535;

struct TargetKind
{
    std::uint8_t kind;
    const char* targeting;
    const char* legacyTargeting;
};

// Kinds 2, 3 and 4 share one targeting and differ only in the legacy value. Trade and creation are
// handled apart, and a kind found nowhere gets its name and pictures but no action.
constexpr TargetKind kTargetKinds[] = {
    {2, "Creature", nullptr},      {3, "Creature", "Player"}, {4, "Creature", "Monster"},
    {5, "Object|Portal", nullptr}, {6, "Coordinates", nullptr}, {7, "Automatic", nullptr},
    {11, "Object|Plant", nullptr},
};

std::string DocumentName(const std::string& code)
{
    // The comparisons below are exact, so the code is title-cased first: "smithing" becomes
    // "Smithing" and then "Blacksmithing". The INI file keeps the code's own name, so smithing.ext
    // fills Blacksmithing.xml.
    const std::string name = ToLatin1(ToTitleCase(FromLatin1(code)));
    if (name == "Smithing")
        return "Blacksmithing";
    if (name == "Enchant")
        return "Enchanting";
    if (name == "Goldsmith")
        return "Goldsmithing";
    return name;
}

// The three leading characters say nothing the client uses; the number after them is the code
// byte. A value too short to have a number gives 0.
std::uint8_t CharacterCode(const std::string& value)
{
    if (value.size() <= 3)
        return 0;
    // Only the low eight bits are kept: "abc300" gives 300, which becomes 44.
    return static_cast<std::uint8_t>(ParseInt(FromUtf8(value.substr(3))) & 0xFF);
}

// Empties the list before it is filled, so converting the same code again replaces the entries
// instead of adding to them. A length of 0 is written when the document has none of its own, so a
// file without entries still leaves a list.
void ResetEntries(StorageObject* document, const EmbedArray& entries)
{
    if (entries.IsOwn())
        entries.Clear(true);
    if (!document->HasOwnInteger(entries.LengthKey()))
        document->SetInteger(entries.LengthKey(), 0);
}

} // namespace

std::string ImportSkillCreation(ObjectStorage* storage, VirtualFileSystem* fileSystem, const std::string& code)
{
    // The code becomes part of both a file name and a document path, so it is checked before
    // either is built.
    if (!IsSafeRelativePath(code))
        throw std::invalid_argument("code: Bad creation code.");
    const std::string iniName = ToLowerAscii(std::string_view(code)) + ".ext";
    IniFile* ini = GC::New<IniFile>(MakeRef<Path>(RefPtr<VirtualFileSystem>(fileSystem), iniName));
    ini->LoadNamingFile();

    const std::string name = LegacyToUtf8(DocumentName(code));
    const std::string documentPath = "Data/Skills/Creation/" + name + ".xml";
    StorageObject* document = storage->GetWithFlags(documentPath, true);
    document->SetString("Creation GUI", "Gui/Forms/Skills/Creation/" + name + "/Layout.xml");
    const EmbedArray entries(document, "Entries");
    ResetEntries(document, entries);

    // A count of 0 or less skips the loop and leaves the list empty; 65535 is still accepted.
    const std::int32_t count = ini->GetInteger("Opts", "count");
    if (count > kMaximumEntries)
        throw BadImageFormatException(iniName + ": bad entry count.");
    for (std::int32_t number = 0; number < count; ++number)
    {
        const std::string section = "Inf" + IntToString(number);
        StorageObject* entry = storage->CreateObject(nullptr);
        entry->SetString("Name", ini->GetValue(section, "name"));
        // The INI gives an object's number, not a picture: the entry shows that object's inventory
        // picture. An object the storage cannot find ends the run with a file error.
        StorageObject* picture = storage->Get(Model::ObjectDataPath(ini->GetInteger(section, "picture")));
        entry->SetInteger("Preview Picture", picture->GetInteger("Picture (in inventory)"));
        for (int position = 0; position < 3; ++position)
        {
            const std::string key = "skill" + IntToString(position);
            const std::int32_t skill = ini->GetInteger(section, key);
            // Skills count from 1 in the INI file and from 0 in the templates, so 5 refers to
            // template 4. A value below 1 means no requirement in this position.
            if (skill >= 1)
                entry->SetFloat("Requires[" + FormatSubKey("Skill", Model::SkillDataPath(skill - 1)) + "]",
                                static_cast<float>(ini->GetInteger(section, key + "val")));
        }
        entry->SetString("Code", HexByte(CharacterCode(ini->GetValue(section, "char1"))) +
                                     HexByte(CharacterCode(ini->GetValue(section, "char2"))));
        entries.Append(entry);
    }
    return documentPath;
}

void ImportSkillActions(ObjectStorage* storage, VirtualFileSystem* fileSystem)
{
    LegacyTable table(fileSystem, "skills.dat", kRecordSize);
    for (std::uint32_t index = 0; index < table.GetCount(); ++index)
    {
        const LegacyFields record = table.Read(index);
        const std::string name = record.Text(0, 20);
        // A nameless record is skipped but still uses up its index, so record 7 is always template
        // 7.
        if (name.empty())
            continue;
        const std::uint8_t kind = record.U8(20);
        const std::string code = record.Text(23, 10);
        // Scribery is the one creation skill with no INI file, so its code is neither checked nor
        // converted.
        const bool standardCreation = kind == kCreation && code != "SCRIBERY";
        // The code names an INI file and a document: it must stay a plain name.
        if (standardCreation && !IsSafeRelativePath(code))
            throw BadImageFormatException("skills.dat record " + UIntToString(index) + ": bad creation code.");

        // A bad creation code has already thrown by this point, so its record leaves no
        // half-filled template.
        StorageObject* skill = storage->GetWithFlags(Model::SkillDataPath(static_cast<std::int32_t>(index)), true);
        const std::string utf8Name = LegacyToUtf8(name);
        skill->SetString("Name", utf8Name);
        skill->SetString("Class", "Skill");
        SetLegacyString(skill, "Specialization Title", record.Text(35, 25));
        skill->SetString("Icon", Model::SkillIconPath(utf8Name, false));
        skill->SetString("Art", Model::SkillIconPath(utf8Name, true));

        for (const TargetKind& target : kTargetKinds)
        {
            if (target.kind != kind)
                continue;
            skill->SetString("Action", "Target");
            skill->SetString("Targeting", target.targeting);
            if (target.legacyTargeting != nullptr)
                skill->SetString("Targeting (legacy)", target.legacyTargeting);
            std::string hex = HexByte(record.U8(21));
            // Kind 7 carries a second code byte, at offset 22; the other targets use only the one
            // at 21.
            if (kind == 7)
                hex += HexByte(record.U8(22));
            skill->SetString("Code", hex);
        }
        if (kind == kTrade)
        {
            skill->SetString("Action", "Trade");
            // The trade code is fixed, so the record's own code bytes are not read.
            skill->SetString("Code", "2B");
        }
        if (kind == kCreation)
        {
            skill->SetString("Action", "Bring Up Creation GUI");
            if (!standardCreation)
                skill->SetString("Creation GUI Type", "Scribery");
            else
            {
                skill->SetString("Creation GUI Type", "Standard");
                skill->SetString("Data", ImportSkillCreation(storage, fileSystem, code));
            }
        }
    }
}

} // namespace Corvanth::Tools
