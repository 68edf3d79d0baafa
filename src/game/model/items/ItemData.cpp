/*
 * Presents a storage object as an item: its properties are read from and written to keys of that
 * object. Modifiers are embedded objects with bonus trees of their own. The three bonus methods
 * overridden here start with the item's own bonuses and then go through the modifiers, so armor
 * and damage take in both. Items can also be built from legacy numbers, by making an instance of a
 * template and then setting on it what the numbers ask for.
 */
#include "ItemData.h"

#include "core/Console.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "data/storage/EmbedArray.h"
#include "data/storage/KeyPath.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/NestedFileSystem.h"
#include "game/model/catalog/CatalogPaths.h"
#include "game/model/catalog/LegacyArt.h"
#include "game/model/catalog/LegacyItems.h"
#include "gui/GuiManager.h"
#include "media/art/ArtDatabase.h"
#include "platform/gl/BlitManager.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace Corvanth::Model
{

namespace
{

// The modifier methods share this key, so they work on the same embedded array.
constexpr std::string_view kModifiersKey = "Modifiers";
constexpr std::string_view kObjectsInterface = "Gui/Interfaces/Objects.xml";

} // namespace

// DataView is a virtual base, so the most derived class initialises it; the initialisers for it in
// the other bases' constructors do not run then.
ItemData::ItemData(StorageObject* storageObject)
    : DataView(storageObject), BonusSource(storageObject), ItemRequirements(storageObject)
{
}

ItemData* ItemData::CreateItemData(StorageObject* storageObject)
{
    return GC::New<ItemData>(storageObject);
}

// The item wraps a new object in the template's storage, so later setters write to that object and
// not to the template.
ItemData* ItemData::CreateItemDataInstance(StorageObject* itemTemplate)
{
    if (itemTemplate == nullptr)
        ThrowNullPointerException("##variable");
    return GC::New<ItemData>(itemTemplate->GetStorage()->CreateObject(itemTemplate));
}

ItemData* ItemData::CreateFromLegacy(ObjectStorage* storage, std::int32_t objectNumber)
{
    // A quantity of 0 and durabilities of -1 leave the template's values alone. The 0 for uses
    // left is different: it is written if the template has another number.
    return CreateFromLegacy(storage, objectNumber, 0, 0, 0, 0, -1, -1);
}

ItemData* ItemData::CreateFromLegacy(ObjectStorage* storage, std::int32_t objectNumber, std::int32_t modifier,
                                     std::int32_t secondNumber, std::int64_t quantity)
{
    return CreateFromLegacy(storage, objectNumber, modifier, secondNumber, quantity, 0, -1, -1);
}

ItemData* ItemData::CreateFromLegacy(ObjectStorage* storage, std::int32_t objectNumber, std::int32_t modifier,
                                     std::int32_t secondNumber, std::int64_t quantity, std::int32_t usesLeft,
                                     std::int32_t currentDurability, std::int32_t maximumDurability)
{
    if (storage == nullptr)
        ThrowNullPointerException("##variable");
    // Number 0 stands for no item, so callers must be ready for null.
    if (objectNumber == 0)
        return nullptr;
    ItemData* item = CreateItemDataInstance(storage->Get(ObjectDataPath(objectNumber)));
    StorageObject* object = item->GetStorageObject();

    const std::string type = item->GetType();
    // The type decides what the two numbers mean. For a spellbook or scroll, secondNumber - 1
    // selects the spell and modifier is the integer stored under it; both must be at least 1, or
    // nothing is written. For other types they name modifiers or a suffix.
    if (type != "Spellbook" && type != "Scroll")
    {
        AddModifierByNumber(storage, item, modifier);
        // Numbers from 1 to 128 add a second modifier. From 129 on the number only changes the
        // name, so 130 asks for the suffix of 129. Zero and negative numbers do nothing.
        if (secondNumber >= 1 && secondNumber < 129)
            AddModifierByNumber(storage, item, secondNumber);
        else if (secondNumber >= 129)
        {
            const std::u16string suffix = LegacyMagicSuffix(secondNumber - 1);
            // Both name forms get the suffix, so that a single item and a stack read alike.
            item->SetName(false, item->GetName(false) + suffix);
            item->SetName(true, item->GetName(true) + suffix);
        }
    }
    else if (modifier >= 1 && secondNumber >= 1)
        KeyPath(object, {"Spell"}).SetInteger(SpellDataPath(secondNumber - 1), modifier);

    // Written only when it differs, so a value the item already reports is not stored again.
    if (item->GetUsesLeft() != usesLeft)
        item->SetUsesLeft(usesLeft);
    // A quantity also makes the item stackable, because GetRecommendedPrice multiplies by the
    // quantity only for stackable items.
    if (quantity >= 1)
    {
        object->SetBoolean("Stackable", true);
        item->SetQuantity(quantity);
    }
    // Both numbers must be given; if either is negative, durability and the indestructible flag
    // stay as the template has them.
    if (currentDurability >= 0 && maximumDurability >= 0)
    {
        // Only the pair 255 and 255 means indestructible. A pair such as 255 and 100 is stored as
        // ordinary durability.
        if (currentDurability == 255 && maximumDurability == 255)
        {
            if (!item->IsIndestructible())
                object->SetBoolean("Indestructible", true);
        }
        else
        {
            // The template may be indestructible, so the flag is cleared before real durability
            // numbers are set.
            if (item->IsIndestructible())
                object->SetBoolean("Indestructible", false);
            item->SetDurability(static_cast<float>(currentDurability), static_cast<float>(maximumDurability));
        }
    }
    return item;
}

bool ItemData::IsValid()
{
    return !GetStorageObject()->GetBoolean("Invalid");
}

bool ItemData::IsStackable()
{
    return GetStorageObject()->GetBoolean("Stackable");
}

bool ItemData::IsIndestructible()
{
    return GetStorageObject()->GetBoolean("Indestructible");
}

std::string ItemData::GetType()
{
    // Copies the text into a string of its own, so the result does not depend on the storage.
    return std::string(GetStorageObject()->GetString("Type"));
}

std::u16string ItemData::GetName(bool plural)
{
    return GetStorageObject()->GetText(plural ? "Name (plural)" : "Name (singular)");
}

void ItemData::SetName(bool plural, std::u16string_view name)
{
    GetStorageObject()->SetText(plural ? "Name (plural)" : "Name (singular)", name);
}

std::u16string ItemData::GetFormat()
{
    return GetStorageObject()->GetText("Format");
}

void ItemData::SetFormat(std::u16string_view format)
{
    GetStorageObject()->SetText("Format", format);
}

std::int64_t ItemData::GetQuantity()
{
    const std::string_view text = GetStorageObject()->GetString("Quantity");
    if (text.empty())
        return 0;
    // A tooltip must not fail over a bad value: it reads as none, and the data is named once.
    const std::size_t start = text[0] == '+' && text.size() > 1 && text[1] != '-' ? 1 : 0;
    std::int64_t quantity = 0;
    // The conversion accepts no leading plus, so one is skipped above. In "+-5" the plus stays in
    // place, which makes the text fail instead of reading as -5.
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), quantity);
    // Comparing the end rejects trailing characters, as in "12x"; a number too large for 64 bits
    // is reported through the error code.
    if (error != std::errc() || end != text.data() + text.size())
    {
        Console::WriteLine(u"Quantity is not a number: " + FromUtf8Lenient(text, true));
        return 0;
    }
    return quantity;
}

void ItemData::SetQuantity(std::int64_t quantity)
{
    // Only the setter refuses negative numbers; GetQuantity returns one if the data holds it.
    if (quantity < 0)
        ThrowArgumentOutOfRangeException("##variable");
    GetStorageObject()->SetString("Quantity", std::to_string(quantity));
}

float ItemData::GetArmor(bool withBonuses)
{
    const float armor = GetStorageObject()->GetFloat("Armor");
    if (!withBonuses)
        return armor;
    // The empty path looks up "Armor" directly under "Bonus". The call is virtual and so includes
    // the modifiers; their bonuses are measured against the stored armor.
    return armor + GetBonusDelta({}, "Armor", armor);
}

void ItemData::SetArmor(float armor)
{
    GetStorageObject()->SetFloat("Armor", armor);
}

std::pair<float, float> ItemData::GetDurability()
{
    return {GetStorageObject()->GetFloat("Current Durability"),
            GetStorageObject()->GetFloat("Max Durability")};
}

void ItemData::SetDurability(float current, float maximum)
{
    GetStorageObject()->SetFloat("Current Durability", current);
    GetStorageObject()->SetFloat("Max Durability", maximum);
}

ValueRange ItemData::GetDamage(const std::string& kind, bool withBonuses)
{
    const KeyPath damage(GetStorageObject(), {"Damage"});
    ValueRange range = ParseValueRange(damage.GetString(kind));
    if (withBonuses)
    {
        // The bonus key is the formatted damage key, the same form under which SetDamage stores
        // the range.
        const std::string key = damage.Format(kind);
        // Each end is its own base, so "+10%" turns 10 to 20 into 11 to 22.
        range.minimum += GetBonusDelta({}, key, range.minimum);
        range.maximum += GetBonusDelta({}, key, range.maximum);
    }
    return range;
}

void ItemData::SetDamage(const ValueRange& damage, const std::string& kind)
{
    GetStorageObject()->SetString(KeyPath(GetStorageObject(), {"Damage"}).Format(kind),
                                  FormatValueRange(damage));
}

std::vector<std::string> ItemData::GetDamageKinds()
{
    return KeyPath(GetStorageObject(), {"Damage"}).GetStrings(false);
}

std::int32_t ItemData::GetUsesLeft()
{
    return GetStorageObject()->GetInteger("Uses Left");
}

void ItemData::SetUsesLeft(std::int32_t usesLeft)
{
    GetStorageObject()->SetInteger("Uses Left", usesLeft);
}

std::int64_t ItemData::GetRecommendedPrice()
{
    const std::int64_t price = GetStorageObject()->GetInteger("Recommended Price");
    // The stored price is for one piece: 12 with a quantity of 5 gives 60. A stackable item
    // without a quantity comes to 0.
    if (!IsStackable())
        return price;
    // A data quantity can be as large as 64 bits hold: the product stops at the range's end.
    const std::int64_t quantity = GetQuantity();
    std::int64_t total = 0;
    // Equal signs mean the true product is positive and stops at the maximum, otherwise at the
    // minimum. A zero factor cannot overflow, so comparing the signs is enough.
    if (__builtin_mul_overflow(price, quantity, &total))
        return (price < 0) == (quantity < 0) ? std::numeric_limits<std::int64_t>::max()
                                             : std::numeric_limits<std::int64_t>::min();
    return total;
}

std::int32_t ItemData::GetPicture(ItemPictureKind kind, const std::string& sex)
{
    // The full qualification is needed, because plain ItemData inside this class means the class
    // itself.
    return ::Corvanth::ItemData::GetPicture(GetStorageObject(), kind, sex);
}

Image* ItemData::CreateIconPicture(const std::string& sex, GuiManager* guiManager)
{
    if (guiManager == nullptr)
        ThrowNullPointerException("##variable");
    return guiManager->GetImage(ArtDatabase::GetFilename(GetPicture(ItemPictureKind::InInventory, sex)));
}

BlitStyle ItemData::GetColorization()
{
    // Style parsing reads from one file system; the storage's whole namespace stands in as one.
    const auto files = MakeRef<NestedFileSystem>(GetStorageObject()->GetStorage()->GetFileSystem());
    return BlitStyle::Parse(files.Get(), GetStorageObject()->GetString("Colorization"));
}

RenderOperation* ItemData::LoadPicture(const Matrix4& colorMatrix, GuiManager* guiManager)
{
    if (guiManager == nullptr)
        ThrowNullPointerException("##variable");
    // A manager without a file system (a bare layout manager) draws without the style's masks.
    RefPtr<NestedFileSystem> files;
    if (guiManager->GetFileSystem())
        files = MakeRef<NestedFileSystem>(guiManager->GetFileSystem());
    return BlitManager::Instance().GetStyleOperation(files.Get(), colorMatrix,
                                                     GetStorageObject()->GetString("Colorization"));
}

LightInfo ItemData::GetLightInfo()
{
    // An invalid item gives a default LightInfo, whatever light data it has.
    return IsValid() ? LightInfo::FromData(GetStorageObject()) : LightInfo();
}

// The first match decides: a quest item that is also unique and modified takes the quest colour.
// Invalid items get the default key before their flags are read.
std::string ItemData::GetTitleColorKey()
{
    if (!IsValid())
        return "Titles.Color.Default";
    StorageObject* object = GetStorageObject();
    if (object->GetBoolean("Quest Item"))
        return "Titles.Color.QuestItem.Default";
    if (object->GetBoolean("Lost Artifact"))
        return "Titles.Color.LostArtifact.Default";
    if (object->GetBoolean("Unique Item"))
        return "Titles.Color.UniqueItem.Default";
    if (GetModifierCount() != 0)
        return "Titles.Color.Modified.Default";
    return "Titles.Color.Default";
}

Color ItemData::GetTitleColor(GuiManager* guiManager)
{
    if (guiManager == nullptr)
        ThrowNullPointerException("##variable");
    // Without the interface document every title takes the colour of the empty key.
    ObjectStorage* storage = guiManager->GetObjectStorage();
    // Existence is tested first, so FindStorage is not called for a document the storage lacks.
    StorageObject* titles =
        storage != nullptr && storage->Exists(kObjectsInterface) ? guiManager->FindStorage(kObjectsInterface) : nullptr;
    return guiManager->GetColor(titles != nullptr ? titles->GetString(GetTitleColorKey()) : std::string_view());
}

std::uint32_t ItemData::GetModifierCount()
{
    return EmbedArray(GetStorageObject(), kModifiersKey).Count();
}

ItemModifier* ItemData::GetModifier(std::uint32_t index)
{
    return At(index);
}

ItemModifier* ItemData::Wrap(StorageObject* element)
{
    // Each call makes a new view, so two views of one element are different objects over the same
    // data.
    return element != nullptr ? GC::New<ItemModifier>(element) : nullptr;
}

ItemModifier* ItemData::AddModifier(StorageObject* modifierTemplate)
{
    if (modifierTemplate == nullptr)
        ThrowNullPointerException("##variable");
    const EmbedArray modifiers(GetStorageObject(), kModifiersKey);
    modifiers.Override(true);
    // The array receives a new object made from the template, so the returned modifier can be
    // changed without writing to the template.
    StorageObject* element = GetStorageObject()->GetStorage()->CreateObject(modifierTemplate);
    modifiers.Append(element);
    return Wrap(element);
}

void ItemData::ClearModifiers()
{
    const EmbedArray modifiers(GetStorageObject(), kModifiersKey);
    if (modifiers.IsOwn())
        modifiers.Clear(true);
    else
        modifiers.Override(false);
}

void ItemData::ResetModifiers()
{
    EmbedArray(GetStorageObject(), kModifiersKey).Clear(false);
}

std::vector<StorageObject*> ItemData::GetModifierObjects()
{
    std::vector<StorageObject*> objects = EmbedArray(GetStorageObject(), kModifiersKey).ToList();
    // Null elements are dropped here, so the bonus loops can read every object without a check.
    std::erase(objects, nullptr);
    return objects;
}

std::vector<std::string> ItemData::GetBonusKeys(const CategoryPath& path)
{
    std::vector<std::string> keys = BonusSource::GetBonusKeys(path);
    for (StorageObject* modifier : GetModifierObjects())
    {
        // The list is a temporary that belongs to this loop, so its strings can be moved out.
        for (std::string& key : ReadBonusKeys(modifier, path))
        {
            if (std::find(keys.begin(), keys.end(), key) == keys.end())
                keys.push_back(std::move(key));
        }
    }
    // Sorting gives one order whichever object supplied a key, so the storage order of the base
    // method is not kept.
    std::sort(keys.begin(), keys.end());
    return keys;
}

float ItemData::GetBonusDelta(const CategoryPath& path, const std::string& key, float base)
{
    float delta = BonusSource::GetBonusDelta(path, key, base);
    // Each bonus is measured against the same base, so they do not compound: "+5" on the item and
    // "+10%" on a modifier give 5 + 4 = 9 for a base of 40. A malformed text on any modifier makes
    // the whole call throw.
    for (StorageObject* modifier : GetModifierObjects())
        delta += ReadBonus(modifier, path, key).GetDelta(base);
    return delta;
}

void ItemData::CollectBonuses(const CategoryPath& path, const std::string& key, std::vector<Bonus>& bonuses)
{
    // The item's own bonus goes in first and the modifiers follow in list order. This matters for
    // Set, where the later one wins: "=3" on the item and "=5" on a modifier leave "=5" when the
    // list starts empty.
    BonusSource::CollectBonuses(path, key, bonuses);
    for (StorageObject* modifier : GetModifierObjects())
        MergeBonus(ReadBonus(modifier, path, key), bonuses);
}

} // namespace Corvanth::Model
