// libFuzzer target of the tile-code field of map cells on its own: the input is read as 15-byte
// fields (the last one zero-padded). Each field is decoded as a code and as a shared list; every
// question of the code must answer, the field must come back byte for byte, and each kind's
// decoded value must encode to a code that decodes to the same value. All the fields' codes then
// go into one array, which must stay ordered and free of repeats, and into the shared table, which
// must hand out one list for equal codes and be as it was once the references are gone.

#include "world/map/TileCode.h"
#include "world/map/TileCodeList.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Corvanth;

namespace
{

constexpr std::size_t kField = TileCode::kFieldSize;
// More fields only repeat the same work.
constexpr std::size_t kMaxFields = 64;

void Check(bool holds, const char* what)
{
    if (!holds)
    {
        std::fprintf(stderr, "tile code: %s\n", what);
        std::abort();
    }
}

std::size_t TableSize()
{
    std::size_t lists = 0;
    for (int bucket = 0; bucket < TileCodeTable::kBucketCount; ++bucket)
        lists += TileCodeTable::GetBucketSize(bucket);
    return lists;
}

bool SameLight(const TileLight& a, const TileLight& b)
{
    // A range that reads as not-a-number stays one; it is never equal to itself.
    const bool ranges = a.range == b.range || (std::isnan(a.range) && std::isnan(b.range));
    return a.r == b.r && a.g == b.g && a.b == b.b && ranges;
}

void CheckCode(const std::uint8_t* field)
{
    const TileCode code = TileCode::FromField(field);
    Check(code.GetLength() <= kField, "longer than its field");
    Check(code.IsEmpty() || code.GetBytes()[code.GetLength() - 1] != 0, "ends in a zero byte");
    std::uint8_t back[kField];
    code.ToField(back);
    Check(std::memcmp(back, field, kField) == 0, "the field does not come back");

    const TileCode copy(code);
    Check(copy == code && (copy <=> code) == 0, "a copy differs");
    TileCode temporary(code);
    TileCode moved(std::move(temporary));
    Check(moved == code && temporary.IsEmpty(), "a moved code differs");
    moved.SetBytes(moved.GetLength(), copy.GetBytes());
    Check(moved == code, "bytes set again differ");

    const int kinds = code.IsGuildHall() + code.IsHouse() + code.IsWallModifier() + code.IsWarp() +
                      code.IsLight() + code.IsParticles() + code.IsScript();
    Check(kinds <= 1, "a code of two kinds");
    volatile bool inert = code.IsInert();
    (void)inert;

    if (code.IsGuildHall() || code.IsHouse() || code.IsWallModifier())
    {
        TileCode again;
        if (code.IsGuildHall())
            again.SetGuildHall(static_cast<std::uint8_t>(code.GetGuildHall()));
        else if (code.IsHouse())
            again.SetHouse(static_cast<std::uint8_t>(code.GetHouse()));
        else
            again.SetWallModifier(static_cast<std::uint8_t>(code.GetWallModifier()));
        Check(again.GetGuildHall() == code.GetGuildHall() && again.GetHouse() == code.GetHouse() &&
                  again.GetWallModifier() == code.GetWallModifier(),
              "a two-byte code does not encode back");
    }
    if (code.IsWarp())
    {
        const TileWarp warp = code.GetWarp();
        Check(warp.x >= 0 && warp.x <= 65535 && warp.y >= 0 && warp.y <= 65535 && warp.map >= 0 &&
                  warp.map <= 255 && warp.z >= 0 && warp.z <= 255,
              "a warp out of range");
        Check(TileCode::FromWarp(warp).GetWarp() == warp, "a warp does not encode back");
    }
    if (code.IsLight())
    {
        const TileLight light = TileLight::FromCode(code);
        Check(light.r >= 0 && light.r <= 255 && light.g >= 0 && light.g <= 255 && light.b >= 0 &&
                  light.b <= 255,
              "a light level out of range");
        // The encoder clamps and rounds; what it writes must then be stable.
        const TileLight encoded = TileLight::FromCode(TileCode::FromLight(light));
        const TileLight twice = TileLight::FromCode(TileCode::FromLight(encoded));
        Check(SameLight(encoded, twice), "a light does not encode back");
        Check(encoded.r == light.r && encoded.g == light.g && encoded.b == light.b,
              "a light's colour does not encode back");
    }
    if (code.IsParticles())
    {
        const std::int32_t number = code.GetParticleSystem();
        Check(number >= -1, "a particle system below -1");
        TileCode again;
        again.SetParticles(number);
        Check(again.GetParticleSystem() == (number <= 999 ? number : -1), "particles do not encode back");
    }
    if (code.IsScript())
    {
        const std::u16string name = code.GetScript();
        TileCode again;
        again.SetScript(name);
        // A name that begins like a light or particles code is read back as one: the format
        // cannot tell them apart.
        if (again.IsScript())
            Check(again.GetScript() == name, "a script name does not encode back");
        else
            Check(again.IsLight() || again.IsParticles(), "a script name encodes as another kind");
    }

    TileCodeRef list = TileCodeList::FromField(field);
    Check(code.IsEmpty() ? !list : TileCodeList::GetCount(list) == 1, "the shared list's count");
    Check(TileCodeList::GetCode(list, 0) == code, "the shared list holds another code");
    Check(TileCodeList::GetCode(list, 1).IsEmpty(), "a code past the list's end");
    Check(TileCodeList::FromField(field) == list, "one field, two lists");
    std::uint8_t written[kField];
    std::memset(written, 0xAA, kField);
    const bool wrote = TileCodeList::ToField(list, written);
    Check(wrote != code.IsEmpty(), "ToField's answer");
    Check(!wrote || std::memcmp(written, field, kField) == 0, "the list's field does not come back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::size_t before = TableSize();
    std::vector<std::uint8_t> fields((size + kField - 1) / kField * kField, 0);
    if (size != 0)
        std::memcpy(fields.data(), data, size);
    const std::size_t count = std::min(fields.size() / kField, kMaxFields);
    TileCodeArray array;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint8_t* field = fields.data() + i * kField;
        CheckCode(field);
        const TileCode code = TileCode::FromField(field);
        if (!code.IsEmpty())
            array.Insert(code);
    }
    for (std::uint32_t i = 1; i < array.GetCount(); ++i)
        Check(array[i - 1] < array[i], "an array out of order or with a repeat");
    {
        TileCodeRef first;
        TileCodeRef second;
        TileCodeTable::Store(first, array);
        TileCodeTable::Store(second, TileCodeArray(array));
        Check(first == second, "equal arrays, two lists");
        Check(array.GetCount() == 0 ? !first : first->GetCodes() == array && first->GetHash() == array.Hash(),
              "a stored list differs from its array");
        TileCodeArray copy;
        copy.CopyFrom(first);
        Check(copy == array, "a copied list differs");
    }
    Check(TableSize() == before, "lists left in the table");
    return 0;
}
