/*
 * Checks how an event stores, runs and forgets its handlers, with collected objects as both sender
 * and targets. A Source raises the event with a text, and Listeners append one entry per call to a
 * log vector owned by the test, so an expectation compares the log with the calls in order.
 * Handlers are bound as template arguments, and their signature decides whether sender, arguments,
 * both or neither arrive. Collections placed between raises show that a subscription holds its
 * target weakly, and the byte size of the handler list shows when a dead entry is removed.
 */
#include "core/Event.h"

#include "CollectTestSupport.h"
#include "core/Exceptions.h"
#include "core/GC.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::CollectWithRoots;

class EventTest : public Testing::CollectingTest
{
};

class Source : public virtual GCObject
{
public:
    // The event is a plain member, so the collector learns of it through its owner's trace.
    void Trace() override { GC::TraceMember(Fired); }
    // The arguments are a temporary that ends with this call, so a handler that wants the text
    // later has to copy it, as the Listener does into its log.
    void Fire(const std::string& text) { Fired.Raise(this, TextEventArgs(text)); }

    Event<Source, TextEventArgs> Fired;
};

class Listener : public virtual GCObject
{
public:
    // The log is kept by reference, so the test's vector has to outlive every raise that reaches
    // this listener.
    Listener(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}

    // A null sender would show as a suffix, so an entry such as a:both:x also proves that the
    // source was passed along.
    void OnBoth(Source* sender, TextEventArgs& args)
    {
        m_log.push_back(m_name + ":both:" + args.GetText() + (sender ? "" : ":nosender"));
    }
    void OnArgs(TextEventArgs& args) { m_log.push_back(m_name + ":args:" + args.GetText()); }
    void OnSender(Source*) { m_log.push_back(m_name + ":sender"); }
    void OnNothing() { m_log.push_back(m_name + ":nothing"); }
    // Changes the handler list of the very event that is being raised. The entry is logged first,
    // so a call with no late listener set still leaves a trace.
    void OnSubscribeAnother(Source* sender)
    {
        m_log.push_back(m_name + ":subscribing");
        if (late)
            sender->Fired.Subscribe<&Listener::OnNothing>(late);
    }
    void OnThrow() { throw RuntimeException("handler failed"); }

    // This pointer is not traced by the listener, so it is good only as long as no collection runs
    // between setting and using it.
    Listener* late = nullptr;

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

// Gives a measure of the list's length without a handler count: the bytes shrink when an entry is
// really removed, not when its target dies. An event without a list counts as 0.
std::uint32_t HandlerBytes(const EventBase& event)
{
    const EventHandlerList* list = event.GetHandlerList();
    return list ? list->GetByteCount() : 0;
}

// Turns success into a text of its own, so that a missing exception fails the same string
// comparison as a wrong message. Exceptions that do not derive from std::exception pass through.
template <typename Action>
std::string FailureText(Action action)
{
    try
    {
        action();
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
    return "no failure";
}

TEST_F(EventTest, HandlersRunInSubscriptionOrderWithWhatTheyTake)
{
    std::vector<std::string> log;
    Source* source = GC::New<Source>();
    Listener* a = GC::New<Listener>(log, "a");
    Listener* b = GC::New<Listener>(log, "b");
    // The four signatures alternate between the two listeners, so grouping the calls by target or
    // by kind of handler would give a different log.
    source->Fired.Subscribe<&Listener::OnBoth>(a);
    source->Fired.Subscribe<&Listener::OnArgs>(b);
    source->Fired.Subscribe<&Listener::OnSender>(a);
    source->Fired.Subscribe<&Listener::OnNothing>(b);
    source->Fire("x");
    EXPECT_EQ(log, (std::vector<std::string>{"a:both:x", "b:args:x", "a:sender", "b:nothing"}));
}

TEST_F(EventTest, DoubleSubscriptionAndUnknownUnsubscriptionFail)
{
    std::vector<std::string> log;
    Source* source = GC::New<Source>();
    Listener* a = GC::New<Listener>(log, "a");
    Listener* b = GC::New<Listener>(log, "b");

    // Nothing has been subscribed yet, so the error has to come from an event without handlers as
    // well as from one that holds others.
    EXPECT_EQ(FailureText([&] { source->Fired.Unsubscribe<&Listener::OnNothing>(a); }),
              "eventHandler: Not registered.");
    source->Fired.Subscribe<&Listener::OnNothing>(a);
    // A refused subscription must leave the list as it was: the raise below logs a:nothing once,
    // although three attempts were made.
    EXPECT_EQ(FailureText([&] { source->Fired.Subscribe<&Listener::OnNothing>(a); }),
              "eventHandler: Already registered.");
    EXPECT_THROW(source->Fired.Subscribe<&Listener::OnNothing>(a), std::invalid_argument);
    source->Fired.Subscribe<&Listener::OnNothing>(b); // same handler, other target
    source->Fired.Subscribe<&Listener::OnSender>(a);  // other handler, same target
    source->Fire("x");
    EXPECT_EQ(log, (std::vector<std::string>{"a:nothing", "b:nothing", "a:sender"}));

    // Listener a still has two other handlers here, so a match on the target alone must not count
    // as registered.
    EXPECT_EQ(FailureText([&] { source->Fired.Unsubscribe<&Listener::OnArgs>(a); }),
              "eventHandler: Not registered.");
    // The handler of b goes first although that of a was subscribed earlier, so removal has to
    // find the matching entry and not just take the first.
    source->Fired.Unsubscribe<&Listener::OnNothing>(b);
    source->Fired.Unsubscribe<&Listener::OnNothing>(a);
    log.clear();
    source->Fire("y");
    EXPECT_EQ(log, (std::vector<std::string>{"a:sender"}));
    source->Fired.Unsubscribe<&Listener::OnSender>(a);
    EXPECT_FALSE(source->Fired.HasHandlers());
}

TEST_F(EventTest, HandlerSubscribedDuringARaiseRunsFromTheNextRaise)
{
    std::vector<std::string> log;
    Source* source = GC::New<Source>();
    Listener* subscriber = GC::New<Listener>(log, "s");
    subscriber->late = GC::New<Listener>(log, "late");
    source->Fired.Subscribe<&Listener::OnSubscribeAnother>(subscriber);
    // The new handler is in the list before this raise ends, and the log without late:nothing
    // shows that the raise keeps to the handlers it began with.
    source->Fire("1");
    EXPECT_EQ(log, (std::vector<std::string>{"s:subscribing"}));
    // With late still set, the next raise would subscribe the same handler again and throw.
    subscriber->late = nullptr;
    log.clear();
    source->Fire("2");
    EXPECT_EQ(log, (std::vector<std::string>{"s:subscribing", "late:nothing"}));
}

TEST_F(EventTest, DeadHandlersAreSkippedAndDroppedByTheNextCollection)
{
    std::vector<std::string> log;
    Source* source = GC::New<Source>();
    Listener* kept = GC::New<Listener>(log, "kept");
    Listener* dropped = GC::New<Listener>(log, "dropped");
    source->Fired.Subscribe<&Listener::OnNothing>(dropped);
    source->Fired.Subscribe<&Listener::OnNothing>(kept);
    // Both entries bind OnNothing and so have the same delegate type and size, which makes the
    // division by two below exact.
    std::uint32_t bothBytes = HandlerBytes(source->Fired);

    // The subscription does not keep its target alive.
    CollectWithRoots(source, kept);
    // The dead entry stands first in the list, so the raise has to step over it and still reach
    // the one behind it.
    source->Fire("x");
    EXPECT_EQ(log, (std::vector<std::string>{"kept:nothing"}));
    EXPECT_EQ(HandlerBytes(source->Fired), bothBytes) << "the dead handler stays until the next collection";

    // The collection before this one killed the target; this one starts with the target already
    // dead and removes the entry.
    CollectWithRoots(source, kept);
    EXPECT_EQ(HandlerBytes(source->Fired), bothBytes / 2);
    log.clear();
    source->Fire("y");
    EXPECT_EQ(log, (std::vector<std::string>{"kept:nothing"}));

    // Again one collection for the target to die and a second for its entry to go, which leaves
    // the event without handlers.
    CollectWithRoots(source);
    CollectWithRoots(source);
    EXPECT_FALSE(source->Fired.HasHandlers());
    CollectWithRoots();
}

TEST_F(EventTest, CallingADeadDelegateFails)
{
    std::vector<std::string> log;
    Listener* listener = GC::New<Listener>(log, "gone");
    MethodDelegate<&Listener::OnNothing, Source, TextEventArgs> handler(listener);
    TextEventArgs args("x");
    handler.Call(nullptr, args);
    EXPECT_EQ(log.size(), 1u);
    // Whoever holds a delegate traces it, which keeps its weak reference.
    CollectWithRoots(GC::GetWeakReference(listener));
    // The weak reference was the root, not the listener, so the delegate can still ask it and
    // learns that its target is gone.
    EXPECT_FALSE(handler.IsAlive());
    // A raise passes over a dead handler in silence, but a direct call has to report it.
    EXPECT_EQ(FailureText([&] { handler.Call(nullptr, args); }), "Can't invoke this event handler!");
}

TEST_F(EventTest, AThrowingHandlerEndsTheRaise)
{
    std::vector<std::string> log;
    Source* source = GC::New<Source>();
    Listener* listener = GC::New<Listener>(log, "l");
    source->Fired.Subscribe<&Listener::OnThrow>(listener);
    source->Fired.Subscribe<&Listener::OnNothing>(listener);
    // OnThrow was subscribed first, so the empty log shows that the exception leaves the raise at
    // once and OnNothing behind it does not run.
    EXPECT_THROW(source->Fire("x"), RuntimeException);
    EXPECT_TRUE(log.empty());
}

TEST_F(EventTest, ConcurrentSubscriptionsLoseNoHandler)
{
    constexpr int kPerThread = 300;
    std::vector<std::string> log;
    Source* source = GC::New<Source>();
    std::vector<Listener*> listeners;
    for (int index = 0; index < 2 * kPerThread; ++index)
        listeners.push_back(GC::New<Listener>(log, "l"));
    auto subscribe = [&](int first)
    {
        // The threads take indexes 0 to 299 and 300 to 599, so no subscription is a duplicate.
        // That matters because an exception leaving a std::thread ends the process.
        for (int index = first; index < first + kPerThread; ++index)
            source->Fired.Subscribe<&Listener::OnNothing>(listeners[index]);
    };
    std::thread one(subscribe, 0);
    std::thread two(subscribe, kPerThread);
    one.join();
    two.join();
    // Handlers append to one log without a lock, so the raise waits until both threads are joined.
    // An update lost between the threads would leave fewer than 600 entries.
    source->Fire("x");
    EXPECT_EQ(log.size(), static_cast<std::size_t>(2 * kPerThread));
    CollectWithRoots();
}

TEST_F(EventTest, ArgumentKinds)
{
    HandledEventArgs handled;
    EXPECT_FALSE(handled.IsHandled());
    handled.MarkHandled();
    EXPECT_TRUE(handled.IsHandled());
    handled.SetHandled(false);
    EXPECT_FALSE(handled.IsHandled());
    EXPECT_EQ(TextEventArgs("failure").GetText(), "failure");
}

} // namespace
} // namespace Corvanth
