// libFuzzer target of the colour markup and the span JSON. The first byte chooses how the rest
// is read: as markup (bytes widened to characters, or little-endian UTF-16 units) or as JSON
// text for FromJson. Whatever parses must give spans that cover the text in order, survive the
// JSON round trip, and escaped text must parse back to itself.

#include "core/GC.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/VirtualFileSystem.h"
#include "platform/color/ColorSpans.h"
#include "platform/text/EscapedString.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <json/json.h>
#include <memory>
#include <stdexcept>
#include <string>

using namespace Corvanth;

namespace
{

constexpr Color kWhite = Color::FromArgb(255, 255, 255, 255);

// Aborts instead of throwing, because libFuzzer records an abort as a crash and keeps the input
// that caused it.
void Check(bool holds, const char* what)
{
    if (!holds)
    {
        std::fprintf(stderr, "markup invariant broken: %s\n", what);
        std::abort();
    }
}

// Built on the first call and reused for each later input, so parsing the same markup does not
// depend on which inputs came before it.
StorageObject* Colors()
{
    static StorageObject* colors = []
    {
        ObjectStorage* storage = GC::New<ObjectStorage>(MakeRef<VirtualFileSystem>());
        StorageObject* object = storage->CreateObject(nullptr);
        object->SetFloat("Gold.R", 1.0f);
        object->SetFloat("Gold.G", 0.8f);
        object->SetFloat("Gold.A", 0.5f);
        return object;
    }();
    return colors;
}

// FromJson skips entries of length 0, so the expected value is built without empty spans: 0-3,
// 3-3, 3-5 must come back as 0-3, 3-5.
void CheckRoundTrip(const ColorSpans& spans)
{
    ColorSpans back;
    ColorSpans::FromJson(back, ColorSpans::ToJson(spans));
    ColorSpans nonEmpty;
    for (const ColorSpan& span : spans.GetSpans())
    {
        if (span.end > span.start)
            nonEmpty.Append(span);
    }
    Check(back == nonEmpty, "JSON round trip");
}

void FuzzMarkup(const std::u16string& escaped)
{
    std::u16string text;
    ColorSpans spans;
    try
    {
        // A refusal by std::invalid_argument is a normal outcome for malformed markup. Another
        // kind of exception is not caught here and ends the run as a finding.
        EscapedString::Parse(Colors(), escaped, text, spans);
    }
    catch (const std::invalid_argument&)
    {
        return;
    }
    // Holds the end of the span before, which the next one must start at. Spans 0-2 and 2-5 leave
    // 5, the size their text must have; an empty text must have no spans.
    std::uint32_t next = 0;
    for (std::size_t i = 0; i < spans.GetCount(); ++i)
    {
        const ColorSpan& span = spans.At(i);
        Check(span.start == next && span.end > span.start, "spans are gapless and not empty");
        Check(i == 0 || spans.At(i - 1).color != span.color, "neighbouring spans differ in colour");
        next = span.end;
    }
    Check(next == text.size(), "spans cover the text");
    CheckRoundTrip(spans);

    // A window of one character: a text of 5 gives 2 to 3. An empty text gives 0 to 1, which lies
    // past its end.
    const std::uint32_t middle = static_cast<std::uint32_t>(text.size() / 2);
    ColorSpans sliced = ColorSpans::Slice(spans, middle, middle + 1, true);
    for (const ColorSpan& span : sliced.GetSpans())
        Check(span.start < span.end && span.end <= middle + 1, "slices stay in their window");

    std::u16string again;
    ColorSpans plain;
    EscapedString::Parse(Colors(), EscapedString::Escape(text), again, plain);
    Check(again == text, "escaped text parses back to itself");
    // Escaping leaves no colour markup in force, so the whole text must be one white span, or no
    // span when there is no text.
    Check(text.empty() ? plain.IsEmpty() : plain.GetCount() == 1 && plain.At(0).color == kWhite,
          "escaped text is one span");
}

void FuzzJson(const char* begin, const char* end)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    // JsonCpp's reader throws, rather than failing, on nesting past its depth limit.
    try
    {
        if (!reader->parse(begin, end, &value, &errors))
            return;
    }
    catch (const Json::Exception&)
    {
        return;
    }
    ColorSpans spans;
    try
    {
        // The numbers are read with asUInt, which throws for a value such as -1 or an array. That
        // counts as refused input.
        ColorSpans::FromJson(spans, value);
    }
    catch (const Json::Exception&)
    {
        return;
    }
    // Gaps are allowed here, unlike in parsed markup, since the JSON chooses each start freely.
    for (const ColorSpan& span : spans.GetSpans())
        Check(span.end > span.start, "read spans are not empty");
    CheckRoundTrip(spans);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t mode = data[0] % 3;
    ++data;
    --size;
    if (mode == 0)
    {
        // Each byte becomes one character, so this mode reaches only U+0000 to U+00FF but spends
        // no input on high bytes.
        std::u16string escaped(data, data + size);
        FuzzMarkup(escaped);
    }
    else if (mode == 1)
    {
        // An odd last byte is dropped: 5 bytes give 2 units. They are copied because the input
        // need not be aligned for char16_t.
        std::u16string escaped(size / 2, u'\0');
        std::memcpy(escaped.data(), data, escaped.size() * sizeof(char16_t));
        FuzzMarkup(escaped);
    }
    else
    {
        const char* bytes = reinterpret_cast<const char*>(data);
        FuzzJson(bytes, bytes + size);
    }
    return 0;
}
