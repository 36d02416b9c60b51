#pragma once
// The GL renderer's shader programs. The sources are written once in the common subset of GLSL
// 3.30 core and GLSL ES 3.00; only the first lines (the version, and the default precision that
// ES needs) differ, chosen by the context the program is built in.
//
// Vertex inputs of the mesh programs (fixed locations, shared with the renderer's vertex layout):
//   0 position, 1 normal, 2 uv, 3 colour; per instance: 4..7 model matrix columns,
//   8..10 normal matrix columns; and per vertex again, 11 gloss.
// Overlay program (sky, ground shadows, interface and text): 0 position, 2 uv, 3 colour.
//
// Every program comes in two variants: textured (colour times "uTexture") and plain. Software GL
// pays dearly for each texture fetch, so draws without a texture use the plain one.

#include <string>

namespace vl {
class Log;
}

namespace vl::gl {

// CutoutEdge draws a cut-out material's rim: only the pixel outside its cut, blended from the
// texture's colour at the cut to nothing over one pixel (smooth cut-out edges of the interface).
// CutoutFace draws the whole face in one go: the inside of the cut opaque, as Cutout does, and
// the rim as CutoutEdge does.
enum class ProgramKind { Lit, Unlit, Cutout, Transparent, Overlay, CutoutEdge, CutoutFace };
inline constexpr int kProgramKinds = 7;

enum class ShaderStage { Vertex, Fragment };

// The full source of one stage of a program for a desktop (gles = false) or ES context.
std::string shaderSource(ProgramKind kind, bool textured, ShaderStage stage, bool gles);

// Compiles and links a program in the current context; 0 (and one log line with the compiler's
// first message) when that fails.
unsigned compileProgram(ProgramKind kind, bool textured, bool gles, Log& log);

// Whether the current context is OpenGL ES.
bool contextIsGles();

const char* programName(ProgramKind kind);

}  // namespace vl::gl
