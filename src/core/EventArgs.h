#pragma once
// The argument objects of events: a plain base, the claimable kind and the one-text kind. Values
// on the raising thread's stack.

#include <string>

namespace Corvanth
{

class EventArgs
{
public:
    EventArgs() = default;
    EventArgs(const EventArgs&) = default;
    EventArgs& operator=(const EventArgs&) = default;
    virtual ~EventArgs();
};

// Arguments of events that a handler may claim, so that later handlers and the raiser know.
class HandledEventArgs : public EventArgs
{
public:
    bool IsHandled() const { return m_handled; }
    void SetHandled(bool value) { m_handled = value; }
    void MarkHandled() { m_handled = true; }

private:
    bool m_handled = false;
};

// Carries one narrow text, for example the failure text of a request.
class TextEventArgs : public EventArgs
{
public:
    explicit TextEventArgs(std::string text);

    std::string GetText() const { return m_text; }

private:
    std::string m_text;
};

} // namespace Corvanth
