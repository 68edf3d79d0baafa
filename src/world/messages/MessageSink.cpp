/*
 * Wraps a text in event arguments and hands them to a sink, whose answer goes back to the caller.
 */
#include "MessageSink.h"

#include "core/Exceptions.h"

namespace Corvanth
{

MessageSink::~MessageSink() = default;

bool SpriteOverheadText::Post(MessageSink* sink, std::u16string_view text)
{
    if (sink == nullptr)
        ThrowNullPointerException("sink");
    GameMessageArgs args{std::u16string(text)};
    return sink->Receive(args);
}

} // namespace Corvanth
