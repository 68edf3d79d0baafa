#pragma once
// The window that shows one delivered letter: sender, subject, date, message and its five
// attachments. A press on an attachment asks the server for it; Reply opens a letter to the
// sender and closes this one. The form carries the letter as its "MailMessage", so the message
// list finds an open letter instead of asking for it again. Kept by its form; main thread.

#include "client/forms/FetchControl.h"
#include "client/forms/WaitState.h"
#include "client/forms/WindowAnchor.h"
#include "core/EventArgs.h"

#include <array>
#include <string>

namespace Corvanth
{

class Element;
class FeatureRequest;
class GameSession;
class ItemDroppingEventArgs;
class Label;
class MailMessageModel;
class QuickAccessTarget;
class SForm;
class TextBox;

class PostOfficeReadForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Post Office/Read/Layout.xml";
    static constexpr std::size_t kSlotCount = 5;

    // The window under parent; a null parent, message or session throws the argument-null error.
    static PostOfficeReadForm* Open(Element* parent, MailMessageModel* message, GameSession* session);
    // The subject of a reply: "Re: " in front unless the subject starts with exactly that.
    static std::u16string ReplySubject(const std::u16string& subject);

    PostOfficeReadForm(const ElementKeyMap& keys, MailMessageModel* message, GameSession* session);

    // What a click on "Reply" does.
    void Reply();

    SForm* GetForm() const { return m_form; }
    MailMessageModel* GetMessage() const { return m_message; }
    QuickAccessTarget* GetAttachmentSlot(std::size_t index) const { return m_attachmentSlots.at(index); }

    std::string_view GetTypeName() const override { return "PostOfficeReadForm"; }
    std::size_t GetSize() const override { return sizeof(PostOfficeReadForm); }
    void Trace() override;

protected:
    ~PostOfficeReadForm() override = default;

private:
    void OnCloseRequested();
    void OnFormClosing();
    void OnItemDropping(ItemDroppingEventArgs& args);
    void OnAttachmentClicked(QuickAccessTarget* sender, HandledEventArgs& args);
    void OnItemsChanged();
    void OnTakeCompleted(FeatureRequest* sender, EventArgs& args);
    void OnTakeFailed(FeatureRequest* sender, TextEventArgs& args);
    void ShowAttachments(bool instant);
    void Forget(FeatureRequest* request);

    SForm* m_form;
    Label* m_senderLabel = nullptr;
    Label* m_dateLabel = nullptr;
    GameSession* m_session;
    std::array<QuickAccessTarget*, kSlotCount> m_attachmentSlots{};
    TextBox* m_messageBox = nullptr;
    Label* m_subjectLabel = nullptr;
    MailMessageModel* m_message;
    WaitState m_wait;
};

} // namespace Corvanth
