/*
 * Holds the state of the current OpenGL context: its capabilities, the viewport, matrix and
 * framebuffer stacks, and the caches of compiled programs. A push or pop changes a stack and then
 * applies the new top to OpenGL. Quads can wait in a batch, so the stack changes, clears, scissor
 * changes and direct draws flush it first, while the state those quads were meant for still holds.
 * Instance(false) creates the context on first use, and Initialize must finish before anything is
 * drawn. OpenGL work belongs to the thread that constructed the context.
 */
#include "GLContext.h"

#include "core/Console.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "FragmentProgram.h"
#include "GLFunctions.h"
#include "RenderTarget.h"
#include "SdlGLBuffer.h"
#include "ShaderProgram.h"
#include "TexturedOperation.h"

#include <algorithm>
#include <string_view>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro, Clang through __has_feature. The second test is nested
// because a preprocessor without __has_feature could not parse the call in a combined condition.
#define VELMOR_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMOR_LEAK_CHECKED 1
#endif
#endif
#ifdef VELMOR_LEAK_CHECKED
#include <dlfcn.h>
#include <link.h>
#endif

namespace Corvanth
{

namespace
{

GLContext* g_instance = nullptr;

// The static is made on first use, so a mask can be set before any context exists. Instance reads
// it without resetting it, so it also holds for later contexts until it is replaced.
GLCapabilityMask& NextMask()
{
    static GLCapabilityMask mask;
    return mask;
}

// For the name GetString this fills gl::GetString from the string "glGetString". The first name
// that cannot be loaded ends the loading with an exception.
#define VELMOR_GL_LOAD_REQUIRED(Name)                                                                        \
    if (!gl::LoadGLEntryPoint(gl::Name, "gl" #Name))                                                         \
        throw RuntimeException("OpenGL entry point gl" #Name " not found.");
#define VELMOR_GL_CLEAR(Name) gl::Name = nullptr;

void LoadAlwaysEntryPoints()
{
    VELMOR_GL_ALWAYS_ENTRY_POINTS(VELMOR_GL_LOAD_REQUIRED)
}

void LoadFragmentProgramEntryPoints(bool supported)
{
    if (supported)
    {
        VELMOR_GL_FRAGMENT_PROGRAM_ENTRY_POINTS(VELMOR_GL_LOAD_REQUIRED)
    }
    else
    {
        // A driver without the feature has none of its functions, whatever an earlier context had.
        VELMOR_GL_FRAGMENT_PROGRAM_ENTRY_POINTS(VELMOR_GL_CLEAR)
    }
}

// The pointers are globals that outlive a context, so each new context either loads the whole
// group or clears it.
void LoadFramebufferEntryPoints(bool supported)
{
    if (supported)
    {
        VELMOR_GL_FRAMEBUFFER_ENTRY_POINTS(VELMOR_GL_LOAD_REQUIRED)
    }
    else
    {
        VELMOR_GL_FRAMEBUFFER_ENTRY_POINTS(VELMOR_GL_CLEAR)
    }
}

#undef VELMOR_GL_LOAD_REQUIRED
#undef VELMOR_GL_CLEAR

#ifdef VELMOR_LEAK_CHECKED
// LeakSanitizer looks for leaks at exit, but Mesa unloads its driver (swrast_dri.so) when the
// display closes (SDL_Quit), and with it the globals through which the driver reaches the caches
// it keeps for the whole process: those caches then show up as leaks whose stacks point into
// whatever is mapped at the driver's old addresses. The driver stays loaded instead, so its
// caches stay reachable and whatever it does leak is reported under its own name.
void KeepDriverLoaded()
{
    std::vector<std::string> drivers;
    // A C callback cannot capture, so the list travels through the void pointer, and returning 0
    // continues the walk. Names are only gathered here; dlopen waits until the loader's walk is
    // over.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) -> int
        {
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("/dri/") != std::string_view::npos && name.ends_with("_dri.so"))
                static_cast<std::vector<std::string>*>(found)->emplace_back(name);
            return 0;
        },
        &drivers);
    // RTLD_NOLOAD opens only what is already mapped, and RTLD_NODELETE marks it to stay mapped
    // through later closes. The handle itself is not needed.
    for (const std::string& driver : drivers)
        dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#endif

void WriteReportLine(const char* label, bool value)
{
    std::string line = label;
    line += value ? "Yes" : "No";
    Console::WriteLine(line.c_str());
}

} // namespace

GLContext::GLContext() : m_ownerThread(std::this_thread::get_id())
{
    // Set here rather than in Instance, so code that runs during Initialize already finds the
    // context.
    g_instance = this;
    GC::RegisterNativeDestructor(this);
}

GLContext::~GLContext()
{
    // The caches go first: their programs delete their OpenGL objects while the context is valid.
    m_fragmentProgramCache.clear();
    m_shaderProgramCache.clear();
    if (m_framebufferObject != 0 && gl::DeleteFramebuffersEXT)
        gl::DeleteFramebuffersEXT(1, &m_framebufferObject);
    // Another context may have taken the place by now, for example through
    // ExchangeCurrentForTesting, and its pointer must survive this destructor.
    if (g_instance == this)
        g_instance = nullptr;
}

// With mustExist a missing context is an error; without it one is created and initialised. The
// thread is not checked here, which is what Require adds.
GLContext& GLContext::Instance(bool mustExist)
{
    if (g_instance)
        return *g_instance;
    if (mustExist)
        throw RuntimeException("OpenGL context not created.");
    GLContext* context = GC::New<GLContext>();
    try
    {
        context->Initialize(NextMask());
    }
    catch (...)
    {
        // The half-made object is left to the collector; no one can reach it as the instance.
        g_instance = nullptr;
        throw;
    }
    return *context;
}

GLContext& GLContext::Require()
{
    GLContext& context = Instance(true);
    context.CheckThread();
    return context;
}

GLContext* GLContext::Current()
{
    return g_instance;
}

// Swaps only the pointer: no OpenGL context is made current. The caller gets the previous one back
// so that it can restore it.
GLContext* GLContext::ExchangeCurrentForTesting(GLContext* context)
{
    GLContext* previous = g_instance;
    g_instance = context;
    return previous;
}

bool GLContext::IsUsingSrgb()
{
    const GLContext* context = Current();
    return context != nullptr && context->m_usingSrgb;
}

// Read when the next context is initialised; one that already exists keeps the capabilities it
// found.
void GLContext::SetCapabilityMaskForTesting(GLCapabilityMask mask)
{
    NextMask() = std::move(mask);
}

// Answers false without a context, where Require would throw.
bool GLContext::IsOwnedByThisThread()
{
    return g_instance != nullptr && g_instance->m_ownerThread == std::this_thread::get_id();
}

void GLContext::CheckThread() const
{
    if (std::this_thread::get_id() != m_ownerThread)
        throw InvalidOperationException(
            "OpenGL calls must be made on the thread that created the OpenGL context.");
}

// The order matters. Hidden names are set before anything is loaded, the basic functions come
// before ReadExtensions, which calls glGetString, and the extension flags decide which optional
// groups are loaded. The framebuffer object can be generated only after its group. No viewport is
// pushed here, so the first PushViewport supplies the base one.
void GLContext::Initialize(const GLCapabilityMask& mask)
{
#ifdef VELMOR_LEAK_CHECKED
    KeepDriverLoaded();
#endif
    gl::SetHiddenEntryPoints(mask.hiddenEntryPoints);
    LoadAlwaysEntryPoints();
    ReadExtensions(mask);
    for (const std::string& name : m_extensions)
        Console::WriteLine(name.c_str());

    m_supportsFragmentPrograms = HasExtension("GL_ARB_fragment_program");
    m_supportsMultitexture = HasExtension("GL_ARB_multitexture");
    m_supportsNonPowerOfTwo = HasExtension("GL_ARB_texture_non_power_of_two");
    m_supportsPointSprites = HasExtension("GL_ARB_point_sprite");
    m_supportsRenderToTexture = HasExtension("GL_EXT_framebuffer_object");
    // Both halves are needed: textures that store sRGB and a framebuffer that converts on write,
    // for which either extension will do. Support alone turns nothing on; SetSrgb does that.
    m_supportsSrgb = HasExtension("GL_EXT_texture_sRGB") &&
                     (HasExtension("GL_EXT_framebuffer_sRGB") || HasExtension("GL_ARB_framebuffer_sRGB"));
    m_usingSrgb = false;
    m_supportsTextureRectangle = HasExtension("GL_ARB_texture_rectangle");

    LoadFragmentProgramEntryPoints(m_supportsFragmentPrograms);
    LoadFramebufferEntryPoints(m_supportsRenderToTexture);
    if (m_supportsRenderToTexture)
        gl::GenFramebuffersEXT(1, &m_framebufferObject);
    WriteReport();

    // Each stack starts with an identity that PopMatrix refuses to remove, so back() always has an
    // entry to return.
    for (int index : {kProjection, kModelView})
    {
        m_matrixStacks[index].push_back(Matrix4::Identity());
        ApplyMatrix(index);
    }
    // The null entry stands for the window.
    m_framebufferStack.push_back(nullptr);
    ApplyFramebuffer();
}

void GLContext::ReadExtensions(const GLCapabilityMask& mask)
{
    const auto* list = reinterpret_cast<const char*>(gl::GetString(GL_EXTENSIONS));
    if (list == nullptr)
        throw RuntimeException("OpenGL context not created.");
    // Every piece between spaces counts, the empty one after a trailing space included.
    std::string_view rest(list);
    while (true)
    {
        // For "A B" the first find gives 1, so the piece is "A" and two characters are removed.
        // The next find gives npos, so substr takes all of "B" and the loop ends.
        const std::size_t space = rest.find(' ');
        const std::string_view piece = rest.substr(0, space);
        // A hidden extension never enters the set, so the flags come out as if the driver lacked
        // it.
        if (std::find(mask.hiddenExtensions.begin(), mask.hiddenExtensions.end(), piece) ==
            mask.hiddenExtensions.end())
            m_extensions.emplace(piece);
        if (space == std::string_view::npos)
            break;
        rest.remove_prefix(space + 1);
    }
}

void GLContext::WriteReport() const
{
    WriteReportLine("Supports fragment programs?       ", m_supportsFragmentPrograms);
    WriteReportLine("Supports multitexturing?          ", m_supportsMultitexture);
    WriteReportLine("Supports non-power-of-2 textures? ", m_supportsNonPowerOfTwo);
    WriteReportLine("Supports point sprites?           ", m_supportsPointSprites);
    WriteReportLine("Supports render-to-texture?       ", m_supportsRenderToTexture);
    WriteReportLine("Supports sRGB?                    ", m_supportsSrgb);
    WriteReportLine("Supports texture rectangle?       ", m_supportsTextureRectangle);
}

// Rectangles count y down from the top, OpenGL up from the bottom. In a window 600 high, top 100
// and bottom 300 give y = 600 - 300 = 300 and height 200. An inverted rectangle becomes an empty
// one, because glViewport rejects negative sizes.
void GLContext::PushViewport(const RectI& rectangle, std::int32_t windowWidth, std::int32_t windowHeight)
{
    (void)windowWidth;
    CheckThread();
    GLViewport viewport;
    viewport.x = rectangle.left;
    viewport.y = windowHeight - rectangle.bottom;
    viewport.width = std::max(0, rectangle.right - rectangle.left);
    viewport.height = std::max(0, rectangle.bottom - rectangle.top);
    m_viewportStack.push_back(viewport);
    ApplyViewport();
}

void GLContext::PopViewport()
{
    CheckThread();
    // Popping the base would leave nothing to apply.
    if (m_viewportStack.size() <= 1)
        throw InvalidOperationException("The base viewport cannot be popped.");
    m_viewportStack.pop_back();
    ApplyViewport();
}

void GLContext::ApplyViewport()
{
    CheckThread();
    if (m_viewportStack.empty())
        throw InvalidOperationException("No viewport has been pushed.");
    FlushQuads();
    const GLViewport& top = m_viewportStack.back();
    gl::Viewport(top.x, top.y, top.width, top.height);
}

GLViewport GLContext::GetViewport() const
{
    return m_viewportStack.empty() ? GLViewport{} : m_viewportStack.back();
}

// The matrix replaces the one below it and is not multiplied with it, so the caller passes the
// complete transform. Any index other than kModelView means the projection stack, here and in the
// other matrix methods.
void GLContext::PushMatrix(int stackIndex, const Matrix4& matrix)
{
    CheckThread();
    m_matrixStacks[stackIndex == kModelView ? kModelView : kProjection].push_back(matrix);
    ApplyMatrix(stackIndex);
}

void GLContext::PopMatrix(int stackIndex)
{
    CheckThread();
    std::deque<Matrix4>& stack = m_matrixStacks[stackIndex == kModelView ? kModelView : kProjection];
    // Popping the identity at the bottom would leave nothing to apply.
    if (stack.size() <= 1)
        throw InvalidOperationException("The base matrix cannot be popped.");
    stack.pop_back();
    ApplyMatrix(stackIndex);
}

void GLContext::ApplyMatrix(int stackIndex)
{
    CheckThread();
    // The waiting quads must be drawn under the old matrix, so they go out before it is replaced.
    FlushQuads();
    const bool modelView = stackIndex == kModelView;
    gl::MatrixMode(modelView ? GL_MODELVIEW : GL_PROJECTION);
    gl::LoadMatrixf(m_matrixStacks[modelView ? kModelView : kProjection].back().m.data());
}

// The reference points into the stack and is dead once that entry is popped.
const Matrix4& GLContext::GetMatrix(int stackIndex) const
{
    return m_matrixStacks[stackIndex == kModelView ? kModelView : kProjection].back();
}

void GLContext::PushFramebuffer(RenderTarget* target)
{
    CheckThread();
    // The entry goes on first because ApplyFramebuffer takes its target from the top of the stack.
    m_framebufferStack.push_back(target);
    try
    {
        ApplyFramebuffer();
    }
    catch (...)
    {
        // The stack keeps matching what is bound.
        m_framebufferStack.pop_back();
        throw;
    }
}

void GLContext::PopFramebuffer()
{
    CheckThread();
    // The window entry at the bottom stays: without it nothing says where drawing goes.
    if (m_framebufferStack.size() <= 1)
        throw InvalidOperationException("The window framebuffer cannot be popped.");
    m_framebufferStack.pop_back();
    ApplyFramebuffer();
}

// Attaches the target's colour texture and depth buffer to the one framebuffer object that all
// targets share, or returns to the window for null. It reads m_boundTarget to learn what is bound
// now, so callers update that field afterwards.
void GLContext::Bind(RenderTarget* target)
{
    if (target)
    {
        // When one target follows another, the object is already bound and only its attachments
        // change.
        if (!m_boundTarget)
            gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_framebufferObject);
        // Without a colour texture, name 0 detaches whatever the previous target had left there.
        const RefPtr<SdlGLBuffer> texture = target->GetColorTexture();
        gl::FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                    texture ? texture->GetTextureTarget() : GL_TEXTURE_2D,
                                    texture ? texture->GetTextureName() : 0, 0);
        gl::FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                       target->GetRenderBuffer());
    }
    else if (m_boundTarget)
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

void GLContext::ApplyFramebuffer()
{
    CheckThread();
    RenderTarget* top = m_framebufferStack.empty() ? nullptr : m_framebufferStack.back();
    // Waiting quads belong to the target that is still bound, so they are drawn before the switch.
    FlushQuads();
    // With a null top and nothing bound, no framebuffer function is called, which lets window
    // drawing work on drivers without the extension.
    if (top != m_boundTarget)
    {
        if (top && !m_supportsRenderToTexture)
            throw InvalidOperationException("Video card does not support OpenGL render-to-texture.");
        Bind(top);
        const GLenum status = gl::CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
        if (status != GL_FRAMEBUFFER_COMPLETE_EXT)
        {
            // Drawing goes on where it went before, not into a half-attached framebuffer.
            RenderTarget* failed = top;
            RenderTarget* previous = m_boundTarget;
            // Bind must see what is really bound. With the failed target recorded, Bind(nullptr)
            // does return to the window, and Bind(previous) only swaps the attachments.
            m_boundTarget = failed;
            Bind(previous);
            m_boundTarget = previous;
            throw InvalidOperationException("glCheckFramebufferStatusEXT failed: " + std::to_string(status));
        }
        m_boundTarget = top;
    }
    // Runs even when the target has not changed, because SetSrgb relies on this call to bring the
    // switch up to date.
    SetSrgbWrite(IsTargetSrgb());
}

void GLContext::SetSrgb(bool enable)
{
    CheckThread();
    if (enable && !m_supportsSrgb)
        throw InvalidOperationException("Video card does not support sRGB framebuffers.");
    FlushQuads();
    // Once sRGB is off, SetSrgbWrite leaves the switch alone, so it is turned off here.
    if (!enable && m_usingSrgb)
        gl::Disable(GL_FRAMEBUFFER_SRGB);
    // Set before ApplyFramebuffer, which reads it on the way through IsTargetSrgb and
    // SetSrgbWrite.
    m_usingSrgb = enable;
    ApplyFramebuffer();
}

void GLContext::SetSrgbWrite(bool enable)
{
    CheckThread();
    FlushQuads();
    if (enable)
    {
        if (!m_usingSrgb)
            throw InvalidOperationException("Not using sRGB.");
        gl::Enable(GL_FRAMEBUFFER_SRGB);
    }
    else if (m_usingSrgb)
        gl::Disable(GL_FRAMEBUFFER_SRGB);
}

// A render target follows its own colour texture, and one without a texture counts as not sRGB.
// The window follows the setting made by SetSrgb.
bool GLContext::IsTargetSrgb() const
{
    if (m_boundTarget)
    {
        const RefPtr<SdlGLBuffer> texture = m_boundTarget->GetColorTexture();
        return texture && texture->IsSrgb();
    }
    return m_usingSrgb;
}

void GLContext::SetDepthState(bool depthTest, bool depthWrite, bool alphaTest)
{
    CheckThread();
    m_depthTest = depthTest;
    m_depthWrite = depthWrite;
    m_alphaTest = alphaTest;
    if (depthTest || depthWrite)
    {
        gl::Enable(GL_DEPTH_TEST);
        // OpenGL writes depth only while the depth test is enabled. Writing without testing
        // therefore keeps the test on and lets every fragment pass with GL_ALWAYS.
        gl::DepthFunc(depthTest ? GL_LEQUAL : GL_ALWAYS);
        gl::DepthMask(depthWrite ? GL_TRUE : GL_FALSE);
        // Alpha testing goes with depth writing: a fragment it rejects leaves no depth behind to
        // hide what is drawn later.
        if (depthWrite && alphaTest)
            gl::Enable(GL_ALPHA_TEST);
        else
            gl::Disable(GL_ALPHA_TEST);
    }
    else
    {
        gl::Disable(GL_DEPTH_TEST);
        gl::DepthMask(GL_FALSE);
        gl::Disable(GL_ALPHA_TEST);
    }
}

void GLContext::GetDepthState(bool& depthTest, bool& depthWrite, bool& alphaTest) const
{
    depthTest = m_depthTest;
    depthWrite = m_depthWrite;
    alphaTest = m_alphaTest;
}

void GLContext::ResetDepthState()
{
    CheckThread();
    FlushQuads();
    // glClear obeys the depth mask, so writing is turned on for the clear. Every depth becomes
    // 1.0, the far end of the range, and the test is then left off.
    gl::DepthFunc(GL_ALWAYS);
    gl::DepthMask(GL_TRUE);
    gl::Enable(GL_DEPTH_TEST);
    gl::ClearDepth(1.0);
    gl::Clear(GL_DEPTH_BUFFER_BIT);
    gl::DepthFunc(GL_NEVER);
    gl::DepthMask(GL_FALSE);
    gl::Disable(GL_DEPTH_TEST);
}

// The lowest byte is alpha, followed by red, green and blue: 0x0000FFFF clears to opaque red. An
// enabled scissor limits the area, as it does for any glClear.
void GLContext::Clear(std::uint32_t color)
{
    CheckThread();
    FlushQuads();
    const float alpha = static_cast<float>(color & 0xFF) / 255.0f;
    const float red = static_cast<float>((color >> 8) & 0xFF) / 255.0f;
    const float green = static_cast<float>((color >> 16) & 0xFF) / 255.0f;
    const float blue = static_cast<float>((color >> 24) & 0xFF) / 255.0f;
    gl::ClearColor(red, green, blue, alpha);
    gl::Clear(GL_COLOR_BUFFER_BIT);
}

// Keeps only the alpha byte, so the colour is black: 0x11223380 clears to black with alpha
// 128/255.
void GLContext::ClearToAlpha(std::uint32_t color)
{
    Clear(color & 0xFF);
}

void GLContext::ClearTransparent()
{
    Clear(0);
}

// Takes count points, with three floats each in points and four each in colors. Null arguments
// throw even where point sprites are missing; only after that check does an unsupported driver or
// a useless size return quietly.
void GLContext::DrawPointSprites(const float* points, SdlGLBuffer* texture, std::size_t count, float size,
                                 const float* colors)
{
    CheckThread();
    if (!points || !texture || !colors)
        ThrowNullPointerException("##variable");
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!m_supportsPointSprites || !(size > 0.0f))
        return;
    FlushQuads();
    texture->BindTexture();
    const GLenum target = texture->GetTextureTarget();
    // The size is a factor on the texture's longer side: 0.5 with a 64 x 32 texture gives points
    // of 32 pixels.
    gl::PointSize(size *
                  static_cast<float>(std::max(texture->GetTextureWidth(), texture->GetTextureHeight())));
    // Sprites add their light, weighted by alpha, to what is already there. The blend function set
    // after the draw is the one for premultiplied colours.
    gl::BlendFunc(GL_SRC_ALPHA, GL_ONE);
    gl::Enable(GL_POINT_SPRITE_ARB);
    // OpenGL generates texture coordinates across each point while this is on, so the single
    // glTexCoord2f below does not pin the sprite to one texel.
    gl::TexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, 1);
    gl::TexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::Begin(GL_POINTS);
    gl::TexCoord2f(0.0f, 0.0f);
    for (std::size_t i = 0; i < count; ++i)
    {
        gl::Color4f(colors[4 * i], colors[4 * i + 1], colors[4 * i + 2], colors[4 * i + 3]);
        gl::Vertex3f(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
    }
    gl::End();
    CountDrawCall();
    gl::TexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, 0);
    gl::Disable(GL_POINT_SPRITE_ARB);
    gl::BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    texture->UnbindTexture();
}

// Flips y as PushViewport does and likewise turns an inverted rectangle into an empty one.
void GLContext::SetScissor(const RectI& rectangle, std::int32_t windowHeight)
{
    CheckThread();
    FlushQuads();
    gl::Enable(GL_SCISSOR_TEST);
    gl::Scissor(rectangle.left, windowHeight - rectangle.bottom, std::max(0, rectangle.right - rectangle.left),
                std::max(0, rectangle.bottom - rectangle.top));
}

void GLContext::DisableScissor()
{
    CheckThread();
    FlushQuads();
    gl::Disable(GL_SCISSOR_TEST);
}

// The count is in vertices, not primitives, and anything other than Lines is drawn as triangles. A
// count of zero or less returns before the flush, so the waiting quads go on waiting.
void GLContext::DrawArrays(GLPrimitive primitive, std::int32_t first, std::int32_t count)
{
    CheckThread();
    if (count <= 0)
        return;
    FlushQuads();
    gl::DrawArrays(primitive == GLPrimitive::Lines ? GL_LINES : GL_TRIANGLES, first, count);
    CountDrawCall();
}

// An empty batch returns before the thread check, which keeps the many precautionary calls cheap.
void GLContext::FlushQuads()
{
    if (m_quadBatch.IsEmpty())
        return;
    CheckThread();
    m_quadBatch.Flush();
}

// A texture matters to the waiting quads in two ways: they may sample it, or they may be about to
// draw into it through the bound target. Quads that do neither stay in the batch.
void GLContext::FlushQuadsUsing(const SdlGLBuffer* texture)
{
    if (m_quadBatch.IsEmpty())
        return;
    if (m_quadBatch.GetTexture() == texture ||
        (m_boundTarget != nullptr && m_boundTarget->GetColorTexture().Get() == texture))
        FlushQuads();
}

// Does nothing without a context, so callers need not test for one.
void GLContext::FlushCurrentQuads()
{
    if (g_instance != nullptr)
        g_instance->FlushQuads();
}

void GLContext::Finish()
{
    CheckThread();
    // glFinish waits only for commands already issued, so quads still in the batch have to be sent
    // first.
    FlushQuads();
    gl::Finish();
}

// The full text is the key, so equal texts share one program. The cache keeps its own reference,
// and a program stays alive there after its last operation has let go of it. If construction
// throws, nothing is stored and the next request tries again.
RefPtr<FragmentProgram> GLContext::GetFragmentProgram(const std::string& text)
{
    CheckThread();
    auto found = m_fragmentProgramCache.find(text);
    if (found != m_fragmentProgramCache.end())
        return found->second;
    RefPtr<FragmentProgram> program = MakeRef<FragmentProgram>(text);
    m_fragmentProgramCache.emplace(text, program);
    return program;
}

RefPtr<ShaderProgram> GLContext::GetShaderProgram(const char* vertexSource, const char* fragmentSource)
{
    CheckThread();
    if (!vertexSource || !fragmentSource)
        ThrowNullPointerException("##variable");
    const std::pair<const char*, const char*> key(vertexSource, fragmentSource);
    auto found = m_shaderProgramCache.find(key);
    if (found != m_shaderProgramCache.end())
        return found->second;
    RefPtr<ShaderProgram> program = MakeRef<ShaderProgram>();
    program->Compile(vertexSource, fragmentSource);
    // Stored only after Compile returns, so a program whose compilation throws is not found by
    // later calls.
    m_shaderProgramCache.emplace(key, program);
    return program;
}

// This and the static methods after it act on the current context and throw when there is none;
// the thread check happens in the member they call.
void GLContext::PushCurrentProjection(const Matrix4& matrix)
{
    Instance(true).PushMatrix(kProjection, matrix);
}

void GLContext::PopCurrentMatrix(int stackIndex)
{
    Instance(true).PopMatrix(stackIndex);
}

void GLContext::PushCurrentFramebuffer(RenderTarget* target)
{
    Instance(true).PushFramebuffer(target);
}

void GLContext::PopCurrentFramebuffer()
{
    Instance(true).PopFramebuffer();
}

void GLContext::PushCurrentViewport(const RectI& rectangle, std::int32_t windowWidth,
                                    std::int32_t windowHeight)
{
    Instance(true).PushViewport(rectangle, windowWidth, windowHeight);
}

void GLContext::PopCurrentViewport()
{
    Instance(true).PopViewport();
}

void GLContext::Trace()
{
    for (RenderTarget* target : m_framebufferStack)
        GC::AddRoot(target);
    // PopFramebuffer takes a target off the stack before the waiting quads are flushed into it.
    // During that flush the stack no longer holds it, so the bound target is a root of its own.
    GC::AddRoot(m_boundTarget);
    // The operation whose state the waiting quads are drawn with.
    GC::AddRoot(m_quadBatch.GetOwner());
}

} // namespace Corvanth
