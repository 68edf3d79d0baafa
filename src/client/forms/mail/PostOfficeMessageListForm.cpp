/*
 * Shows a mailbox model as list rows and hands the player's choices back to it. The constructor
 * builds one row and one MessageListEntry per letter, and the handlers get from a row to its
 * letter through GetEntry, since row numbers and letter indices drift apart once rows are deleted.
 * Choosing a letter without an open window only asks the model to open it; the read window appears
 * later, when the model raises MessageOpened. Window and model close each other, and
 * OnWindowClosed unsubscribes before it closes the model so that the close does not come back.
 */
#include "PostOfficeMessageListForm.h"

#include "MailTexts.h"
#include "PostOfficeComposeForm.h"
#include "PostOfficeReadForm.h"
#include "client/forms/MailMessageItem.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/controls/Button.h"
#include "gui/controls/CheckBox.h"
#include "gui/controls/Grid.h"
#include "gui/controls/Label.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Picture.h"
#include "gui/controls/SForm.h"
#include "net/models/MessageListModel.h"
#include "net/session/GameSession.h"

#include <array>

namespace Corvanth
{
namespace
{

// Same order as the cells array in BuildRow: check box, envelope, parcel, sender, subject, date.
// Both arrays are read with one column number, so they must stay equally long; column 4, the
// subject, gets "1.5*".
constexpr std::array<const char*, 6> kColumnWidths = {"20", "16", "16", "1*", "1.5*", "1.5*"};
constexpr std::uint32_t kLabelWidth = 512;

// The label takes over the list's blitter and font only where the list has them; otherwise it
// keeps its own.
Label* AddRowLabel(ListBox* list, Grid* row, const std::u16string& text)
{
    auto* label = GC::New<Label>(row, text, kLabelWidth);
    if (RenderOperation* blitter = list->GetItemBlitter())
        label->SetBlitter(blitter);
    if (FontSize* font = list->GetFont())
        label->SetFont(font);
    return label;
}

} // namespace

// DeleteChecked reads the check box through the entry, so the entry has to keep it reachable.
void MessageListEntry::Trace()
{
    GC::AddRoot(m_checkBox);
}

PostOfficeMessageListForm* MessageListMonitor::CreateWindow(Element* parent, MessageListModel* model,
                                                            GameSession* session)
{
    // Checked before the layout is loaded, so a null argument throws without leaving new controls
    // under the parent.
    if (parent == nullptr || model == nullptr || session == nullptr)
        ThrowNullPointerException("##variable");
    const ElementKeyMap keys = Element::FromFile(PostOfficeMessageListForm::kLayoutPath, parent);
    return GC::New<PostOfficeMessageListForm>(keys, model, session);
}

// The layout's "Form" is fetched twice, as a Form for the close listener and as an SForm for this
// class. The model is stored before it is checked but not used until the checks below have passed.
PostOfficeMessageListForm::PostOfficeMessageListForm(const ElementKeyMap& keys, MessageListModel* model,
                                                     GameSession* session)
    : WindowCloseListener(FetchControl<Form>(keys, kLayoutPath, "Form")), WindowController(keys),
      m_session(session), m_model(model), m_form(FetchControl<SForm>(keys, kLayoutPath, "Form"))
{
    if (model == nullptr)
        ThrowNullPointerException("model");
    if (session == nullptr)
        ThrowNullPointerException("session");
    AnchorToForm(m_form, this);

    m_messageList = FetchControl<ListBox>(keys, kLayoutPath, "Messages");
    for (int index = 0; index < m_model->GetCount(); ++index)
    {
        CheckBox* checkBox = nullptr;
        Grid* row = BuildRow(m_messageList, m_model, index, checkBox);
        // The entry records the letter's index at load time and never changes it. Later calls pass
        // that index to the model even after other letters were deleted, so the code depends on
        // the model's indices staying put.
        auto* entry = GC::New<MessageListEntry>(checkBox, index);
        m_entries.push_back(entry);
        m_messageList->AddItem(row, entry);
    }
    m_messageList->ItemChosen().Subscribe<&PostOfficeMessageListForm::OpenChosen>(this);

    FetchControl<Button>(keys, kLayoutPath, "Delete")
        ->ButtonClick()
        .Subscribe<&PostOfficeMessageListForm::DeleteChecked>(this);
    FetchControl<Button>(keys, kLayoutPath, "Compose")->ButtonClick().Subscribe<&PostOfficeMessageListForm::Compose>(this);

    // The model is not part of the window, so these two subscriptions have to be matched by the
    // Unsubscribe calls in OnWindowClosed.
    m_model->Closed().Subscribe<&PostOfficeMessageListForm::OnModelClosed>(this);
    m_model->MessageOpened().Subscribe<&PostOfficeMessageListForm::OnMessageOpened>(this);
    m_form->CloseRequested().Subscribe<&PostOfficeMessageListForm::OnCloseRequested>(this);
}

// Builds the row without adding it to the list; the caller does that with AddItem. The check box
// comes back through the reference so the caller can store it in the row's entry.
Grid* PostOfficeMessageListForm::BuildRow(ListBox* list, MessageListModel* model, int index, CheckBox*& checkBox)
{
    Grid* row = list->CreateRow();
    checkBox = GC::New<CheckBox>(row);
    auto* envelope = GC::New<Picture>(row);
    envelope->SetImagePath(model->IsUnopened(index) ? "minicons:mail-unopened@4x.png" : "minicons:mail-open@4x.png");
    // The parcel picture is created even for a letter without a package and just gets no image, so
    // the cells array holds no null and the later columns keep their places.
    auto* parcel = GC::New<Picture>(row);
    if (model->HasPackage(index))
        parcel->SetImagePath("minicons:mail-package@4x.png");
    // Sender and subject are the players' own texts and never read as language keys.
    Label* sender = AddRowLabel(list, row, model->GetFrom(index));
    Label* subject = AddRowLabel(list, row, model->GetSubject(index));
    Label* date = AddRowLabel(list, row, FormatLetterDate(model->GetDate(index), false));
    const std::array<Element*, 6> cells = {checkBox, envelope, parcel, sender, subject, date};
    for (std::size_t column = 0; column < cells.size(); ++column)
    {
        // Each row is a grid of its own, so the definitions are set again for every row; the
        // columns line up only because all rows use the same widths.
        row->SetDefinition(Grid::Columns, static_cast<std::uint32_t>(column), Grid::ParseLength(kColumnWidths[column]));
        row->SetChildColumn(cells[column], static_cast<std::int32_t>(column));
        row->SetChildRow(cells[column], 0);
    }
    return row;
}

// Compares the list's untyped item data with the entries this window made instead of casting it,
// so foreign or missing data gives null. The search is linear over all entries.
MessageListEntry* PostOfficeMessageListForm::GetEntry(std::size_t row) const
{
    if (row >= m_messageList->GetItemCount())
        return nullptr;
    void* data = m_messageList->GetItemData(row);
    for (MessageListEntry* entry : m_entries)
        if (entry == data)
            return entry;
    return nullptr;
}

void PostOfficeMessageListForm::OpenChosen()
{
    const std::int32_t selected = m_messageList->GetSelectedIndex();
    if (selected < 0)
        return;
    MessageListEntry* entry = GetEntry(static_cast<std::size_t>(selected));
    if (entry == nullptr)
        return;
    const int index = entry->GetIndex();
    MessageListModel* model = m_model;
    // Looks among the windows beside this one for the letter. The index is passed along as a
    // 64-bit value and handed back to the lambda, which narrows it to int for the model's
    // comparison.
    const bool focused = FocusMailMessageItem(
        m_form->GetParentElement(),
        [model](GCObject* message, std::int64_t letter)
        { return model->IsMessageFor(static_cast<int>(letter), message); },
        index);
    if (!focused)
        m_model->OpenMessage(index);
}

// Works in two passes because removing a row moves up those below it. With rows 0 and 1 checked,
// removing row 0 at once would put the second letter at row 0 while the loop goes on to row 1,
// skipping it.
void PostOfficeMessageListForm::DeleteChecked()
{
    std::vector<Element*> deleted;
    for (std::size_t row = 0; row < m_messageList->GetItemCount(); ++row)
    {
        MessageListEntry* entry = GetEntry(row);
        if (entry == nullptr || !entry->GetCheckBox()->GetChecked())
            continue;
        deleted.push_back(m_messageList->GetItem(row));
        // The letter comes from the entry, not from the row number: after letters 0 and 1 are
        // gone, row 0 holds letter 2.
        m_model->DeleteMessage(entry->GetIndex());
    }
    // Only the rows go. Their entries stay in m_entries, but GetEntry starts from the list's rows
    // and no longer reaches them.
    for (Element* row : deleted)
        m_messageList->RemoveItem(row);
}

void PostOfficeMessageListForm::Compose()
{
    // Recipient and subject start empty, unlike a reply from the read window. The post office is
    // asked for only when there is a parent to open the window in.
    if (Element* parent = m_form->GetParentElement())
        PostOfficeComposeForm::Open(parent, {}, {}, m_session->OpenPostOffice());
}

void PostOfficeMessageListForm::OnModelClosed()
{
    if (IsOpen())
        m_form->Close();
}

void PostOfficeMessageListForm::OnMessageOpened(MessageListModel*, MailMessageEventArgs& args)
{
    // The letter opens under the same parent as this list, which is where OpenChosen later
    // searches for it.
    if (Element* parent = m_form->GetParentElement())
        PostOfficeReadForm::Open(parent, args.GetMessage(), m_session);
}

void PostOfficeMessageListForm::OnCloseRequested()
{
    m_form->Close();
}

void PostOfficeMessageListForm::OnWindowClosed()
{
    m_model->Closed().Unsubscribe<&PostOfficeMessageListForm::OnModelClosed>(this);
    m_model->MessageOpened().Unsubscribe<&PostOfficeMessageListForm::OnMessageOpened>(this);
    // When the model closed first, OnModelClosed led here, and the check keeps it from being
    // closed a second time.
    if (!m_model->IsClosed())
        m_model->Close();
}

void PostOfficeMessageListForm::Trace()
{
    // This override replaces the Trace of both bases, so each has to be called by name.
    WindowCloseListener::Trace();
    WindowController::Trace();
    GC::AddRoot(m_session);
    GC::AddRoot(m_model);
    GC::AddRoot(m_form);
    GC::AddRoot(m_messageList);
    for (MessageListEntry* entry : m_entries)
        GC::AddRoot(entry);
}

} // namespace Corvanth
