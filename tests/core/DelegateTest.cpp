// Delegate equality: two delegates are equal only when they call the same handler on the same
// target. This file's `Handler` and the one of DelegateSameNameTest.cpp share their name, each in
// an anonymous namespace, and still are two handlers.

#include "CollectTestSupport.h"
#include "DelegateTestSupport.h"

#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::DelegateSource;
using Testing::DelegateTarget;

// Named as the other file's handler is, but calls a handler of its own.
class Handler final : public MemberDelegate<DelegateSource, EventArgs>
{
public:
    explicit Handler(DelegateTarget* target) : MemberDelegate(target) {}
    Handler(const Handler&) = default;

    std::size_t GetSize() const override { return sizeof(Handler); }
    DelegateBase* CopyTo(void* destination) const override { return ::new (destination) Handler(*this); }
    void Invoke(DelegateSource*, EventArgs&) const override
    {
        GetTarget<DelegateTarget>()->calls.push_back("DelegateTest");
    }
};

} // namespace

const Testing::HandlerFile Testing::kFirstHandlerFile{
    [](DelegateSource* source, DelegateTarget* target) { source->Fired.Subscribe(Handler(target)); },
    [](DelegateSource* source, DelegateTarget* target) { source->Fired.Unsubscribe(Handler(target)); },
    [](const DelegateBase& other, DelegateTarget* target)
    {
        const Handler mine(target);
        return mine.Equals(&other) || other.Equals(&mine);
    },
    [] { return typeid(Handler).name(); },
};

namespace
{

class DelegateTest : public Testing::CollectingTest
{
};

TEST_F(DelegateTest, SameNamedHandlersOfTwoFilesAreTwoHandlers)
{
    const Testing::HandlerFile& second = Testing::kSecondHandlerFile;
    // The two classes carry one and the same name.
    ASSERT_STREQ(typeid(Handler).name(), second.typeName());
    auto* target = GC::New<DelegateTarget>();
    auto* elsewhere = GC::New<DelegateTarget>();
    EXPECT_TRUE(Testing::kFirstHandlerFile.equals(Handler(target), target));
    EXPECT_FALSE(Testing::kFirstHandlerFile.equals(Handler(target), elsewhere));
    EXPECT_FALSE(second.equals(Handler(target), target));

    auto* source = GC::New<DelegateSource>();
    source->Fired.Subscribe(Handler(target));
    ASSERT_NO_THROW(second.subscribe(source, target));
    source->Fire();
    EXPECT_EQ(target->calls, (std::vector<std::string>{"DelegateTest", "DelegateSameNameTest"}));

    // Each unsubscription takes its own handler only.
    target->calls.clear();
    second.unsubscribe(source, target);
    source->Fire();
    EXPECT_EQ(target->calls, std::vector<std::string>{"DelegateTest"});
    EXPECT_THROW(second.unsubscribe(source, target), std::invalid_argument);
    source->Fired.Unsubscribe(Handler(target));
    EXPECT_FALSE(source->Fired.HasHandlers());
}

} // namespace
} // namespace Corvanth
