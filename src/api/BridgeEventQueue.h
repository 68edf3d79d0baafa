#pragma once
// First-in-first-out queue of bridge events: a ring of small event records that doubles when
// full, so appending and removing cost O(1) however long the backlog grows, and the storage of
// their texts: blocks that are filled one after the other and reused once every text in them is
// given up. Records and blocks are kept, so a steady flow of events allocates nothing. Owned by
// one context's thread.

#include "api/BridgeEvent.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace Corvanth
{

class BridgeEventQueue
{
public:
    // Each appends one event, every field of other kinds cleared, with copies of its texts up to
    // their first zero byte; false, and nothing appended, when memory for it runs out.
    bool AppendConnect(bool connectFailed) noexcept;
    bool AppendDisconnect() noexcept;
    bool AppendChat(std::uint8_t chatType, std::string_view message, std::string_view sender,
                    std::uint16_t senderFlags) noexcept;
    bool AppendPlayer(std::uint8_t playerType, std::string_view name, std::uint16_t nameFlags) noexcept;
    // Removes the oldest event and returns it; null when the queue is empty. The record stays as
    // it is until the next append or Clear, its texts until the next ReleaseTexts or Clear.
    const BridgeEvent* Pop() noexcept;
    // Gives back the storage of every text kept so far: for the owner to call when no event is
    // queued and none that it handed out is still in use.
    void ReleaseTexts() noexcept;
    // Drops every event and every text.
    void Clear() noexcept;

    std::size_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    std::size_t GetCapacity() const { return m_slots.size(); }
    // Bytes of text storage held, used or not.
    std::size_t GetTextCapacity() const;

private:
    struct TextBlock
    {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
    };

    // The record for the next event, not yet counted; null when the ring cannot grow.
    BridgeEvent* NextRecord() noexcept;
    bool Grow() noexcept;
    // Room for `size` bytes of text; null when none can be made.
    char* Reserve(std::size_t size) noexcept;
    // The same in the next block, when the one in use cannot take them.
    char* ReserveInNextBlock(std::size_t size) noexcept;

    // Size is zero or a power of two; the events occupy m_count slots from m_head, wrapping.
    std::vector<BridgeEvent> m_slots;
    std::size_t m_head = 0;
    std::size_t m_count = 0;
    // Blocks up to m_textBlock are in use, the last of them up to m_textUsed bytes.
    std::vector<TextBlock> m_textBlocks;
    std::size_t m_textBlock = 0;
    std::size_t m_textUsed = 0;
};

} // namespace Corvanth
