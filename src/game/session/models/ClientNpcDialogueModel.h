/*
 * Holds one page whose content is fixed at construction. Callers address answers by an index from
 * 0, and the flag getters, icon and navigation test all decode the same word from GetFlags. Only
 * m_client changes later, when Answer uses it up.
 */
#pragma once
// The dialogue page of one channel-78 packet (unscrambled); Answer sends channel 56: short page
// number, byte answer + 1, once. Collectable; main thread only.

#include "NpcDialogueModel.h"
#include "net/wire/GameChannels.h"

#include <cstdint>
#include <vector>

namespace Corvanth
{

class ClientGameSession;
class NetworkClient;
class ipacket;

class ClientNpcDialogueModel final : public NpcDialogueModel
{
public:
    static constexpr std::uint8_t kAnswerChannel = kChannelNpcDialogueAnswer;

    // A null client throws the argument-null error.
    ClientNpcDialogueModel(ClientGameSession& session, NetworkClient* client, ipacket& packet);

    Model::Creature* GetSpeaker() const override { return m_speaker; }
    std::u16string GetSpeakerName() const override { return m_speakerName; }
    std::u16string GetText() const override { return m_text; }
    int GetAnswerCount() const override { return static_cast<int>(m_answers.size()); }
    std::u16string GetAnswerText(int index) const override;
    std::string GetAnswerIcon(int index) const override;
    bool IsNavigation(int index) const override;
    bool GetFlag0(int index) const override { return (GetFlags(index) & 1) != 0; }
    // The shift binds tighter than the mask, so this tests bit 10: flags 0x400 give true, 0x800
    // false.
    bool GetFlag10(int index) const override { return (GetFlags(index) >> 10 & 1) != 0; }
    bool GetFlag11(int index) const override { return (GetFlags(index) >> 11 & 1) != 0; }
    void Answer(int index) override;

    // Throws for an index outside the answers, and so do the getters built on it.
    std::uint16_t GetFlags(int index) const;
    std::uint16_t GetPage() const { return m_page; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ClientNpcDialogueModel); }

protected:
    ~ClientNpcDialogueModel() override = default;

private:
    struct AnswerEntry
    {
        std::u16string text;
        std::uint16_t flags = 0;
    };
    const AnswerEntry& At(int index) const;

    // Null once an answer was sent.
    NetworkClient* m_client;
    // Sent back with the answer to tell which page it belongs to.
    std::uint16_t m_page = 0;
    std::uint8_t m_kept = 0;
    Model::Creature* m_speaker = nullptr;
    std::u16string m_speakerName;
    std::u16string m_text;
    // The packet counts answers in one byte, so there are at most 255 and index + 1 fits the
    // answer byte.
    std::vector<AnswerEntry> m_answers;
};

} // namespace Corvanth
