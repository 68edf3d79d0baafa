#pragma once
// The mailbox as the server listed it: one row per letter with a check box, the envelope, a
// parcel for letters with attachments, sender, subject and date. Choosing a row opens the
// letter (or focuses its open window), Delete removes the checked letters, Compose starts a new
// one. One window per list model; the two close together. Kept by its form; main thread.

#include "client/WindowCloseListener.h"
#include "client/forms/FetchControl.h"
#include "client/forms/WindowAnchor.h"
#include "core/EventArgs.h"

#include <vector>

namespace Corvanth
{

class CheckBox;
class Element;
class GameSession;
class Grid;
class ListBox;
class MailMessageEventArgs;
class MessageListModel;
class SForm;

// The item data of one row: its check box and the model index of its letter.
class MessageListEntry final : public GCObject
{
public:
    MessageListEntry(CheckBox* checkBox, int index) : m_checkBox(checkBox), m_index(index) {}

    CheckBox* GetCheckBox() const { return m_checkBox; }
    int GetIndex() const { return m_index; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(MessageListEntry); }

protected:
    ~MessageListEntry() override = default;

private:
    CheckBox* m_checkBox;
    int m_index;
};

class PostOfficeMessageListForm final : public WindowCloseListener, public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Post Office/Message List/Layout.xml";

    // A null model or session throws the argument-null error.
    PostOfficeMessageListForm(const ElementKeyMap& keys, MessageListModel* model, GameSession* session);

    // The row of letter index as the list builds it, under the list's item panel.
    static Grid* BuildRow(ListBox* list, MessageListModel* model, int index, CheckBox*& checkBox);

    // What choosing a row, Delete and Compose do.
    void OpenChosen();
    void DeleteChecked();
    void Compose();

    SForm* GetForm() const { return m_form; }
    ListBox* GetMessageList() const { return m_messageList; }
    MessageListModel* GetModel() const { return m_model; }
    // The entry of a row, or null for a row that is not a letter's.
    MessageListEntry* GetEntry(std::size_t row) const;

    std::string_view GetTypeName() const override { return "PostOfficeMessageListForm"; }
    std::size_t GetSize() const override { return sizeof(PostOfficeMessageListForm); }
    void Trace() override;

protected:
    ~PostOfficeMessageListForm() override = default;
    // Closing the window closes the list model.
    void OnWindowClosed() override;

private:
    void OnCloseRequested();
    void OnModelClosed();
    void OnMessageOpened(MessageListModel* sender, MailMessageEventArgs& args);

    GameSession* m_session;
    MessageListModel* m_model;
    SForm* m_form;
    ListBox* m_messageList = nullptr;
    // The rows' entries, kept here since the list holds its item data untraced.
    std::vector<MessageListEntry*> m_entries;
};

// Opens the mailbox window of a list model.
class MessageListMonitor
{
public:
    MessageListMonitor() = delete;

    // A null parent, model or session throws the argument-null error.
    static PostOfficeMessageListForm* CreateWindow(Element* parent, MessageListModel* model, GameSession* session);
};

} // namespace Corvanth
