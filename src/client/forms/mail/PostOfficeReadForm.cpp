/*
 * Shows one delivered letter and lets the player take its attachments or reply. The texts are set
 * once in the constructor; afterwards only the attachment slots follow the model, through its
 * Changed event and ShowAttachments. A click on a filled slot starts a request and the busy state,
 * and the request's completion or failure ends it. Those handlers do not touch the slots
 * themselves: a taken item disappears when the model reports the change.
 */
#include "PostOfficeReadForm.h"

#include "MailTexts.h"
#include "PostOfficeComposeForm.h"
#include "client/forms/MailMessageItem.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "game/model/items/ItemData.h"
#include "game/session/requests/FeatureRequest.h"
#include "game/view/controls/ItemQuickAccessItem.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/Label.h"
#include "gui/controls/QuickAccessTarget.h"
#include "gui/controls/SForm.h"
#include "gui/controls/TextBox.h"
#include "net/models/MailMessageModel.h"
#include "net/session/GameSession.h"

#include <algorithm>

namespace Corvanth
{
namespace
{

constexpr const char* kNoRoom = "@lang:Inventory/No Room";
constexpr std::u16string_view kReplyPrefix = u"Re: ";

// The item data a slot shows, none when it is empty.
Model::ItemData* ShownItem(const QuickAccessTarget* slot)
{
    // The cast gives null both for an empty slot and for an item of another kind, so the two count
    // as showing nothing.
    const auto* item = dynamic_cast<const ItemQuickAccessItem*>(slot->GetItem());
    return item != nullptr ? item->GetItem() : nullptr;
}

} // namespace

PostOfficeReadForm* PostOfficeReadForm::Open(Element* parent, MailMessageModel* message, GameSession* session)
{
    if (parent == nullptr || message == nullptr || session == nullptr)
        ThrowNullPointerException("##variable");
    const ElementKeyMap keys = Element::FromFile(kLayoutPath, parent);
    return GC::New<PostOfficeReadForm>(keys, message, session);
}

// Keeps repeated replies from piling up prefixes. "Trade" becomes "Re: Trade" and then stays so,
// but the comparison is exact: "RE: Trade" becomes "Re: RE: Trade", and an empty subject becomes
// the bare prefix.
std::u16string PostOfficeReadForm::ReplySubject(const std::u16string& subject)
{
    if (subject.starts_with(kReplyPrefix))
        return subject;
    return std::u16string(kReplyPrefix) + subject;
}

PostOfficeReadForm::PostOfficeReadForm(const ElementKeyMap& keys, MailMessageModel* message, GameSession* session)
    : WindowController(keys), m_form(FetchControl<SForm>(keys, kLayoutPath, "Form")), m_session(session),
      m_message(message)
{
    if (session == nullptr)
        ThrowNullPointerException("session");
    if (message == nullptr)
        ThrowNullPointerException("message");
    AnchorToForm(m_form, this);
    // The busy state needs the form's manager, so it is set up only after the checks and before
    // any handler that could begin or end it is connected.
    m_wait = WaitState(m_form->GetManager());
    SetMailMessage(m_form, message);
    m_form->CloseRequested().Subscribe<&PostOfficeReadForm::OnCloseRequested>(this);
    m_form->Closing().Subscribe<&PostOfficeReadForm::OnFormClosing>(this);

    // The letter's texts are the sender's own and are shown as they came, never as language keys.
    m_senderLabel = FetchControl<Label>(keys, kLayoutPath, "From");
    m_subjectLabel = FetchControl<Label>(keys, kLayoutPath, "Subject");
    m_messageBox = FetchControl<TextBox>(keys, kLayoutPath, "Message");
    m_dateLabel = FetchControl<Label>(keys, kLayoutPath, "Date");
    m_senderLabel->SetText(message->GetFrom());
    m_subjectLabel->SetText(message->GetSubject());
    m_messageBox->SetText(message->GetMessage());
    m_dateLabel->SetText(FormatLetterDate(message->GetDate(), true));

    for (std::size_t slot = 0; slot < kSlotCount; ++slot)
    {
        // The layout counts its slots from 1 and the array from 0: array slot 0 is "Item Slot 1"
        // and slot 4 is "Item Slot 5".
        auto* target = FetchControl<QuickAccessTarget>(keys, kLayoutPath,
                                                       "Item Slot " + IntToString(static_cast<int>(slot + 1)));
        target->ItemDropping.Subscribe<&PostOfficeReadForm::OnItemDropping>(this);
        target->ItemActivating.Subscribe<&PostOfficeReadForm::OnAttachmentClicked>(this);
        m_attachmentSlots[slot] = target;
    }

    FetchControl<Button>(keys, kLayoutPath, "Reply")->ButtonClick().Subscribe<&PostOfficeReadForm::Reply>(this);
    // The first fill is made directly, as the letter may already hold attachments and no Changed
    // event announces them. It passes true for instant, later updates pass false.
    ShowAttachments(true);
    m_message->Changed().Subscribe<&PostOfficeReadForm::OnItemsChanged>(this);
}

void PostOfficeReadForm::OnCloseRequested()
{
    m_form->Close();
}

void PostOfficeReadForm::OnFormClosing()
{
    // A take in flight is not cancelled; the window only ends its own busy state.
    m_wait.End();
    m_message->Changed().Unsubscribe<&PostOfficeReadForm::OnItemsChanged>(this);
}

void PostOfficeReadForm::OnItemDropping(ItemDroppingEventArgs& args)
{
    // Nothing goes into a letter that has been delivered.
    args.MarkHandled();
}

// Finds the clicked slot by its address; its place in the array is the attachment index sent to
// the model, so a click on "Item Slot 3" asks for attachment 2. An empty slot sends nothing,
// though the click still counts as handled.
void PostOfficeReadForm::OnAttachmentClicked(QuickAccessTarget* sender, HandledEventArgs& args)
{
    args.MarkHandled();
    const auto found = std::find(m_attachmentSlots.begin(), m_attachmentSlots.end(), sender);
    if (found == m_attachmentSlots.end() || sender->GetItem() == nullptr)
        return;
    m_wait.Begin();
    auto* request = dynamic_cast<FeatureRequest*>(
        m_message->RequestAttachment(static_cast<int>(found - m_attachmentSlots.begin())));
    // Without a request neither Completed nor Failed will arrive, so the busy state begun above
    // has to end here.
    if (request == nullptr)
    {
        m_wait.End();
        return;
    }
    request->Completed().Subscribe<&PostOfficeReadForm::OnTakeCompleted>(this);
    request->Failed().Subscribe<&PostOfficeReadForm::OnTakeFailed>(this);
}

void PostOfficeReadForm::OnItemsChanged()
{
    ShowAttachments(false);
}

void PostOfficeReadForm::OnTakeCompleted(FeatureRequest* sender, EventArgs&)
{
    Forget(sender);
    m_wait.End();
}

void PostOfficeReadForm::OnTakeFailed(FeatureRequest* sender, TextEventArgs& args)
{
    Forget(sender);
    m_wait.End();
    ShowMailFailure(m_form, args.GetText(), {kNoRoom});
}

// A request ends in either completion or failure, so both subscriptions are dropped together;
// otherwise the one that did not fire would stay behind.
void PostOfficeReadForm::Forget(FeatureRequest* request)
{
    if (request == nullptr)
        return;
    request->Completed().Unsubscribe<&PostOfficeReadForm::OnTakeCompleted>(this);
    request->Failed().Unsubscribe<&PostOfficeReadForm::OnTakeFailed>(this);
}

void PostOfficeReadForm::ShowAttachments(bool instant)
{
    GuiManager* manager = m_form->GetManager();
    for (std::size_t slot = 0; slot < kSlotCount; ++slot)
    {
        auto* item = dynamic_cast<Model::ItemData*>(m_message->GetAttachment(static_cast<int>(slot)));
        // Compares object identity, so a slot whose item is still the same object keeps its
        // wrapper, and an empty slot stays untouched when the letter has nothing there. If only
        // attachment 2 was taken, SetItem runs once, with null for that slot.
        if (ShownItem(m_attachmentSlots[slot]) == item)
            continue;
        m_attachmentSlots[slot]->SetItem(item != nullptr ? GC::New<ItemQuickAccessItem>(manager, item) : nullptr,
                                         instant);
    }
}

// Takes sender and subject from the labels as shown. Without a parent it returns early and this
// window stays open; otherwise the compose window is opened before this one closes.
void PostOfficeReadForm::Reply()
{
    const std::u16string sender = m_senderLabel->GetText();
    const std::u16string subject = ReplySubject(m_subjectLabel->GetText());
    Element* parent = m_form->GetParentElement();
    if (parent == nullptr)
        return;
    PostOfficeComposeForm::Open(parent, sender, subject, m_session->OpenPostOffice());
    m_form->Close();
}

void PostOfficeReadForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
    GC::AddRoot(m_senderLabel);
    GC::AddRoot(m_dateLabel);
    GC::AddRoot(m_session);
    for (QuickAccessTarget* slot : m_attachmentSlots)
        GC::AddRoot(slot);
    GC::AddRoot(m_messageBox);
    GC::AddRoot(m_subjectLabel);
    GC::AddRoot(m_message);
    // The wait state is a plain member rather than a collected object, so the manager it refers to
    // is marked through it.
    GC::AddRoot(m_wait.GetManager());
}

} // namespace Corvanth
