#pragma once
// A sound fed a queue of buffers while it plays: each update takes back the buffers OpenAL has
// played and asks the producer (ReadData, raising DataRequested) for one buffer at a time until
// the queued audio covers the time step plus 0.05 s or no buffer is free. Main thread.

#include "core/Event.h"
#include "Sound.h"

#include <cstdint>
#include <deque>

namespace Corvanth
{

class SoundBuffer;
class Stream;

class StreamedSound : public Sound
{
public:
    // Raised whenever the stream asks for data.
    Event<> DataRequested;

    // Queues one buffer of PCM data. Throws InvalidOperationException "No data was requested."
    // when the stream is finished or has no free buffer.
    void QueueData(std::uint32_t frequency, std::uint32_t length, const void* data, int formatCode);
    bool IsDrained() const { return m_queued.empty(); }
    void SetFinished(bool finished) { m_finished = finished; }
    bool IsFinished() const { return m_finished; }
    std::int32_t GetBufferLength() const { return m_bufferLength; }
    std::size_t GetQueuedCount() const { return m_queued.size(); }
    std::size_t GetFreeCount() const { return m_free.size(); }
    // Seconds of audio still to queue in the running update.
    float GetBudget() const { return m_budget; }

    void Update(float timeStep) override;
    // Asks the producer for one buffer; the base raises DataRequested.
    virtual void ReadData(EventArgs& args);

    void Trace() override;
    void KeepNativesAlive() override;
    std::string_view GetTypeName() const override { return "streamed sound"; }

protected:
    // Buffer count 2 to 32 and buffer length 64 to 32767 bytes, else the invalid-argument error.
    StreamedSound(std::int32_t bufferCount, std::int32_t bufferLength);
    ~StreamedSound() override;

private:
    std::deque<SoundBuffer*> m_queued;
    std::deque<SoundBuffer*> m_free;
    std::int32_t m_bufferLength = 0;
    float m_budget = 0.0f;
    bool m_finished = false;
};

// The base of the file decoders: a stream with a looping flag that is (re)opened on a file.
class DecodedStream : public StreamedSound
{
public:
    void SetLooping(bool looping) override { m_looping = looping; }
    bool IsLooping() const override { return m_looping; }
    // (Re)starts decoding from a new stream; a null stream stops the data.
    virtual void Open(Stream* stream) = 0;

protected:
    DecodedStream(std::int32_t bufferCount, std::int32_t bufferLength)
        : StreamedSound(bufferCount, bufferLength)
    {
    }

private:
    bool m_looping = false;
};

} // namespace Corvanth
