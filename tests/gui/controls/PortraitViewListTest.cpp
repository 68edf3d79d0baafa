/*
 * Checks a list of named portrait views that passes each view's change event on through one event
 * of its own, with the list's owner as the sender. Fake views raise their events by hand, and a
 * recorder subscribed to the list notes what arrives. The remaining tests cover what the list
 * refuses, and that a refused view leaves neither an entry nor a handler behind.
 */
#include "gui/controls/PortraitViewList.h"

#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

class FakePortraitView final : public PortraitViewSource
{
public:
    Event<GCObject, EventArgs>& GetChangedEvent() override { return changed; }
    // The event is a plain member and not a collected object, so the view has to show it to the
    // collector itself.
    void Trace() override { GC::TraceMember(changed); }

    Event<GCObject, EventArgs> changed;
};

// Writes down every notification the owner passes on.
class ChangeRecorder final : public virtual GCObject
{
public:
    void OnChanged(GCObject* sender, EventArgs& args)
    {
        senders.push_back(sender);
        // Keeps only the address, to show that the very same argument object is passed on; it is
        // compared and not read later.
        arguments.push_back(&args);
    }

    std::vector<GCObject*> senders;
    std::vector<EventArgs*> arguments;
};

class PortraitViewListTest : public Testing::CollectingTest
{
};

TEST_F(PortraitViewListTest, ViewsAreKeptInOrderAndTheirChangesComeFromTheOwner)
{
    auto* owner = GC::New<Testing::Node>();
    auto* list = GC::New<PortraitViewList>(owner);
    auto* recorder = GC::New<ChangeRecorder>();
    list->ViewChanged.Subscribe<&ChangeRecorder::OnChanged>(recorder);
    auto* body = GC::New<FakePortraitView>();
    auto* mount = GC::New<FakePortraitView>();
    list->Add("Body", body);
    list->Add("Mount", mount);
    ASSERT_EQ(list->GetEntries().size(), 2u);
    EXPECT_EQ(list->GetEntries()[0].name, "Body");
    EXPECT_EQ(list->GetEntries()[0].view, body);
    EXPECT_EQ(list->GetEntries()[1].name, "Mount");

    EventArgs first;
    EventArgs second;
    mount->changed.Raise(mount, first);
    body->changed.Raise(body, second);
    // The views raised the events with themselves as sender, yet the owner arrives both times.
    EXPECT_EQ(recorder->senders, (std::vector<GCObject*>{owner, owner}));
    // The order is that of the raises, mount before body, and not that of the entries.
    EXPECT_EQ(recorder->arguments, (std::vector<EventArgs*>{&first, &second}));

    // The relay holds the list weakly, and the list keeps its views and owner alive.
    Testing::CollectWithRoots(list, recorder);
    // Only the list and the recorder were roots in the collection, so mount is still usable here
    // because the list holds it, and its change still gets through.
    mount->changed.Raise(mount, first);
    EXPECT_EQ(recorder->senders.size(), 3u);
}

TEST_F(PortraitViewListTest, AnEmptyNameAddsNothing)
{
    auto* list = GC::New<PortraitViewList>(GC::New<Testing::Node>());
    auto* view = GC::New<FakePortraitView>();
    list->Add("", view);
    EXPECT_TRUE(list->GetEntries().empty());
    EXPECT_FALSE(view->changed.HasHandlers());
}

TEST_F(PortraitViewListTest, AViewAddedTwiceIsRefusedWithoutASecondEntry)
{
    auto* list = GC::New<PortraitViewList>(GC::New<Testing::Node>());
    auto* view = GC::New<FakePortraitView>();
    list->Add("Body", view);
    // The name is new, so it is the view that counts. The error comes from subscribing to its
    // event a second time, and the entry must not stay behind when that fails.
    ExpectThrowText<std::invalid_argument>([&] { list->Add("Again", view); },
                                           "eventHandler: Already registered.");
    EXPECT_EQ(list->GetEntries().size(), 1u);
    ExpectThrowText<NullPointerException>([&] { list->Add("None", nullptr); },
                                          "##variable: Must not be null.");
    ExpectThrowText<NullPointerException>([] { GC::New<PortraitViewList>(nullptr); },
                                          "##variable: Must not be null.");
}

} // namespace
} // namespace Corvanth
