// The string library: printf-style formatting, trimming and splitting.

#include "script/vm/Array.h"
#include "script/vm/LibrarySupport.h"
#include "script/vm/String.h"
#include "script/vm/Table.h"

#include <cstdio>
#include <string>

namespace Corvanth::Script
{

namespace
{

// Largest width or precision that format accepts; the size of its number buffer follows from it.
constexpr int kMaxFieldWidth = 1024;

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

void AppendAscii(std::u16string& out, const char* text)
{
    // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended into a
    // unit such as 0xFF80.
    while (*text)
        out += static_cast<char16_t>(static_cast<unsigned char>(*text++));
}

// Copies plain text through and expands one directive at a time. Each directive is scanned into an
// ASCII copy; numbers are then written by snprintf, while %s and %c are cut and padded by hand
// because their text is UTF-16. An error returns at once and drops the text built so far. Values
// left over after the last directive are ignored.
SQInteger Format(VmState* vm)
{
    const std::u16string& format = Argument(vm, 2).AsString()->Text();
    // Argument 2 is the format, so the values start at 3. Each conversion takes one; %% takes
    // none.
    SQInteger next = 3;
    SQInteger count = ArgumentCount(vm);
    std::u16string out;
    for (std::size_t i = 0; i < format.size(); ++i)
    {
        if (format[i] != u'%')
        {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == u'%')
        {
            out += u'%';
            ++i;
            continue;
        }
        // Flags, width and precision go into a narrow printf directive.
        std::string directive = "%";
        std::size_t j = i + 1;
        while (j < format.size() && std::u16string_view(u"-+ #0").find(format[j]) != std::u16string_view::npos)
            directive += static_cast<char>(format[j++]);
        int width = 0;
        while (j < format.size() && format[j] >= u'0' && format[j] <= u'9')
        {
            width = width * 10 + (format[j] - u'0');
            directive += static_cast<char>(format[j++]);
        }
        // -1 means that no precision was written, which %s must tell apart from 0. A point without
        // digits gives 0, as in printf.
        int precision = -1;
        if (j < format.size() && format[j] == u'.')
        {
            directive += '.';
            ++j;
            precision = 0;
            while (j < format.size() && format[j] >= u'0' && format[j] <= u'9')
            {
                precision = precision * 10 + (format[j] - u'0');
                directive += static_cast<char>(format[j++]);
            }
        }
        if (width > kMaxFieldWidth || precision > kMaxFieldWidth)
            return ThrowText(vm, u"width or precision too large");
        if (j >= format.size())
            return ThrowText(vm, u"invalid format");
        char16_t conversion = format[j];
        // Leaves i on the conversion character, so that the loop's own increment continues after
        // the directive.
        i = j;
        if (next > count)
            return ThrowText(vm, u"not enough parameters for the given format string");
        const Value& argument = Argument(vm, next++);
        // With width and precision at most 1024, the longest number fits in these 2112 bytes: a
        // float needs a sign, up to 39 digits, a point and 1024 decimals, 1065 characters in all.
        char buffer[2 * kMaxFieldWidth + 64];
        switch (conversion)
        {
        case u'd':
        case u'i':
        case u'x':
        case u'X':
        case u'c':
        {
            if (argument._type != OT_INTEGER && argument._type != OT_FLOAT)
                return ThrowText(vm, u"integer expected for the format");
            // The integer conversions of snprintf expect an int, so a float is truncated first:
            // 3.9 prints as 3 and NaN as 0.
            SQInteger value = argument._type == OT_INTEGER ? argument.AsInteger() : FloatToInteger(argument.AsFloat());
            if (conversion == u'c')
            {
                // Keeps only the low 16 bits, so one value gives one UTF-16 unit: 65 and 65601
                // both give A.
                std::u16string field(1, static_cast<char16_t>(value));
                bool left = directive.find('-') != std::string::npos;
                while (static_cast<int>(field.size()) < width)
                    field = left ? field + u' ' : u' ' + field;
                out += field;
                break;
            }
            // The conversion joins the directive only after the switch has accepted it, so it
            // matches the type of the value passed to snprintf.
            directive += static_cast<char>(conversion);
            std::snprintf(buffer, sizeof buffer, directive.c_str(), value);
            AppendAscii(out, buffer);
            break;
        }
        case u'f':
        case u'e':
        case u'g':
        {
            if (argument._type != OT_INTEGER && argument._type != OT_FLOAT)
                return ThrowText(vm, u"float expected for the format");
            double value = argument._type == OT_INTEGER ? argument.AsInteger() : argument.AsFloat();
            directive += static_cast<char>(conversion);
            std::snprintf(buffer, sizeof buffer, directive.c_str(), value);
            AppendAscii(out, buffer);
            break;
        }
        case u's':
        {
            std::u16string text;
            if (!vm->ToText(argument, text))
                return SQ_ERROR;
            // The precision cuts before the width pads: %-5.2s turns hello into he and three
            // spaces. Both count UTF-16 units, and the padding is spaces even with the 0 flag.
            if (precision >= 0 && text.size() > static_cast<std::size_t>(precision))
                text.resize(static_cast<std::size_t>(precision));
            bool left = directive.find('-') != std::string::npos;
            while (static_cast<int>(text.size()) < width)
                text = left ? text + u' ' : u' ' + text;
            out += text;
            break;
        }
        default: return ThrowText(vm, u"invalid format");
        }
    }
    return Return(vm, String::Make(out));
}

// Narrows the range from..to from the chosen ends and copies what is left. The from < to tests
// stop both loops on an all-blank text, which gives an empty string.
SQInteger Strip(VmState* vm, bool start, bool end)
{
    const std::u16string& text = Argument(vm, 2).AsString()->Text();
    std::size_t from = 0, to = text.size();
    while (start && from < to && IsBlank(text[from]))
        ++from;
    while (end && to > from && IsBlank(text[to - 1]))
        --to;
    return Return(vm, String::Make(std::u16string_view(text).substr(from, to - from)));
}

SQInteger StripBoth(VmState* vm)
{
    return Strip(vm, true, true);
}

SQInteger StripStart(VmState* vm)
{
    return Strip(vm, true, false);
}

SQInteger StripEnd(VmState* vm)
{
    return Strip(vm, false, true);
}

// Treats each character of the second string as a separator and drops empty pieces: "a,,b" split
// at "," gives "a" and "b". Without separators a non-empty text comes back as one piece.
SQInteger Split(VmState* vm)
{
    const std::u16string& text = Argument(vm, 2).AsString()->Text();
    const std::u16string& separators = Argument(vm, 3).AsString()->Text();
    Value result = Value::FromObject(Array::Create(vm));
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i)
    {
        // The extra pass at i == text.size() closes the last piece; testing for it first keeps the
        // end position out of the separator search.
        if (i == text.size() || separators.find(text[i]) != std::u16string::npos)
        {
            if (i > start)
                result.AsArray()->Items().push_back(String::Make(std::u16string_view(text).substr(start, i - start)));
            start = i + 1;
        }
    }
    return Return(vm, result);
}

} // namespace

SQRESULT sqstd_register_stringlib(HSQUIRRELVM v)
{
    Value* target = v->StackAt(-1);
    if (!target || target->_type != OT_TABLE)
        return v->Fail(u"the target is not a table"), SQ_ERROR;
    // The functions read their arguments as strings without checking the type, so they rely on the
    // parameter counts and type masks given here.
    static const NativeFunction functions[] = {
        {u"format", Format, -2, u".s"},
        {u"strip", StripBoth, 2, u".s"},
        {u"lstrip", StripStart, 2, u".s"},
        {u"rstrip", StripEnd, 2, u".s"},
        {u"split", Split, 3, u".ss"},
    };
    // The copy holds its own reference, so the table does not depend on the stack slot during
    // registration.
    Value table = *target;
    RegisterFunctions(v, table, functions, std::size(functions));
    return SQ_OK;
}

} // namespace Corvanth::Script
