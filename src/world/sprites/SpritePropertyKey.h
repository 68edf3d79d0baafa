#pragma once
// The name of a sprite's display property, interned for the process: sprites keep their integer
// properties by the name's number, and a caller that keeps a key (an update handler setting the
// same few properties for every record) sets one without comparing names. Any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Corvanth
{

class SpritePropertyKey
{
public:
    // The key of the name, interned on first use.
    explicit SpritePropertyKey(std::string_view name);

    // The key of a name already interned; none for a name no property ever had.
    static std::optional<SpritePropertyKey> Find(std::string_view name);

    // Lives as long as the process.
    const std::string& GetName() const { return *m_name; }
    std::uint32_t GetNumber() const { return m_number; }

private:
    SpritePropertyKey(const std::string* name, std::uint32_t number) : m_name(name), m_number(number) {}

    const std::string* m_name;
    std::uint32_t m_number;
};

} // namespace Corvanth
