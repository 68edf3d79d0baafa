/*
 * Formats in one pass over the text using only stack memory and the caller's buffer.
 * FormatSignalSafeV copies plain characters and, at each "%", parses flags, width and length,
 * takes an argument of the matching type and hands its text to PutField. All output goes through
 * Output, which drops whatever exceeds the buffer, so the parser needs no bounds checks of its
 * own. WriteSignalSafe stands apart and sends any text of known length to a descriptor.
 */
#include "core/system/SignalSafeFormat.h"

#include <cerrno>
#include <cstdint>
#include <unistd.h>

namespace Corvanth
{
namespace
{

// One place in the buffer is kept back for the terminating zero, so a size of 10 holds 9
// characters. Beyond that Put drops characters and the length stops growing: Finish returns what
// was stored, not what the full text would need. With size 0 the buffer is never touched.
class Output
{
public:
    Output(char* buffer, std::size_t size) : m_buffer(buffer), m_capacity(size > 0 ? size - 1 : 0) {}

    void Put(char c)
    {
        if (m_length < m_capacity)
            m_buffer[m_length++] = c;
    }
    void Pad(std::size_t count, char c)
    {
        for (std::size_t i = 0; i < count; ++i)
            Put(c);
    }
    std::size_t Finish(std::size_t size)
    {
        if (size > 0)
            m_buffer[m_length] = '\0';
        return m_length;
    }

private:
    char* m_buffer;
    std::size_t m_capacity;
    std::size_t m_length = 0;
};

struct FieldFormat
{
    bool zeroPad = false;
    bool leftAlign = false;
    std::size_t width = 0;
};

// With width 6 and zero padding, "-42" needs 3 more characters and comes out as "-00042". Left
// alignment overrides zero padding, and strings and single characters are padded with spaces
// whatever the flags.
void PutField(Output& out, const FieldFormat& field, const char* text, std::size_t length, bool numeric)
{
    const std::size_t padding = field.width > length ? field.width - length : 0;
    if (field.leftAlign)
    {
        for (std::size_t i = 0; i < length; ++i)
            out.Put(text[i]);
        out.Pad(padding, ' ');
        return;
    }
    // A zero-padded negative number keeps its sign in front of the zeros.
    std::size_t start = 0;
    if (numeric && field.zeroPad && length > 0 && text[0] == '-')
    {
        out.Put('-');
        start = 1;
    }
    out.Pad(padding, numeric && field.zeroPad ? '0' : ' ');
    for (std::size_t i = start; i < length; ++i)
        out.Put(text[i]);
}

// The digits of value in the base, into the end of scratch; returns the first character.
char* Digits(std::uint64_t value, unsigned base, bool upper, char* end)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char* cursor = end;
    // The body runs once even for 0, which gives the single digit "0".
    do
    {
        *--cursor = digits[value % base];
        value /= base;
    } while (value != 0);
    return cursor;
}

} // namespace

std::size_t FormatSignalSafeV(char* buffer, std::size_t size, const char* format, std::va_list arguments)
{
    Output out(buffer, size);
    for (const char* p = format; *p != '\0'; ++p)
    {
        if (*p != '%')
        {
            out.Put(*p);
            continue;
        }
        const char* start = p++;
        FieldFormat field;
        for (;; ++p)
        {
            if (*p == '0')
                field.zeroPad = true;
            else if (*p == '-')
                field.leftAlign = true;
            else
                break;
        }
        while (*p >= '0' && *p <= '9')
            field.width = field.width * 10 + static_cast<std::size_t>(*p++ - '0');
        // Chooses the argument type below: 0 reads an int, 1 a long, 2 or more a long long. "z"
        // and "I64" count as 2.
        int longs = 0;
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4')
        {
            longs = 2;
            p += 3;
        }
        else
            while (*p == 'l' || *p == 'z')
            {
                longs += *p == 'z' ? 2 : 1;
                ++p;
            }
        // Digits are built backwards from the end; the longest 64-bit decimal takes 20 characters,
        // sign included.
        char scratch[32];
        char* const end = scratch + sizeof(scratch);
        switch (*p)
        {
        case 'd':
        case 'i':
        {
            const long long value = longs >= 2 ? va_arg(arguments, long long)
                                    : longs == 1 ? va_arg(arguments, long)
                                                 : va_arg(arguments, int);
            // Negated as an unsigned value, because the lowest long long has no positive
            // counterpart: -9223372036854775808 gives the magnitude 9223372036854775808 without
            // signed overflow.
            const std::uint64_t magnitude =
                value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
            char* first = Digits(magnitude, 10, false, end);
            if (value < 0)
                *--first = '-';
            PutField(out, field, first, static_cast<std::size_t>(end - first), true);
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        {
            const std::uint64_t value = longs >= 2 ? va_arg(arguments, unsigned long long)
                                        : longs == 1 ? va_arg(arguments, unsigned long)
                                                     : va_arg(arguments, unsigned int);
            char* first = Digits(value, *p == 'u' ? 10 : 16, *p == 'X', end);
            PutField(out, field, first, static_cast<std::size_t>(end - first), true);
            break;
        }
        case 's':
        {
            const char* text = va_arg(arguments, const char*);
            if (text == nullptr)
                text = "(null)";
            std::size_t length = 0;
            while (text[length] != '\0')
                ++length;
            PutField(out, field, text, length, false);
            break;
        }
        case 'c':
        {
            const char c = static_cast<char>(va_arg(arguments, int));
            PutField(out, field, &c, 1, false);
            break;
        }
        case '%':
            out.Put('%');
            break;
        default:
            // Unknown conversions are shown as written; the end of the text ends the format.
            for (const char* q = start; q <= p && *q != '\0'; ++q)
                out.Put(*q);
            // Here p stands on the terminating zero and the loop's ++p would step past it. A
            // format of "50%" therefore ends here and yields "50%".
            if (*p == '\0')
                return out.Finish(size);
            break;
        }
    }
    return out.Finish(size);
}

std::size_t FormatSignalSafe(char* buffer, std::size_t size, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    const std::size_t length = FormatSignalSafeV(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}

bool WriteSignalSafe(int descriptor, const char* text, std::size_t length)
{
    while (length > 0)
    {
        // A call may accept only part of the text, so the next one resumes after the characters
        // already written.
        const ssize_t written = ::write(descriptor, text, length);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        text += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace Corvanth
