/*
 * Reads bonus texts from a storage object's "Bonus" tree and parses them at each request. The
 * static reads work on any object, which lets a caller add bonuses from other objects to its own
 * through the same merge rule.
 */
#include "BonusSource.h"

#include "data/storage/KeyPath.h"

namespace Corvanth::Model
{

BonusSource::BonusSource(StorageObject* storageObject) : DataView(storageObject) {}

namespace
{

// Puts "Bonus" in front of the category: {"Stat"} becomes {"Bonus", "Stat"}, and an empty path
// means the top of the tree.
KeyPath BonusPath(StorageObject* object, const CategoryPath& path)
{
    std::vector<std::string> names;
    names.reserve(path.size() + 1);
    names.emplace_back("Bonus");
    names.insert(names.end(), path.begin(), path.end());
    return KeyPath(object, names);
}

} // namespace

std::vector<std::string> BonusSource::ReadBonusKeys(StorageObject* object, const CategoryPath& path)
{
    return BonusPath(object, path).GetStrings(false);
}

Bonus BonusSource::ReadBonus(StorageObject* object, const CategoryPath& path, const std::string& key)
{
    return Bonus::Parse(BonusPath(object, path).GetString(key));
}

std::vector<std::string> BonusSource::GetBonusKeys(const CategoryPath& path)
{
    return ReadBonusKeys(GetStorageObject(), path);
}

std::string BonusSource::GetBonusText(const CategoryPath& path, const std::string& key)
{
    return BonusPath(GetStorageObject(), path).GetString(key);
}

Bonus BonusSource::GetBonus(const CategoryPath& path, const std::string& key)
{
    return ReadBonus(GetStorageObject(), path, key);
}

// An absent key has an empty text, which parses to a null bonus and so gives 0.
float BonusSource::GetBonusDelta(const CategoryPath& path, const std::string& key, float base)
{
    return GetBonus(path, key).GetDelta(base);
}

void BonusSource::CollectBonuses(const CategoryPath& path, const std::string& key,
                                 std::vector<Bonus>& bonuses)
{
    MergeBonus(GetBonus(path, key), bonuses);
}

void BonusSource::MergeBonus(const Bonus& bonus, std::vector<Bonus>& bonuses)
{
    if (bonus.IsNull())
        return;
    for (Bonus& entry : bonuses)
    {
        // Starting from "+5", merging "+10%" appends an entry and merging "+3" then makes the
        // first one "+8". Opposite bonuses can leave a null entry, which a later bonus of another
        // kind may take over.
        if (entry.IsNull() || entry.GetKind() == bonus.GetKind())
        {
            entry = Bonus::Combine(entry, bonus);
            return;
        }
    }
    bonuses.push_back(bonus);
}

} // namespace Corvanth::Model
