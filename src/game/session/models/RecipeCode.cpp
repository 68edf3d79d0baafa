/*
 * Turns a recipe's text into bytes by pairing hexadecimal digits; the digit helper marks a bad
 * character with -1, and the decoder then drops all it has read.
 */
#include "RecipeCode.h"

#include "data/storage/StorageObject.h"

#include <string>

namespace Corvanth
{
namespace
{

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool DecodeRecipeCode(StorageObject* recipe, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    if (recipe == nullptr)
        return false;
    const std::string code(recipe->GetString("Code"));
    if (code.empty() || code.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < code.size(); i += 2)
    {
        const int high = HexDigit(code[i]);
        const int low = HexDigit(code[i + 1]);
        if (high < 0 || low < 0)
        {
            bytes.clear();
            return false;
        }
        // The first digit of a pair is the high half: "1F" gives 1 * 16 + 15 = 31.
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}

} // namespace Corvanth
