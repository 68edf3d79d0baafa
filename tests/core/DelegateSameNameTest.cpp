// The second of the two files whose anonymous namespaces each hold a delegate class named
// `Handler` (the first is DelegateTest.cpp): seen from here, the first file's is another handler.

#include "CollectTestSupport.h"
#include "DelegateTestSupport.h"

#include <gtest/gtest.h>
#include <new>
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
        GetTarget<DelegateTarget>()->calls.push_back("DelegateSameNameTest");
    }
};

} // namespace

const Testing::HandlerFile Testing::kSecondHandlerFile{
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

class DelegateSameNameTest : public Testing::CollectingTest
{
};

TEST_F(DelegateSameNameTest, TheSameNamedHandlerOfTheFirstFileIsAnotherHandler)
{
    const Testing::HandlerFile& first = Testing::kFirstHandlerFile;
    ASSERT_STREQ(typeid(Handler).name(), first.typeName());
    auto* target = GC::New<DelegateTarget>();
    EXPECT_TRUE(Testing::kSecondHandlerFile.equals(Handler(target), target));
    EXPECT_FALSE(first.equals(Handler(target), target));

    auto* source = GC::New<DelegateSource>();
    first.subscribe(source, target);
    ASSERT_NO_THROW(source->Fired.Subscribe(Handler(target)));
    // Unsubscribing this file's handler leaves the first file's, which alone runs.
    source->Fired.Unsubscribe(Handler(target));
    source->Fire();
    EXPECT_EQ(target->calls, std::vector<std::string>{"DelegateTest"});
    first.unsubscribe(source, target);
    EXPECT_FALSE(source->Fired.HasHandlers());
}

} // namespace
} // namespace Corvanth
