#pragma once
// One edit of a text box's text: at a position, the text that was removed (the former selection)
// and the text put in its place. Made for each replacement, never changed afterwards; the history
// of the text box undoes and redoes it. Collectable; main thread.

#include "core/GCObject.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

class TextEditRecord : public virtual GCObject
{
public:
    TextEditRecord() = default;
    TextEditRecord(std::int32_t position, std::u16string removedText, std::u16string insertedText);

    std::int32_t GetPosition() const { return m_position; }
    const std::u16string& GetRemovedText() const { return m_removedText; }
    const std::u16string& GetInsertedText() const { return m_insertedText; }

    std::string_view GetTypeName() const override { return "TextEditRecord"; }
    std::size_t GetSize() const override { return sizeof(TextEditRecord); }
    std::size_t GetExternalSize() const override;

protected:
    ~TextEditRecord() override = default;

private:
    std::int32_t m_position = 0;
    std::u16string m_removedText;
    std::u16string m_insertedText;
};

} // namespace Corvanth
