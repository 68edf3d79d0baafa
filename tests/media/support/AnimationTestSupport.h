#pragma once
// State graphs and animations for the player and frame-track tests, written into real PC3
// archives: states by name, transitions with their animation lists, automatic transitions.

#include "ArtTestSupport.h"
#include "media/animation/AnimationPlayer.h"
#include "support/art/PC3Writer.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

class GraphBuilder
{
public:
    // The index of the state, added on first use.
    std::uint16_t State(const std::string& name)
    {
        for (std::size_t i = 0; i < animations.states.size(); ++i)
            if (animations.states[i] == name)
                return static_cast<std::uint16_t>(i);
        animations.states.push_back(name);
        animations.automatic.push_back(0);
        return static_cast<std::uint16_t>(animations.states.size() - 1);
    }

    // Links two states; an automatic link becomes the from state's automatic transition.
    GraphBuilder& Link(const std::string& from, const std::string& to, std::vector<std::string> names,
                       bool automatic = true, bool interruptible = false)
    {
        const std::uint16_t fromIndex = State(from);
        const std::uint16_t toIndex = State(to);
        animations.transitions.push_back({std::move(names), interruptible ? 1u : 0u, fromIndex, toIndex});
        if (automatic)
            animations.automatic[fromIndex] = static_cast<std::uint16_t>(animations.transitions.size());
        return *this;
    }

    // An animation of plain frames: frame i shows image i.
    GraphBuilder& Animation(const std::string& name, std::size_t frames, float frameTime,
                            const std::string& chain = "Body")
    {
        animations.animations.push_back({name, chain, frameTime, 0, std::vector<PC3AnimationFrame>(frames)});
        return *this;
    }

    GraphBuilder& Entry(const std::string& name)
    {
        animations.entryState = static_cast<std::uint16_t>(State(name) + 1);
        return *this;
    }

    // The archive's members: the index (with the given chains) and the animation member.
    std::vector<std::pair<std::string, std::string>> Members(const PC3Index& index = PC3Index{}) const
    {
        return {{"index.pc3i", WriteIndex(index)}, {"anims.pc3a", WriteAnimations(animations)}};
    }

    void Write(DataFolder& data, const std::string& path, const PC3Index& index = PC3Index{}) const
    {
        data.dir.WriteFile(path, BuildContainer(Members(index)));
    }

    PC3Animations animations;
};

// An animation player over a fresh archive manager of its own data folder; each Play writes its
// graph as a new archive and waits until the player has opened it. Main thread only.
class PlayerFixture
{
protected:
    PlayerFixture()
    {
        TaskQueue::GetMainThreadQueue()->RunPending();
        manager = GC::New<ArtArchiveManager>(data.fileSystem, 1.0f);
        player = GC::New<AnimationPlayer>();
        player->SetArchiveManager(manager);
    }

    void Play(const GraphBuilder& graph, const std::string& state)
    {
        const std::string path = "Art/track" + std::to_string(m_archives++) + ".pc3";
        graph.Write(data, path);
        player->SetAnimation(path, state);
        ASSERT_TRUE(DrainMainThreadUntil([&] { return player->GetArchive() != nullptr; }));
    }

    DataFolder data;
    ArtArchiveManager* manager = nullptr;
    AnimationPlayer* player = nullptr;

private:
    int m_archives = 0;
};

} // namespace Corvanth::Testing
