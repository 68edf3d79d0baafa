/*
 * Converts a light to and from three stored values: a flag, a radius and a colour text. Reading
 * gives the default light unless the flag is set and both the radius and at least one colour part
 * are positive.
 */
#include "LightInfo.h"

#include "core/Exceptions.h"
#include "core/Text.h"
#include "core/Vector3f.h"
#include "data/storage/StorageObject.h"
#include "game/model/values/FloatTexts.h"
#include "platform/math/VectorMath.h"

namespace Corvanth::Model
{

LightInfo LightInfo::FromData(StorageObject* object)
{
    if (object == nullptr || !object->GetBoolean("Light Source"))
        return LightInfo();
    const float radius = object->GetFloat("Light Radius");
    // Written as a negation so that NaN is rejected too.
    if (!(radius > 0))
        return LightInfo();
    const std::string_view text = object->GetString("Light Color");
    LightInfo light;
    // Three separators mean a fourth number, the alpha: "1, 0.5, 0" has two and is read as a
    // triple that leaves alpha at its default, while "1, 0.5, 0, 0.5" also sets alpha to 0.5.
    if (CountCharsInSet(text, ",;") < 3)
    {
        const Vector3f colour = ParseFloatTriple(text);
        light.red = colour.x;
        light.green = colour.y;
        light.blue = colour.z;
    }
    else
    {
        const auto colour = ParseFloatGroups(text);
        light.red = colour[0];
        light.green = colour[1];
        light.blue = colour[2];
        light.alpha = colour[3];
    }
    if (!(light.red > 0 || light.green > 0 || light.blue > 0))
        return LightInfo();
    light.radius = radius;
    return light;
}

void LightInfo::WriteToData(const LightInfo& light, StorageObject* object)
{
    if (object == nullptr)
        ThrowNullPointerException("##variable");
    // A radius of 0 or less clears the flag, and FromData then ignores the other two values.
    object->SetBoolean("Light Source", light.radius > 0);
    object->SetFloat("Light Radius", light.radius);
    std::string colour = FormatFloatTriple(light.red, light.green, light.blue);
    // An alpha of 1 is left out, which keeps the text in the three-number form.
    if (light.alpha != 1)
        colour += ", " + FloatToString(light.alpha);
    object->SetString("Light Color", colour);
}

} // namespace Corvanth::Model
