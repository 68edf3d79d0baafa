/*
 * Turns callbacks into plain lists and counters that a test can compare after running its frames.
 * SessionEventRecorder connects itself through Watch, whereas SpeechRecorder leaves the
 * subscription to its user. ChannelTaker works as a packet handler instead: it claims packets by
 * their channel and counts them.
 */
#pragma once
// Recorders of the session's events and a packet handler that takes one channel. Test code.

#include "core/GC.h"
#include "game/session/messages/MessageEventArgs.h"
#include "net/session/GameSession.h"
#include "net/session/PacketHandler.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"
#include "world/GameContracts.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

class SessionEventRecorder : public virtual GCObject
{
public:
    // Call this before the events of interest are raised; what the session announced earlier is
    // not recorded.
    void Watch(GameSession* session)
    {
        session->MessageReceived().Subscribe<&SessionEventRecorder::OnMessage>(this);
        session->ConversationClosed().Subscribe<&SessionEventRecorder::OnServerSignal>(this);
        session->SpawnReceived().Subscribe<&SessionEventRecorder::OnSpawn>(this);
        session->MinimapPing().Subscribe<&SessionEventRecorder::OnPing>(this);
        session->Disconnected().Subscribe<&SessionEventRecorder::OnLost>(this);
    }

    void OnMessage(GameSession*, EventArgs& args)
    {
        auto* message = dynamic_cast<MessageEventArgs*>(&args);
        // The assertion leaves the handler on failure, so arguments of another type fail the test
        // without being dereferenced or adding an entry.
        ASSERT_NE(message, nullptr);
        messages.push_back({message->GetText(), message->GetColour(), message->IsNotice()});
    }
    void OnServerSignal() { ++serverSignals; }
    void OnSpawn(SpawnEventArgs& args) { spawns.push_back(args.GetSpawn()); }
    void OnPing(MinimapPingEventArgs& args)
    {
        pings.push_back({args.GetX(), args.GetY(), args.GetLevel(), args.GetShow()});
    }
    void OnLost() { ++lost; }

    // Has no equality operator, unlike Ping, so tests compare its fields one at a time.
    struct Message
    {
        MessageText text;
        std::string colour;
        bool notice;
    };
    struct Ping
    {
        // The value field holds the level of the ping.
        std::int32_t x, y, value;
        bool show;
        bool operator==(const Ping&) const = default;
    };
    std::vector<Message> messages;
    int serverSignals = 0;
    std::vector<SpawnInfo> spawns;
    std::vector<Ping> pings;
    int lost = 0;
};

// What a creature said, as its speech bubbles show it.
class SpeechRecorder : public virtual GCObject
{
public:
    void OnSpeech(SpeechEventArgs& args) { lines.push_back({args.GetText(), args.GetFlag()}); }
    struct Line
    {
        std::u16string text;
        int flag;
        bool operator==(const Line&) const = default;
    };
    std::vector<Line> lines;
};

// Takes every packet of one channel.
class ChannelTaker : public PacketHandler
{
public:
    ChannelTaker(GameSession* session, int channel) : PacketHandler(session), m_channel(channel) {}

    bool HandlePacket(NetworkPacketEventArgs& args) override
    {
        // Returning false reports the packet as not handled and leaves the count alone.
        if (args.GetPacket()->GetChannel() != m_channel)
            return false;
        ++taken;
        return true;
    }

    int taken = 0;

private:
    int m_channel;
};

} // namespace Corvanth::Testing
