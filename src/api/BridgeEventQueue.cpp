#include "api/BridgeEventQueue.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace Corvanth
{

namespace
{
constexpr std::size_t kInitialCapacity = 16;
// Holds the texts of a few thousand chat lines; a longer text gets a block of its own size.
constexpr std::size_t kTextBlockSize = 64 * 1024;
constexpr std::size_t kShortText = 32;
// Copies `text` up to its first zero byte and a terminator to `target`, which has room for all
// of it and the terminator; the length copied.
std::size_t CopyBeforeZero(char* target, std::string_view text)
{
    // Chat texts and names are mostly a few bytes, for which library calls cost more than
    // copying byte by byte.
    std::size_t length = 0;
    if (text.size() <= kShortText)
    {
        while (length < text.size() && text[length] != '\0')
        {
            target[length] = text[length];
            ++length;
        }
    }
    else
    {
        const void* zero = std::memchr(text.data(), 0, text.size());
        length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text.data()) : text.size();
        std::memcpy(target, text.data(), length);
    }
    target[length] = '\0';
    return length;
}

} // namespace

BridgeEvent* BridgeEventQueue::NextRecord() noexcept
{
    if (m_count == m_slots.size() && !Grow())
        return nullptr;
    return &m_slots[(m_head + m_count) & (m_slots.size() - 1)];
}

bool BridgeEventQueue::AppendConnect(bool connectFailed) noexcept
{
    BridgeEvent* record = NextRecord();
    if (record == nullptr)
        return false;
    *record =
        BridgeEvent{BridgeEventKind::Connect, static_cast<std::uint8_t>(connectFailed ? 1 : 0), 0, 0, "", ""};
    ++m_count;
    return true;
}

bool BridgeEventQueue::AppendDisconnect() noexcept
{
    BridgeEvent* record = NextRecord();
    if (record == nullptr)
        return false;
    *record = BridgeEvent{BridgeEventKind::Disconnect, 0, 0, 0, "", ""};
    ++m_count;
    return true;
}

bool BridgeEventQueue::AppendChat(std::uint8_t chatType, std::string_view message, std::string_view sender,
                                  std::uint16_t senderFlags) noexcept
{
    BridgeEvent* record = NextRecord();
    char* copy = record ? Reserve(message.size() + sender.size() + 2) : nullptr;
    if (copy == nullptr)
        return false;
    const std::size_t messageLength = CopyBeforeZero(copy, message);
    char* senderCopy = copy + messageLength + 1;
    const std::size_t senderLength = CopyBeforeZero(senderCopy, sender);
    // The room taken beyond the texts up to their first zero bytes goes back at once.
    m_textUsed -= message.size() - messageLength + sender.size() - senderLength;
    *record = BridgeEvent{BridgeEventKind::Chat, 0, chatType, senderFlags, copy, senderCopy};
    ++m_count;
    return true;
}

bool BridgeEventQueue::AppendPlayer(std::uint8_t playerType, std::string_view name,
                                    std::uint16_t nameFlags) noexcept
{
    BridgeEvent* record = NextRecord();
    char* copy = record ? Reserve(name.size() + 1) : nullptr;
    if (copy == nullptr)
        return false;
    m_textUsed -= name.size() - CopyBeforeZero(copy, name);
    *record = BridgeEvent{BridgeEventKind::Player, 0, playerType, nameFlags, copy, ""};
    ++m_count;
    return true;
}

const BridgeEvent* BridgeEventQueue::Pop() noexcept
{
    if (m_count == 0)
        return nullptr;
    const BridgeEvent* event = &m_slots[m_head];
    m_head = (m_head + 1) & (m_slots.size() - 1);
    --m_count;
    return event;
}

void BridgeEventQueue::ReleaseTexts() noexcept
{
    m_textBlock = 0;
    m_textUsed = 0;
}

void BridgeEventQueue::Clear() noexcept
{
    m_count = 0;
    m_head = 0;
    ReleaseTexts();
}

std::size_t BridgeEventQueue::GetTextCapacity() const
{
    std::size_t total = 0;
    for (const TextBlock& block : m_textBlocks)
        total += block.size;
    return total;
}

char* BridgeEventQueue::Reserve(std::size_t size) noexcept
{
    if (m_textBlock < m_textBlocks.size() && m_textBlocks[m_textBlock].size - m_textUsed >= size)
    {
        char* room = m_textBlocks[m_textBlock].bytes.get() + m_textUsed;
        m_textUsed += size;
        return room;
    }
    return ReserveInNextBlock(size);
}

char* BridgeEventQueue::ReserveInNextBlock(std::size_t size) noexcept
{
    // The block in use is full (or there is none yet): go on in the next one, which is made or,
    // when too small for this text, replaced; the blocks before it keep their texts.
    const std::size_t next = m_textBlocks.empty() ? 0 : m_textBlock + 1;
    try
    {
        if (next == m_textBlocks.size())
            m_textBlocks.emplace_back();
        TextBlock& block = m_textBlocks[next];
        if (block.size < size)
        {
            const std::size_t blockSize = std::max(kTextBlockSize, size);
            block.bytes = std::make_unique_for_overwrite<char[]>(blockSize);
            block.size = blockSize;
        }
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    m_textBlock = next;
    m_textUsed = size;
    return m_textBlocks[next].bytes.get();
}

bool BridgeEventQueue::Grow() noexcept
{
    const std::size_t capacity = m_slots.size();
    if (capacity > std::numeric_limits<std::size_t>::max() / 2 / sizeof(BridgeEvent))
        return false;
    const std::size_t grown = capacity == 0 ? kInitialCapacity : capacity * 2;
    try
    {
        std::vector<BridgeEvent> slots(grown);
        for (std::size_t i = 0; i < m_count; ++i)
            slots[i] = m_slots[(m_head + i) & (capacity - 1)];
        m_slots = std::move(slots);
        m_head = 0;
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

} // namespace Corvanth
