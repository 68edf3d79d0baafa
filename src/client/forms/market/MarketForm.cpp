/*
 * Builds the shop window from controls made in code and passes the player's choice on to the shop
 * model. Open either shows a message for an empty model or creates the controller, whose
 * constructor makes the controls, subscribes to their events and then fills the list in the
 * model's own order. A row number is therefore also the model's item index, and SelectedRow is the
 * one place that turns the selection into such an index for the description and the purchase. The
 * same path serves both modes, which here differ only in the texts and icons taken from a
 * ModeTexts.
 */
#include "MarketForm.h"

#include "client/forms/MessageBox.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "data/storage/StorageObject.h"
#include "game/model/creatures/Creature.h"
#include "game/model/items/ItemData.h"
#include "game/session/models/NpcShopModel.h"
#include "game/view/controls/PortraitView.h"
#include "gui/GuiManager.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/PortraitViewContainer.h"
#include "gui/controls/SBorder.h"
#include "gui/controls/SButton.h"
#include "gui/controls/SForm.h"
#include "gui/controls/Stack.h"
#include "gui/controls/TextBox.h"

#include <algorithm>

namespace Corvanth
{
namespace
{

// One set of texts for each mode. The caption and the button text go through Localize in the
// constructor, while the empty text goes to the message box together with the merchant's name.
struct ModeTexts
{
    const char* frameIcon;
    const char* caption;
    const char* buttonIcon;
    const char* buttonText;
    const char* empty;
};

constexpr ModeTexts kBuyTexts{"minicons:buy@4x.png", "@lang:Buy2", "icons:buy@4x.png", "@lang:Buy", "@lang:Buy.NoItems"};
constexpr ModeTexts kSellTexts{"minicons:sell@4x.png", "@lang:Sell2", "icons:sell@4x.png", "@lang:Sell",
                               "@lang:Sell.NoItems"};

const ModeTexts& TextsOf(bool buying)
{
    return buying ? kBuyTexts : kSellTexts;
}

// A control made in code gets what a layout gives every control it loads.
template <typename T>
T* Prepared(T* control)
{
    control->CreateParts();
    control->ApplyStyle();
    return control;
}

// The merchant is drawn only when it has a body or a portrait picture.
bool HasPortrait(Model::Creature* merchant)
{
    if (merchant == nullptr || merchant->GetStorageObject() == nullptr)
        return false;
    StorageObject* storage = merchant->GetStorageObject();
    // A key the storage lacks reads as 0, so it counts the same as a stored 0.
    return storage->GetIntegerOr("Body", 0) != 0 || storage->GetIntegerOr("Art (portrait)", 0) != 0;
}

} // namespace

MarketForm* MarketForm::Open(Element* parent, NpcShopModel* model, bool buying)
{
    if (parent == nullptr || model == nullptr)
        ThrowNullPointerException("##variable");
    // Checked before anything is created, so an empty shop leaves no half-built window behind.
    if (model->GetCount() == 0)
    {
        MessageBox::ShowFormatted(parent, TextsOf(buying).empty, {{u"Name", model->GetMerchantName()}}, 0);
        return nullptr;
    }
    return GC::New<MarketForm>(parent, model, buying);
}

MarketForm::MarketForm(Element* parent, NpcShopModel* model, bool buying)
    : WindowController({}), m_buying(buying), m_model(model)
{
    // The cast gives null for an element that is no container, so such a parent throws here
    // although it passed the null check in Open.
    auto* container = dynamic_cast<ContainerControl*>(parent);
    if (container == nullptr || model == nullptr)
        ThrowNullPointerException("##variable");
    const ModeTexts& texts = TextsOf(buying);
    m_form = Prepared(GC::New<SForm>(container));
    AnchorToForm(m_form, this);
    m_form->SetStartPosition(1, 1, 0.0f, 0.0f);
    m_form->SetCloseButton(true);
    m_form->SetFlag(Element::ClipChildren, false);
    m_form->SetIcon(texts.frameIcon);
    GuiManager* manager = m_form->GetManager();
    // The mode's caption stands in until the merchant's name replaces it below; it stays when that
    // name is empty.
    m_form->SetText(manager->Localize(texts.caption));

    auto* outer = Prepared(GC::New<Stack>(m_form->GetContent(), true));
    // Without a portrait m_portrait stays null and the outer stack holds just the inner one.
    if (Model::Creature* merchant = model->GetMerchant(); HasPortrait(merchant))
    {
        m_portrait = CreatePortraitView(outer, merchant);
        m_portrait->SetVAlign(VAlign::VCenter);
    }
    auto* inner = Prepared(GC::New<Stack>(outer, false));

    auto* listBorder = Prepared(GC::New<SBorder>(inner, SBorder::kNarrowPadding));
    m_list = Prepared(GC::New<ListBox>(listBorder));
    m_list->SetWidth(340.0f);
    m_list->SetHeight(135.0f);

    auto* textBorder = Prepared(GC::New<SBorder>(inner, SBorder::kNarrowPadding));
    m_description = Prepared(GC::New<TextBox>(textBorder, true));
    m_description->SetEditable(false);
    m_description->SetWidth(340.0f);
    m_description->SetHeight(90.0f);

    m_button = Prepared(GC::New<SButton>(inner));
    m_button->SetHAlign(HAlign::Right);
    m_button->SetWidth(130.0f);
    m_button->SetIcon(texts.buttonIcon);
    m_button->SetText(manager->Localize(texts.buttonText));

    // The tab order is list, button, description, which differs from the order in which the
    // controls were made.
    m_list->SetTabIndex(1);
    m_button->SetTabIndex(2);
    m_description->SetTabIndex(3);
    if (Element* listParent = m_list->GetParentElement())
        Element::FocusChild(listParent, m_list);

    m_form->CloseRequested().Subscribe<&MarketForm::OnCloseRequested>(this);
    m_list->SelectedIndexChanged().Subscribe<&MarketForm::UpdateDescription>(this);
    m_list->ItemChosen().Subscribe<&MarketForm::ChooseSelected>(this);

    if (const std::u16string name = model->GetMerchantName(); !name.empty())
        m_form->SetText(name);

    Localizer* localizer = manager->GetLocalizer();
    // Rows must be added in model order with none skipped, because SelectedRow uses the row number
    // as the item index. The two columns share the width as 0.75 and 0.25.
    for (int i = 0; i < model->GetCount(); ++i)
    {
        ListColumn title(model->GetItem(i)->DescribeTitle(localizer), 0.75f, 0);
        ListColumn price(FormatGroupedInteger(model->GetPrice(i)), 0.25f, 2);
        m_list->AddRow({title, price});
    }

    m_button->ButtonClick().Subscribe<&MarketForm::ChooseSelected>(this);
    // Called once by hand so that the description matches the selection the list starts with, or
    // is empty when there is none.
    UpdateDescription();
}

int MarketForm::SelectedRow() const
{
    const std::int32_t selected = m_list->GetSelectedIndex();
    if (selected < 0 || m_model->GetCount() == 0)
        return -1;
    // The model may hold fewer goods than the list has rows. With row 5 selected and 3 goods left
    // this gives 2, the last valid index.
    return std::min(selected, m_model->GetCount() - 1);
}

void MarketForm::UpdateDescription()
{
    const int row = SelectedRow();
    m_description->SetText(row >= 0 ? m_model->GetItem(row)->Describe(m_form->GetManager()->GetLocalizer())
                                    : std::u16string());
}

// Serves both the button and a choice made in the list itself. Without a selection nothing is
// sent.
void MarketForm::ChooseSelected()
{
    if (const int row = SelectedRow(); row >= 0)
        m_model->Buy(row);
}

void MarketForm::OnCloseRequested(EventArgs&)
{
    m_form->Close();
}

// The collector learns of the objects held here through this method, so a new member that points
// to a collected object has to be added too.
void MarketForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
    GC::AddRoot(m_list);
    GC::AddRoot(m_description);
    GC::AddRoot(m_button);
    GC::AddRoot(m_portrait);
    GC::AddRoot(m_model);
}

} // namespace Corvanth
