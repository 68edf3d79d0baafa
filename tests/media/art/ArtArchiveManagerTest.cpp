/*
 * Runs ArtArchiveManager against small PC3 containers that the fixture writes to its own data
 * folder, one good and one whose index cannot be loaded. The tests open them directly and
 * asynchronously and check the shared cache, the failures and the thread on which handlers run.
 * Asynchronous results wait in the main-thread queue, so a test has to drain that queue before it
 * looks at a requester. Tests about object lifetime name as roots whatever has to survive a
 * collection and leave out the object whose death they check.
 */
#include "media/art/ArtArchiveManager.h"

#include "core/CollectTestSupport.h"
#include "media/support/ArtTestSupport.h"
#include "core/Exceptions.h"
#include "core/WeakReference.h"
#include "media/art/PC3Archive.h"
#include "support/ExpectThrowText.h"
#include "support/RunTask.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace Corvanth
{
namespace
{

using Testing::ArchiveDelegate;
using Testing::ArtRequester;
using Testing::CollectWithRoots;
using Testing::RunTask;

// Counts deliveries in a place that outlives it, to show that a dead requester is not called.
class CountingRequester : public virtual GCObject
{
public:
    // Shared by the whole process, so a test has to zero it before it makes its first request.
    static inline std::atomic<int> calls{0};
    void OnArchiveOpened(ArchiveOpenedEventArgs&) { ++calls; }
};

class ArtArchiveManagerTest : public Testing::CollectingTest
{
protected:
    void SetUp() override
    {
        // Tasks still queued by an earlier test would otherwise run during this test's first
        // drain.
        TaskQueue::GetMainThreadQueue()->RunPending();
        manager = GC::New<ArtArchiveManager>(data.fileSystem, 1.0f);
        Testing::PC3Index index;
        index.frameWidth = 4;
        index.frameHeight = 2;
        // This single chain is the image chain count of 1 that the tests read back.
        index.chains = {{"Hero", 1}};
        WriteArchive("a/x.pc3", Testing::WriteIndex(index));
        // The second archive reuses the index above. Version 5 with zoom 0 makes its load fail
        // with "Bad zoom level." although the container around it is built like the good one.
        index.version = 5;
        index.zoom = 0;
        WriteArchive("bad.pc3", Testing::WriteIndex(index));
    }

    void WriteArchive(const std::string& path, const std::string& indexBytes)
    {
        data.dir.WriteFile(path, Testing::BuildContainer({{"index.pc3i", indexBytes}}));
    }

    Testing::DataFolder data;
    ArtArchiveManager* manager = nullptr;
};

TEST_F(ArtArchiveManagerTest, OtherExtensionsAreUnsupportedLetterCaseIncluded)
{
    // The extension counts only at the very end of the path and only in lower case: "a/x.PC3"
    // differs in case alone, "dir.pc3/file" has it in a folder name, and "x.pc2.bak" ends in
    // something else.
    for (const char* path : {"a/x.PC3", "dir.pc3/file", "x.png", "noextension", "x.pc2.bak"})
    {
        testing::internal::CaptureStderr();
        Testing::ExpectThrowText<NotSupportedException>([&] { manager->OpenArchive(path); },
                                                        "Art archive format not supported.");
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("*** UNSUPPORTED FILE FORMAT: ") + path + "\n");
    }
}

TEST_F(ArtArchiveManagerTest, APathInAnotherCaseGivesTheLiveArchiveUntilItIsCollected)
{
    ArtArchive* archive = manager->OpenArchive("a/x.pc3");
    ASSERT_NE(dynamic_cast<PC3Archive*>(archive), nullptr);
    EXPECT_TRUE(archive->IsLoaded());
    EXPECT_EQ(archive->GetName(), "a/x.pc3");
    EXPECT_EQ(archive->GetImageChainCount(), 1);
    // The cache ignores letter case, even though the extension test does not.
    EXPECT_EQ(manager->OpenArchive("A/X.PC3"), archive);
    // This call only looks into the cache: it finds the open archive in any letter case and gives
    // null for a path nobody opened, where OpenArchive would try to load.
    EXPECT_EQ(manager->TryGetLoadedArchive("a/X.pc3"), archive);
    EXPECT_EQ(manager->TryGetLoadedArchive("a/y.pc3"), nullptr);

    CollectWithRoots(manager, archive);
    EXPECT_EQ(manager->OpenArchive("a/x.pc3"), archive);

    // From here only the weak reference is a root beside the manager, so an archive that survives
    // the next collection can only be held by the cache.
    WeakReference* weak = GC::GetWeakReference(archive);
    CollectWithRoots(manager, weak);
    EXPECT_EQ(weak->Get(), nullptr) << "the cache kept the archive alive";
    EXPECT_EQ(manager->TryGetLoadedArchive("a/x.pc3"), nullptr);
    // The cache may still have an entry for the dead archive, and the reopen must not hand that
    // out. The new address is not compared with the old one, since freed memory can be used again.
    ArtArchive* reopened = manager->OpenArchive("a/x.pc3");
    EXPECT_EQ(GC::GetWeakReference(reopened)->Get(), reopened);
    EXPECT_EQ(reopened->GetImageChainCount(), 1);
}

TEST_F(ArtArchiveManagerTest, AFailedLoadIsThrownToEveryLaterCaller)
{
    for (int attempt = 0; attempt < 3; ++attempt)
        Testing::ExpectThrowText<FileException>([&] { manager->OpenArchive("bad.pc3"); }, "Bad zoom level.");
    // A failed archive is not handed out as a loaded one.
    EXPECT_EQ(manager->TryGetLoadedArchive("bad.pc3"), nullptr);
}

TEST_F(ArtArchiveManagerTest, AFailingAsynchronousOpenReachesTheHandlerOnceWithNull)
{
    auto* requester = GC::New<ArtRequester>();
    testing::internal::CaptureStderr();
    manager->OpenArchiveAsync("bad.pc3", ArchiveDelegate(requester));
    // The handler runs on this thread, which has not run its queue yet, so this check cannot race
    // with the loader.
    EXPECT_TRUE(requester->deliveries.empty());
    ASSERT_TRUE(Testing::DrainMainThreadUntil([&] { return !requester->deliveries.empty(); }));
    // Nothing more arrives later.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The pause gives a worker time to post a second delivery, and this call would run it.
    TaskQueue::GetMainThreadQueue()->RunPending();
    // The capture spans the whole drain, so the exact match also shows that the message was
    // written once.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Async loader failed on bad.pc3.\n");
    ASSERT_EQ(requester->deliveries.size(), 1u);
    EXPECT_EQ(requester->deliveries[0].result, nullptr);
    EXPECT_EQ(requester->deliveries[0].sender, manager);
    EXPECT_EQ(requester->deliveries[0].name, "bad.pc3");
    EXPECT_EQ(requester->deliveries[0].thread, std::this_thread::get_id());

    // The same failure reaches a later asynchronous caller too.
    testing::internal::CaptureStderr();
    manager->OpenArchiveAsync("BAD.pc3", ArchiveDelegate(requester));
    ASSERT_TRUE(Testing::DrainMainThreadUntil([&] { return requester->deliveries.size() == 2; }));
    // The text is dropped because the test does not ask whether the message is repeated for a
    // remembered failure.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(requester->deliveries[1].result, nullptr);
}

TEST_F(ArtArchiveManagerTest, AsynchronousOpensDeliverOnTheMainThreadOrAtOnceWhenLoaded)
{
    auto* first = GC::New<ArtRequester>();
    auto* second = GC::New<ArtRequester>();
    manager->OpenArchiveAsync("a/x.pc3", ArchiveDelegate(first));
    manager->OpenArchiveAsync("a/x.pc3", ArchiveDelegate(second));
    // Waiting for the second requester alone is enough: the assertion on the first one then also
    // checks that deliveries keep the order of the requests.
    ASSERT_TRUE(Testing::DrainMainThreadUntil([&] { return second->deliveries.size() == 1; }));
    ASSERT_EQ(first->deliveries.size(), 1u);
    ArtArchive* archive = dynamic_cast<ArtArchive*>(first->deliveries[0].result);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(second->deliveries[0].result, archive);
    EXPECT_EQ(first->deliveries[0].thread, std::this_thread::get_id());

    // Loaded and cached: the handler runs before the call returns.
    manager->OpenArchiveAsync("A/x.pc3", ArchiveDelegate(first));
    ASSERT_EQ(first->deliveries.size(), 2u);
    EXPECT_EQ(first->deliveries[1].result, archive);
    // The event carries the path as this caller spelled it, not the spelling under which the
    // archive was first opened.
    EXPECT_EQ(first->deliveries[1].name, "A/x.pc3");
}

TEST_F(ArtArchiveManagerTest, ARequesterCollectedWhileItsArchiveOpensIsNeverCalled)
{
    CountingRequester::calls = 0;
    auto* requester = GC::New<CountingRequester>();
    auto* live = GC::New<ArtRequester>();
    manager->OpenArchiveAsync(
        "a/x.pc3",
        MethodDelegate<&CountingRequester::OnArchiveOpened, ArtArchiveManager, ArchiveOpenedEventArgs>(
            requester));
    // This request is made after the one under test, so once it is delivered, a call to the
    // collected requester would have had its turn too.
    manager->OpenArchiveAsync("a/x.pc3", ArchiveDelegate(live));
    CollectWithRoots(manager, live);
    ASSERT_TRUE(Testing::DrainMainThreadUntil([&] { return live->deliveries.size() == 1; }));
    EXPECT_EQ(CountingRequester::calls.load(), 0);
    EXPECT_NE(live->deliveries[0].result, nullptr);
}

TEST_F(ArtArchiveManagerTest, OpensOnTwoThreadsAtOnceGiveOneArchive)
{
    // Whether the two opens really overlap depends on timing, so the race is run 20 times.
    for (int round = 0; round < 20; ++round)
    {
        const std::string path = "a/x.pc3";
        std::atomic<ArtArchive*> fromWorker{nullptr};
        std::atomic<bool> go{false};
        TaskQueue::GetWorker()->Post(GC::New<RunTask>(
            [&]
            {
                // The worker spins until the main thread is ready to open as well, which brings
                // the two calls close together.
                while (!go)
                    std::this_thread::yield();
                fromWorker = manager->OpenArchive(path);
            }));
        go = true;
        ArtArchive* fromMain = manager->OpenArchive(path);
        // The task refers to locals of this round, so the round must not end before the worker has
        // stored its result, the last thing the task does.
        ASSERT_TRUE(Testing::WaitFor([&] { return fromWorker.load() != nullptr; }));
        EXPECT_EQ(fromWorker.load(), fromMain);
        EXPECT_EQ(fromMain->GetImageChainCount(), 1);
        // With the manager as the only root the archive dies here, and the next round races on a
        // real load instead of a cache hit.
        CollectWithRoots(manager);
    }
}

TEST_F(ArtArchiveManagerTest, ANullFileSystemIsRefused)
{
    EXPECT_THROW(GC::New<ArtArchiveManager>(nullptr, 1.0f), NullPointerException);
    EXPECT_EQ(manager->GetArtScale(), 1.0f);
}

} // namespace
} // namespace Corvanth
