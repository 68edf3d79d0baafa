#pragma once
// A game session for benchmarks: a data folder with the player template, a net service whose
// network client points at a loopback port that nobody listens on (sends go nowhere and cost
// only the transport's refusal), and the tests' stand-in game view.

#include "core/GC.h"
#include "core/TaskQueue.h"
#include "data/storage/ObjectStorage.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/session/stage/GameSessionFactory.h"
#include "game/session/support/SessionFakes.h"
#include "net/stages/ClientNetService.h"
#include "net/wire/NetTimer.h"
#include "net/wire/NetworkClient.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace Corvanth::Benchmarks
{

class NullParentalControls final : public ParentalControls
{
public:
    int GetPlayMode() const override { return 0; }
    std::u16string GetFriendsList() const override { return {}; }
};

class NullApplicationObject final : public ApplicationObject
{
};

// The objects a benchmark program keeps for all its benchmarks (the sessions, what a benchmark
// made once for those after it). A collection that left them out freed them under the
// benchmarks that ran later: each collection goes through CollectKeepingProgramObjects.
inline std::vector<GCObject*>& ProgramObjects()
{
    static std::vector<GCObject*> objects;
    return objects;
}

// The collection a frame loop would run: the queues, the program's objects and these kept.
inline void CollectKeepingProgramObjects(std::initializer_list<GCObject*> more = {})
{
    GC::RequestPause(false);
    TaskQueue::AddSharedQueuesAsRoots();
    for (GCObject* object : ProgramObjects())
        GC::AddRoot(object);
    for (GCObject* object : more)
        GC::AddRoot(object);
    GC::Collect();
}

// Everything lives until the process ends: benchmarks run once per program.
struct BenchSession
{
    BenchSession()
    {
        Testing::WritePlayerTemplate(folder);
        fileSystem->Mount(MakeRef<NativeFileSystem>(folder.Path().string()));
        storage = GC::New<ObjectStorage>(fileSystem);
        GameSessionResources resources;
        resources.storage = storage;
        resources.hooks = &hooks;
        factory = std::make_unique<Testing::SessionStageFactory>(resources);
        const ApplicationObjects objects{GC::New<NullApplicationObject>(), GC::New<NullApplicationObject>(),
                                         GC::New<NullApplicationObject>()};
        service = GC::New<ClientNetService>(std::make_unique<MonotonicNetTimer>(clock), fileSystem, objects,
                                            factory.get(), &parental);
        // Port 9 (discard) on loopback: nothing listens in the benchmark's environment.
        client = GC::New<NetworkClient>("127.0.0.1", 9, "");
        service->SetClient(client);
        session = factory->sessions.CreateGameSession(*service, service->GetInitializationStage());
        ProgramObjects().insert(ProgramObjects().end(), {service, storage, client, session});
    }

    Testing::TempDir folder;
    RefPtr<VirtualFileSystem> fileSystem = MakeRef<VirtualFileSystem>();
    ObjectStorage* storage = nullptr;
    Testing::FakeClock clock{1000};
    Testing::FakeGameViewHooks hooks;
    NullParentalControls parental;
    std::unique_ptr<Testing::SessionStageFactory> factory;
    ClientNetService* service = nullptr;
    NetworkClient* client = nullptr;
    ClientGameSession* session = nullptr;
};

// One session for a whole benchmark program, whose data holds object 5, a sword, for the
// records that name it.
inline BenchSession& SessionWithSword()
{
    static BenchSession* session = []
    {
        auto* made = new BenchSession();
        made->folder.WriteFile("Data/Objects/5.xml",
                               "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object><Strings>"
                               "<String Key=\"Name (singular)\" Value=\"Sword\"/></Strings></Object>\n");
        return made;
    }();
    return *session;
}

} // namespace Corvanth::Benchmarks
