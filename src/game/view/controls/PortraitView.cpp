/*
 * Builds a layered paperdoll and matches it to a creature. BuildLayout makes the click areas
 * first, then the part layers, and links the two by part name; the same names later pick the
 * creature's equipment slots. Update must follow BuildLayout, since it walks the parts recorded
 * there: it rebinds them, refreshes the cape and body overlays and reorders the armor, boots and
 * gloves layers. Drops on the parts pass through one handler to the view's own event.
 */
#include "game/view/controls/PortraitView.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "game/model/creatures/Creature.h"
#include "game/model/creatures/EquipmentSlotSpace.h"
#include "game/model/items/ItemData.h"
#include "game/view/controls/ColorizationBlitters.h"
#include "game/view/controls/InventoryItemPortrait.h"
#include "game/view/controls/ItemAreaKinds.h"
#include "gui/GuiManager.h"
#include "gui/controls/ExtendedClickArea.h"
#include "gui/controls/PortraitContainer.h"
#include "gui/controls/PortraitViewContainer.h"
#include "media/art/ArtDatabase.h"
#include "world/spaces/MapSprites.h"
#include "world/sprites/Object.h"

#include <array>
#include <cstdio>
#include <exception>
#include <set>

namespace Corvanth
{

namespace
{

struct ClickArea
{
    float x, y, width, height;
    const char* part;
};

// The larger areas tile the 169 by 232 view: columns of 59, 50 and 60 across, and in the middle
// column heights of 45, 80, 62 and 45 down. The two small Gloves areas overlap those tiles.
constexpr std::array<ClickArea, 8> kClickAreas = {{
    {0, 0, 59, 232, "Weapon"},
    {109, 0, 60, 232, "Shield"},
    {59, 0, 50, 45, "Helmet"},
    {59, 45, 50, 80, "Armor"},
    {59, 125, 50, 62, "Greaves"},
    {59, 187, 50, 45, "Boots"},
    {102, 100, 13, 20, "Gloves"},
    {52, 74, 15, 15, "Gloves"},
}};

struct Layer
{
    const char* part;
    bool back;
};

// Layers are created in this order, and Update later moves some of them. Cape stands twice, as a
// back and a front layer, and both bind to the same slot.
constexpr std::array<Layer, 14> kLayers = {{
    {"Cape", true},
    {"Body", false},
    {"Gloves", false},
    {"Greaves", false},
    {"Armor", false},
    {"Boots", false},
    {"Cape", false},
    {"Sideburns", false},
    {"Beard", false},
    {"Moustache", false},
    {"Hair", false},
    {"Helmet", false},
    {"Weapon", false},
    {"Shield", false},
}};

// Each layer box is shifted so that its point (135, 116) falls on the top left corner of the view.
constexpr float kLayerX = -135.0f;
constexpr float kLayerY = -116.0f;

Model::ItemData* FirstItemData(SpriteSpace* space)
{
    MapSprites* sprites = space ? space->GetMapSprites() : nullptr;
    if (!sprites)
        return nullptr;
    // The first item object decides: if its data is of another kind the result is null, and later
    // sprites are not tried.
    for (Sprite* sprite : sprites->GetAllSprites())
        if (auto* object = dynamic_cast<Object*>(sprite))
            return dynamic_cast<Model::ItemData*>(object->GetItemData());
    return nullptr;
}

// Art that is missing is said once per file, then drawn without.
std::set<std::string>& ReportedArt()
{
    // Shared by all views until the program ends. Back and front paths of one file differ, so each
    // gets its own report.
    static std::set<std::string> reported;
    return reported;
}

} // namespace

PortraitView::PortraitView(GuiManager* manager) : m_manager(manager), m_blitters(GC::New<ColorizationBlitters>())
{
    if (!manager)
        ThrowNullPointerException("##manager");
}

void PortraitView::BuildLayout(PortraitViewContainer* container)
{
    if (!container)
        ThrowNullPointerException("##container");
    m_container = container;
    if (container->IsWidthAuto() || container->GetWidth() != kWidth)
        container->SetWidth(kWidth);
    if (container->IsHeightAuto() || container->GetHeight() != kHeight)
        container->SetHeight(kHeight);
    container->SetFlag(Element::PickChildrenOnly, true);
    std::vector<ExtendedClickArea*> clickAreas;
    for (const ClickArea& entry : kClickAreas)
    {
        auto* click = GC::New<ExtendedClickArea>(container);
        click->SetPosition(PointF{entry.x, entry.y});
        click->SetWidth(entry.width);
        click->SetHeight(entry.height);
        clickAreas.push_back(click);
    }
    for (const Layer& layer : kLayers)
    {
        auto* box = GC::New<PortraitContainer>(container, layer.part);
        box->SetPosition(PointF{kLayerX, kLayerY});
        box->SetFlag(Element::PickChildrenOnly, true);
        auto* area = GC::New<EquipmentPortraitArea>(box, layer.back);
        AddPart(area, layer.part);
    }
    // Targets are set last because the part areas did not exist when the click areas were made.
    // The first part with the name wins, and both Gloves areas lead to the one Gloves part.
    for (std::size_t index = 0; index < kClickAreas.size(); ++index)
        for (const auto& [name, area] : m_parts)
            if (name == kClickAreas[index].part)
            {
                clickAreas[index]->SetTarget(area);
                break;
            }
}

void PortraitView::AddPart(ItemAreaBase* area, const std::string& name)
{
    if (name.empty())
        return;
    if (!area)
        ThrowNullPointerException("##area");
    area->ItemDropped.Subscribe<&PortraitView::OnPartDropped>(this);
    m_parts.emplace_back(name, area);
}

void PortraitView::OnPartDropped(ItemAreaBase*, ItemDropEventArgs& args)
{
    ItemDropped.Raise(this, args);
}

Image* PortraitView::LoadArt(std::int32_t art, bool back)
{
    const std::string& file = ArtDatabase::GetFilename(art);
    if (file.empty())
        return nullptr;
    // The back picture of a file is asked for by a prefix: a.png becomes 1;a.png.
    const std::string path = back ? "1;" + file : file;
    // A picture that fails to load must not stop Update, so the error becomes a null picture,
    // which leaves the layer empty.
    try
    {
        return m_manager->GetImage(path);
    }
    catch (const std::exception& error)
    {
        if (ReportedArt().insert(path).second)
            std::fprintf(stderr, "Portrait image %s not found: %s\n", path.c_str(), error.what());
        return nullptr;
    }
}

bool PortraitView::TreatArtAsRobe(Model::ItemData* armor, Model::Creature* creature)
{
    if (!creature || !armor)
        return false;
    StorageObject* data = armor->GetStorageObject();
    if (data->GetBoolean("Invalid"))
        return false;
    // Armor with art by sex has a separate flag for each, with the creature's Sex text in the
    // brackets of the key.
    if (data->GetBoolean("Differentiate Art by Sex"))
        return data->GetBoolean("Treat Art as Robe[" + std::string(creature->GetStorageObject()->GetString("Sex")) + "]");
    return data->GetBoolean("Treat Art as Robe");
}

void PortraitView::Update(Model::Creature* creature)
{
    SpriteSpace* armorSlot = nullptr;
    SpriteSpace* capeSlot = nullptr;
    ItemAreaBase* armorArea = nullptr;
    ItemAreaBase* bodyArea = nullptr;
    ItemAreaBase* bootsArea = nullptr;
    ItemAreaBase* glovesArea = nullptr;
    ItemAreaBase* hairArea = nullptr;
    for (const auto& [name, area] : m_parts)
    {
        SpriteSpace* slot = creature ? creature->FindEquipmentSlot(name) : nullptr;
        area->SetContainer(slot);
        if (name == "Armor")
        {
            armorSlot = slot;
            armorArea = area;
        }
        else if (name == "Body")
            bodyArea = area;
        else if (name == "Boots")
            bootsArea = area;
        else if (name == "Cape")
            capeSlot = slot;
        else if (name == "Gloves")
            glovesArea = area;
        else if (name == "Hair")
            hairArea = area;
    }
    Model::ItemData* armor = FirstItemData(armorSlot);
    Model::ItemData* cape = FirstItemData(capeSlot);
    std::int32_t capeArt = 0;
    // A worn cape takes precedence: the armor's own cape picture counts only while the Cape slot
    // yields no item data.
    if (creature && !cape && armor)
        capeArt = armor->GetStorageObject()->GetInteger("Cape Portrait");
    // Both Cape layers are visited on every update, so a picture left from earlier armor is
    // cleared when capeArt is 0.
    for (const auto& [name, area] : m_parts)
        if (name == "Cape")
            if (auto* portrait = dynamic_cast<EquipmentPortraitArea*>(area))
                SetLayerImage(std::string(), portrait, capeArt != 0 ? LoadArt(capeArt, portrait->IsBack()) : nullptr);
    if (armorArea && m_container)
    {
        const bool robe = TreatArtAsRobe(armor, creature);
        Element* armorLayer = armorArea->GetParentElement();
        Element* bootsLayer = bootsArea ? bootsArea->GetParentElement() : nullptr;
        Element* glovesLayer = glovesArea ? glovesArea->GetParentElement() : nullptr;
        Element* hairLayer = hairArea ? hairArea->GetParentElement() : nullptr;
        auto inContainer = [this](Element* layer) { return layer && layer->GetParentElement() == m_container; };
        // Both orders are set explicitly because the view can be updated again, and the layers may
        // still stand as the previous armor left them.
        if (inContainer(armorLayer) && inContainer(bootsLayer))
        {
            if (robe)
                m_container->MoveChild(bootsLayer, armorLayer, false);
            else
                m_container->MoveChild(armorLayer, bootsLayer, false);
        }
        // This comes after the move above, so with a robe the gloves follow the boots to their new
        // place; without one they go next to the hair.
        Element* glovesReference = robe ? bootsLayer : hairLayer;
        if (inContainer(glovesLayer) && inContainer(glovesReference))
            m_container->MoveChild(glovesLayer, glovesReference, true);
    }
    if (auto* body = dynamic_cast<EquipmentPortraitArea*>(bodyArea))
    {
        if (!creature)
            SetLayerImage(std::string(), body, nullptr);
        else
        {
            StorageObject* data = creature->GetStorageObject();
            std::int32_t art = data->GetInteger("Art (portrait)");
            if (art == 0)
            {
                // Without portrait art of its own, the creature's Body code picks the picture:
                // code 12 gives art 10012. That number is used only when the art database has a
                // file name for it; otherwise the body overlay is cleared.
                const std::int32_t bodyCode = data->GetInteger("Body");
                const std::int32_t candidate = bodyCode != 0 ? bodyCode + 10000 : 0;
                if (candidate != 0 && !ArtDatabase::GetFilename(candidate).empty())
                    art = candidate;
            }
            SetLayerImage(std::string(data->GetString("Colorization")), body, art != 0 ? LoadArt(art, false) : nullptr);
        }
    }
}

void PortraitView::SetLayerImage(const std::string& colorization, EquipmentPortraitArea* area, Image* picture)
{
    InventoryItem* overlay = area->GetOverlay();
    // An existing overlay is emptied and kept for the next picture; a layer without one needs
    // nothing made.
    if (!picture)
    {
        if (overlay)
            overlay->SetImage(nullptr, nullptr);
        return;
    }
    if (!overlay)
    {
        overlay = area->CreateItemControl(area);
        overlay->SetFlag(Element::NoFocusOnClick | Element::Unpickable, true);
        area->SetOverlay(overlay);
    }
    RenderOperation* blitter = m_blitters->Get(m_manager, colorization);
    overlay->SetImage(blitter, picture);
}

void PortraitView::Trace()
{
    GC::TraceMember(ItemDropped);
    GC::AddRoot(m_manager);
    for (auto& part : m_parts)
        GC::AddRoot(part.second);
    GC::AddRoot(m_container);
    GC::AddRoot(m_blitters);
}

// A null creature gives an empty doll with all its parts unbound.
PortraitViewContainer* CreatePortraitView(Element* parent, Model::Creature* creature)
{
    auto* container = GC::New<PortraitViewContainer>(parent);
    auto* view = GC::New<PortraitView>(container->GetManager());
    view->BuildLayout(container);
    view->Update(creature);
    return container;
}

} // namespace Corvanth
