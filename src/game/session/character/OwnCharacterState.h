#pragma once
// Writes the numbers the server sends about the own character (vitals, stats, level, skills,
// spells, houses, religion, damage, sector, "Safe") into the own player: display properties of
// the sprite, and its skill and spell lists. Remembers which skill and spell templates exist, so
// that each is looked up once. Owned by the game session; main thread only.

#include <cstdint>
#include <map>
#include <string>

namespace Corvanth
{

class ObjectStorage;
class ipacket;

namespace Model
{
class Player;
}

class OwnCharacterState
{
public:
    // The storage must outlive the state.
    explicit OwnCharacterState(ObjectStorage& storage) : m_storage(&storage) {}

    // A compact short as the signed value of a stat: 16,384 and above count down from -1.
    static std::int32_t SignedStat(std::uint16_t value);
    // 25 x level x level, in 64 bits and clamped to the largest 32-bit value.
    static std::int32_t ExperienceToNextLevel(std::int32_t level);

    void OnVitals(Model::Player& player, ipacket& packet);
    void OnStats(Model::Player& player, ipacket& packet);
    void OnSpellList(Model::Player& player, ipacket& packet);
    void OnSkillList(Model::Player& player, ipacket& packet);
    void OnSkill(Model::Player& player, ipacket& packet);
    void OnExperience(Model::Player& player, ipacket& packet);
    void OnHouses(Model::Player& player, ipacket& packet);
    void OnReligion(Model::Player& player, ipacket& packet);
    void OnDamageRange(Model::Player& player, ipacket& packet);
    void OnSectorName(Model::Player& player, ipacket& packet);
    void OnSafe(Model::Player& player, ipacket& packet);

private:
    // Whether the template exists, asked of the storage the first time only.
    bool TemplateExists(std::map<std::string, bool, std::less<>>& cache, const std::string& path);
    void ReadSkill(Model::Player& player, ipacket& packet);

    ObjectStorage* m_storage;
    std::map<std::string, bool, std::less<>> m_skillTemplates;
    std::map<std::string, bool, std::less<>> m_spellTemplates;
};

} // namespace Corvanth
