#pragma once
// The six GLSL 1.10 programs of the map editor's view, compiled and linked together once per
// process and shared by every map view until the client's shut-down releases them. The view uses
// the solid-colour and vertex-colour programs; the others are made with them for tools that draw
// textured, colour-matrix, lit or shadow geometry. Main thread only (the OpenGL context's).

#include "core/RefCounted.h"
#include "platform/gl/ShaderProgram.h"

#include <cstdint>

namespace Corvanth
{

// A program with the locations its users need (-1 where it has no such input).
struct MapViewProgram
{
    RefPtr<ShaderProgram> program;
    std::int32_t vertex = -1;
    std::int32_t vertexColor = -1;
    std::int32_t color = -1;
    std::int32_t blendColor = -1;
};

class MapViewPrograms
{
public:
    // Compiles and links the six in order, unless they exist; a failure passes the program's
    // exception on and leaves the set not made.
    static void Create();
    // Unbinds any program and lets the six go.
    static void Release();
    static bool Exists();

    static MapViewProgram& TintedTexture();
    static MapViewProgram& SolidColor();
    static MapViewProgram& VertexColor();
    static MapViewProgram& ColorMatrix();
    static MapViewProgram& LitTexture();
    static MapViewProgram& Shadow();

    // SolidColor bound with its "Color".
    static void UseSolidColor(float r, float g, float b, float a);
    // VertexColor bound with its "BlendColor".
    static void UseVertexColor(float r, float g, float b, float a);
};

} // namespace Corvanth
