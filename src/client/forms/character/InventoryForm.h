#pragma once
// The controller of one open inventory window: the grid of the carried items, the paperdoll
// portrait and the equipment slots, all rebound to the player's creature on every frame, and the
// drops on them, which go through the drop-quantity opener. The window's form keeps it.
// Collectable; main thread.

#include "client/forms/WindowAnchor.h"

#include <string_view>
#include <vector>

namespace Corvanth
{

class Form;
class GameSession;
class InventoryArea;
class InventoryWindow;
class ItemDropEventArgs;
class Object;
class PortraitView;
class SpriteEventArgs;

namespace Model
{
class Creature;
}

class InventoryForm final : public WindowController
{
public:
    static constexpr std::string_view kPortraitName = "Equipment Portrait";
    static constexpr std::string_view kSlotPrefix = "Equipment Slot: ";

    // Builds the window from its layout (named by path in the failure texts) and stores its
    // "Form" into the owner.
    InventoryForm(const ElementKeyMap& keys, std::string_view layoutPath, GameSession* session,
                  InventoryWindow* owner);

    // The grid and the portrait follow the player's creature (empty without one). The portrait
    // is redrawn when the creature, its properties, or what its slots hold changed since the last
    // frame; otherwise the frame costs little more than finding the creature.
    void Refresh();
    void OnDropRequest(ItemDropEventArgs& args);

    Form* GetForm() const { return m_form; }
    InventoryArea* GetContents() const { return m_contents; }
    PortraitView* GetPortrait() const { return m_portrait; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "InventoryForm"; }
    std::size_t GetSize() const override { return sizeof(InventoryForm); }

protected:
    ~InventoryForm() override = default;

private:
    void OnClose();
    void OnResize();
    // The creature's events are left with the window.
    void OnFormClosed();
    void Watch(Model::Creature* creature);
    void WatchObject(Object* object);
    void UnwatchObject(Object* object);
    void OnSlotSpriteAdded(SpriteEventArgs& args);
    void OnSlotSpriteRemoved(SpriteEventArgs& args);
    void MarkPortraitStale();

    Form* m_form = nullptr;
    GameSession* m_session;
    InventoryArea* m_contents = nullptr;
    InventoryWindow* m_owner;
    PortraitView* m_portrait = nullptr;
    // What the portrait was last drawn from, and whether that has changed since.
    Model::Creature* m_watched = nullptr;
    std::vector<Object*> m_watchedObjects;
    bool m_portraitStale = true;
};

} // namespace Corvanth
