/*
 * Fills a list box once from the item model and keeps no link to it, so later changes in the model
 * do not reach the window. The layout is loaded first, then the form gets its controller, then the
 * rows are added.
 */
#include "SnoopingForm.h"

#include "client/forms/FetchControl.h"
#include "client/forms/WindowAnchor.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/model/items/ItemData.h"
#include "game/session/models/ItemListModel.h"
#include "gui/GuiManager.h"
#include "gui/controls/Form.h"
#include "gui/controls/ListBox.h"

namespace Corvanth
{
namespace
{

// The window's names, so that its list can be found like any window's; nothing else is kept.
class SnoopingWindowNames final : public WindowController
{
public:
    using WindowController::WindowController;
    std::size_t GetSize() const override { return sizeof(SnoopingWindowNames); }

protected:
    ~SnoopingWindowNames() override = default;
};

} // namespace

void SnoopingForm::Open(Element* parent, ItemListModel* items)
{
    // Checked before the layout loads, so a bad call leaves no window behind.
    if (parent == nullptr || items == nullptr)
        ThrowNullPointerException("##variable");
    const ElementKeyMap keys = Element::FromFile(kLayoutPath, parent);
    auto* list = FetchControl<ListBox>(keys, kLayoutPath, "Items");
    AnchorToForm(FetchControl<Form>(keys, kLayoutPath, "Form"), GC::New<SnoopingWindowNames>(keys));
    Localizer* localizer = list->GetManager()->GetLocalizer();
    // Null items are skipped, so there can be fewer rows than GetCount.
    for (int index = 0; index < items->GetCount(); ++index)
        if (Model::ItemData* item = items->GetItem(index))
            list->AddTextItem(item->Describe(localizer));
}

} // namespace Corvanth
