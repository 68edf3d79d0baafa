#pragma once
// An Ogg Vorbis file decoded while it plays (16 buffers of 8192 bytes), one buffer per request.
// A looping stream restarts at time 0 without a gap. Main thread.

#include "core/RefCounted.h"
#include "StreamedSound.h"

#include <memory>
#include <vector>

namespace Corvanth
{

class StdStreamAdapter;
class Stream;

class OggVorbisStream : public DecodedStream
{
public:
    OggVorbisStream();

    // Throws FileException "Couldn't open file with Ogg Vorbis." when the file is not Ogg Vorbis.
    void Open(Stream* stream) override;
    bool IsOpen() const { return static_cast<bool>(m_adapter); }
    void ReadData(EventArgs& args) override;

    std::string_view GetTypeName() const override { return "ogg vorbis stream"; }
    std::size_t GetSize() const override { return sizeof(OggVorbisStream); }

    // The vorbisfile state and its callbacks, inside the one file that includes vorbisfile.
    struct Decoder;

protected:
    ~OggVorbisStream() override;

private:
    void Clear();

    std::unique_ptr<Decoder> m_decoder;
    RefPtr<StdStreamAdapter> m_adapter;
    std::vector<char> m_pcm;
};

} // namespace Corvanth
