#pragma once
// An ARB assembly fragment program, built and loaded from its text. Usually obtained through
// GLContext::GetFragmentProgram. Main thread only.

#include "core/RefCounted.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

class FragmentProgram : public RefCounted
{
public:
    // Throws "Video card does not support OpenGL fragment programs." without the feature, and the
    // driver's error string for a text it refuses; a driver note goes to standard error.
    FragmentProgram(HeapKey, const std::string& text);
    ~FragmentProgram() override;

    void Bind();
    void SetEnabled(bool enabled);
    void SetLocalParameter(std::uint32_t index, float x, float y, float z, float w);

    std::uint32_t GetProgramId() const { return m_programId; }

private:
    std::uint32_t m_programId = 0;
};

} // namespace Corvanth
