/*
 * Holds the out-of-line parts of the world's shared contract types: argument constructors, the
 * throw helpers behind Array2D::Resize, event tracing for creatures and the lookup of item art.
 * The argument objects take strings and lists by value and move them into place. The art lookup
 * builds a template key from kind and sex, reads it, and on zero retries with a less specific key.
 */
#include "world/GameContracts.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/StorageObject.h"

#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace Corvanth
{

TimeStepEventArgs::TimeStepEventArgs(float timeStep) : m_timeStep(timeStep)
{
    if (timeStep < 0.0f)
        throw ArgumentOutOfRangeException("timeStep: Must be non-negative.");
}

void ThrowInvertedWindow(const char* high, const char* low)
{
    throw std::invalid_argument(std::string(high) + ": Must not be less than " + low + ".");
}

void ThrowWindowTooLarge()
{
    throw std::bad_alloc();
}

SoundEventArgs::SoundEventArgs(std::string name, std::string variant, float value)
    : m_value(value), m_name(std::move(name)), m_variant(std::move(variant))
{
}

ListChangedEventArgs::ListChangedEventArgs(std::vector<GCObject*> firstList,
                                           std::vector<GCObject*> secondList)
    : m_firstList(std::move(firstList)), m_secondList(std::move(secondList))
{
}

SpeechEventArgs::SpeechEventArgs(std::u16string text, std::uint8_t flag)
    : m_text(std::move(text)), m_flag(flag)
{
}

void Creature::Trace()
{
    AnimatedSpriteWithEffects::Trace();
    GC::TraceMember(m_speech);
    GC::TraceMember(m_castSpell);
}

std::string ItemData::GetPictureKey(ItemPictureKind kind, const std::string& sex)
{
    static const char* const keys[] = {"Picture (on map)", "Picture (locked down)", "Picture (in inventory)",
                                       "Picture (portrait)"};
    // As unsigned, a negative kind becomes a large index, so one bounds test sends every unknown
    // kind to the on-map key.
    const auto index = static_cast<std::uint32_t>(kind);
    std::string key = index < std::size(keys) ? keys[index] : keys[0];
    if (!sex.empty())
        key += " (sex: " + sex + ")";
    return key;
}

std::int32_t ItemData::GetPicture(StorageObject* itemTemplate, ItemPictureKind kind, const std::string& sex)
{
    const auto index = static_cast<std::int32_t>(kind);
    // Unknown kinds stop here; otherwise GetPictureKey would answer them with the on-map key.
    if (itemTemplate == nullptr || index < 0 || index > static_cast<std::int32_t>(ItemPictureKind::Portrait))
        return 0;
    const std::int32_t picture = itemTemplate->GetInteger(GetPictureKey(kind, sex));
    if (picture != 0)
        return picture;
    // Most items have one picture for every sex, and a locked-down item without a picture of its
    // own lies as it does on the map.
    if (!sex.empty())
        return GetPicture(itemTemplate, kind, std::string());
    // The sex is already empty here: LockedDown with sex "F" tries "Picture (locked down) (sex:
    // F)", "Picture (locked down)", then "Picture (on map)", never the on-map key for "F".
    if (kind == ItemPictureKind::LockedDown)
        return GetPicture(itemTemplate, ItemPictureKind::OnMap, sex);
    return 0;
}

} // namespace Corvanth
