#pragma once
// Stand-in for the game client's chat-bridge listener in tests and benchmarks: a plain TCP
// server on 127.0.0.1 that writes and parses the bridge's frames byte by byte with its own
// code, so the library is checked against the wire and not against our transport. Used by one
// thread at a time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth::Testing
{

// One frame received from the library.
struct BridgeFrame
{
    std::uint8_t channel = 0;
    std::string payload;
    // The length field exactly as it arrived (one or two bytes).
    std::string header;
};

class BridgeListenerPeer
{
public:
    static constexpr std::uint16_t kBridgePort = 14804;

    // Listens on 127.0.0.1 at the port; throws std::runtime_error when it cannot.
    explicit BridgeListenerPeer(std::uint16_t port = kBridgePort);
    ~BridgeListenerPeer();
    BridgeListenerPeer(const BridgeListenerPeer&) = delete;
    BridgeListenerPeer& operator=(const BridgeListenerPeer&) = delete;

    // Accepts one pending connection, waiting at most timeoutMs; false when none came.
    bool Accept(int timeoutMs);
    bool IsConnected() const { return m_connection >= 0; }
    // Closes the accepted connection (the library sees the peer close).
    void CloseConnection();
    // Ends its side of the stream, then resets the connection, as a client that dies while
    // closing does; the library's next write to it then fails with EPIPE (and SIGPIPE).
    void CloseThenReset();
    // Stops listening; an accepted connection stays.
    void StopListening();

    // Writes a frame as the client's server-mode host does: the length counts the channel byte.
    void SendFrame(std::uint8_t channel, std::string_view payload);
    // Writes bytes as they are.
    void SendRaw(std::string_view bytes);

    // Reads what has arrived, waiting at most timeoutMs for the first byte, and returns the
    // next complete frame from the library (whose length field is the payload length).
    std::optional<BridgeFrame> ReceiveFrame(int timeoutMs);
    // True when the library closed the connection (end of stream seen).
    bool PeerClosed(int timeoutMs);
    // Bytes received and not yet taken as frames.
    const std::string& GetPending() const { return m_received; }

    // Payloads of the client's two messages.
    static std::string ChatPayload(std::uint8_t chatType, std::string_view message, std::string_view sender,
                                   std::uint16_t flags);
    static std::string PlayerPayload(std::uint8_t playerType, std::string_view name, std::uint16_t flags);
    // Field forms: a compact short and a text behind a compact-short length.
    static std::string CompactShort(std::uint16_t value);
    static std::string PrefixedText(std::string_view text);

private:
    // Reads once; false at end of stream or when nothing came within the time.
    bool ReadSome(int timeoutMs);
    std::optional<BridgeFrame> TakeFrame();

    int m_listener = -1;
    int m_connection = -1;
    bool m_endOfStream = false;
    std::string m_received;
};

} // namespace Corvanth::Testing
