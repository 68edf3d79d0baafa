#pragma once
// A VM with the math and string libraries and a print hook that collects the output, for the
// engine's tests.

#include "core/Text.h"
#include "script/vm/Squirrel.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Corvanth::Script::Testing
{

// A closure stream in memory.
struct Bytes
{
    std::vector<unsigned char> data;
    std::size_t position = 0;
};

inline SQInteger WriteBytes(SQUserPointer target, SQUserPointer data, SQInteger size)
{
    Bytes* bytes = static_cast<Bytes*>(target);
    const unsigned char* from = static_cast<const unsigned char*>(data);
    bytes->data.insert(bytes->data.end(), from, from + size);
    return size;
}

inline SQInteger ReadBytes(SQUserPointer source, SQUserPointer data, SQInteger size)
{
    Bytes* bytes = static_cast<Bytes*>(source);
    std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(size), bytes->data.size() - bytes->position);
    std::copy_n(bytes->data.begin() + static_cast<std::ptrdiff_t>(bytes->position), count, static_cast<unsigned char*>(data));
    bytes->position += count;
    return static_cast<SQInteger>(count);
}

class ScriptFixture
{
public:
    ScriptFixture()
    {
        m_vm = sq_open(1024);
        sq_setforeignptr(m_vm, this);
        sq_setprintfunc(m_vm, [](HSQUIRRELVM v, const SQChar* text, SQInteger length) {
            static_cast<ScriptFixture*>(sq_getforeignptr(v))->m_output.append(text, static_cast<std::size_t>(length));
        });
        sq_pushroottable(m_vm);
        sqstd_register_mathlib(m_vm);
        sqstd_register_stringlib(m_vm);
        sq_pop(m_vm, 1);
    }
    ~ScriptFixture() { sq_close(m_vm); }
    ScriptFixture(const ScriptFixture&) = delete;
    ScriptFixture& operator=(const ScriptFixture&) = delete;

    // Compiles and runs the program with the root table as this; false on any failure.
    bool Run(std::string_view program)
    {
        std::u16string text = FromUtf8(program);
        SQInteger top = sq_gettop(m_vm);
        if (sq_compilebuffer(m_vm, text.data(), static_cast<SQInteger>(text.size()), u"test", SQTrue) < 0)
            return false;
        sq_pushroottable(m_vm);
        SQRESULT result = sq_call(m_vm, 1, SQFalse, SQTrue);
        sq_settop(m_vm, top);
        return result >= 0;
    }

    // As Run, but the compiled closure goes through a closure stream first.
    bool RunStreamed(std::string_view program)
    {
        std::u16string text = FromUtf8(program);
        SQInteger top = sq_gettop(m_vm);
        if (sq_compilebuffer(m_vm, text.data(), static_cast<SQInteger>(text.size()), u"test", SQTrue) < 0)
            return false;
        Bytes bytes;
        bool written = sq_writeclosure(m_vm, WriteBytes, &bytes) >= 0;
        sq_settop(m_vm, top);
        if (!written || sq_readclosure(m_vm, ReadBytes, &bytes) < 0)
            return false;
        sq_pushroottable(m_vm);
        SQRESULT result = sq_call(m_vm, 1, SQFalse, SQTrue);
        sq_settop(m_vm, top);
        return result >= 0;
    }

    // The last error as UTF-8 text (its text form when it is not a string).
    std::string LastError()
    {
        sq_getlasterror(m_vm);
        const SQChar* text = nullptr;
        std::string result = "(not a string)";
        if (sq_getstring(m_vm, -1, &text) >= 0)
            result = ToUtf8(text);
        else if (sq_gettype(m_vm, -1) == OT_INTEGER)
        {
            SQInteger value = 0;
            sq_getinteger(m_vm, -1, &value);
            result = std::to_string(value);
        }
        sq_pop(m_vm, 1);
        return result;
    }

    std::string Output() const { return ToUtf8(m_output); }
    void ClearOutput() { m_output.clear(); }
    HSQUIRRELVM Vm() const { return m_vm; }

private:
    HSQUIRRELVM m_vm;
    std::u16string m_output;
};

} // namespace Corvanth::Script::Testing
