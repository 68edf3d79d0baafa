#include "core/Console.h"

#include "core/Exceptions.h"
#include "core/Text.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace Corvanth
{

namespace
{

void WriteBytes(std::string_view bytes)
{
    // One call per text so that a line and its break reach the stream together.
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

} // namespace

void Console::Write(const char* text)
{
    if (!text)
        ThrowNullPointerException("text");
    WriteBytes(text);
}

void Console::Write(std::u16string_view text)
{
    WriteBytes(ToUtf8(text));
}

void Console::WriteLine(const char* text)
{
    if (!text)
        ThrowNullPointerException("text");
    std::string line(text);
    line.push_back('\n');
    WriteBytes(line);
}

void Console::WriteLine(std::u16string_view text)
{
    std::string line = ToUtf8(text);
    line.push_back('\n');
    WriteBytes(line);
}

void Console::WriteLine()
{
    WriteBytes("\n");
}

} // namespace Corvanth
