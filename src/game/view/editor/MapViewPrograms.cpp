/*
 * Compiles the GLSL programs that map views share and hands out references to them from one
 * process-wide set. Create fills the set through Build, which compiles a pair of sources and looks
 * up their input locations; the accessors then index the set in the order Create used, and the two
 * Use functions bind a program and set its colour. Create must run before anything draws, because
 * an unmade set holds null programs, and both Create and Release need the OpenGL context.
 */
#include "game/view/editor/MapViewPrograms.h"

#include "core/GC.h"

#include <array>

namespace Corvanth
{

namespace
{

constexpr const char* kTintedTextureVertex = R"(#version 110
attribute vec3 Vertex;
attribute vec2 VertexTexCoord;
varying vec2 TexCoord;
void main()
{
    TexCoord = VertexTexCoord;
    gl_Position = gl_ModelViewProjectionMatrix * vec4(Vertex, 1.0);
}
)";
// Only the texture's alpha counts, as a mask that scales all four channels of Color. Color (1,
// 0.5, 0, 1) at alpha 0.5 gives (0.5, 0.25, 0, 0.5), so the output colour is already multiplied by
// the mask.
constexpr const char* kTintedTextureFragment = R"(#version 110
uniform vec4 Color;
uniform sampler2D Texture;
varying vec2 TexCoord;
void main()
{
    gl_FragColor = Color * texture2D(Texture, TexCoord).a;
}
)";

constexpr const char* kSolidColorVertex = R"(#version 110
attribute vec3 Vertex;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * vec4(Vertex, 1.0);
}
)";
constexpr const char* kSolidColorFragment = R"(#version 110
uniform vec4 Color;
void main()
{
    gl_FragColor = Color;
}
)";

constexpr const char* kVertexColorVertex = R"(#version 110
attribute vec3 Vertex;
attribute vec4 VertexColor;
varying vec4 Color;
void main()
{
    Color = VertexColor;
    gl_Position = gl_ModelViewProjectionMatrix * vec4(Vertex, 1.0);
}
)";
// BlendColor multiplies each channel, so white leaves the vertex colours as they are and an alpha
// of 0.5 halves theirs.
constexpr const char* kVertexColorFragment = R"(#version 110
uniform vec4 BlendColor;
varying vec4 Color;
void main()
{
    gl_FragColor = Color * BlendColor;
}
)";

// This program needs just a position and one texture coordinate, so it reuses the tinted-texture
// vertex source; a change there reaches this program and the shadow one too.
constexpr const char* kColorMatrixVertex = kTintedTextureVertex;
constexpr const char* kColorMatrixFragment = R"(#version 110
uniform mat4 ColorMatrix;
uniform sampler2D Texture;
varying vec2 TexCoord;
void main()
{
    gl_FragColor = ColorMatrix * texture2D(Texture, TexCoord);
}
)";

constexpr const char* kLitTextureVertex = R"(#version 110
attribute vec2 VertexTexCoord0;
attribute vec2 VertexTexCoord1;
attribute vec3 Vertex;
varying vec2 TexCoord0;
varying vec2 TexCoord1;
void main()
{
    TexCoord0 = VertexTexCoord0;
    TexCoord1 = VertexTexCoord1;
    gl_Position = gl_ModelViewProjectionMatrix * vec4(Vertex, 1.0);
}
)";
// The normal map stores directions shifted into 0 to 1, so subtracting 0.5 recentres them: a texel
// of (0.5, 0.5, 1.0) becomes (0, 0, 0.5) and normalizes to (0, 0, 1). The three lights are summed
// and clamped to 1 before the power, which lifts middle values: 0.25 becomes about 0.53. The
// texture's alpha passes through unlit.
constexpr const char* kLitTextureFragment = R"(#version 110
uniform vec3 AmbientLightColorSRGB;
uniform vec3 DirectionalLightColorSRGB;
uniform vec3 DirectionalLightDirection;
uniform sampler2D Texture;
uniform sampler2D NormalMap;
uniform sampler2D LightMap;
varying vec2 TexCoord0;
varying vec2 TexCoord1;
void main()
{
    vec4 rgba = texture2D(Texture, TexCoord0);
    vec3 normal = normalize(texture2D(NormalMap, TexCoord1).rgb + vec3(-0.5, -0.5, -0.5));
    vec3 dynamicLight = texture2D(LightMap, TexCoord1).rgb;
    vec3 light = DirectionalLightColorSRGB * clamp(dot(normal, DirectionalLightDirection), 0.0, 1.0);
    light = clamp(light + AmbientLightColorSRGB + dynamicLight, 0.0, 1.0);
    light = pow(light, vec3(0.4545));
    gl_FragColor = vec4(rgba.rgb * light, rgba.a);
}
)";

constexpr const char* kShadowVertex = kTintedTextureVertex;
// Output is black with the texture's alpha scaled by Darkness: alpha 0.5 at Darkness 0.6 gives
// 0.3.
constexpr const char* kShadowFragment = R"(#version 110
uniform float Darkness;
uniform sampler2D Texture;
varying vec2 TexCoord;
void main()
{
    gl_FragColor = vec4(0.0, 0.0, 0.0, texture2D(Texture, TexCoord).a * Darkness);
}
)";

struct ProgramSet
{
    // The index is the only link between a program and its accessor, so the order in Create and
    // the accessors' numbers must change together.
    std::array<MapViewProgram, 6> programs;
    bool exists = false;
};

// Constructed on the first call, so it does not depend on the order in which other files' statics
// are set up.
ProgramSet& Set()
{
    static ProgramSet set;
    return set;
}

MapViewProgram Build(const char* vertex, const char* fragment)
{
    MapViewProgram built;
    built.program = MakeRef<ShaderProgram>();
    built.program->Compile(vertex, fragment);
    // These names must match the shader sources exactly. Each program declares only some of them,
    // and the rest are looked up all the same.
    built.vertex = built.program->GetAttribLocation("Vertex");
    built.vertexColor = built.program->GetAttribLocation("VertexColor");
    built.color = built.program->GetUniformLocation("Color");
    built.blendColor = built.program->GetUniformLocation("BlendColor");
    return built;
}

} // namespace

void MapViewPrograms::Create()
{
    ProgramSet& set = Set();
    if (set.exists)
        return;
    // Built apart first, so that a failure leaves no half-made set behind.
    std::array<MapViewProgram, 6> programs = {
        Build(kTintedTextureVertex, kTintedTextureFragment), Build(kSolidColorVertex, kSolidColorFragment),
        Build(kVertexColorVertex, kVertexColorFragment),     Build(kColorMatrixVertex, kColorMatrixFragment),
        Build(kLitTextureVertex, kLitTextureFragment),       Build(kShadowVertex, kShadowFragment)};
    set.programs = std::move(programs);
    set.exists = true;
}

void MapViewPrograms::Release()
{
    ProgramSet& set = Set();
    if (!set.exists)
        return;
    // OpenGL puts off deleting a program that is still in use, so it is unbound before the
    // references go.
    ShaderProgram::UseNone();
    // Assigning a fresh value drops the reference and also sets the locations back to -1, so none
    // outlives its program.
    for (MapViewProgram& program : set.programs)
        program = MapViewProgram{};
    set.exists = false;
}

bool MapViewPrograms::Exists()
{
    return Set().exists;
}

MapViewProgram& MapViewPrograms::TintedTexture()
{
    return Set().programs[0];
}
MapViewProgram& MapViewPrograms::SolidColor()
{
    return Set().programs[1];
}
MapViewProgram& MapViewPrograms::VertexColor()
{
    return Set().programs[2];
}
MapViewProgram& MapViewPrograms::ColorMatrix()
{
    return Set().programs[3];
}
MapViewProgram& MapViewPrograms::LitTexture()
{
    return Set().programs[4];
}
MapViewProgram& MapViewPrograms::Shadow()
{
    return Set().programs[5];
}

void MapViewPrograms::UseSolidColor(float r, float g, float b, float a)
{
    MapViewProgram& solid = SolidColor();
    // The program is bound first because OpenGL's plain uniform calls write to the program in use.
    solid.program->Use();
    solid.program->SetUniform(solid.color, r, g, b, a);
}

void MapViewPrograms::UseVertexColor(float r, float g, float b, float a)
{
    MapViewProgram& vertexColor = VertexColor();
    vertexColor.program->Use();
    vertexColor.program->SetUniform(vertexColor.blendColor, r, g, b, a);
}

} // namespace Corvanth
