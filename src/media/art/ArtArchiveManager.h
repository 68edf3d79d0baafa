#pragma once
// Opens art archives by path from one file system, choosing the format by extension, and keeps
// the open ones in a weak cache matched without regard to letter case, so one path gives one
// archive while something uses it. Knows the art scale (the display's GUI scale, 1 or more) at
// which high-resolution art is shown. OpenArchive runs on the main thread and on the art
// worker; asynchronous results reach their handlers on the main thread.

#include "core/GCObject.h"
#include "core/RefCounted.h"
#include "core/Text.h"
#include "ArtArchive.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace Corvanth
{

class ArtArchiveManager;
class VirtualFileSystem;
class WeakReference;

class ArchiveOpenedEventArgs : public EventArgs
{
public:
    // The archive is null when opening failed.
    ArchiveOpenedEventArgs(ArtArchive* archive, std::string path);

    ArtArchive* GetArchive() const { return m_archive; }
    const std::string& GetPath() const { return m_path; }

private:
    ArtArchive* m_archive;
    std::string m_path;
};

using ArchiveOpenedHandler = Delegate<ArtArchiveManager, ArchiveOpenedEventArgs>;
using ArchiveOpenRequest = ArtRequestHandler<ArtArchiveManager, ArchiveOpenedEventArgs>;

class ArtArchiveManager : public virtual GCObject
{
public:
    // A null file system throws the argument-null error.
    ArtArchiveManager(const RefPtr<VirtualFileSystem>& fileSystem, float artScale);

    float GetArtScale() const { return m_artScale; }
    const RefPtr<VirtualFileSystem>& GetFileSystem() const { return m_fileSystem; }

    // The archive for the path, made on first use and loaded (every call runs its Load). An
    // extension other than "pc3" (letter case counts) writes "*** UNSUPPORTED FILE FORMAT: <path>"
    // to the standard error stream and throws NotSupportedException "Art archive format not
    // supported.".
    ArtArchive* OpenArchive(const std::string& path);
    // Whether OpenArchive knows the path's format (by its extension); other paths are refused.
    static bool IsArchivePath(const std::string& path);
    // The cached archive only while it is alive and loaded; nothing is made or loaded.
    ArtArchive* TryGetLoadedArchive(const std::string& path);
    // Calls the handler at once for a loaded cached archive; otherwise opens on the art worker and
    // calls it on the main thread, with a null archive when opening failed ("Async loader failed
    // on <path>." on the standard error stream). A null handler throws the argument-null error.
    void OpenArchiveAsync(const std::string& path, const ArchiveOpenedHandler& handler);
    // Whether an asynchronous open is still on the art worker: whoever takes the files or the
    // art database away (a shutdown) waits until none is.
    bool HasOpensInFlight() const { return m_opensInFlight.load() != 0; }
    // Caches an archive made elsewhere (built in code) under the path, replacing what was cached
    // there; it is handed out like an opened one while it lives and is loaded. A null archive
    // throws the argument-null error.
    void AddArchive(const std::string& path, ArtArchive* archive);

    void Trace() override;
    std::string_view GetTypeName() const override { return "art archive manager"; }
    std::size_t GetSize() const override { return sizeof(ArtArchiveManager); }

protected:
    ~ArtArchiveManager() override;

private:
    struct LessNoCase
    {
        bool operator()(const std::string& a, const std::string& b) const
        {
            return LessIgnoreAsciiCase(a, b);
        }
    };

    // Under the lock: the live cached archive, or null.
    ArtArchive* FindCached(const std::string& path);

    std::map<std::string, WeakReference*, LessNoCase> m_archives;
    std::mutex m_lock;
    RefPtr<VirtualFileSystem> m_fileSystem;
    float m_artScale;
    std::atomic<int> m_opensInFlight{0};

    friend class ArchiveOpenTask;
};

// On the art worker: opens the archive, then posts its delivery to the main thread.
class ArchiveOpenTask final : public Task
{
public:
    ArchiveOpenTask(ArtArchiveManager* manager, std::string path, ArchiveOpenRequest* request);

    void Run() override;
    void Trace() override;
    std::string_view GetTypeName() const override { return "archive open task"; }
    std::size_t GetSize() const override { return sizeof(ArchiveOpenTask); }

private:
    ~ArchiveOpenTask() override = default;

    ArtArchiveManager* m_manager;
    std::string m_path;
    ArchiveOpenRequest* m_request;
};

// On the main thread: hands the opened archive (or null) to a handler that is still alive.
class ArchiveOpenedTask final : public Task
{
public:
    ArchiveOpenedTask(ArtArchiveManager* manager, ArtArchive* archive, std::string path,
                      ArchiveOpenRequest* request);

    void Run() override;
    void Trace() override;
    std::string_view GetTypeName() const override { return "archive opened task"; }
    std::size_t GetSize() const override { return sizeof(ArchiveOpenedTask); }

private:
    ~ArchiveOpenedTask() override = default;

    ArtArchiveManager* m_manager;
    ArtArchive* m_archive;
    std::string m_path;
    ArchiveOpenRequest* m_request;
};

} // namespace Corvanth
