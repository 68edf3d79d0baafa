/*
 * Shows one guild's title, hall, decrees and members, and turns button clicks into calls on the
 * guild model. The model's role flags choose the layout and the controls that are wired. Data
 * flows one way: handlers send commands or open another window, and the lists and labels are
 * redrawn when the model raises its events. Rows carry model indices, which the handlers read back
 * from the selection. Form and model close each other, with a check that stops the round trip.
 */
#include "GuildInformationForm.h"

#include "BuyGuildHallForm.h"
#include "GuildDecreesForm.h"
#include "GuildListRows.h"
#include "GuildSecurityForm.h"
#include "ListApplicantsForm.h"
#include "client/forms/FetchControl.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/Grid.h"
#include "gui/controls/Label.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Picture.h"
#include "gui/controls/SForm.h"
#include "net/models/GuildModel.h"

#include <string>

namespace Corvanth
{
namespace
{

constexpr std::uint32_t kNameWidth = 512;
// Equals the "80" given to the rank column in FillMembers; change the two together.
constexpr std::uint32_t kRankWidth = 80;

// Asked in Open for the layout and again in the constructor for the controls, so the status must
// not change in between, or controls would be looked up in the wrong layout.
bool IsLeader(const GuildModel* model)
{
    return model->GetFirstStatus() != 0;
}

bool IsOutsider(const GuildModel* model)
{
    return model->GetThirdStatus() != 0;
}

// A row of the list: an icon (none for an empty name) and the labels of the other columns.
Grid* CreateIconRow(ListBox* list, const std::string& icon, const char* iconColumn)
{
    Grid* row = list->CreateRow();
    auto* picture = GC::New<Picture>(row);
    // The picture is added even without an image, so column 0 is always taken and the labels start
    // at column 1.
    if (!icon.empty())
        picture->SetImage(list->GetManager()->GetImage(icon));
    row->SetColumnDefinition(0, iconColumn);
    row->SetChildColumn(picture, 0);
    row->SetChildRow(picture, 0);
    return row;
}

Label* AddLabel(ListBox* list, Grid* row, std::int32_t column, const std::u16string& text,
                std::uint32_t width)
{
    auto* label = GC::New<Label>(row, text, width);
    // The list's blitter and font are applied only when it has them; otherwise the label keeps
    // what it was built with.
    if (RenderOperation* blitter = list->GetItemBlitter())
        label->SetBlitter(blitter);
    if (FontSize* font = list->GetFont())
        label->SetFont(font);
    row->SetChildColumn(label, column);
    row->SetChildRow(label, 0);
    return label;
}

} // namespace

GuildInformationForm* GuildInformationForm::Open(GuildModel* model, Element* parent)
{
    if (model == nullptr || parent == nullptr)
        ThrowNullPointerException("##variable");
    // The leader test comes first, so a model with both statuses set gets the leader layout. With
    // neither set it gets the member layout.
    const char* layout = IsLeader(model)     ? kLeaderLayoutPath
                         : IsOutsider(model) ? kOutsiderLayoutPath
                                             : kMemberLayoutPath;
    return GC::New<GuildInformationForm>(Element::FromFile(layout, parent), layout, model);
}

GuildInformationForm::GuildInformationForm(const ElementKeyMap& keys, const char* layoutPath,
                                           GuildModel* model)
    : WindowController(keys), m_form(FetchControl<SForm>(keys, layoutPath, "Form")), m_model(model)
{
    if (model == nullptr)
        ThrowNullPointerException("model");
    AnchorToForm(m_form, this);
    // Each event refreshes only the part it concerns: Changed the decrees, StatusChanged the hall,
    // MembersChanged the members and TextsChanged the title.
    m_model->Closed().Subscribe<&GuildInformationForm::OnModelClosed>(this);
    m_model->Changed().Subscribe<&GuildInformationForm::FillDecrees>(this);
    m_model->RequestListOpened().Subscribe<&GuildInformationForm::OnApplicantsReceived>(this);
    m_model->StatusChanged().Subscribe<&GuildInformationForm::UpdateHall>(this);
    m_model->OfferListOpened().Subscribe<&GuildInformationForm::OnHallsReceived>(this);
    m_model->MembersChanged().Subscribe<&GuildInformationForm::FillMembers>(this);
    m_model->TextsChanged().Subscribe<&GuildInformationForm::OnNameChanged>(this);

    m_form->CloseRequested().Subscribe<&GuildInformationForm::OnCloseRequested>(this);
    m_form->Closed().Subscribe<&GuildInformationForm::OnFormClosed>(this);
    // The refresh handlers subscribed above use these three controls unchecked, so no model event
    // may arrive before they are set.
    m_decrees = FetchControl<ListBox>(keys, layoutPath, "Decrees");
    m_hall = FetchControl<Label>(keys, layoutPath, "Guild Hall Name");
    m_members = FetchControl<ListBox>(keys, layoutPath, "Members");

    // The role as it stands now decides the controls for the window's whole life.
    if (!IsOutsider(m_model))
        FetchControl<Button>(keys, layoutPath, "Resign")
            ->ButtonClick()
            .Subscribe<&GuildInformationForm::OnResign>(this);
    if (IsLeader(m_model))
    {
        m_buy = FetchControl<Button>(keys, layoutPath, "Buy Guild Hall");
        m_sell = FetchControl<Button>(keys, layoutPath, "Sell Guild Hall");
        m_buy->ButtonClick().Subscribe<&GuildInformationForm::OnBuyHall>(this);
        m_sell->ButtonClick().Subscribe<&GuildInformationForm::OnSellHall>(this);
        FetchControl<Button>(keys, layoutPath, "Add Decree")
            ->ButtonClick()
            .Subscribe<&GuildInformationForm::OnAddDecree>(this);
        FetchControl<Button>(keys, layoutPath, "Remove Decree")
            ->ButtonClick()
            .Subscribe<&GuildInformationForm::OnRemoveDecree>(this);
        FetchControl<Button>(keys, layoutPath, "Applicants")
            ->ButtonClick()
            .Subscribe<&GuildInformationForm::OnApplicants>(this);
        FetchControl<Button>(keys, layoutPath, "Kick Member")
            ->ButtonClick()
            .Subscribe<&GuildInformationForm::OnKickMember>(this);
        FetchControl<Button>(keys, layoutPath, "Rankings")
            ->ButtonClick()
            .Subscribe<&GuildInformationForm::OnRankings>(this);
    }

    // The events report later changes only, so the first contents are filled in by hand, after all
    // controls are fetched.
    FillDecrees();
    m_form->SetText(m_model->GetFirstText());
    UpdateHall();
    FillMembers();
}

// Windows opened from here become siblings of this form rather than its children. The parent is
// read at each call, so the form must still be attached to it.
Element* GuildInformationForm::GetWindowParent() const
{
    return m_form->GetParentElement();
}

void GuildInformationForm::FillDecrees()
{
    GuiManager* manager = m_decrees->GetManager();
    // The list is rebuilt whole, because a change in the model can shift the indices stored in the
    // old rows.
    m_decrees->Clear();
    const auto order = OrderByName<NameOrder>(m_model->GetEntryCount(),
                                              [this](int index) { return m_model->GetEntryName(index); });
    for (const auto& [name, index] : order)
    {
        std::u16string text;
        std::string icon;
        // These kinds are numbered differently from those GuildDecreesForm sends: alliance is 0
        // here but 2 there, while war is 1 in both.
        switch (m_model->GetEntryKind(index))
        {
        case 0:
            text = manager->Localize("@lang:Guilds/Declarations/Alliance");
            icon = kAllianceIcon;
            break;
        case 1:
            text = manager->Localize("@lang:Guilds/Declarations/War");
            icon = kWarIcon;
            break;
        default:
            // An unknown kind still gets a row, without an icon, so that it can be selected and
            // removed like the others.
            text = u"? {Guild}";
            break;
        }
        // The name goes on a second line: an alliance with "Red Hand" shows the localized word for
        // alliance above "Red Hand".
        text += u"\n" + name;
        Grid* row = CreateIconRow(m_decrees, icon, "20");
        AddLabel(m_decrees, row, 1, text, kNameWidth);
        row->SetColumnDefinition(1, "1*");
        m_decrees->AddItem(row, ModelIndexData(index));
    }
}

void GuildInformationForm::FillMembers()
{
    GuiManager* manager = m_members->GetManager();
    m_members->Clear();
    const auto order = OrderByName<NameOrder>(m_model->GetMemberCount(),
                                              [this](int index) { return m_model->GetMemberName(index); });
    for (const auto& [name, index] : order)
    {
        // The model supplies a text key for the rank, which is localized at each refill.
        const std::u16string rank = manager->Localize(m_model->GetMemberRankText(index));
        Grid* row = CreateIconRow(m_members, m_model->GetMemberRankIcon(index), "18");
        AddLabel(m_members, row, 1, name, kNameWidth);
        AddLabel(m_members, row, 2, rank, kRankWidth)->SetTextAlignment(TextAlignment::Right);
        row->SetColumnDefinition(1, "1*");
        row->SetColumnDefinition(2, "80");
        m_members->AddItem(row, ModelIndexData(index));
    }
}

void GuildInformationForm::UpdateHall()
{
    m_hall->SetText(m_model->GetSecondText());
    // Exactly one of the two buttons is visible: with a hall "Sell", without one "Buy". Both
    // pointers are set for a leader only, hence the null checks.
    const bool hasHall = m_model->HasSecondText();
    if (m_buy != nullptr)
        m_buy->SetVisibility(hasHall ? Visibility::Collapsed : Visibility::Visible);
    if (m_sell != nullptr)
        m_sell->SetVisibility(hasHall ? Visibility::Visible : Visibility::Collapsed);
}

void GuildInformationForm::OnModelClosed()
{
    m_form->Close();
}

void GuildInformationForm::OnApplicantsReceived(GuildRequestListEventArgs& args)
{
    ListApplicantsForm::Open(GetWindowParent(), args.GetList());
}

void GuildInformationForm::OnHallsReceived(GuildOfferListEventArgs& args)
{
    BuyGuildHallForm::Open(GetWindowParent(), args.GetList());
}

void GuildInformationForm::OnNameChanged()
{
    m_form->SetText(m_model->GetFirstText());
}

void GuildInformationForm::OnCloseRequested()
{
    m_form->Close();
}

void GuildInformationForm::OnFormClosed()
{
    // If the model closed first, OnModelClosed closed the form and the check ends the chain here.
    // If the form closed first, the model is closed now and its Closed event can call Close on the
    // form once more.
    if (!m_model->IsClosed())
        m_model->Close();
}

void GuildInformationForm::OnResign()
{
    // Leave goes out while the model is still open; closing the form closes the model.
    m_model->Leave();
    m_form->Close();
}

void GuildInformationForm::OnBuyHall()
{
    // The hall is tested again at the click, whatever the button showed. No window opens here: the
    // offers appear when the model raises OfferListOpened.
    if (!m_model->HasSecondText())
        m_model->SendSecondCommand();
}

void GuildInformationForm::OnSellHall()
{
    if (m_model->HasSecondText())
        m_model->SendThirdCommand();
}

void GuildInformationForm::OnAddDecree()
{
    GuildDecreesForm::Open(GetWindowParent(), m_model);
}

void GuildInformationForm::OnRemoveDecree()
{
    const int index = SelectedModelIndex(m_decrees);
    // The row stays until the model raises Changed and FillDecrees rebuilds the list. Without a
    // selection the index is negative and nothing is sent.
    if (index >= 0)
        m_model->ChooseEntry(index);
}

void GuildInformationForm::OnApplicants()
{
    // Only asks for the list; OnApplicantsReceived opens the window once the model delivers it.
    m_model->SendFirstCommand();
}

void GuildInformationForm::OnKickMember()
{
    const int index = SelectedModelIndex(m_members);
    // As with decrees, the list is not touched here but refilled on MembersChanged.
    if (index >= 0)
        m_model->RemoveMember(index);
}

void GuildInformationForm::OnRankings()
{
    const int index = SelectedModelIndex(m_members);
    // The window receives the member's index in the model, not the row number: if member 4 is
    // sorted to the top, 4 is passed.
    if (index >= 0)
        GuildSecurityForm::Open(GetWindowParent(), m_model, index);
}

void GuildInformationForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_decrees);
    GC::AddRoot(m_form);
    GC::AddRoot(m_model);
    GC::AddRoot(m_hall);
    GC::AddRoot(m_members);
    // Both buttons stay null for anyone but a leader, so AddRoot is called with null then.
    GC::AddRoot(m_buy);
    GC::AddRoot(m_sell);
}

} // namespace Corvanth
