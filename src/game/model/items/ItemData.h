#pragma once
// The game model's view of one item: quantity, names, pictures, durability, price, light, title
// colour, its bonuses and those of its modifiers, its requirements and its description. All of it
// lives in the item's storage object, usually an unnamed instance of its template. Collectable;
// main thread, like the storage.

#include "data/storage/EmbedArrayProperty.h"
#include "game/model/items/BonusSource.h"
#include "game/model/items/ItemModifier.h"
#include "game/model/items/ItemRequirements.h"
#include "game/model/items/LightInfo.h"
#include "game/model/values/ValueRange.h"
#include "platform/color/Color.h"
#include "platform/gl/BlitStyle.h"
#include "world/GameContracts.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Corvanth
{
class GuiManager;
class Image;
class Localizer;
class ObjectStorage;
class RenderOperation;
struct Matrix4;
} // namespace Corvanth

namespace Corvanth::Model
{

// The world's item contract holds the plain name in Corvanth; this is the class that fulfils it.
class ItemData : public ::Corvanth::ItemData,
                 public BonusSource,
                 public ItemRequirements,
                 public EmbedArrayProperty<ItemModifier>
{
public:
    // Throws NullPointerException for a null object.
    explicit ItemData(StorageObject* storageObject);

    static ItemData* CreateItemData(StorageObject* storageObject);
    // Over a new unnamed instance of the template, made by the template's storage.
    static ItemData* CreateItemDataInstance(StorageObject* itemTemplate);
    // An item from the server's or the old data files' numbers: the template Data/Objects/<n>.xml
    // (a missing document throws as ObjectStorage::Get does), its modifier or magic suffix, or
    // for a scroll or spellbook its spell and level, then uses, quantity and durability (255/255:
    // indestructible; negative: left alone). Object number 0 gives null.
    static ItemData* CreateFromLegacy(ObjectStorage* storage, std::int32_t objectNumber,
                                      std::int32_t modifier, std::int32_t secondNumber, std::int64_t quantity,
                                      std::int32_t usesLeft, std::int32_t currentDurability,
                                      std::int32_t maximumDurability);
    static ItemData* CreateFromLegacy(ObjectStorage* storage, std::int32_t objectNumber);
    static ItemData* CreateFromLegacy(ObjectStorage* storage, std::int32_t objectNumber,
                                      std::int32_t modifier, std::int32_t secondNumber,
                                      std::int64_t quantity);

    // The world's contract: the object that pictures and sounds are read from.
    StorageObject* GetTemplate() const override { return GetStorageObject(); }

    // Flags and names.
    bool IsValid();
    bool IsStackable();
    bool IsIndestructible();
    std::string GetType();
    std::u16string GetName(bool plural);
    void SetName(bool plural, std::u16string_view name);
    std::u16string GetFormat();
    void SetFormat(std::u16string_view format);

    // "Quantity": absent, empty or malformed text reads 0 (malformed text with one stderr line).
    std::int64_t GetQuantity();
    // A negative quantity throws ArgumentOutOfRangeException and stores nothing.
    void SetQuantity(std::int64_t quantity);

    float GetArmor(bool withBonuses);
    void SetArmor(float armor);
    // (current, maximum).
    std::pair<float, float> GetDurability();
    void SetDurability(float current, float maximum);
    // The range under Damage[kind]; with bonuses each end is raised by the bonuses of that key
    // (Bonus[Damage[kind]]) against itself.
    ValueRange GetDamage(const std::string& kind, bool withBonuses);
    void SetDamage(const ValueRange& damage, const std::string& kind);
    // The damage kinds stored, in the key listing's order.
    std::vector<std::string> GetDamageKinds();
    std::int32_t GetUsesLeft();
    void SetUsesLeft(std::int32_t usesLeft);
    // "Recommended Price", times the quantity for a stackable item.
    std::int64_t GetRecommendedPrice();

    // The art number of the picture (0 for none or a kind outside the four); falls back from the
    // sex's picture to the plain one, and from locked down to on map.
    std::int32_t GetPicture(ItemPictureKind kind, const std::string& sex);
    // The GUI image of the art file of the in-inventory picture (of the empty name without one).
    Image* CreateIconPicture(const std::string& sex, GuiManager* guiManager);

    // The draw style of the item's "Colorization" text; its mask terms load through the storage's
    // file system (a missing mask file throws FileNotFoundException).
    BlitStyle GetColorization();
    // The operation that draws the item's picture: its colorization under the colour matrix, the
    // blit manager's default operation for no colorization and the identity. Needs the blit
    // manager ("BlitManager instance not created." without one); masks load through the GUI
    // manager's file system.
    RenderOperation* LoadPicture(const Matrix4& colorMatrix, GuiManager* guiManager);

    // The default light for an invalid item.
    LightInfo GetLightInfo();
    // The key of "Gui/Interfaces/Objects.xml" whose colour name colours the item's title.
    std::string GetTitleColorKey();
    Color GetTitleColor(GuiManager* guiManager);

    // The "Modifiers" array.
    std::uint32_t GetModifierCount();
    ItemModifier* GetModifier(std::uint32_t index);
    // Appends a new instance of the template, overriding an inherited array first.
    ItemModifier* AddModifier(StorageObject* modifierTemplate);
    void ClearModifiers();
    // Drops the own array, so that the template's shows again.
    void ResetModifiers();
    std::string GetKey() const override { return "Modifiers"; }
    ItemModifier* Wrap(StorageObject* element) override;

    // The item's own bonuses and its modifiers', in modifier order; keys sorted.
    std::vector<std::string> GetBonusKeys(const CategoryPath& path) override;
    float GetBonusDelta(const CategoryPath& path, const std::string& key, float base) override;
    void CollectBonuses(const CategoryPath& path, const std::string& key,
                        std::vector<Bonus>& bonuses) override;

    // Descriptions: the non-empty blocks (title, durability, bonuses, combat, requirements)
    // joined by a blank line, the lines of a block by "\n". A null localizer throws.
    std::u16string Describe(Localizer* localizer);
    std::u16string DescribeTitle(Localizer* localizer);
    std::u16string DescribeName(Localizer* localizer, bool withQuantity);
    std::u16string DescribeShort(Localizer* localizer);
    std::u16string DescribeDurability(Localizer* localizer);
    std::u16string DescribeBonuses(Localizer* localizer);
    std::u16string DescribeCombat(Localizer* localizer);
    std::u16string DescribeRequirements(Localizer* localizer);
    void DescribeCategory(const std::string& category, Localizer* localizer,
                          std::vector<std::u16string>& lines);
    void DescribeBonusGroup(const CategoryPath& path, const std::vector<std::string>& keys,
                            Localizer* localizer, std::vector<std::u16string>& lines);
    bool DescribeBonusEntry(const std::string& key, const CategoryPath& path, Localizer* localizer,
                            const std::vector<Bonus>& bonuses, std::vector<std::u16string>& lines);
    void DescribeNamedBonuses(const std::string& category, Localizer* localizer,
                              std::vector<std::u16string>& lines);

    std::string_view GetTypeName() const override { return "Corvanth.ItemData"; }
    std::size_t GetSize() const override { return sizeof(ItemData); }

protected:
    ~ItemData() override = default;

private:
    // The element objects, read without building their views.
    std::vector<StorageObject*> GetModifierObjects();
    void AddQuantityPrefix(std::u16string& name);
};

} // namespace Corvanth::Model
