#pragma once
// A creature as a paperdoll: a stack of transparent equipment portrait areas, one per equipment
// or body part, each bound to the creature's slot of the same name, with the body picture and a
// cape built into the armour drawn as overlays, robes ordered over the boots, and every part's
// drops re-raised as the view's own. Collectable; main thread.

#include "core/Event.h"
#include "core/GCObject.h"
#include "game/view/controls/ItemDropEventArgs.h"

#include <string>
#include <utility>
#include <vector>

namespace Corvanth
{

class ColorizationBlitters;
class Element;
class EquipmentPortraitArea;
class GuiManager;
class Image;
class ItemAreaBase;
class PortraitContainer;
class PortraitViewContainer;

namespace Model
{
class Creature;
class ItemData;
} // namespace Model

class PortraitView : public virtual GCObject
{
public:
    static constexpr float kWidth = 169.0f;
    static constexpr float kHeight = 232.0f;

    // A null manager throws the argument-null error.
    explicit PortraitView(GuiManager* manager);

    Event<PortraitView, ItemDropEventArgs> ItemDropped;

    // Sizes the container, makes the click areas and the fourteen part layers.
    void BuildLayout(PortraitViewContainer* container);
    // An empty name is ignored.
    void AddPart(ItemAreaBase* area, const std::string& name);
    // Binds every part to the creature's slot of its name (null unbinds them all) and draws the
    // body and built-in cape pictures.
    void Update(Model::Creature* creature);

    const std::vector<std::pair<std::string, ItemAreaBase*>>& GetParts() const { return m_parts; }
    PortraitViewContainer* GetContainer() const { return m_container; }

    // Whether the armour covers the boots.
    static bool TreatArtAsRobe(Model::ItemData* armor, Model::Creature* creature);

    std::string_view GetTypeName() const override { return "PortraitView"; }
    std::size_t GetSize() const override { return sizeof(PortraitView); }
    std::size_t GetExternalSize() const override { return m_parts.size() * sizeof(m_parts[0]); }
    void Trace() override;

protected:
    ~PortraitView() override = default;

private:
    void OnPartDropped(ItemAreaBase* sender, ItemDropEventArgs& args);
    void SetLayerImage(const std::string& colorization, EquipmentPortraitArea* area, Image* picture);
    Image* LoadArt(std::int32_t art, bool back);

    GuiManager* m_manager;
    std::vector<std::pair<std::string, ItemAreaBase*>> m_parts;
    PortraitViewContainer* m_container = nullptr;
    ColorizationBlitters* m_blitters;
};

// The container under parent with a portrait view built on it and filled from the creature.
PortraitViewContainer* CreatePortraitView(Element* parent, Model::Creature* creature);

} // namespace Corvanth
