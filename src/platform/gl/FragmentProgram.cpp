/*
 * Loads an ARB fragment program from text and owns its GL name. The constructor leaves the new
 * program bound. Enabling and setting parameters act on the GL target rather than on this object,
 * so Bind must come first whenever another program may have been bound since.
 */
#include "FragmentProgram.h"

#include "core/Console.h"
#include "core/Exceptions.h"
#include "GLContext.h"
#include "GLFunctions.h"

namespace Corvanth
{

FragmentProgram::FragmentProgram(HeapKey, const std::string& text)
{
    GLContext& context = GLContext::Require();
    if (!context.SupportsFragmentPrograms())
        throw InvalidOperationException("Video card does not support OpenGL fragment programs.");
    // Errors left by earlier calls would otherwise be taken for a refusal of this text below.
    gl::DrainErrors();
    GLuint program = 0;
    gl::GenProgramsARB(1, &program);
    if (program == 0)
        throw InvalidOperationException("Could not generate fragment program.");
    m_programId = program;
    gl::BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, m_programId);
    gl::ProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                         static_cast<GLsizei>(text.size()), text.data());
    const auto* errorString = reinterpret_cast<const char*>(gl::GetString(GL_PROGRAM_ERROR_STRING_ARB));
    if (gl::GetError() == GL_INVALID_OPERATION)
        throw InvalidOperationException(errorString ? errorString : "glProgramStringARB failed.");
    // Reached only when the text was accepted, so a message here is a note and the program stays
    // usable.
    if (errorString && *errorString)
    {
        Console::Write("glProgramStringARB warning: ");
        Console::WriteLine(errorString);
    }
}

FragmentProgram::~FragmentProgram()
{
    // Deleting needs the context on this thread, and the entry point is null if it was never
    // loaded.
    if (m_programId != 0 && GLContext::IsOwnedByThisThread() && gl::DeleteProgramsARB)
        gl::DeleteProgramsARB(1, &m_programId);
}

void FragmentProgram::Bind()
{
    GLContext::Require();
    gl::BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, m_programId);
}

void FragmentProgram::SetEnabled(bool enabled)
{
    GLContext::Require();
    if (enabled)
        gl::Enable(GL_FRAGMENT_PROGRAM_ARB);
    else
        gl::Disable(GL_FRAGMENT_PROGRAM_ARB);
}

void FragmentProgram::SetLocalParameter(std::uint32_t index, float x, float y, float z, float w)
{
    GLContext::Require();
    // Writes to the program bound at this moment, whichever object it belongs to.
    gl::ProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, index, x, y, z, w);
}

} // namespace Corvanth
