#pragma once
// The window of one conversation with a non-player character, built in code: the speaker's
// portrait, the speech and the reply options, one of which is sent back once. The lower game
// toolbar holds the current one and closes it when the conversation ends or another begins.
// Collectable; main thread.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"

#include <cstdint>

namespace Corvanth
{

class Element;
class ListBox;
class NpcDialogueModel;
class PortraitViewContainer;
class SForm;
class TextBox;

class ChatBubble : public virtual GCObject
{
public:
    using ClosedEvent = Event<ChatBubble, EventArgs>;

    static constexpr float kTextWidth = 340.0f;
    static constexpr float kTextHeight = 135.0f;
    static constexpr float kOptionsHeight = 120.0f;
    static constexpr float kIconColumn = 21.0f;
    static constexpr const char* kIcon = "minicons:chat-bubble@4x.png";
    static constexpr const char* kStrongStyle = "Strong";

    // Builds and shows the window under parent; a null conversation or a parent that cannot
    // hold a form throws the argument-null error.
    ChatBubble(NpcDialogueModel* conversation, Element* parent);

    virtual SForm* GetForm() const { return m_form; }
    // Closes the form and raises Closed; sends no reply.
    virtual void Close();
    virtual void RaiseClosed(EventArgs& args);

    NpcDialogueModel* GetConversation() const { return m_conversation; }
    TextBox* GetTextBox() const { return m_text; }
    ListBox* GetOptionList() const { return m_options; }
    // Null when the speaker shows no portrait.
    PortraitViewContainer* GetPortrait() const { return m_portrait; }
    // -1 when no option is the default.
    std::int32_t GetDefaultOption() const { return m_defaultOption; }

    ClosedEvent& Closed() { return m_closed; }

    std::string_view GetTypeName() const override { return "ChatBubble"; }
    std::size_t GetSize() const override { return sizeof(ChatBubble); }
    void Trace() override;

protected:
    ~ChatBubble() override = default;

private:
    void FillOptions(bool withIcons);
    void OnCloseRequested();
    void OnOptionChosen();

    NpcDialogueModel* m_conversation;
    SForm* m_form = nullptr;
    TextBox* m_text = nullptr;
    ListBox* m_options = nullptr;
    PortraitViewContainer* m_portrait = nullptr;
    std::int32_t m_defaultOption = -1;
    bool m_shut = false;
    ClosedEvent m_closed;
};

} // namespace Corvanth
