#pragma once
// The one place that includes JsonCpp: the JSON form of colour spans (declared with ColorSpans)
// and JsonObject, a parsed JSON text with the typed member questions that data files ask of their
// property objects. Plain values; used by one thread at a time.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Json
{
class Value;
}

namespace Corvanth
{

class ColorSpans;

// The arguments of a chat-log action: {"c":[...],"m":"<text>"} (without "c" when spans is null)
// written compactly, members in key order, with a final line feed.
std::string WriteChatLogArgs(std::string_view utf8Text, const ColorSpans* spans);
// Reads them back: false when the text is not JSON (text and spans are then empty). The text is
// "m" when that is a string; the spans are read only then.
bool ReadChatLogArgs(std::string_view json, std::string& utf8Text, ColorSpans& spans);

// An object of text members as JsonCpp's styled writer writes it: members in key order, three
// blanks of indentation, a final line feed.
std::string WriteStyledTextObject(const std::map<std::string, std::string>& members);

class JsonObject
{
public:
    JsonObject();
    JsonObject(JsonObject&&) noexcept;
    JsonObject& operator=(JsonObject&&) noexcept;
    JsonObject(const JsonObject&) = delete;
    JsonObject& operator=(const JsonObject&) = delete;
    ~JsonObject();

    // Parses with JsonCpp's default reader settings. False when the text is not JSON; the members
    // seen before stay as they were. A value that is not an object has no members.
    bool Parse(std::string_view text);

    // The member as a number (integer, unsigned or real; a boolean is none): nullopt when it is
    // something else, the fallback when it is absent.
    std::optional<double> GetNumber(const char* name, std::optional<double> fallback = std::nullopt) const;
    // The member's low 32 bits when it is an integer (a real without a fraction counts) that fits
    // in 32 bits, signed or unsigned; nullopt otherwise or when absent.
    std::optional<std::uint32_t> GetInt32Bits(const char* name) const;
    // The member when it is a string (UTF-8); nullopt otherwise or when absent.
    std::optional<std::string> GetString(const char* name) const;
    bool Has(const char* name) const { return Find(name) != nullptr; }

private:
    const Json::Value* Find(const char* name) const;

    std::unique_ptr<Json::Value> m_root;
};

} // namespace Corvanth
