#pragma once
// The light that an item or a creature gives: colour with alpha and radius, read from and written
// to the "Light Source", "Light Radius" and "Light Color" keys of a storage object. A plain value;
// main thread (storage access).

namespace Corvanth
{
class StorageObject;
}

namespace Corvanth::Model
{

struct LightInfo
{
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 1;
    float radius = 0;
    // Kept for the layout that the game view shares; nothing here sets them.
    bool flag = false;
    float extra[4] = {};

    // The default light for no object, no "Light Source", a radius not above 0, or a colour
    // without red, green or blue above 0. "Light Color" holds three numbers (alpha 1), or four
    // when it has three or more "," or ";" separators.
    static LightInfo FromData(StorageObject* object);
    // A null object throws NullPointerException.
    static void WriteToData(const LightInfo& light, StorageObject* object);

    bool operator==(const LightInfo&) const = default;
};

} // namespace Corvanth::Model
