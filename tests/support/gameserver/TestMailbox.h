#pragma once
// The post office of the test game server: a mailbox per character that answers the client's
// mail requests on channel 100 (the list, a letter, deleting, taking an attachment, sending),
// wrapped around another world to which it passes everything on. The replies to sending and
// taking are the test's to choose. Test code; the thread that pumps the server owns it.

#include "gameserver/GameScript.h"
#include "gameserver/TestGameServer.h"
#include "net/wire/GameChannels.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

struct TestLetter
{
    std::uint32_t id = 0;
    std::string sender;
    // UTF-8.
    std::string subject;
    std::string body;
    // "YYYY-MM-DD hh:mm:ss".
    std::string date = "2026-01-02 10:30:00";
    bool read = false;
    std::array<std::optional<ItemFields>, 5> items{};
};

class TestMailbox final : public TestGameWorld
{
public:
    static constexpr int kChannel = kChannelFeatureRequest;

    // Wraps the world the server had; null wraps nothing.
    TestMailbox(TestGameServer& server, std::unique_ptr<TestGameWorld> inner);
    // Puts a mailbox in front of the server's world.
    static TestMailbox& Install(TestGameServer& server);

    void Enter(int slot, const std::string& character) override;
    void Receive(int slot, int channel, const std::vector<std::uint8_t>& payload) override;
    void Tick(std::uint32_t now) override;
    void Leave(int slot) override;

    void AddLetter(const std::string& character, TestLetter letter);
    const std::vector<TestLetter>& GetLetters(const std::string& character);
    // The list reply (channel 100: 1 and the letters) to every connection in the game.
    void SendList();
    // What a send (3) is answered with; 5 (sent) unless set.
    void SetSendReply(ScriptBytes reply) { m_sendReply = std::move(reply); }
    // What a take (2) is answered with; unset, 4 and the slot, and the item leaves the letter.
    void SetTakeReply(std::optional<ScriptBytes> reply) { m_takeReply = std::move(reply); }
    // Hold the answers to letter requests (1) until ReleaseLetters.
    void HoldLetters(bool hold) { m_holdLetters = hold; }
    void ReleaseLetters();

    static ScriptBytes ListRecord(const std::vector<TestLetter>& letters);
    static ScriptBytes LetterRecord(const TestLetter& letter);

private:
    // The medium of a request: a byte of 32768s and a short, low byte first.
    static std::uint32_t ReadMedium(const std::vector<std::uint8_t>& payload, std::size_t at);
    TestLetter* FindLetter(const std::string& character, std::uint32_t id);
    void Answer(int slot, const std::vector<std::uint8_t>& payload);

    TestGameServer& m_server;
    std::unique_ptr<TestGameWorld> m_inner;
    std::map<std::string, std::vector<TestLetter>> m_boxes;
    std::array<std::string, TestGameServer::kConnectionSlots> m_characters;
    ScriptBytes m_sendReply{5};
    std::optional<ScriptBytes> m_takeReply;
    bool m_holdLetters = false;
    std::vector<std::pair<int, ScriptBytes>> m_heldLetters;
};

} // namespace Corvanth::Testing
