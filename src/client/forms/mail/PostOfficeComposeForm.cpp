/*
 * Collects a letter from its controls, keeps the attachments in step with the post-office model
 * and follows the one request that sends it. Slot changes go to the model at once, because it
 * computes the postage; the texts are handed over only in Send. A started request ends in
 * OnSendCompleted or OnSendFailed, and both call Forget before anything else so that Send can run
 * again.
 */
#include "PostOfficeComposeForm.h"

#include "MailTexts.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "game/session/requests/FeatureRequest.h"
#include "game/view/controls/ObjectQuickAccessItem.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/Label.h"
#include "gui/controls/QuickAccessTarget.h"
#include "gui/controls/SForm.h"
#include "gui/controls/TextBox.h"
#include "net/models/PostOfficeModel.h"
#include "world/sprites/Object.h"

#include <algorithm>

namespace Corvanth
{
namespace
{

constexpr const char* kCantSendToSelf = "@lang:Mail.Sending.CantSendToSelf";
constexpr const char* kCantAffordToSend = "@lang:Mail.Sending.CantAffordToSend";
constexpr const char* kRecipientNotFound = "@lang:Mail.Sending.RecipientNotFound";

void FocusThroughParent(Element* box)
{
    // A box without a parent is left alone, as focus is given through the parent.
    if (Element* parent = box->GetParentElement())
        Element::FocusChild(parent, box);
}

} // namespace

PostOfficeComposeForm* PostOfficeComposeForm::Open(Element* parent, const std::u16string& recipient,
                                                   const std::u16string& subject, PostOfficeModel* model)
{
    // Tested before loading, so a null model leaves no orphaned layout under the parent.
    if (parent == nullptr || model == nullptr)
        ThrowNullPointerException("##variable");
    const ElementKeyMap keys = Element::FromFile(kLayoutPath, parent);
    return GC::New<PostOfficeComposeForm>(keys, model, recipient, subject);
}

PostOfficeComposeForm::PostOfficeComposeForm(const ElementKeyMap& keys, PostOfficeModel* model,
                                             const std::u16string& recipient, const std::u16string& subject)
    : WindowController(keys), m_model(model), m_form(FetchControl<SForm>(keys, kLayoutPath, "Form"))
{
    if (model == nullptr)
        ThrowNullPointerException("model");
    AnchorToForm(m_form, this);
    // Needs the form's manager, so it can only be set once the form is fetched.
    m_wait = WaitState(m_form->GetManager());
    m_form->CloseRequested().Subscribe<&PostOfficeComposeForm::OnCloseRequested>(this);
    m_form->Closing().Subscribe<&PostOfficeComposeForm::OnFormClosing>(this);

    m_recipientBox = FetchControl<TextBox>(keys, kLayoutPath, "To");
    m_subjectBox = FetchControl<TextBox>(keys, kLayoutPath, "Subject");
    m_messageBox = FetchControl<TextBox>(keys, kLayoutPath, "Message");
    m_postageLabel = FetchControl<Label>(keys, kLayoutPath, "Postage");
    m_recipientBox->SetText(recipient);
    m_subjectBox->SetText(subject);
    // Focus goes to the first field still to be written: with a recipient but no subject to the
    // subject, with both to the message. Without a recipient it is not moved.
    if (!recipient.empty())
        FocusThroughParent(subject.empty() ? m_subjectBox : m_messageBox);

    // The layout counts from 1 and the model from 0: "Item Slot 1" lands at place 0 of
    // m_attachmentSlots, and that place is the number SetAttachment gets. The layout must hold a
    // slot for each attachment the model allows.
    for (int slot = 1; slot <= m_model->GetAttachmentCount(); ++slot)
    {
        auto* target = FetchControl<QuickAccessTarget>(keys, kLayoutPath, "Item Slot " + IntToString(slot));
        target->ItemDropping.Subscribe<&PostOfficeComposeForm::OnItemDropping>(this);
        target->ItemActivating.Subscribe<&PostOfficeComposeForm::OnAttachmentClicked>(this);
        target->ItemChanged.Subscribe<&PostOfficeComposeForm::OnAttachmentChanged>(this);
        m_attachmentSlots.push_back(target);
    }

    FetchControl<Button>(keys, kLayoutPath, "Send")->ButtonClick().Subscribe<&PostOfficeComposeForm::Send>(this);
    UpdatePostage();
}

void PostOfficeComposeForm::OnCloseRequested()
{
    m_form->Close();
}

void PostOfficeComposeForm::OnFormClosing()
{
    // The send goes on without the window; only the busy state is the window's to end.
    m_wait.End();
}

void PostOfficeComposeForm::OnItemDropping(ItemDroppingEventArgs& args)
{
    if (args.GetItem() == nullptr)
        return;
    // Something that is no Object, or that the model will not attach, is marked handled here; an
    // item that may be attached passes on untouched.
    Object* object = AsObject(args.GetItem());
    if (object == nullptr || !m_model->CanAttach(object))
        args.MarkHandled();
}

void PostOfficeComposeForm::OnAttachmentChanged(QuickAccessZone* sender, EventArgs&)
{
    const auto found = std::find(m_attachmentSlots.begin(), m_attachmentSlots.end(), sender);
    if (found == m_attachmentSlots.end())
        return;
    Object* object = sender->GetItem() != nullptr ? AsObject(sender->GetItem()) : nullptr;
    // Checked again for what reaches the slot; a refused item is recorded in the model as no
    // attachment.
    if (object != nullptr && !m_model->CanAttach(object))
        object = nullptr;
    m_model->SetAttachment(static_cast<int>(found - m_attachmentSlots.begin()), object);
    if (object != nullptr)
    {
        // One inventory item sits in one slot at a time; emptying a slot clears its model slot
        // through that slot's own change.
        for (QuickAccessTarget* other : m_attachmentSlots)
            if (other != sender && other->GetItem() != nullptr && AsObject(other->GetItem()) == object)
                other->SetItem(nullptr);
    }
    // Last, so that the label counts the slots emptied above.
    UpdatePostage();
}

void PostOfficeComposeForm::OnAttachmentClicked(QuickAccessTarget* sender, HandledEventArgs& args)
{
    // A click takes the attachment out; the model hears of it through the slot's ItemChanged.
    if (std::find(m_attachmentSlots.begin(), m_attachmentSlots.end(), sender) != m_attachmentSlots.end())
        sender->SetItem(nullptr);
    UpdatePostage();
    // The item's own action does not run from a letter.
    args.MarkHandled();
}

void PostOfficeComposeForm::Send()
{
    // Stays set until Forget runs, so clicks during a pending send do nothing.
    if (m_request != nullptr)
        return;
    const std::u16string recipient = m_recipientBox->GetText();
    // Trimmed only for this test; the model gets the recipient as typed. A box of blanks is
    // cleared and focused, and no request starts.
    if (Trim(recipient).empty())
    {
        m_recipientBox->Clear();
        FocusThroughParent(m_recipientBox);
        return;
    }
    // From here each way out must end the wait: Fail does on a refusal, the two handlers do once
    // the request is answered.
    m_wait.Begin();
    m_model->SetRecipient(recipient);
    m_model->SetSubject(m_subjectBox->GetText());
    m_model->SetMessage(m_messageBox->GetText());
    std::string error;
    // A null result, or one that is no FeatureRequest, counts as a refusal, with the reason in
    // error.
    auto* request = dynamic_cast<FeatureRequest*>(m_model->Send(error));
    if (request == nullptr)
    {
        Fail(error);
        return;
    }
    m_request = request;
    request->Completed().Subscribe<&PostOfficeComposeForm::OnSendCompleted>(this);
    request->Failed().Subscribe<&PostOfficeComposeForm::OnSendFailed>(this);
}

void PostOfficeComposeForm::OnSendCompleted(FeatureRequest* sender, EventArgs&)
{
    // Done before Close, so the form no longer counts as sending while it closes.
    Forget(sender);
    m_wait.End();
    m_form->Close();
}

void PostOfficeComposeForm::OnSendFailed(FeatureRequest* sender, TextEventArgs& args)
{
    Forget(sender);
    Fail(args.GetText());
}

void PostOfficeComposeForm::Fail(const std::string& text)
{
    m_wait.End();
    // Both errors concern the recipient, so the cursor returns there; a lack of money leaves the
    // focus where it was.
    if (text == kRecipientNotFound || text == kCantSendToSelf)
        FocusThroughParent(m_recipientBox);
    // The listed keys are the ones that get localized; other text is shown literally. Nothing
    // appears if the form has lost its parent by now.
    ShowMailFailure(m_form, text, {kCantSendToSelf, kCantAffordToSend, kRecipientNotFound});
}

void PostOfficeComposeForm::Forget(FeatureRequest* request)
{
    if (request == nullptr)
        return;
    // Both handlers are removed whichever one ran, so an answered request no longer refers to this
    // window.
    request->Completed().Unsubscribe<&PostOfficeComposeForm::OnSendCompleted>(this);
    request->Failed().Unsubscribe<&PostOfficeComposeForm::OnSendFailed>(this);
    if (request == m_request)
        m_request = nullptr;
}

void PostOfficeComposeForm::UpdatePostage()
{
    // The amount comes from the model, so a slot change has to reach SetAttachment before this is
    // called.
    m_postageLabel->SetText(FormatGroupedInteger(m_model->GetPostage()));
}

void PostOfficeComposeForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_model);
    GC::AddRoot(m_form);
    GC::AddRoot(m_recipientBox);
    GC::AddRoot(m_subjectBox);
    GC::AddRoot(m_messageBox);
    GC::AddRoot(m_postageLabel);
    for (QuickAccessTarget* slot : m_attachmentSlots)
        GC::AddRoot(slot);
    // The wait state is a plain member, so the manager it holds is reported here.
    GC::AddRoot(m_wait.GetManager());
    // Keeps the pending request reachable until it is answered.
    GC::AddRoot(m_request);
}

} // namespace Corvanth
