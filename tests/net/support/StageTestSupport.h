/*
 * Lets a test watch and steer a net service's login chain without a real game session.
 * FakeNeighbours supplies what the service is built from, and MakeService hands it the addresses
 * of the fake factory and parental controls, so the struct must stay in place while the service
 * uses them. The service then asks FakeStageFactory for its later stages and its sprite manager;
 * the switches there are read at the moment of the call. StageRecorder subscribes to a stage and
 * turns each event into one line of text, in order of arrival, which the test compares.
 */
#pragma once
// Helpers of the login-chain tests: a recorder of stage events, the fake neighbours of the net
// service (parental controls, stage factory) and a service on a fake clock.

#include "GameSessionTestSupport.h"
#include "core/GC.h"
#include "data/vfs/VirtualFileSystem.h"
#include "net/stages/ClientNetService.h"
#include "net/stages/ConnectionStage.h"
#include "net/stages/InitializationStage.h"
#include "net/session/NetNeighbours.h"
#include "net/wire/NetTimer.h"
#include "net/session/SessionSpriteManager.h"
#include "support/FakeClock.h"

#include <memory>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

// Writes every outcome event of the stages it watches as "<label> <event>[: <text>]".
class StageRecorder : public virtual GCObject
{
public:
    // The label is stored before the handlers are attached, so an event raised straight afterwards
    // already finds its name.
    void Watch(ConnectionStage* stage, std::string label)
    {
        m_labels.push_back({stage, std::move(label)});
        stage->Succeeded().Subscribe<&StageRecorder::OnSucceeded>(this);
        stage->Failed().Subscribe<&StageRecorder::OnFailed>(this);
        stage->Lost().Subscribe<&StageRecorder::OnLost>(this);
        stage->Restored().Subscribe<&StageRecorder::OnRestored>(this);
        stage->RestoreFailed().Subscribe<&StageRecorder::OnRestoreFailed>(this);
    }

    std::vector<std::string> events;

    // Compares whole entries, so a failure has to be asked for with its text: "login Failed:
    // timeout" is found, "login Failed" is not.
    bool Has(const std::string& event) const
    {
        for (const std::string& e : events)
            if (e == event)
                return true;
        return false;
    }

private:
    struct Label
    {
        ConnectionStage* stage;
        std::string text;
    };

    // Stages are told apart by address. If one stage was given two labels, the first one wins; a
    // sender that was not watched shows as "?".
    std::string LabelOf(ConnectionStage* stage) const
    {
        for (const Label& label : m_labels)
            if (label.stage == stage)
                return label.text;
        return "?";
    }
    void OnSucceeded(ConnectionStage* sender, SuccessEventArgs&)
    {
        events.push_back(LabelOf(sender) + " Succeeded");
    }
    void OnRestored(ConnectionStage* sender, SuccessEventArgs&)
    {
        events.push_back(LabelOf(sender) + " Restored");
    }
    // The separator is written even when the text is empty, so such an entry ends in "Failed: "
    // with the trailing space.
    void OnFailed(ConnectionStage* sender, TextEventArgs& args)
    {
        events.push_back(LabelOf(sender) + " Failed: " + args.GetText());
    }
    void OnLost(ConnectionStage* sender, TextEventArgs& args)
    {
        events.push_back(LabelOf(sender) + " Lost: " + args.GetText());
    }
    void OnRestoreFailed(ConnectionStage* sender, TextEventArgs& args)
    {
        events.push_back(LabelOf(sender) + " RestoreFailed: " + args.GetText());
    }

    std::vector<Label> m_labels;
};

// Both getters read the public fields at each call, so a test can change the answers after the
// service has been made.
class FakeParentalControls final : public ParentalControls
{
public:
    int GetPlayMode() const override { return playMode; }
    std::u16string GetFriendsList() const override { return friendsList; }

    int playMode = 0;
    std::u16string friendsList;
};

// Records what the game session gives its sprite manager.
class FakeSpriteManager final : public SessionSpriteManager
{
public:
    void SetNetworkClient(NetworkClient* client) override { networkClient = client; }
    void SetApplicationObjects(ApplicationObject* first, ApplicationObject* second) override
    {
        firstObject = first;
        secondObject = second;
    }
    void SetSharedResource(RefPtr<VirtualFileSystem> fileSystem) override
    {
        sharedResource = std::move(fileSystem);
    }
    // The application objects are held by plain pointers, so they are reported to the collector
    // here to stay alive with this manager.
    void Trace() override
    {
        GC::AddRoot(firstObject);
        GC::AddRoot(secondObject);
    }

    NetworkClient* networkClient = nullptr;
    ApplicationObject* firstObject = nullptr;
    ApplicationObject* secondObject = nullptr;
    RefPtr<VirtualFileSystem> sharedResource;
};

class FakeApplicationObject final : public ApplicationObject
{
};

// A pass-through server-list stage and a game session that succeeds on the next sweep, or,
// with realGameSession, a FakeGameSession that the test finishes itself.
class FakeStageFactory final : public ClientStageFactory
{
public:
    ConnectionStage* CreateServerListStage(NetService&, ConnectionStage*) override { return nullptr; }
    ConnectionStage* CreateGameSession(NetService& service, ConnectionStage* previous) override
    {
        // Decided when the session is created, so the flag must be set before the chain gets that
        // far; changing it later does not affect a stage that already exists.
        if (realGameSession)
            return GC::New<FakeGameSession>(&service, previous);
        return GC::New<InitializationStage>(&service, previous);
    }
    SessionSpriteManager* CreateSpriteManager() override
    {
        // Returning null lets a test run a game session that gets no sprite manager.
        if (noSpriteManager)
            return nullptr;
        return GC::New<FakeSpriteManager>();
    }

    bool realGameSession = false;
    bool noSpriteManager = false;
};

// Services made from the same struct share its clock, factory and parental controls, so moving the
// clock or setting a switch concerns them together.
struct FakeNeighbours
{
    FakeClock clock{1000};
    FakeParentalControls parental;
    FakeStageFactory factory;

    RefPtr<VirtualFileSystem> fileSystem = MakeRef<VirtualFileSystem>();

    // On the neighbours' file system unless another is given.
    ClientNetService* MakeService(RefPtr<VirtualFileSystem> otherFileSystem = {})
    {
        const ApplicationObjects objects{GC::New<FakeApplicationObject>(), GC::New<FakeApplicationObject>(),
                                         GC::New<FakeApplicationObject>()};
        // An empty argument falls back on the shared file system, which the test can reach through
        // the struct's own field.
        return GC::New<ClientNetService>(std::make_unique<MonotonicNetTimer>(clock),
                                         otherFileSystem ? otherFileSystem : fileSystem, objects, &factory,
                                         &parental);
    }
};

} // namespace Corvanth::Testing
