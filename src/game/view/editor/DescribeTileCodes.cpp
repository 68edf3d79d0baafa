/*
 * Builds readable text for one tile code, and for a list of codes by running the single-code
 * function on each entry and joining the results with line breaks. The kind of a code is decided
 * first by its leading byte and then by the code's own predicates, and the first match wins.
 * Nothing is kept between calls.
 */
#include "game/view/editor/DescribeTileCodes.h"

#include "core/Text.h"
#include "world/map/TileCode.h"

namespace Corvanth
{

std::u16string DescribeTileCode(const TileCode& code)
{
    std::u16string text;
    // The direct tests of byte 0 come before the predicates, and each branch returns, so a code
    // gets one description even if a later test would match it too.
    if (code.GetByte(0) == 'B')
        return u"Bank";
    if (code.GetByte(0) == 'G')
    {
        text = u"Guild Hall: {G}";
        // Byte 1 carries the number: the bytes 'G' and 3 give "Guild Hall: 3".
        ReplacePlaceholderInt(text, u"G", code.GetByte(1));
        return text;
    }
    if (code.GetByte(0) == 'H')
    {
        text = u"House: {H}";
        ReplacePlaceholderInt(text, u"H", code.GetHouse());
        return text;
    }
    if (code.IsWallModifier())
    {
        switch (code.GetWallModifier())
        {
        case 0:
            return u"Wall -";
        case 1:
            return u"Wall +";
        default:
            return u"Modifier Not Implemented";
        }
    }
    if (code.IsScript())
    {
        text = u"Script: {S}";
        ReplacePlaceholder(text, u"S", code.GetScript());
        return text;
    }
    if (code.IsLight())
    {
        const TileLight light = TileLight::FromCode(code);
        text = u"Lighting: R={R} G={G} B={B} Range={Radius}";
        ReplacePlaceholderInt(text, u"R", light.r);
        ReplacePlaceholderInt(text, u"G", light.g);
        ReplacePlaceholderInt(text, u"B", light.b);
        ReplacePlaceholderFloat(text, u"Radius", light.range);
        return text;
    }
    if (code.IsParticles())
    {
        text = u"Particles: {P}";
        ReplacePlaceholderInt(text, u"P", code.GetParticleSystem());
        return text;
    }
    if (code.IsWarp())
    {
        const TileWarp warp = code.GetWarp();
        text = u"Warp: Map={M} X={X} Y={Y} Z={Z}";
        ReplacePlaceholderInt(text, u"M", warp.map);
        ReplacePlaceholderInt(text, u"X", warp.x);
        ReplacePlaceholderInt(text, u"Y", warp.y);
        ReplacePlaceholderInt(text, u"Z", warp.z);
        return text;
    }
    return u"Property Not Implemented";
}

std::u16string DescribeTileCodes(const TileCodeRef& codes)
{
    std::u16string text;
    const std::uint32_t count = TileCodeList::GetCount(codes);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // The break goes before every entry but the first, so two codes give two lines with no
        // trailing break.
        if (i != 0)
            text += u'\n';
        text += DescribeTileCode(TileCodeList::GetCode(codes, i));
    }
    return text;
}

} // namespace Corvanth
