/*
 * Lists the OpenGL functions that the renderer calls in four macros and turns each listed name
 * into a typed function pointer. A list applies the macro X it is given to its names: here X
 * declares the pointer, and GLFunctions.cpp expands the same lists with an X that defines it as
 * null. Adding a name to a list therefore declares and defines its pointer, but a look-up must
 * still fill it before the first call. LoadGLEntryPoint does that for one pointer at a time,
 * passing it untyped through LoadGLEntryPointAddress, which keeps an address that is already there
 * unless the name is hidden.
 */
#pragma once
// The OpenGL headers and the process-wide entry-point pointers of the renderer, looked up through
// SDL. Only the renderer's GL files include this. The pointers live in namespace gl without the
// "gl" prefix (gl::Viewport), so they can never collide with the prototypes of a system libGL.
// Main thread only, like every OpenGL call.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <string>
#include <vector>

// X(Name) for each function whose full name is "gl" + Name.
#define VELMOR_GL_ALWAYS_ENTRY_POINTS(X)                                                                     \
    X(AlphaFunc)                                                                                             \
    X(Begin)                                                                                                 \
    X(BindTexture)                                                                                           \
    X(BlendFunc)                                                                                             \
    X(Clear)                                                                                                 \
    X(ClearColor)                                                                                            \
    X(ClearDepth)                                                                                            \
    X(ColorPointer)                                                                                          \
    X(Color4f)                                                                                               \
    X(DeleteTextures)                                                                                        \
    X(DepthFunc)                                                                                             \
    X(DepthMask)                                                                                             \
    X(Disable)                                                                                               \
    X(DisableClientState)                                                                                    \
    X(DrawArrays)                                                                                            \
    X(DrawPixels)                                                                                            \
    X(Enable)                                                                                                \
    X(EnableClientState)                                                                                     \
    X(End)                                                                                                   \
    X(Finish)                                                                                                \
    X(GenTextures)                                                                                           \
    X(GetError)                                                                                              \
    X(GetString)                                                                                             \
    X(GetTexImage)                                                                                           \
    X(GetTexParameteriv)                                                                                     \
    X(LoadMatrixf)                                                                                           \
    X(MatrixMode)                                                                                            \
    X(PixelStorei)                                                                                           \
    X(PointSize)                                                                                             \
    X(PopAttrib)                                                                                             \
    X(PushAttrib)                                                                                            \
    X(RasterPos2i)                                                                                           \
    X(ReadPixels)                                                                                            \
    X(Scissor)                                                                                               \
    X(TexCoord2f)                                                                                            \
    X(TexCoordPointer)                                                                                       \
    X(TexEnvi)                                                                                               \
    X(TexImage2D)                                                                                            \
    X(TexParameterfv)                                                                                        \
    X(TexParameteri)                                                                                         \
    X(TexSubImage2D)                                                                                         \
    X(Vertex3f)                                                                                              \
    X(VertexPointer)                                                                                         \
    X(Viewport)                                                                                              \
    X(AttachShader)                                                                                          \
    X(CompileShader)                                                                                         \
    X(CreateProgram)                                                                                         \
    X(CreateShader)                                                                                          \
    X(DeleteProgram)                                                                                         \
    X(DeleteShader)                                                                                          \
    X(DisableVertexAttribArray)                                                                              \
    X(EnableVertexAttribArray)                                                                               \
    X(GetAttribLocation)                                                                                     \
    X(GetProgramInfoLog)                                                                                     \
    X(GetProgramiv)                                                                                          \
    X(GetShaderInfoLog)                                                                                      \
    X(GetShaderiv)                                                                                           \
    X(GetUniformLocation)                                                                                    \
    X(LinkProgram)                                                                                           \
    X(ShaderSource)                                                                                          \
    X(Uniform1i)                                                                                             \
    X(Uniform1f)                                                                                             \
    X(Uniform2f)                                                                                             \
    X(Uniform3f)                                                                                             \
    X(Uniform4f)                                                                                             \
    X(UniformMatrix4fv)                                                                                      \
    X(UseProgram)                                                                                            \
    X(VertexAttribPointer)                                                                                   \
    X(GenBuffers)                                                                                            \
    X(BindBuffer)                                                                                            \
    X(BufferData)                                                                                            \
    X(BufferSubData)                                                                                         \
    X(DeleteBuffers)

// These functions belong to an optional ARB extension, so they have a list of their own: a driver
// can lack them and still offer the whole list above. Their pointers then stay null, and calling a
// null pointer is undefined behaviour, so code that uses them has to know first that the look-up
// succeeded. GLContext reports the feature through SupportsFragmentPrograms. The calls work on the
// program bound last, so BindProgramARB comes before ProgramStringARB and
// ProgramLocalParameter4fARB.
#define VELMOR_GL_FRAGMENT_PROGRAM_ENTRY_POINTS(X)                                                           \
    X(GenProgramsARB)                                                                                        \
    X(ProgramStringARB)                                                                                      \
    X(DeleteProgramsARB)                                                                                     \
    X(BindProgramARB)                                                                                        \
    X(ProgramLocalParameter4fARB)

// Framebuffer objects in their EXT form, optional like the fragment programs and reported by
// GLContext through SupportsRenderToTexture. The suffix is part of the name: X(BindFramebufferEXT)
// stands for glBindFramebufferEXT, and the core function without the suffix is a separate entry
// point that this list doesn't load. A new name must be spelled just as the driver exports it, and
// each line but the last needs its trailing backslash, or the list ends early.
#define VELMOR_GL_FRAMEBUFFER_ENTRY_POINTS(X)                                                                \
    X(BindFramebufferEXT)                                                                                    \
    X(DeleteFramebuffersEXT)                                                                                 \
    X(GenFramebuffersEXT)                                                                                    \
    X(CheckFramebufferStatusEXT)                                                                             \
    X(FramebufferTexture2DEXT)                                                                               \
    X(FramebufferRenderbufferEXT)                                                                            \
    X(BindRenderbufferEXT)                                                                                   \
    X(DeleteRenderbuffersEXT)                                                                                \
    X(GenRenderbuffersEXT)                                                                                   \
    X(RenderbufferStorageEXT)

// Looked up on their own by the code that needs them.
#define VELMOR_GL_ON_DEMAND_ENTRY_POINTS(X) X(ActiveTextureARB)

namespace Corvanth::gl
{

// Takes the pointer's type from the prototype in the OpenGL headers, so a call with wrong
// arguments fails to compile. For Viewport the line becomes extern decltype(&::glViewport)
// Viewport, a pointer to a function that takes two GLint and two GLsizei. This is why
// GL_GLEXT_PROTOTYPES is defined before the headers are included: without it glext.h declares no
// prototypes and decltype has nothing to name. The operand of decltype is never evaluated, so the
// program needs no such symbol from a system library when it links.
#define VELMOR_GL_DECLARE(Name) extern decltype(&::gl##Name) Name;
// Every list expanded here must also be expanded in GLFunctions.cpp. A list that is only declared
// compiles, but fails at link time as soon as one of its pointers is used. The helper macro is
// undefined again after the last list, while the lists themselves stay defined for files that
// include this header, since GLFunctions.cpp expands them a second time with its own macro.
VELMOR_GL_ALWAYS_ENTRY_POINTS(VELMOR_GL_DECLARE)
VELMOR_GL_FRAGMENT_PROGRAM_ENTRY_POINTS(VELMOR_GL_DECLARE)
VELMOR_GL_FRAMEBUFFER_ENTRY_POINTS(VELMOR_GL_DECLARE)
VELMOR_GL_ON_DEMAND_ENTRY_POINTS(VELMOR_GL_DECLARE)
#undef VELMOR_GL_DECLARE

// Looks the function up through SDL only while the pointer is still null; true when the pointer
// is set afterwards. A name hidden by the test mask always reads as missing.
bool LoadGLEntryPointAddress(void*& pointer, const char* name);

// Fills one typed pointer, for example gl::ActiveTextureARB with the name "glActiveTextureARB".
// The name needs its "gl" prefix, because it goes to SDL unchanged and is compared as it stands
// with the hidden names. False means that the pointer is null and must not be called. True means
// only that an address was found: some platforms return one even for a function that the current
// driver doesn't implement, so an optional feature also needs its extension checked.
template <typename Function>
bool LoadGLEntryPoint(Function& pointer, const char* name)
{
    // A typed function pointer can't bind to the void*& parameter, so the look-up works on a copy.
    // The copy starts with the present value instead of null, because that value tells
    // LoadGLEntryPointAddress whether the function was found before and SDL need not be asked
    // again.
    void* address = reinterpret_cast<void*>(pointer);
    const bool found = LoadGLEntryPointAddress(address, name);
    // Written back whatever the result. After a first successful look-up this stores the new
    // address, after a repeated one the same address again, and for a hidden name it stores null
    // over an address found earlier. Writing only on success would leave that old address
    // callable.
    pointer = reinterpret_cast<Function>(address);
    return found;
}

// Test-only: entry points that every later look-up reports as missing, as an older driver would.
void SetHiddenEntryPoints(std::vector<std::string> names);

// Calls GetError until it reports no error.
void DrainErrors();

} // namespace Corvanth::gl
