#pragma once
// The drop-quantity dialog and its opener: every drop request of the in-game windows goes
// through Open, which asks how many pieces to move when a stack of more than one leaves the
// inventory for the map or a container, and otherwise lets the move happen at once. The dialog's
// form keeps its controller. Main thread.

#include "client/forms/WindowAnchor.h"
#include "world/spaces/TilePosition.h"

#include <cstdint>

namespace Corvanth
{

class Element;
class GCObject;
class ItemMover;
class Object;
class SForm;
class SpriteLocation;
class TextBox;

class DropQuantityForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Drop Quantity/Layout.xml";
    // Mended: the most the move can send; a bigger stack starts the dialog at this.
    static constexpr std::int64_t kMaximumQuantity = 8'000'000;

    static void Open(SpriteLocation* target, std::int32_t x, std::int32_t y, std::int32_t z, Element* parent,
                     ItemMover* mover, GCObject* dragged);

    DropQuantityForm(const ElementKeyMap& keys, ItemMover* mover, SpriteLocation* target, const TilePosition& position,
                     Object* item);

    // Shows n in the box, wholly selected and focused.
    void SetQuantity(std::int64_t n);
    // Moves q pieces and closes when 1 <= q <= the maximum; otherwise stays open.
    void Confirm(std::int64_t q);

    SForm* GetForm() const { return m_form; }
    TextBox* GetQuantityBox() const { return m_quantityBox; }
    std::int64_t GetMaximum() const { return m_maximum; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "DropQuantityForm"; }
    std::size_t GetSize() const override { return sizeof(DropQuantityForm); }

protected:
    ~DropQuantityForm() override = default;

private:
    void OnCloseRequested();
    void OnDrop();
    void SelectAndFocus();

    ItemMover* m_mover;
    SpriteLocation* m_target;
    TilePosition m_position;
    Object* m_item;
    SForm* m_form;
    TextBox* m_quantityBox = nullptr;
    std::int64_t m_maximum = 0;
};

} // namespace Corvanth
