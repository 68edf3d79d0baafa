#include "Json.h"

#include "ColorSpans.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>
#include <limits>
#include <string_view>

namespace Corvanth
{

namespace
{

// The keys of a styled text object: its text and its colour spans.
constexpr std::string_view kTextKey = "m";
constexpr std::string_view kColorsKey = "c";

// The stored number has R in its lowest byte and A in its highest.
Json::UInt ToStoredColor(Color color)
{
    return static_cast<Json::UInt>(color.r) | static_cast<Json::UInt>(color.g) << 8 |
           static_cast<Json::UInt>(color.b) << 16 | static_cast<Json::UInt>(color.a) << 24;
}

Color FromStoredColor(Json::UInt stored)
{
    return Color::FromArgb(static_cast<std::uint8_t>(stored >> 24), static_cast<std::uint8_t>(stored),
                           static_cast<std::uint8_t>(stored >> 8), static_cast<std::uint8_t>(stored >> 16));
}

Json::UInt ReadUInt(const Json::Value& object, const char* name)
{
    const Json::Value* member = object.find(name, name + std::char_traits<char>::length(name));
    return member ? member->asUInt() : 0;
}

// JsonCpp's default settings; making a reader from it changes nothing, so one serves every parse.
const Json::CharReaderBuilder& ReaderBuilder()
{
    static const Json::CharReaderBuilder builder;
    return builder;
}

} // namespace

Json::Value ColorSpans::ToJson(const ColorSpans& spans)
{
    Json::Value array(Json::arrayValue);
    for (const ColorSpan& span : spans.m_spans)
    {
        Json::Value entry(Json::objectValue);
        entry["s"] = Json::UInt(span.start);
        entry["l"] = Json::UInt(span.end - span.start);
        entry["c"] = ToStoredColor(span.color);
        array.append(std::move(entry));
    }
    return array;
}

void ColorSpans::FromJson(ColorSpans& spans, const Json::Value& value)
{
    spans.Clear();
    if (!value.isArray())
        return;
    for (const Json::Value& entry : value)
    {
        if (!entry.isObject())
            continue;
        std::uint64_t start = ReadUInt(entry, "s");
        std::uint64_t length = ReadUInt(entry, "l");
        Color color = FromStoredColor(ReadUInt(entry, "c"));
        // A stored span that would end past the last index is damaged, not wrapped around.
        if (length == 0 || start + length > std::numeric_limits<std::uint32_t>::max())
            continue;
        spans.Add(color, static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(start));
    }
}

namespace
{

// The text as JsonCpp's writer quotes it, for a text of ASCII only: quotes and backslashes
// escaped, the control characters with its short escapes or as \u00xx. False, with nothing
// written, for any other byte: JsonCpp decodes those as UTF-8 first.
bool AppendQuotedAscii(std::string& out, std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text)
    {
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
            {
                out += "\\u00";
                out += kHex[(c >> 4) & 0xF];
                out += kHex[c & 0xF];
            }
            else
                out += c;
        }
    }
    out += '"';
    return true;
}

std::string WriteChatLogArgsWithJsonCpp(std::string_view utf8Text, const ColorSpans* spans)
{
    Json::Value root(Json::objectValue);
    root[kTextKey.data()] = Json::Value(utf8Text.data(), utf8Text.data() + utf8Text.size());
    if (spans != nullptr)
        root[kColorsKey.data()] = ColorSpans::ToJson(*spans);
    // The fast writer's output: no spaces, then a line feed.
    static const Json::StreamWriterBuilder builder = []
    {
        Json::StreamWriterBuilder made;
        made["indentation"] = "";
        made["commentStyle"] = "None";
        return made;
    }();
    return Json::writeString(builder, root) + "\n";
}

} // namespace

std::string WriteChatLogArgs(std::string_view utf8Text, const ColorSpans* spans)
{
    // Written directly, byte for byte as JsonCpp writes it: a writer and a value tree made for
    // each chat line cost several times the line's own work. Members go in key order.
    std::string out;
    out.reserve(utf8Text.size() + 16 + (spans != nullptr ? spans->GetSpans().size() * 40 : 0));
    out += '{';
    if (spans != nullptr)
    {
        out += "\"c\":[";
        bool first = true;
        for (const ColorSpan& span : spans->GetSpans())
        {
            if (!first)
                out += ',';
            first = false;
            out += "{\"c\":";
            out += std::to_string(ToStoredColor(span.color));
            out += ",\"l\":";
            out += std::to_string(static_cast<Json::UInt>(span.end - span.start));
            out += ",\"s\":";
            out += std::to_string(static_cast<Json::UInt>(span.start));
            out += '}';
        }
        out += "],";
    }
    out += "\"m\":";
    if (!AppendQuotedAscii(out, utf8Text))
        return WriteChatLogArgsWithJsonCpp(utf8Text, spans);
    out += "}\n";
    return out;
}

bool ReadChatLogArgs(std::string_view json, std::string& utf8Text, ColorSpans& spans)
{
    utf8Text.clear();
    spans.Clear();
    const std::unique_ptr<Json::CharReader> reader(ReaderBuilder().newCharReader());
    Json::Value parsed;
    try
    {
        if (!reader->parse(json.data(), json.data() + json.size(), &parsed, nullptr))
            return false;
        if (!parsed.isObject())
            return true;
        const Json::Value* text = parsed.find(kTextKey.data(), kTextKey.data() + kTextKey.size());
        if (text == nullptr || !text->isString())
            return true;
        utf8Text = text->asString();
        if (const Json::Value* colors = parsed.find(kColorsKey.data(), kColorsKey.data() + kColorsKey.size()))
            ColorSpans::FromJson(spans, *colors);
    }
    catch (const Json::Exception&)
    {
        utf8Text.clear();
        spans.Clear();
        return false;
    }
    return true;
}

std::string WriteStyledTextObject(const std::map<std::string, std::string>& members)
{
    Json::Value root(Json::objectValue);
    for (const auto& [name, value] : members)
        root[name] = value;
    static const Json::StreamWriterBuilder builder = []
    {
        Json::StreamWriterBuilder made;
        made["indentation"] = "   ";
        made["commentStyle"] = "None";
        return made;
    }();
    return Json::writeString(builder, root) + "\n";
}

JsonObject::JsonObject() : m_root(std::make_unique<Json::Value>()) {}

JsonObject::JsonObject(JsonObject&&) noexcept = default;

JsonObject& JsonObject::operator=(JsonObject&&) noexcept = default;

JsonObject::~JsonObject() = default;

bool JsonObject::Parse(std::string_view text)
{
    const std::unique_ptr<Json::CharReader> reader(ReaderBuilder().newCharReader());
    Json::Value parsed;
    // JsonCpp's reader throws, rather than failing, on nesting past its depth limit.
    try
    {
        if (!reader->parse(text.data(), text.data() + text.size(), &parsed, nullptr))
            return false;
    }
    catch (const Json::Exception&)
    {
        return false;
    }
    *m_root = std::move(parsed);
    return true;
}

const Json::Value* JsonObject::Find(const char* name) const
{
    if (!m_root->isObject())
        return nullptr;
    return m_root->find(name, name + std::char_traits<char>::length(name));
}

std::optional<double> JsonObject::GetNumber(const char* name, std::optional<double> fallback) const
{
    const Json::Value* member = Find(name);
    if (!member)
        return fallback;
    // JsonCpp counts booleans as convertible to numbers; here they are not numbers.
    if (!member->isInt64() && !member->isUInt64() && !member->isDouble())
        return std::nullopt;
    return member->asDouble();
}

std::optional<std::uint32_t> JsonObject::GetInt32Bits(const char* name) const
{
    const Json::Value* member = Find(name);
    if (!member)
        return std::nullopt;
    if (member->isInt())
        return static_cast<std::uint32_t>(member->asInt());
    if (member->isUInt())
        return member->asUInt();
    return std::nullopt;
}

std::optional<std::string> JsonObject::GetString(const char* name) const
{
    const Json::Value* member = Find(name);
    if (!member || !member->isString())
        return std::nullopt;
    return member->asString();
}

} // namespace Corvanth
