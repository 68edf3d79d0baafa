#pragma once
// Fixtures for the converters of the older data files: records of the fixed-size tables, and a
// temporary data folder mounted as the virtual file system's root, holding the minimal kind
// templates that the converted templates inherit from.

#include "core/GC.h"
#include "core/RefCounted.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "support/TempDir.h"
#include "tools/legacy/LegacyDataImporters.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

// A zero-filled record of n bytes; integers little-endian.
class LegacyRecord
{
public:
    explicit LegacyRecord(std::size_t size) : m_bytes(size, '\0') {}

    LegacyRecord& U8(std::size_t offset, std::uint8_t value)
    {
        m_bytes.at(offset) = static_cast<char>(value);
        return *this;
    }
    LegacyRecord& U16(std::size_t offset, std::uint16_t value)
    {
        U8(offset, static_cast<std::uint8_t>(value & 0xFF));
        return U8(offset + 1, static_cast<std::uint8_t>(value >> 8));
    }
    LegacyRecord& I16(std::size_t offset, std::int16_t value) { return U16(offset, static_cast<std::uint16_t>(value)); }
    LegacyRecord& U32(std::size_t offset, std::uint32_t value)
    {
        U16(offset, static_cast<std::uint16_t>(value & 0xFFFF));
        return U16(offset + 2, static_cast<std::uint16_t>(value >> 16));
    }
    // The text's bytes at the start of the field (cut to its size); the rest stays as it is.
    LegacyRecord& Text(std::size_t offset, std::size_t size, const std::string& text)
    {
        for (std::size_t index = 0; index < size && index < text.size(); ++index)
            m_bytes.at(offset + index) = text[index];
        return *this;
    }
    // The whole field filled with one byte (blank padding).
    LegacyRecord& Fill(std::size_t offset, std::size_t size, char byte)
    {
        for (std::size_t index = 0; index < size; ++index)
            m_bytes.at(offset + index) = byte;
        return *this;
    }

    const std::string& Bytes() const { return m_bytes; }

    static std::string Join(const std::vector<LegacyRecord>& records)
    {
        std::string bytes;
        for (const LegacyRecord& record : records)
            bytes += record.Bytes();
        return bytes;
    }

private:
    std::string m_bytes;
};

// The object's own string under the key is the value; a null value: the object has none.
inline void ExpectOwnString(StorageObject* object, const char* key, const char* value)
{
    if (value == nullptr)
    {
        EXPECT_FALSE(object->HasOwnString(key)) << key;
    }
    else
    {
        EXPECT_EQ(object->GetOwnString(key), value) << key;
    }
}

// Record sizes of the tables.
inline constexpr std::size_t kPrefixSuffixRecord = 134;
inline constexpr std::size_t kObjectRecord = 499;
inline constexpr std::size_t kSkillRecord = 128;
inline constexpr std::size_t kSpellRecord = 128;
inline constexpr std::size_t kMonsterRecord = 1072;
inline constexpr std::size_t kResourceRecord = 40;

inline std::string StorageDocument(const std::string& attributes, const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object" + attributes + ">" + body +
           "</Object>\n";
}

// A data folder with the kind templates, a virtual file system rooted at it and a storage over
// that; the converters read their files from the same folder.
class LegacyDataFolder
{
public:
    LegacyDataFolder() : m_fileSystem(MakeRef<VirtualFileSystem>())
    {
        m_fileSystem->Mount(MakeRef<NativeFileSystem>(m_folder.Path().string()));
        for (const char* kind : {"Weapon", "Ring", "Shield", "Helmet", "Armor", "Potion", "Spellbook", "Gloves",
                                 "Hairstyle", "Boots", "Scroll", "Cape", "Greaves", "Object"})
            WriteTemplate(std::string("Data/Objects/Templates/") + kind + ".xml", "");
        for (const char* weapon : {"Sword", "Mace", "Axe", "Staff"})
            WriteTemplate(std::string("Data/Objects/Templates/Weapons/") + weapon + ".xml",
                          " Parent=\"Data/Objects/Templates/Weapon.xml\"");
        // Bows shoot: an item of the kind writes "Fires Projectiles" only to say it does not.
        m_folder.WriteFile("Data/Objects/Templates/Weapons/Bow.xml",
                           StorageDocument(" Parent=\"Data/Objects/Templates/Weapon.xml\"",
                                           "<Booleans><Boolean Key=\"Fires Projectiles\" Value=\"True\" />"
                                           "</Booleans>"));
        WriteTemplate("Data/Objects/Templates/Potions/Food.xml", " Parent=\"Data/Objects/Templates/Potion.xml\"");
        WriteTemplate("Data/Creatures/Templates/Creature.xml", "");
        Tools::CreateLegacyOutputFolders(m_folder.Path());
        storage = NewStorage();
    }

    // A storage of its own over the same folder, which loads what was saved.
    ObjectStorage* NewStorage() const { return GC::New<ObjectStorage>(m_fileSystem); }

    void WriteTable(const std::string& name, const std::vector<LegacyRecord>& records) const
    {
        m_folder.WriteFile(name, LegacyRecord::Join(records));
    }
    void WriteFile(const std::string& name, const std::string& bytes) const { m_folder.WriteFile(name, bytes); }
    void WriteTemplate(const std::string& name, const std::string& attributes) const
    {
        m_folder.WriteFile(name, StorageDocument(attributes, ""));
    }
    // An object template with an inventory picture, for creation entries and equipment.
    void WriteObject(int number, int inventoryPicture) const
    {
        m_folder.WriteFile("Data/Objects/" + std::to_string(number) + ".xml",
                           StorageDocument("", "<Integers><Integer Key=\"Picture (in inventory)\" Value=\"" +
                                                   std::to_string(inventoryPicture) + "\" /></Integers>"));
    }
    std::string Read(const std::string& name) const { return TempDir::ReadFile(m_folder / name); }

    const TempDir& Folder() const { return m_folder; }
    VirtualFileSystem* FileSystem() const { return m_fileSystem.Get(); }

    ObjectStorage* storage = nullptr;

private:
    TempDir m_folder;
    RefPtr<VirtualFileSystem> m_fileSystem;
};

} // namespace Corvanth::Testing
