#pragma once
// The engine's exception family and the shared throwers that keep failure texts identical
// everywhere. Every engine exception records its text as the process's last error text, which
// the crash report names even when the exception itself is lost. Any thread may throw them.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace Corvanth
{

// Copies the exception's text into the last error text (guarded by a lock: any thread may throw).
void SetLastErrorMessage(const std::exception& exception);
std::string GetLastErrorMessage();

class RuntimeException : public std::runtime_error
{
public:
    explicit RuntimeException(const std::string& message);
};

class NullPointerException : public std::invalid_argument
{
public:
    // The text is the argument's name followed by ": Must not be null.".
    explicit NullPointerException(const std::string& argumentName);
};

class ArgumentOutOfRangeException : public std::out_of_range
{
public:
    explicit ArgumentOutOfRangeException(const std::string& message);
};

class NotSupportedException : public std::logic_error
{
public:
    NotSupportedException();
    explicit NotSupportedException(const std::string& message);
};

class CommandNotSupportedException : public NotSupportedException
{
public:
    // Also writes the text and a line break to the standard error stream.
    explicit CommandNotSupportedException(const std::string& command);
};

class InvalidOperationException : public std::logic_error
{
public:
    explicit InvalidOperationException(const std::string& message);
};

class FileException : public RuntimeException
{
public:
    explicit FileException(const std::string& message);
};

class FileNotFoundException : public FileException
{
public:
    explicit FileNotFoundException(const std::string& path);
    // The whole text as given, for a missing thing that is not a file of its own.
    struct WholeText
    {
    };
    FileNotFoundException(WholeText, const std::string& message);
};

class BadImageFormatException : public RuntimeException
{
public:
    explicit BadImageFormatException(const std::string& message);
};

class UnicodeException : public RuntimeException
{
public:
    explicit UnicodeException(const std::string& message);
};

class CommandLineException : public RuntimeException
{
public:
    explicit CommandLineException(const std::string& message);
};

class ScriptException : public RuntimeException
{
public:
    explicit ScriptException(const std::string& message);
};

class ScriptReturnException : public ScriptException
{
public:
    ScriptReturnException();
};

[[noreturn]] void ThrowNullPointerException(const char* argumentName);
[[noreturn]] void ThrowArgumentOutOfRangeException(const char* argumentName);
[[noreturn]] void ThrowRequirementNotMet();
[[noreturn]] void ThrowNegativeDelay();
[[noreturn]] void ThrowEventHandlerAlreadyRegistered();
[[noreturn]] void ThrowEventHandlerNotRegistered();
[[noreturn]] void ThrowCannotInvokeEventHandler();
[[noreturn]] void ThrowBufferTooSmall();
[[noreturn]] void ThrowNegativeOffset();
[[noreturn]] void ThrowOffsetPastEnd();
[[noreturn]] void ThrowDataPastEnd();

// Checks that count elements starting at offset lie inside a buffer of size elements and
// returns the address of the element at offset.
template <typename T>
T* CheckBufferRange(std::int64_t offset, std::size_t count, T* buffer, std::size_t size)
{
    if (count > size)
        ThrowBufferTooSmall();
    if (offset < 0)
        ThrowNegativeOffset();
    if (static_cast<std::uint64_t>(offset) > size)
        ThrowOffsetPastEnd();
    if (static_cast<std::uint64_t>(offset) + count > size)
        ThrowDataPastEnd();
    return buffer + offset;
}

} // namespace Corvanth
