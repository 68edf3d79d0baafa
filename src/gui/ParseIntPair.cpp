/*
 * Converts between "x,y" text and a PointI; cutting at ";" first keeps a later group's comma from
 * being taken for this pair's separator.
 */
#include "gui/ParseIntPair.h"

#include "core/Text.h"

namespace Corvanth
{

PointI ParseIntPair(std::string_view text)
{
    text = text.substr(0, text.find(';'));
    const std::size_t comma = text.find(',');
    PointI point;
    point.x = ParseInt(text.substr(0, comma));
    if (comma != std::string_view::npos)
    {
        std::string_view rest = text.substr(comma + 1);
        // Stops at a second comma: "3,4,5" gives 4.
        point.y = ParseInt(rest.substr(0, rest.find(',')));
    }
    return point;
}

std::string FormatIntPair(const PointI& pair)
{
    return std::to_string(pair.x) + ", " + std::to_string(pair.y);
}

} // namespace Corvanth
