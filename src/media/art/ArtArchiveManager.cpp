/*
 * Turns paths into shared archive objects through a map of weak references guarded by m_lock.
 * OpenArchive finds or creates the archive under the lock and runs its Load after releasing it.
 * The asynchronous route runs that same function in ArchiveOpenTask on the worker, which then
 * posts ArchiveOpenedTask to carry the result to the main thread's handler. The in-flight count
 * covers the worker's part only, up to the moment the result is queued.
 */
#include "ArtArchiveManager.h"

#include "core/Console.h"
#include "core/Exceptions.h"
#include "core/TaskQueue.h"
#include "core/WeakReference.h"
#include "data/vfs/Path.h"
#include "data/vfs/VirtualFileSystem.h"
#include "PC1Archive.h"
#include "PC2Archive.h"
#include "PC3Archive.h"

#include <utility>

namespace Corvanth
{

ArchiveOpenedEventArgs::ArchiveOpenedEventArgs(ArtArchive* archive, std::string path)
    : m_archive(archive), m_path(std::move(path))
{
}

ArtArchiveManager::ArtArchiveManager(const RefPtr<VirtualFileSystem>& fileSystem, float artScale)
    : m_fileSystem(fileSystem), m_artScale(artScale)
{
    if (!m_fileSystem)
        ThrowNullPointerException("##variable");
}

ArtArchiveManager::~ArtArchiveManager() = default;

// A missing entry, a null reference and an object that is no ArtArchive all come back as null, so
// callers handle them alike. m_archives is read without locking here, so the caller must already
// hold m_lock.
ArtArchive* ArtArchiveManager::FindCached(const std::string& path)
{
    const auto found = m_archives.find(path);
    if (found == m_archives.end() || !found->second)
        return nullptr;
    return dynamic_cast<ArtArchive*>(found->second->Get());
}

bool ArtArchiveManager::IsArchivePath(const std::string& path)
{
    // The extension is what follows the last dot of the whole path: "a/b.x.pc2" gives "pc2", while
    // "a.pc1/b" gives "pc1/b" and is refused. OpenArchive repeats this rule, so a new format has
    // to be added in both places.
    const std::size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    return extension == "pc1" || extension == "pc2" || extension == "pc3";
}

ArtArchive* ArtArchiveManager::OpenArchive(const std::string& path)
{
    ArtArchive* archive = nullptr;
    {
        // Lookup and insertion share one hold of the lock; otherwise two threads asking for the
        // same path could each create an archive.
        std::unique_lock guard(m_lock);
        archive = FindCached(path);
        if (!archive)
        {
            const std::size_t dot = path.rfind('.');
            const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
            if (extension == "pc1")
                archive = GC::New<PC1Archive>(m_fileSystem, path);
            else if (extension == "pc2")
                archive = GC::New<PC2Archive>(MakeRef<Path>(m_fileSystem, path), path);
            else if (extension == "pc3")
                archive = GC::New<PC3Archive>(this, path, MakeRef<Path>(m_fileSystem, path));
            if (!archive)
            {
                Console::Write("*** UNSUPPORTED FILE FORMAT: ");
                Console::WriteLine(path.c_str());
                guard.unlock();
                throw NotSupportedException("Art archive format not supported.");
            }
            // Replaces a dead entry; the stored key keeps the letter case first asked for.
            m_archives[path] = GC::GetWeakReference(archive);
        }
    }
    // Runs outside the lock so that a slow load does not hold up lookups of other paths. If it
    // throws, the entry is already cached, and a later call retries Load on the same object while
    // that lives.
    archive->Load();
    return archive;
}

ArtArchive* ArtArchiveManager::TryGetLoadedArchive(const std::string& path)
{
    std::lock_guard guard(m_lock);
    ArtArchive* archive = FindCached(path);
    return archive && archive->IsLoaded() ? archive : nullptr;
}

void ArtArchiveManager::OpenArchiveAsync(const std::string& path, const ArchiveOpenedHandler& handler)
{
    if (ArtArchive* archive = TryGetLoadedArchive(path))
    {
        // Here the handler runs on the calling thread before this function returns, so a caller
        // must be ready for the result at once.
        if (handler.IsAlive())
        {
            ArchiveOpenedEventArgs args(archive, path);
            handler.Invoke(this, args);
        }
        return;
    }
    // Raised before posting, because the worker could finish the task and lower the count before
    // Post returns.
    ++m_opensInFlight;
    try
    {
        TaskQueue::GetWorker()->Post(
            GC::New<ArchiveOpenTask>(this, path, GC::New<ArchiveOpenRequest>(handler)));
    }
    catch (...)
    {
        // No task will run to lower the count, so a waiter on HasOpensInFlight would otherwise
        // never see zero.
        --m_opensInFlight;
        throw;
    }
}

void ArtArchiveManager::AddArchive(const std::string& path, ArtArchive* archive)
{
    if (!archive)
        ThrowNullPointerException("archive");
    std::lock_guard guard(m_lock);
    // The cache does not keep the archive alive; whoever built it must hold on to it.
    m_archives[path] = GC::GetWeakReference(archive);
}

void ArtArchiveManager::Trace()
{
    // No lock: collections run while the art worker waits between tasks, outside this mutex.
    for (const auto& [path, reference] : m_archives)
        GC::AddRoot(reference);
}

ArchiveOpenTask::ArchiveOpenTask(ArtArchiveManager* manager, std::string path, ArchiveOpenRequest* request)
    : m_manager(manager), m_path(std::move(path)), m_request(request)
{
}

void ArchiveOpenTask::Run()
{
    ArtArchive* archive = nullptr;
    try
    {
        archive = m_manager->OpenArchive(m_path);
    }
    catch (...)
    {
        // The archive stays null and the task carries on, so the handler hears of a failure too.
        Console::WriteLine(("Async loader failed on " + m_path + ".").c_str());
    }
    TaskQueue::GetMainThreadQueue()->Post(GC::New<ArchiveOpenedTask>(m_manager, archive, m_path, m_request));
    // Lowered after the post: whoever sees zero knows that the results are already in the main
    // thread's queue, though perhaps not yet delivered.
    --m_manager->m_opensInFlight;
}

void ArchiveOpenTask::Trace()
{
    GC::AddRoot(m_manager);
    GC::AddRoot(m_request);
}

ArchiveOpenedTask::ArchiveOpenedTask(ArtArchiveManager* manager, ArtArchive* archive, std::string path,
                                     ArchiveOpenRequest* request)
    : m_manager(manager), m_archive(archive), m_path(std::move(path)), m_request(request)
{
}

void ArchiveOpenedTask::Run()
{
    ArchiveOpenedEventArgs args(m_archive, m_path);
    m_request->Deliver(m_manager, args);
}

void ArchiveOpenedTask::Trace()
{
    GC::AddRoot(m_manager);
    // The manager's cache is weak, so while the result waits in the queue this may be all that
    // keeps the archive alive.
    GC::AddRoot(m_archive);
    GC::AddRoot(m_request);
}

} // namespace Corvanth
