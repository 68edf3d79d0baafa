// Differential target: the block-at-a-time UTF-8 conversions must give exactly what the plain
// ones give. The input is read both as UTF-8 bytes and as UTF-16 units (little-endian pairs).

#include "core/Exceptions.h"
#include "core/Text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace Corvanth;

namespace
{

struct Decoded
{
    std::u16string text;
    std::string error;
};

// Turns a UnicodeException into a value, so two conversions that both reject the input can be
// compared by their messages; exceptions of other types pass through and end the run.
template <typename Decode>
Decoded Outcome(Decode decode)
{
    try
    {
        return {decode(), {}};
    }
    catch (const UnicodeException& e)
    {
        return {{}, e.what()};
    }
}

void Check(bool same, const char* what)
{
    if (!same)
    {
        std::fprintf(stderr, "fast and plain conversions differ: %s\n", what);
        // The abort makes the fuzzer count the input as a crash and keep it.
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = size ? reinterpret_cast<const char*>(data) : "";
    for (bool lenient : {false, true})
    {
        Decoded fast = Outcome([&] { return DecodeUtf8(bytes, size, lenient); });
        Decoded plain = Outcome([&] { return DecodeUtf8Plain(bytes, size, lenient); });
        Check(fast.text == plain.text && fast.error == plain.error,
              lenient ? "lenient decoding" : "decoding");
    }
    const auto* unsignedBytes = reinterpret_cast<const unsigned char*>(bytes);
    Check(IsValidUtf8(unsignedBytes, size) == IsValidUtf8Plain(unsignedBytes, size), "validation");

    // An odd last byte is dropped: 5 input bytes give 2 units.
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
    std::string encoded = ToUtf8(units);
    Check(encoded == ToUtf8Plain(units), "encoding");
    // The units are arbitrary and may hold lone surrogates, so the encoding has to keep even those
    // in a form that strict decoding restores. An exception from FromUtf8 is not caught here and
    // ends the run too.
    Check(FromUtf8(encoded) == units, "round trip");
    return 0;
}
