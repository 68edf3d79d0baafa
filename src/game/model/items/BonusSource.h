#pragma once
// The view that reads bonus texts from the "Bonus" key tree of a storage object: the bonus of
// the key "Strength" under the category "Stat" is the string under Bonus[Stat[Strength]]. Items
// and item modifiers share it. Collectable; main thread, like the storage.

#include "data/storage/DataView.h"
#include "game/model/items/Bonus.h"

#include <string>
#include <vector>

namespace Corvanth::Model
{

using CategoryPath = std::vector<std::string>;

class BonusSource : public virtual DataView
{
public:
    // Throws NullPointerException for a null object.
    explicit BonusSource(StorageObject* storageObject);

    // The keys stored under the path, in the storage's order.
    virtual std::vector<std::string> GetBonusKeys(const CategoryPath& path);
    // The delta of the key's bonus against the base; a malformed text throws "s: Not a valid bonus.".
    virtual float GetBonusDelta(const CategoryPath& path, const std::string& key, float base);
    // Merges the key's bonus into the list: into the first entry that is null or of its kind,
    // else appended; a null bonus changes nothing.
    virtual void CollectBonuses(const CategoryPath& path, const std::string& key,
                                std::vector<Bonus>& bonuses);

    // The bonus text stored for the key (empty when absent).
    std::string GetBonusText(const CategoryPath& path, const std::string& key);
    Bonus GetBonus(const CategoryPath& path, const std::string& key);

    // The merge rule of CollectBonuses, for the lists that items build from several sources.
    static void MergeBonus(const Bonus& bonus, std::vector<Bonus>& bonuses);
    // The plain reads over any object's bonus tree, without building a view.
    static std::vector<std::string> ReadBonusKeys(StorageObject* object, const CategoryPath& path);
    static Bonus ReadBonus(StorageObject* object, const CategoryPath& path, const std::string& key);

    std::string_view GetTypeName() const override { return "Corvanth.BonusSource"; }
    std::size_t GetSize() const override { return sizeof(BonusSource); }

protected:
    ~BonusSource() override = default;
};

} // namespace Corvanth::Model
