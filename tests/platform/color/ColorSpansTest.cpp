/*
 * Tests lists of coloured character ranges, where start is included and end is not. Slicing cuts
 * the ranges to a window and can shift them to count from the window's start. A cursor that is
 * kept across many windows is held to the results of the stateless slice. The lists also pass
 * through JSON and the chat log's text form, whose bytes are compared with what JsonCpp writes.
 */
#include "platform/color/ColorSpans.h"
#include "platform/color/Json.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <json/json.h>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{

// GoogleTest finds this by argument-dependent lookup, which searches Corvanth itself but not an
// unnamed namespace inside it, so it has to stay out here. Switching back to decimal matters
// because std::hex stays set on the stream.
static void PrintTo(const ColorSpan& span, std::ostream* out)
{
    *out << "{" << span.start << ", " << span.end << ", " << std::hex << span.color.ToPacked() << std::dec
         << "}";
}

namespace
{

constexpr Color kRed = Color::FromArgb(255, 255, 0, 0);
constexpr Color kBlue = Color::FromArgb(255, 0, 0, 255);
constexpr Color kHalfGreen = Color::FromArgb(128, 0, 64, 0);

ColorSpans MakeSpans(const std::vector<ColorSpan>& list)
{
    ColorSpans spans;
    for (const ColorSpan& span : list)
        spans.Append(span);
    return spans;
}

Json::Value ParseJson(const std::string& text)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    // A non-fatal check is required, since GoogleTest's ASSERT macros return without a value and
    // cannot be used in a function that returns one.
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
    return value;
}

TEST(ColorSpansTest, ListOperations)
{
    ColorSpans spans;
    EXPECT_TRUE(spans.IsEmpty());
    // Add takes colour, length and start in that order: 5 characters from 2 end at 7. Spans built
    // by hand elsewhere give start and end instead.
    spans.Add(kRed, 5, 2);
    spans.Add(kBlue, 1, 7);
    EXPECT_FALSE(spans.IsEmpty());
    ASSERT_EQ(spans.GetCount(), 2u);
    EXPECT_EQ(spans.At(0), (ColorSpan{2, 7, kRed}));
    EXPECT_EQ(spans.At(1), (ColorSpan{7, 8, kBlue}));
    try
    {
        spans.At(2);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_STREQ(error.what(), "index: Out of range.");
    }
}

TEST(ColorSpansTest, SliceKeepsThePartsInsideTheWindow)
{
    const ColorSpans line = MakeSpans({{0, 10, kRed}});
    const ColorSpans paragraph = MakeSpans({{0, 3, kRed}, {3, 8, kBlue}, {8, 12, kRed}});
    const std::uint32_t last = std::numeric_limits<std::uint32_t>::max();
    struct Case
    {
        const char* name;
        // One case binds this reference to a temporary list. Brace initialisation of an aggregate
        // keeps that temporary alive as long as the array; a constructor taking the list would
        // leave the reference dangling.
        const ColorSpans& spans;
        std::uint32_t start, length;
        bool rebase;
        std::vector<ColorSpan> expected;
    };
    // Window 2 + 8 covers 2 up to 10, which cuts the paragraph into 2-3, 3-8 and 8-10. Rebasing
    // subtracts 2 and gives 0-1, 1-6 and 6-8. In the last case start + length does not fit in 32
    // bits, so a wrapped sum would lose the span; its end stays at the last index, and 2
    // characters remain.
    const Case cases[] = {
        {"inside, rebased", line, 4, 3, true, {{0, 3, kRed}}},
        {"inside", line, 4, 3, false, {{4, 7, kRed}}},
        {"across three spans", paragraph, 2, 8, true, {{0, 1, kRed}, {1, 6, kBlue}, {6, 8, kRed}}},
        {"exactly the middle span", paragraph, 3, 5, false, {{3, 8, kBlue}}},
        {"past the end", paragraph, 10, 100, true, {{0, 2, kRed}}},
        {"after the end", paragraph, 12, 4, false, {}},
        {"no length", paragraph, 5, 0, false, {}},
        {"window reaching past the last index",
         MakeSpans({{last - 4, last, kRed}}),
         last - 2,
         10,
         true,
         {{0, 2, kRed}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ColorSpans::Slice(c.spans, c.start, c.length, c.rebase).GetSpans(), c.expected);
    }
}

TEST(ColorSpansTest, CursorSlicesAsSliceDoesForWindowsInAnyOrder)
{
    const std::uint32_t last = std::numeric_limits<std::uint32_t>::max();
    struct Case
    {
        const char* name;
        ColorSpans spans;
    };
    // Ordered lists let a forward walk drop the spans it has passed, but the other lists break
    // that idea. In "ends out of order" the span 0-90 still covers position 50, although the two
    // spans after it have already ended.
    const Case cases[] = {
        {"chat lines", MakeSpans({{0, 7, kRed},
                                  {7, 9, kBlue},
                                  {9, 80, kRed},
                                  {81, 88, kRed},
                                  {88, 90, kBlue},
                                  {90, 161, kHalfGreen}})},
        {"gaps, empty and nested in order", MakeSpans({{2, 2, kRed},
                                                       {3, 40, kBlue},
                                                       {5, 41, kRed},
                                                       {60, 61, kRed},
                                                       {60, 90, kBlue},
                                                       {95, 200, kHalfGreen}})},
        {"out of order", MakeSpans({{50, 60, kRed}, {0, 100, kBlue}, {10, 20, kRed}, {70, 75, kHalfGreen}})},
        {"ends out of order", MakeSpans({{0, 90, kRed}, {10, 20, kBlue}, {30, 40, kRed}})},
        {"a span whose end wrapped", MakeSpans({{5, 30, kRed}, {20, 3, kBlue}, {40, 50, kRed}})},
        {"near the last index", MakeSpans({{last - 9, last - 5, kRed}, {last - 5, last, kBlue}})},
        {"none", MakeSpans({})},
    };
    struct Window
    {
        std::uint32_t start, length;
    };
    std::vector<Window> windows;
    // Starts run from 0 to 203 in steps of 7. Those divisible by 3 get an empty window, and the
    // others take start % 23, so 28 gives a length of 5. Windows therefore leave gaps, touch or
    // overlap.
    for (std::uint32_t start = 0; start < 210; start += 7)
        windows.push_back({start, start % 3 == 0 ? 0u : start % 23});
    // Back to the start, overlapping windows, and windows at the end of the index range.
    for (Window window : {Window{0, 210}, Window{3, 50}, Window{40, 10}, Window{39, 1}, Window{last - 12, 8},
                          Window{last - 6, 30}, Window{4, 4}})
        windows.push_back(window);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (bool rebase : {false, true})
        {
            // One cursor serves the whole run of windows, so whatever it keeps from one call is
            // tested by the next, including the jumps backwards.
            ColorSpanCursor cursor(c.spans);
            for (const Window& window : windows)
            {
                ASSERT_EQ(cursor.Slice(window.start, window.length, rebase).GetSpans(),
                          ColorSpans::Slice(c.spans, window.start, window.length, rebase).GetSpans())
                    << window.start << " + " << window.length;
            }
        }
    }
}

TEST(ColorSpansTest, JsonHoldsStartLengthAndColourWithRedInTheLowByte)
{
    const ColorSpans spans = MakeSpans({{0, 3, kRed}, {3, 9, kHalfGreen}});
    Json::Value json = ColorSpans::ToJson(spans);
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    // 4278190335 is 0xFF0000FF, opaque red, and 2147500032 is 0x80004000, alpha 128 with green 64.
    // Alpha is in the high byte here, unlike in ToPacked. The span 3-9 is stored as length 6.
    // JsonCpp keeps object members sorted by key, which fixes the order c, l, s.
    EXPECT_EQ(Json::writeString(writer, json),
              R"([{"c":4278190335,"l":3,"s":0},{"c":2147500032,"l":6,"s":3}])");

    // The blue span must be gone afterwards: reading replaces the list and does not add to it.
    ColorSpans read = MakeSpans({{1, 2, kBlue}});
    ColorSpans::FromJson(read, json);
    EXPECT_EQ(read, spans);
    // A default Json::Value is null, so an empty list needs an explicit array to be written as [].
    EXPECT_TRUE(ColorSpans::ToJson(ColorSpans()).isArray());
}

TEST(ColorSpansTest, ChatLogArgsAreByteForByteJsonCppsCompactForm)
{
    // The chat log's reader and older files know the form JsonCpp's own writer gives.
    const auto reference = [](const std::string& text, const ColorSpans* spans)
    {
        Json::Value root(Json::objectValue);
        // The pointer pair keeps NUL bytes inside the text, where a plain C string would stop at
        // the first one.
        root["m"] = Json::Value(text.data(), text.data() + text.size());
        if (spans != nullptr)
            root["c"] = ColorSpans::ToJson(*spans);
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        builder["commentStyle"] = "None";
        return Json::writeString(builder, root) + "\n";
    };
    std::string controls;
    for (int c = 0; c < 0x20; ++c)
        controls += static_cast<char>(c);
    controls += "\x7f";
    // The inputs cover quotes, backslashes, slashes, control bytes, multi-byte characters and
    // invalid UTF-8. The length 11 includes the literal's own terminator, so the last text has a
    // NUL in the middle and another at its end.
    const std::vector<std::string> texts = {
        "", "Trader: fine blades", "say \"hi\" \\ back/slash </b>", controls, "caf\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac",
        "\xf0\x9f\x98\x80 astral", "broken \xff\xfe", std::string("nul\0inside", 11)};
    const ColorSpans none;
    const ColorSpans some = MakeSpans({{0, 3, kRed}, {3, 9, kHalfGreen}, {9, 4000000000u, Color::FromArgb(255, 255, 255, 255)}});
    // A null pointer leaves the "c" member out, whereas an empty list writes it as an empty array,
    // so both have to be tried.
    for (const std::string& text : texts)
        for (const ColorSpans* spans : {static_cast<const ColorSpans*>(nullptr), &none, &some})
            EXPECT_EQ(WriteChatLogArgs(text, spans), reference(text, spans)) << text;

    std::string read;
    ColorSpans readSpans;
    ASSERT_TRUE(ReadChatLogArgs(WriteChatLogArgs(controls, &some), read, readSpans));
    EXPECT_EQ(read, controls);
    EXPECT_EQ(readSpans, some);
}

TEST(ColorSpansTest, FromJsonSkipsWhatIsNotASpan)
{
    struct Case
    {
        const char* json;
        std::vector<ColorSpan> expected;
    };
    // Entries that are not objects and spans without length are skipped. A missing start or colour
    // counts as zero, so {"l":2} becomes 0-2. In the last case 4294967295 + 1 does not fit in 32
    // bits and is dropped, while 4294967294 + 1 just fits.
    const Case cases[] = {
        {R"({"s":0,"l":3,"c":4278190335})", {}},
        {R"("text")", {}},
        {R"([{"s":1,"l":0,"c":4278190335},{"s":1,"l":2,"c":4278190335}])", {{1, 3, kRed}}},
        {R"([7,"x",null,[],{"l":2}])", {{0, 2, Color{}}}},
        // Would end past the last character index: damaged, not wrapped around.
        {R"([{"s":4294967295,"l":1,"c":0},{"s":4294967294,"l":1,"c":4278190335}])",
         {{4294967294u, 4294967295u, kRed}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        ColorSpans spans = MakeSpans({{0, 1, kBlue}});
        ColorSpans::FromJson(spans, ParseJson(c.json));
        EXPECT_EQ(spans.GetSpans(), c.expected);
    }
}

TEST(ColorSpansTest, FromJsonLetsConversionErrorsThrough)
{
    // Wrong shapes are skipped, but a member of the wrong type or range throws: -1 is below the
    // unsigned range, "1" is a string, and 4294967296 is one more than 32 bits hold.
    for (const char* json : {R"([{"s":-1,"l":2}])", R"([{"s":"1","l":2}])", R"([{"l":4294967296}])"})
    {
        ColorSpans spans;
        EXPECT_THROW(ColorSpans::FromJson(spans, ParseJson(json)), Json::Exception) << json;
    }
}

} // namespace
} // namespace Corvanth
