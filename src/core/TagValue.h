#pragma once
// Collectable holders of one value that a GUI control keeps under a tag key: an integer or a
// wide text. Main thread.

#include "core/GCObject.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

// A process-wide object whose address identifies a tag.
class TagKey
{
public:
    explicit constexpr TagKey(const char* name) : m_name(name) {}
    TagKey(const TagKey&) = delete;
    TagKey& operator=(const TagKey&) = delete;

    const char* GetName() const { return m_name; }

private:
    const char* m_name;
};

// The key of a control's text.
extern const TagKey TextTag;

class TagValue : public virtual GCObject
{
};

class IntTagValue final : public TagValue
{
public:
    explicit IntTagValue(std::int32_t value) : m_value(value) {}

    std::int32_t GetValue() const { return m_value; }
    std::size_t GetSize() const override { return sizeof(IntTagValue); }

private:
    std::int32_t m_value;
};

class TextTagValue final : public TagValue
{
public:
    explicit TextTagValue(std::u16string text);

    const std::u16string& GetText() const { return m_text; }
    std::size_t GetSize() const override { return sizeof(TextTagValue); }
    std::size_t GetExternalSize() const override;

private:
    std::u16string m_text;
};

} // namespace Corvanth
