#pragma once
// The argument of the session's MessageReceived event: the line as a language key with named
// values, the colour name it is shown in, and whether it is a notice. Main thread only.

#include "core/EventArgs.h"
#include "world/messages/MessageText.h"

#include <string>

namespace Corvanth
{

class MessageEventArgs : public EventArgs
{
public:
    MessageEventArgs(MessageText text, std::string colour, bool notice)
        : m_text(std::move(text)), m_colour(std::move(colour)), m_notice(notice)
    {
    }

    const MessageText& GetText() const { return m_text; }
    const std::string& GetColour() const { return m_colour; }
    bool IsNotice() const { return m_notice; }

private:
    MessageText m_text;
    std::string m_colour;
    bool m_notice;
};

} // namespace Corvanth
