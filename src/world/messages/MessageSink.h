#pragma once
// Where the world hands texts for the player: the in-game windows implement the sink (the status
// line, or the chat history and status line by a message's kind). Main thread.

#include "core/EventArgs.h"

#include <string>
#include <string_view>

namespace Corvanth
{

class GameMessageArgs : public EventArgs
{
public:
    explicit GameMessageArgs(std::u16string text) : m_text(std::move(text)) {}
    const std::u16string& GetText() const { return m_text; }

private:
    std::u16string m_text;
};

class MessageSink
{
public:
    virtual ~MessageSink();
    // Whether the sink took the text.
    virtual bool Receive(GameMessageArgs& args) = 0;
};

class SpriteOverheadText
{
public:
    SpriteOverheadText() = delete;
    // Hands a copy of the text to the sink and returns its answer; a null sink throws the
    // argument-null error.
    static bool Post(MessageSink* sink, std::u16string_view text);
};

class OverheadText
{
public:
    OverheadText() = delete;
    static std::u16string GetText(const GameMessageArgs& args) { return args.GetText(); }
};

} // namespace Corvanth
