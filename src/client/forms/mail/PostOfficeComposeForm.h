#pragma once
// The window that writes one letter: recipient, subject, message and up to five inventory items
// as attachments with their postage. Send hands everything to the post-office model and waits,
// with the busy cursor, for the server's answer: the window closes on success and shows the
// refusal otherwise. Kept by its form; main thread.

#include "client/forms/FetchControl.h"
#include "client/forms/WaitState.h"
#include "client/forms/WindowAnchor.h"
#include "core/EventArgs.h"

#include <string>
#include <vector>

namespace Corvanth
{

class Element;
class FeatureRequest;
class Form;
class ItemDroppingEventArgs;
class Label;
class PostOfficeModel;
class QuickAccessTarget;
class QuickAccessZone;
class SForm;
class TextBox;

class PostOfficeComposeForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Post Office/Compose/Layout.xml";

    // The window under parent; a null parent or model throws the argument-null error.
    static PostOfficeComposeForm* Open(Element* parent, const std::u16string& recipient, const std::u16string& subject,
                                       PostOfficeModel* model);

    PostOfficeComposeForm(const ElementKeyMap& keys, PostOfficeModel* model, const std::u16string& recipient,
                          const std::u16string& subject);

    // What a click on "Send" does.
    void Send();

    SForm* GetForm() const { return m_form; }
    TextBox* GetRecipientBox() const { return m_recipientBox; }
    TextBox* GetSubjectBox() const { return m_subjectBox; }
    TextBox* GetMessageBox() const { return m_messageBox; }
    Label* GetPostageLabel() const { return m_postageLabel; }
    QuickAccessTarget* GetAttachmentSlot(std::size_t index) const { return m_attachmentSlots.at(index); }
    std::size_t GetAttachmentSlotCount() const { return m_attachmentSlots.size(); }
    PostOfficeModel* GetModel() const { return m_model; }
    bool IsSending() const { return m_request != nullptr; }

    std::string_view GetTypeName() const override { return "PostOfficeComposeForm"; }
    std::size_t GetSize() const override { return sizeof(PostOfficeComposeForm); }
    void Trace() override;

protected:
    ~PostOfficeComposeForm() override = default;

private:
    void OnCloseRequested();
    void OnFormClosing();
    void OnItemDropping(ItemDroppingEventArgs& args);
    void OnAttachmentChanged(QuickAccessZone* sender, EventArgs& args);
    void OnAttachmentClicked(QuickAccessTarget* sender, HandledEventArgs& args);
    void OnSendCompleted(FeatureRequest* sender, EventArgs& args);
    void OnSendFailed(FeatureRequest* sender, TextEventArgs& args);
    void Fail(const std::string& text);
    void Forget(FeatureRequest* request);
    void UpdatePostage();

    PostOfficeModel* m_model;
    SForm* m_form;
    TextBox* m_recipientBox = nullptr;
    TextBox* m_subjectBox = nullptr;
    TextBox* m_messageBox = nullptr;
    Label* m_postageLabel = nullptr;
    std::vector<QuickAccessTarget*> m_attachmentSlots;
    WaitState m_wait;
    // Mended: the one send in flight; another click is ignored until it is answered, so a letter
    // (and its postage) goes out once.
    FeatureRequest* m_request = nullptr;
};

} // namespace Corvanth
