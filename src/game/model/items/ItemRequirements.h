#pragma once
// The view of an item's "Requires" map (integers and floats under Requires[key], where a key is a
// creature value such as "Strength" or Skill[<skill object path>]): whether a creature meets it
// and the language lines of what it lacks. Collectable; main thread, like the storage.

#include "data/storage/DataView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Corvanth
{
class Localizer;
}

namespace Corvanth::Model
{

class ItemRequirements : public virtual DataView
{
public:
    // Throws NullPointerException for a null object.
    explicit ItemRequirements(StorageObject* storageObject);

    // 0 when absent.
    virtual float GetFloatRequirement(const std::string& key);
    virtual std::int32_t GetIntegerRequirement(const std::string& key);

    std::vector<std::string> GetIntegerKeys();
    std::vector<std::string> GetFloatKeys();

    // The viewer's values under the same keys, each plus the allowance (truncated for integers),
    // reach every requirement. A null viewer throws NullPointerException.
    bool IsMet(DataView* viewer, float allowance);
    bool IsMet(DataView* viewer) { return IsMet(viewer, 0); }

    // One line per requirement the viewer does not meet (every one without a viewer), integers
    // first; requirements without a language text are left out. A null localizer throws.
    std::vector<std::u16string> Describe(Localizer* localizer, DataView* viewer);
    // Items/Requires/<key parts>, or "{Value} " and the expanded "Name" of the skill object of a
    // Skill[...] key.
    std::u16string DescribeKey(const std::string& key, Localizer* localizer);
    std::u16string DescribeInteger(const std::string& key, Localizer* localizer);
    std::u16string DescribeFloat(const std::string& key, Localizer* localizer);

    std::string_view GetTypeName() const override { return "Corvanth.ItemRequirements"; }
    std::size_t GetSize() const override { return sizeof(ItemRequirements); }

protected:
    ~ItemRequirements() override = default;

    // The spell or skill document named inside the item; null when the client lacks it, so that
    // a title or tool tip shows the empty name instead of failing.
    StorageObject* FindNamedDocument(const std::string& path) const;
};

} // namespace Corvanth::Model
