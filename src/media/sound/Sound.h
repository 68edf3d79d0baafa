#pragma once
// One OpenAL source: the base of the sounds that play a single buffer and of the streams that are
// fed buffers while they play. Holds the sound system while it exists. Main thread.

#include "core/GCObject.h"

#include <cstdint>

namespace Corvanth
{

class Sound : public virtual GCObject
{
public:
    virtual void SetLooping(bool looping) = 0;
    virtual bool IsLooping() const = 0;
    // Per-frame work (time step in seconds): refills streams, ends a repeat.
    virtual void Update(float timeStep);

    void Play();
    void Stop();
    void Pause();
    // Playing or paused; false without a source.
    bool IsPlaying() const;
    // True without a source.
    bool IsStopped() const;
    bool HasSource() const { return m_source != kNoSource; }
    void DeleteSource();
    void SetPosition(float x, float y, float z, bool absolute);
    void SetRelativePosition(float x, float y, float z);
    void SetVelocity(float x, float y, float z);
    void SetGain(float gain);
    // The gain is the square of the volume.
    void SetVolume(float volume);
    float GetGain() const;
    void SetMaxDistance(float distance);
    void SetKeep() { m_keep = true; }
    bool IsKept() const { return m_keep; }
    // Plays the data twice: the sound loops, and looping ends at the first wrap-around.
    void SetRepeatOnce(bool repeatOnce);
    bool IsRepeatOnce() const { return m_repeatOnce; }
    void EndRepeat();

    std::string_view GetTypeName() const override { return "sound"; }

protected:
    static constexpr std::uint32_t kNoSource = 0xFFFFFFFFu;

    // Throws InvalidOperationException "No sound card. Sources cannot be created." without a
    // context. Sounds are destroyed before the buffers they play (their KeepNativesAlive keeps
    // them), because OpenAL refuses to delete a buffer that a source still uses.
    Sound();
    ~Sound() override;

    std::uint32_t GetSource() const { return m_source; }

private:
    std::uint32_t m_source = kNoSource;
    bool m_keep = false;
    bool m_repeatOnce = false;
};

} // namespace Corvanth
