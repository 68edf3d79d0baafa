/*
 * Runs the login as a chain of linked stages, in which a stage executes only when it has no
 * predecessor or a ready one. Try walks back to the earliest stage that still has to run; each
 * success then tries the next stage, so the chain works forward again. Failures and losses are
 * passed forward too. UpdateAll, called on the first stage, drives updates and time-outs, and
 * packets come in through a subscription to the service's client.
 */
#include "ConnectionStage.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "NetService.h"
#include "net/wire/NetTimer.h"
#include "net/wire/NetworkClient.h"

#include <stdexcept>

namespace Corvanth
{

ConnectionStage::ConnectionStage(NetService* service, ConnectionStage* previous) : m_service(service)
{
    if (service == nullptr)
        ThrowNullPointerException("service");
    // A stage built with a predecessor joins the chain at once, so that predecessor must not have
    // a successor yet.
    if (previous != nullptr)
        Link(previous);
}

void ConnectionStage::Link(ConnectionStage* previous)
{
    if (previous == nullptr)
        ThrowNullPointerException("value");
    if (previous == this)
        throw std::invalid_argument("value: Matches this.");
    if (previous->m_next != nullptr)
        throw std::invalid_argument("value: Already contains a 'next' pointer.");
    // The checks are done, so a refused link has changed nothing. The old gap is closed first:
    // moving B out of A-B-C to behind D leaves A-C and D-B.
    if (m_next != nullptr)
        m_next->m_previous = m_previous;
    if (m_previous != nullptr)
        m_previous->m_next = m_next;
    m_next = nullptr;
    m_previous = previous;
    previous->m_next = this;
}

// With A, B and C idle, C.Try() marks C and B as waiting and executes A; A's success tries B, and
// B's success tries C. A stage that is running or ready is left alone.
void ConnectionStage::Try()
{
    ConnectionStage* stage = this;
    for (;;)
    {
        if (stage->m_running || stage->m_ready)
            return;
        ConnectionStage* previous = stage->m_previous;
        if (previous != nullptr && !previous->m_ready)
        {
            // The running predecessor tries its successor itself when it succeeds.
            if (previous->m_running)
                return;
            stage->m_waiting = true;
            stage = previous;
            continue;
        }
        // State and start time are set before Execute, which may finish the stage at once; a
        // success is refused unless m_running is set.
        stage->m_running = true;
        stage->m_waiting = false;
        stage->m_startTime = stage->m_service->GetTimer().GetNow();
        stage->Execute();
        return;
    }
}

// Ends an attempt. Success on a stage that is not running throws, while failure on an idle one is
// ignored. A waiting stage fails without OnStopped, because its Execute never ran and there is
// nothing to undo.
void ConnectionStage::Finish(bool success, std::int32_t value, const std::string& text)
{
    if (success && (!m_running || m_ready))
        throw InvalidOperationException("Can't Complete at this point.");
    const bool wasWaiting = m_waiting;
    if (!m_running)
    {
        if (!wasWaiting)
            return;
        m_waiting = false;
    }
    m_running = false;
    if (!wasWaiting)
        OnStopped();
    if (success)
    {
        m_ready = true;
        SuccessEventArgs args(value);
        if (m_succeededOnce)
            OnRestored(args);
        else
        {
            // Set before the event, so a later success is reported as a restore and a later failed
            // attempt as a failed restore.
            m_succeededOnce = true;
            OnSucceeded(args);
        }
    }
    else
    {
        TextEventArgs args(text);
        if (m_succeededOnce)
            OnRestoreFailed(args);
        else
            OnFailed(args);
    }
}

// Doubles each '@' so that server text cannot pass for a language key: "@lang:x" becomes
// "@@lang:x".
void ConnectionStage::FinishWithServerText(std::string_view latin1)
{
    FinishWithError(ReplaceAll(ToUtf8(FromLatin1(latin1)), "@", "@@"));
}

// Running stages fail, ready ones are lost. OnLost calls Fail on the successor, so one lost stage
// takes the ready stages behind it down in turn.
void ConnectionStage::Fail(const std::string& text)
{
    const bool wasReady = m_ready;
    m_ready = false;
    if (m_running)
        Finish(false, 0, text);
    else if (wasReady)
    {
        TextEventArgs args(text);
        OnLost(args);
    }
}

void ConnectionStage::CheckTimeout()
{
    OnUpdate();
    EventArgs args;
    OnUpdated(args);
    // Tested only after the update handlers, since one of them may have finished the stage.
    if (!m_running)
        return;
    // The timer counts in milliseconds: a difference of 2500 is 2.5 seconds. The subtraction is
    // done in the timer's own type, before any rounding to float.
    const float elapsed =
        static_cast<float>(static_cast<double>(m_service->GetTimer().GetNow() - m_startTime) / 1000.0);
    if (elapsed >= GetTimeoutSeconds())
        Finish(false, 0, GetTimeoutText());
}

// Ends the stage and frees its place, so that another can be linked behind the predecessor.
// OnCancel runs while the stage still has its state and its links; Detach comes last.
void ConnectionStage::Cancel()
{
    if (m_previous == nullptr)
        throw InvalidOperationException("Cannot cancel the initialization stage.");
    if (m_running || m_ready)
    {
        OnCancel();
        Fail("Cancelled programmatically.");
    }
    Detach();
}

void ConnectionStage::CancelSuccessor()
{
    if (m_next != nullptr)
        m_next->Cancel();
}

void ConnectionStage::UpdateAll()
{
    if (m_previous != nullptr)
        throw InvalidOperationException("Only the initialization stage can update everything.");
    for (ConnectionStage* stage = this; stage != nullptr;)
    {
        stage->CheckTimeout();
        // Read after the update, so a successor linked or removed by a handler is taken into
        // account.
        stage = stage->m_next;
    }
}

ConnectionStage* ConnectionStage::GetRoot()
{
    ConnectionStage* stage = this;
    while (stage->m_previous != nullptr)
        stage = stage->m_previous;
    return stage->GetConnectionStage();
}

void ConnectionStage::Detach()
{
    // The predecessor's pointer is cleared only if it still leads here. The stage keeps its own
    // successor.
    if (m_previous != nullptr && m_previous->m_next == this)
        m_previous->m_next = nullptr;
    m_previous = nullptr;
}

void ConnectionStage::OnUpdated(EventArgs& args)
{
    m_updated.Raise(this, args);
}

// Starts the next stage whether or not it was waiting, and before the event, so handlers may find
// it already running.
void ConnectionStage::OnSucceeded(SuccessEventArgs& args)
{
    if (m_next != nullptr)
        m_next->Try();
    m_succeeded.Raise(this, args);
}

// Finish rather than Fail, because it also ends a successor that is only waiting; through that
// one's own OnFailed the text travels on down the chain.
void ConnectionStage::OnFailed(TextEventArgs& args)
{
    if (m_next != nullptr)
        m_next->Finish(false, 0, args.GetText());
    m_failed.Raise(this, args);
}

void ConnectionStage::OnLost(TextEventArgs& args)
{
    if (m_next != nullptr)
        m_next->Fail(args.GetText());
    m_lost.Raise(this, args);
}

void ConnectionStage::OnRestored(SuccessEventArgs& args)
{
    if (m_next != nullptr)
        m_next->Try();
    m_restored.Raise(this, args);
}

void ConnectionStage::OnRestoreFailed(TextEventArgs& args)
{
    if (m_next != nullptr)
        m_next->Finish(false, 0, args.GetText());
    m_restoreFailed.Raise(this, args);
}

void ConnectionStage::StartListening()
{
    NetworkClient* client = m_service->GetClient();
    if (client == nullptr)
        ThrowNullPointerException("client");
    // Subscribing again to the same client would deliver each packet twice. After a change of
    // client, the old subscription is dropped first.
    if (m_listenedClient == client)
        return;
    StopListening();
    client->PacketReceived().Subscribe<&ConnectionStage::HandlePacket>(this);
    m_listenedClient = client;
}

void ConnectionStage::StopListening()
{
    if (m_listenedClient == nullptr)
        return;
    // Unsubscribes from the remembered client, as the service may hold another by now.
    m_listenedClient->PacketReceived().Unsubscribe<&ConnectionStage::HandlePacket>(this);
    m_listenedClient = nullptr;
}

void ConnectionStage::HandlePacket(NetworkPacketEventArgs& args)
{
    OnPacketReceived(args);
}

// While listening, this is the client whose packets the stage receives, even if the service has
// since changed its own.
NetworkClient* ConnectionStage::GetClient() const
{
    return m_listenedClient != nullptr ? m_listenedClient : m_service->GetClient();
}

int ConnectionStage::SendPacket(const opacket& packet) const
{
    NetworkClient* client = m_service->GetClient();
    if (client == nullptr)
        ThrowNullPointerException("client");
    return NetworkClient::Send(client, packet);
}

// On false the stage has already finished with an error, so the caller must return at once. A
// missing client throws instead.
bool ConnectionStage::RequireEncryptedConnection()
{
    NetworkClient* client = m_service->GetClient();
    if (client == nullptr)
        ThrowNullPointerException("client");
    if (client->IsEncrypted())
        return true;
    FinishWithError("@lang:Server.ConnectionFailed");
    return false;
}

// Reports the collected objects this stage refers to. A new member that points to one has to be
// added here, or the collector could free it while the stage still uses it.
void ConnectionStage::Trace()
{
    GC::AddRoot(m_previous);
    GC::AddRoot(m_next);
    GC::TraceMember(m_updated);
    GC::TraceMember(m_succeeded);
    GC::TraceMember(m_failed);
    GC::TraceMember(m_lost);
    GC::TraceMember(m_restored);
    GC::TraceMember(m_restoreFailed);
    GC::AddRoot(m_service);
    GC::AddRoot(m_listenedClient);
}

} // namespace Corvanth
