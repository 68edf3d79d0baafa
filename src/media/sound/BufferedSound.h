#pragma once
// A sound that plays one whole buffer, starting at construction; it keeps the buffer alive.
// Main thread.

#include "Sound.h"

namespace Corvanth
{

class SoundBuffer;

class BufferedSound : public Sound
{
public:
    // A null buffer throws the argument-null error.
    BufferedSound(SoundBuffer* buffer, bool looping);

    void SetLooping(bool looping) override;
    bool IsLooping() const override { return m_looping; }
    // Ends a repeat once the play position wrapped around.
    void Update(float timeStep) override;
    SoundBuffer* GetBuffer() const { return m_buffer; }

    void Trace() override;
    void KeepNativesAlive() override;
    std::string_view GetTypeName() const override { return "buffered sound"; }
    std::size_t GetSize() const override { return sizeof(BufferedSound); }

protected:
    ~BufferedSound() override;

private:
    SoundBuffer* m_buffer = nullptr;
    bool m_looping = false;
    std::int32_t m_lastOffset = 0;
};

} // namespace Corvanth
