/*
 * Compares an item's requirements with a viewer's values and turns them into language lines. Each
 * listed key is used twice: wrapped in Requires[...] to read the needed value from the item, and
 * bare to read the viewer's own value. IsMet gives a yes or no with an allowance, while Describe
 * makes the same comparison without one. DescribeKey finds the text for a key, and DescribeInteger
 * and DescribeFloat fill in its value.
 */
#include "ItemRequirements.h"

#include "core/Exceptions.h"
#include "core/Text.h"
#include "data/storage/KeyPath.h"
#include "data/storage/Localizer.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"

namespace Corvanth::Model
{

namespace
{

const std::vector<std::string> kRequiresFamily = {"Requires"};

std::string RequirementKey(const std::string& key)
{
    // Brackets nest, so Skill[K] becomes Requires[Skill[K]].
    return "Requires[" + key + "]";
}

} // namespace

ItemRequirements::ItemRequirements(StorageObject* storageObject) : DataView(storageObject) {}

float ItemRequirements::GetFloatRequirement(const std::string& key)
{
    return GetStorageObject()->GetFloat(RequirementKey(key));
}

std::int32_t ItemRequirements::GetIntegerRequirement(const std::string& key)
{
    return GetStorageObject()->GetInteger(RequirementKey(key));
}

std::vector<std::string> ItemRequirements::GetIntegerKeys()
{
    return KeyPath(GetStorageObject(), kRequiresFamily).GetIntegerKeys();
}

std::vector<std::string> ItemRequirements::GetFloatKeys()
{
    return KeyPath(GetStorageObject(), kRequiresFamily).GetFloatKeys();
}

bool ItemRequirements::IsMet(DataView* viewer, float allowance)
{
    if (viewer == nullptr)
        ThrowNullPointerException("##variable");
    StorageObject* values = viewer->GetStorageObject();
    // Truncated, an allowance of 2.9 adds 2 to integers: a value of 10 then fails a requirement of
    // 13. The 64-bit sum keeps a value near the 32-bit maximum from overflowing. Float
    // requirements below use the full 2.9.
    const auto wholeAllowance = static_cast<std::int64_t>(allowance);
    for (const std::string& key : GetIntegerKeys())
    {
        if (static_cast<std::int64_t>(values->GetInteger(key)) + wholeAllowance < GetIntegerRequirement(key))
            return false;
    }
    for (const std::string& key : GetFloatKeys())
    {
        if (values->GetFloat(key) + allowance < GetFloatRequirement(key))
            return false;
    }
    return true;
}

std::vector<std::u16string> ItemRequirements::Describe(Localizer* localizer, DataView* viewer)
{
    if (localizer == nullptr)
        ThrowNullPointerException("##variable");
    StorageObject* values = viewer != nullptr ? viewer->GetStorageObject() : nullptr;
    std::vector<std::u16string> lines;
    for (const std::string& key : GetIntegerKeys())
    {
        // A value equal to the requirement meets it, as in IsMet.
        if (values != nullptr && values->GetInteger(key) >= GetIntegerRequirement(key))
            continue;
        std::u16string line = DescribeInteger(key, localizer);
        if (!line.empty())
            lines.push_back(std::move(line));
    }
    for (const std::string& key : GetFloatKeys())
    {
        if (values != nullptr && GetFloatRequirement(key) <= values->GetFloat(key))
            continue;
        std::u16string line = DescribeFloat(key, localizer);
        if (!line.empty())
            lines.push_back(std::move(line));
    }
    return lines;
}

StorageObject* ItemRequirements::FindNamedDocument(const std::string& path) const
{
    ObjectStorage* storage = GetStorageObject()->GetStorage();
    // Existence is checked first because Get throws for a missing document.
    return !path.empty() && storage->Exists(path) ? storage->Get(path) : nullptr;
}

std::u16string ItemRequirements::DescribeKey(const std::string& key, Localizer* localizer)
{
    if (localizer == nullptr)
        ThrowNullPointerException("##variable");
    // Skill[K] gives the parts "Skill" and K; a plain key is one part.
    const std::size_t open = key.find('[');
    // Without a bracket, open is npos and substr takes the whole key.
    std::vector<std::string> parts = {"Items", "Requires", key.substr(0, open)};
    // Only the final bracket is cut off: for "Skill[a]" open is 5 and the size 8, so one
    // character, "a", remains.
    if (open != std::string::npos)
        parts.push_back(key.substr(open + 1, key.size() - open - 1 - (key.ends_with(']') ? 1 : 0)));
    // The size test comes first because a plain key has no parts[3]. Bracketed keys other than
    // Skill are looked up as Items/Requires/<family>/<key>.
    if (parts.size() == 3 || parts[2] != "Skill")
        return localizer->Lookup(parts);
    StorageObject* skill = FindNamedDocument(parts[3]);
    // {Value} stays in the text for DescribeInteger or DescribeFloat to replace.
    return u"{Value} " + (skill != nullptr ? localizer->Expand(skill->GetString("Name")) : std::u16string());
}

std::u16string ItemRequirements::DescribeInteger(const std::string& key, Localizer* localizer)
{
    std::u16string text = DescribeKey(key, localizer);
    ReplacePlaceholderInt(text, u"Value", GetIntegerRequirement(key));
    return text;
}

std::u16string ItemRequirements::DescribeFloat(const std::string& key, Localizer* localizer)
{
    std::u16string text = DescribeKey(key, localizer);
    ReplacePlaceholderFloat(text, u"Value", GetFloatRequirement(key));
    return text;
}

} // namespace Corvanth::Model
