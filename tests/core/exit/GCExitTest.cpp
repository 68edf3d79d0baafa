#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/WeakReference.h"

#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

class Holder : public virtual GCObject
{
public:
    void Trace() override { GC::AddRoot(held); }
    GCObject* held = nullptr;
};

std::string ExitFailure()
{
    try
    {
        GC::Exit();
    }
    catch (const RuntimeException& error)
    {
        return error.what();
    }
    return "";
}

TEST(GCExitTest, ExitDestroysEverythingUnrooted)
{
    GC::New<Holder>()->held = GC::New<Holder>();
    GC::RequestPauseNoWait();
    EXPECT_EQ(ExitFailure(), "");
    EXPECT_EQ(GC::GetObjectCount(), 0u);
    EXPECT_FALSE(GC::IsCollectionRequested());
}

TEST(GCExitTest, ExitReportsSurvivingObjects)
{
    Holder* root = GC::New<Holder>();
    GC::AddRoot(root);
    EXPECT_EQ(ExitFailure(), "GC::Exit(): Full collect did not remove all objects.");
    EXPECT_EQ(GC::GetObjectCount(), 1u);
    EXPECT_EQ(GetLastErrorMessage(), "GC::Exit(): Full collect did not remove all objects.");
    EXPECT_EQ(ExitFailure(), "");
}

TEST(GCExitTest, ExitReportsSurvivingWeakReferencesFirst)
{
    Holder* root = GC::New<Holder>();
    root->held = GC::GetWeakReference(root);
    GC::AddRoot(root);
    EXPECT_EQ(ExitFailure(), "GC::Exit(): Full collect did not remove all weak references.");
    EXPECT_EQ(ExitFailure(), "");
    EXPECT_EQ(GC::GetWeakReferenceCount(), 0u);
}

} // namespace
} // namespace Corvanth
