/*
 * Builds the failure texts and throws them. The constructors of classes derived directly from a
 * standard exception copy their text into one shared string under a lock; the classes below them
 * pass their text up and are recorded there. Some throwers raise plain standard exceptions, which
 * leave that shared text unchanged.
 */
#include "core/Exceptions.h"

#include <cstdio>
#include <mutex>

namespace Corvanth
{

namespace
{
std::mutex g_lastErrorLock;
std::string g_lastError;
} // namespace

void SetLastErrorMessage(const std::exception& exception)
{
    // Copied before the lock is taken; the lock is declared later and so released first, and the
    // old text swapped in here is freed outside it.
    std::string text = exception.what();
    std::lock_guard lock(g_lastErrorLock);
    g_lastError.swap(text);
}

std::string GetLastErrorMessage()
{
    std::lock_guard lock(g_lastErrorLock);
    // The result is copied before the guard lets go of the lock.
    return g_lastError;
}

RuntimeException::RuntimeException(const std::string& message) : std::runtime_error(message)
{
    SetLastErrorMessage(*this);
}

NullPointerException::NullPointerException(const std::string& argumentName)
    : std::invalid_argument(argumentName + ": Must not be null.")
{
    SetLastErrorMessage(*this);
}

ArgumentOutOfRangeException::ArgumentOutOfRangeException(const std::string& message)
    : std::out_of_range(message)
{
    SetLastErrorMessage(*this);
}

// Delegates, so that the text is recorded once, in the other constructor.
NotSupportedException::NotSupportedException() : NotSupportedException("Not supported.") {}

NotSupportedException::NotSupportedException(const std::string& message) : std::logic_error(message)
{
    SetLastErrorMessage(*this);
}

CommandNotSupportedException::CommandNotSupportedException(const std::string& command)
    : NotSupportedException("Command not supported: " + command)
{
    std::fprintf(stderr, "%s\n", what());
}

InvalidOperationException::InvalidOperationException(const std::string& message) : std::logic_error(message)
{
    SetLastErrorMessage(*this);
}

FileException::FileException(const std::string& message) : RuntimeException(message) {}

FileNotFoundException::FileNotFoundException(const std::string& path)
    : FileException("File '" + path + "' was not found.")
{
}

// The tag keeps a whole message apart from a path, which would be wrapped: a.txt becomes "File
// 'a.txt' was not found."
FileNotFoundException::FileNotFoundException(WholeText, const std::string& message) : FileException(message)
{
}

BadImageFormatException::BadImageFormatException(const std::string& message) : RuntimeException(message) {}

UnicodeException::UnicodeException(const std::string& message) : RuntimeException(message) {}

CommandLineException::CommandLineException(const std::string& message) : RuntimeException(message) {}

ScriptException::ScriptException(const std::string& message) : RuntimeException(message) {}

ScriptReturnException::ScriptReturnException() : ScriptException("Uncaught Return statement.") {}

void ThrowNullPointerException(const char* argumentName)
{
    throw NullPointerException(argumentName);
}

void ThrowArgumentOutOfRangeException(const char* argumentName)
{
    throw ArgumentOutOfRangeException(std::string(argumentName) + ": Value out of range.");
}

void ThrowRequirementNotMet()
{
    throw RuntimeException("Requirement not met.");
}

void ThrowNegativeDelay()
{
    throw std::out_of_range("delay: Must be non-negative.");
}

void ThrowEventHandlerAlreadyRegistered()
{
    throw std::invalid_argument("eventHandler: Already registered.");
}

void ThrowEventHandlerNotRegistered()
{
    throw std::invalid_argument("eventHandler: Not registered.");
}

void ThrowCannotInvokeEventHandler()
{
    throw RuntimeException("Can't invoke this event handler!");
}

void ThrowBufferTooSmall()
{
    // CheckBufferRange tests this first: 5 elements from a buffer of 4 end here whatever the
    // offset.
    throw std::length_error("Cannot retrieve more elements than the buffer contains.");
}

void ThrowNegativeOffset()
{
    throw ArgumentOutOfRangeException("Cannot have a negative offset.");
}

void ThrowOffsetPastEnd()
{
    // An offset equal to the size does not count as past the end.
    throw ArgumentOutOfRangeException("Cannot have an offset past the end of the buffer.");
}

void ThrowDataPastEnd()
{
    // Reached when offset and count each fit but their sum does not: offset 6 and count 4 in 8
    // elements.
    throw ArgumentOutOfRangeException("Cannot get data past the end of the buffer.");
}

} // namespace Corvanth
