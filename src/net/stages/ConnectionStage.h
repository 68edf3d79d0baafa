#pragma once
// One step of the chain from no connection to playing: knows its predecessor and successor,
// runs only once its predecessor is ready, passes success, failure and loss down the chain, and
// fails by itself when it has no outcome in time. Main thread only.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "Stage.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

class NetService;
class NetworkClient;
class NetworkPacketEventArgs;
class opacket;

// The value a stage succeeded with (0 unless a stage completes with one).
class SuccessEventArgs : public EventArgs
{
public:
    explicit SuccessEventArgs(std::int32_t value = 0) : m_value(value) {}
    std::int32_t GetValue() const { return m_value; }

private:
    std::int32_t m_value;
};

class ConnectionStage : public Stage
{
public:
    ConnectionStage(NetService* service, ConnectionStage* previous);

    ConnectionStage* GetConnectionStage() override { return this; }

    void Link(ConnectionStage* previous);
    // Starts the earliest stage of the chain that can run; the stages on the way wait for it.
    void Try();
    void Finish(bool success, std::int32_t value, const std::string& text);
    void Succeed(std::int32_t value) { Finish(true, value, ""); }
    void FinishWithError(const std::string& text) { Finish(false, 0, text); }
    // Fails with a text the server wrote (Latin-1): shown as UTF-8, with every "@" doubled so
    // that the windows never take it for a language or file reference.
    void FinishWithServerText(std::string_view latin1);
    void FinishDefault(bool success) { Finish(success, 0, "Unknown failure reason."); }
    // Fails a running stage, loses a ready one.
    void Fail(const std::string& text);
    void CheckTimeout();
    // Cuts the stage and everything behind it off the chain; virtual so that a stage may refuse.
    virtual void Cancel();
    void CancelSuccessor();
    // Sweeps the whole chain; the root only.
    void UpdateAll();
    ConnectionStage* GetRoot();
    bool IsRestoring() const { return m_running && m_succeededOnce; }

    ConnectionStage* GetPrevious() const { return m_previous; }
    ConnectionStage* GetNext() const { return m_next; }
    bool HasSucceededOnce() const { return m_succeededOnce; }
    bool IsReady() const { return m_ready; }
    bool IsRunning() const { return m_running; }
    bool IsWaiting() const { return m_waiting; }
    NetService* GetService() const { return m_service; }
    std::int64_t GetStartTime() const { return m_startTime; }

    Event<ConnectionStage>& Updated() { return m_updated; }
    Event<ConnectionStage, SuccessEventArgs>& Succeeded() { return m_succeeded; }
    Event<ConnectionStage, TextEventArgs>& Failed() { return m_failed; }
    Event<ConnectionStage, TextEventArgs>& Lost() { return m_lost; }
    Event<ConnectionStage, SuccessEventArgs>& Restored() { return m_restored; }
    Event<ConnectionStage, TextEventArgs>& RestoreFailed() { return m_restoreFailed; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ConnectionStage); }

protected:
    ~ConnectionStage() override = default;

    virtual void OnCancel() {}
    virtual void OnUpdate() {}
    virtual void Execute() = 0;
    virtual std::string GetTimeoutText() const { return "@lang:Server.RequestTimedOut"; }
    virtual float GetTimeoutSeconds() const { return 10.0f; }
    virtual void OnUpdated(EventArgs& args);
    virtual void OnSucceeded(SuccessEventArgs& args);
    virtual void OnFailed(TextEventArgs& args);
    virtual void OnLost(TextEventArgs& args);
    virtual void OnRestored(SuccessEventArgs& args);
    virtual void OnRestoreFailed(TextEventArgs& args);
    virtual void OnStopped() {}

    // Subscribes the stage to the service's current network client (null-argument error when
    // there is none); packets then reach OnPacketReceived until StopListening.
    void StartListening();
    void StopListening();
    virtual void OnPacketReceived(NetworkPacketEventArgs&) {}
    // The client the stage listens to, else the service's current one.
    NetworkClient* GetClient() const;
    // Sends on the service's current client (null-argument error when there is none).
    int SendPacket(const opacket& packet) const;
    // Credentials never travel in the clear: false (and the stage failed) when the connection
    // is not encrypted.
    bool RequireEncryptedConnection();

    // Cuts the link to the predecessor; the successors stay behind this stage.
    void Detach();

private:
    void HandlePacket(NetworkPacketEventArgs& args);

    ConnectionStage* m_previous = nullptr;
    ConnectionStage* m_next = nullptr;
    Event<ConnectionStage> m_updated;
    Event<ConnectionStage, SuccessEventArgs> m_succeeded;
    Event<ConnectionStage, TextEventArgs> m_failed;
    Event<ConnectionStage, TextEventArgs> m_lost;
    Event<ConnectionStage, SuccessEventArgs> m_restored;
    Event<ConnectionStage, TextEventArgs> m_restoreFailed;
    bool m_succeededOnce = false;
    bool m_ready = false;
    bool m_running = false;
    bool m_waiting = false;
    NetService* m_service;
    std::int64_t m_startTime = 0;
    NetworkClient* m_listenedClient = nullptr;
};

} // namespace Corvanth
