/*
 * Turns a market category name into its one-byte code by table position.
 */
#include "MarketQuery.h"

#include "core/Exceptions.h"

namespace Corvanth
{

std::uint8_t MarketQuery::GetCategoryCode(std::string_view category)
{
    // Order fixes the codes: "Spells" at position 2 gives 3. Matching is case-sensitive.
    static constexpr std::string_view kCategories[] = {"Weapons", "Armor", "Spells", "Other"};
    for (std::uint8_t i = 0; i < 4; ++i)
        if (category == kCategories[i])
            return static_cast<std::uint8_t>(i + 1);
    throw RuntimeException("Unknown market requested.");
}

} // namespace Corvanth
