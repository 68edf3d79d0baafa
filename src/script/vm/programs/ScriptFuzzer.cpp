// Arbitrary text (UTF-8, taken leniently) is compiled and, when it compiles, run with a step
// limit, then written as a closure stream and read back: errors are fine, crashes are not.

#include "core/Text.h"
#include "script/vm/Squirrel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

using namespace Corvanth;
using namespace Corvanth::Script;

namespace
{

// In bytes: an input of exactly 65536 still runs, a longer one is skipped.
constexpr std::size_t kMaxInput = 1 << 16;
// Ends scripts that loop or recurse without end, so that such an input finishes with an error
// instead of a hang.
constexpr std::int64_t kStepLimit = 20000;

// Write appends at the end and Read takes from position, so the closure can be read back without a
// rewind.
struct Buffer
{
    std::vector<unsigned char> bytes;
    std::size_t position = 0;
};

SQInteger Write(SQUserPointer target, SQUserPointer data, SQInteger size)
{
    auto* buffer = static_cast<Buffer*>(target);
    auto* from = static_cast<const unsigned char*>(data);
    buffer->bytes.insert(buffer->bytes.end(), from, from + size);
    return size;
}

// Near the end it returns a short count: with 10 bytes left, a request for 16 gives 10 and the
// next gives 0.
SQInteger Read(SQUserPointer source, SQUserPointer data, SQInteger size)
{
    auto* buffer = static_cast<Buffer*>(source);
    std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(size), buffer->bytes.size() - buffer->position);
    std::copy_n(buffer->bytes.data() + buffer->position, count, static_cast<unsigned char*>(data));
    buffer->position += count;
    return static_cast<SQInteger>(count);
}

// Expects a closure on top of the stack. The root table is its this and sole argument; the call's
// outcome is ignored, since script errors are acceptable here.
void RunTop(HSQUIRRELVM vm)
{
    sq_pushroottable(vm);
    sq_call(vm, 1, SQFalse, SQFalse);
    sq_pop(vm, 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kMaxInput)
        return 0;
    std::u16string text;
    try
    {
        text = DecodeUtf8(reinterpret_cast<const char*>(data), size, true);
    }
    catch (const std::exception&)
    {
        // Text that is not UTF-8 never reaches the engine.
        return 0;
    }
    HSQUIRRELVM vm = sq_open(1024);
    sq_pushroottable(vm);
    sqstd_register_mathlib(vm);
    sqstd_register_stringlib(vm);
    sq_pop(vm, 1);
    SetVmStepLimit(vm, kStepLimit);
    if (sq_compilebuffer(vm, text.data(), static_cast<SQInteger>(text.size()), u"fuzz", SQFalse) >= 0)
    {
        Buffer stream;
        // Written before the first run, so the stream holds the closure as compiled.
        sq_writeclosure(vm, Write, &stream);
        RunTop(vm);
        sq_pop(vm, 1);
        if (sq_readclosure(vm, Read, &stream) >= 0)
        {
            // The first run may have used up the budget, which would stop this one early.
            SetVmStepLimit(vm, kStepLimit);
            RunTop(vm);
            sq_pop(vm, 1);
        }
    }
    sq_close(vm);
    return 0;
}
