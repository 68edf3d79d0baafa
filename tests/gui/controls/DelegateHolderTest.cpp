// The holder of a menu item's action: a copy of the delegate that outlives its maker and holds
// its target only through the target's weak reference.

#include "gui/controls/DelegateHolder.h"

#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

class Counter : public virtual GCObject
{
public:
    void Count() { ++calls; }
    void CountSender(MenuItem* sender, EventArgs&) { senders.push_back(sender); }

    int calls = 0;
    std::vector<MenuItem*> senders;
};

class DelegateHolderTest : public Testing::CollectingTest
{
};

TEST_F(DelegateHolderTest, KeepsACopyOfTheDelegateThatReachesItsTargetWhileItLives)
{
    auto* counter = GC::New<Counter>();
    DelegateHolder* holder = nullptr;
    {
        // The delegate given goes out of scope; the holder's copy stays.
        const MethodDelegate<&Counter::CountSender, MenuItem, EventArgs> action(counter);
        holder = DelegateHolder::Create(action);
        EXPECT_EQ(holder->GetExternalSize(), action.GetSize());
        EXPECT_TRUE(holder->GetHandler().Equals(&action));
    }
    DelegateHolder* plain = DelegateHolder::Create<&Counter::Count>(counter);
    EXPECT_EQ(holder->GetTypeName(), "DelegateHolder");
    EXPECT_EQ(holder->GetSize(), sizeof(DelegateHolder));
    EventArgs args;
    auto* sender = reinterpret_cast<MenuItem*>(0x1000);
    holder->Invoke(sender, args);
    plain->Invoke(nullptr, args);
    EXPECT_EQ(counter->senders, std::vector<MenuItem*>{sender});
    EXPECT_EQ(counter->calls, 1);
    EXPECT_FALSE(holder->GetHandler().Equals(&plain->GetHandler()));

    // The holders do not keep the target alive; once it is collected their delegates are dead.
    Testing::CollectWithRoots(holder, plain);
    EXPECT_FALSE(holder->IsAlive());
    EXPECT_FALSE(plain->IsAlive());
    ExpectThrowText<std::runtime_error>([&] { holder->Invoke(nullptr, args); },
                                        "Can't invoke this event handler!");
}

} // namespace
} // namespace Corvanth
