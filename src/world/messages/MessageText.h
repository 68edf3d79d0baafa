#pragma once
// A localisable message: a language key and named values that fill its "{Name}" placeholders.
// A plain value, copied freely; formatted on the main thread (the localizer's thread).

#include <concepts>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace Corvanth
{

class Localizer;

class MessageText
{
public:
    // What every inserted value passes through before it reaches the text (markup escaping).
    using ValueEscape = std::function<std::u16string(std::u16string_view)>;

    MessageText() = default;
    explicit MessageText(std::string key);
    // A line that is already plain text: no key, and the text as the value of the empty name.
    static MessageText FromPlainText(std::u16string_view text);
    template <typename Text>
        requires std::same_as<Text, std::u16string>
    static MessageText FromPlainText(Text&& text)
    {
        MessageText message;
        message.AddValue(u"", std::move(text));
        return message;
    }

    const std::string& GetKey() const { return m_key; }
    void SetKey(std::string key) { m_key = std::move(key); }
    // A name that is already present keeps its first value.
    void AddValue(std::u16string_view name, std::u16string_view value);
    // The same for a text made for the message (a value read off a packet): it is moved in,
    // not copied.
    template <typename Text>
        requires std::same_as<Text, std::u16string>
    void AddValue(std::u16string_view name, Text&& value)
    {
        m_values.emplace(std::u16string(name), std::move(value));
    }
    const std::map<std::u16string, std::u16string>& GetValues() const { return m_values; }

    // The key's text in the current language ("{}" for an empty key or an empty text) with its
    // placeholders filled, each value passed through escape when one is given. A null localizer
    // throws the argument-null error.
    void Format(Localizer* localizer, const ValueEscape& escape, std::u16string& text) const;
    std::u16string Format(Localizer* localizer, const ValueEscape& escape = {}) const;

private:
    std::string m_key;
    std::map<std::u16string, std::u16string> m_values;
};

} // namespace Corvanth
