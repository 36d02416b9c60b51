#include "platform/backends/gl/gl_shaders.h"

#include "platform/backends/gl/gl_api_impl.h"

#include <string>
#include <vector>

#include "platform/base/log.h"

namespace vl::gl {

namespace {

// GLSL wants #version ahead of everything but comments and blank space, so this goes first and the
// shared bodies carry no version line.
constexpr const char* kDesktopPreamble = "#version 330 core\n";
// Fragment shaders in GLSL ES have no default precision for float, so the shared bodies, which
// name none, would not compile without these lines.
constexpr const char* kEsPreamble =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision mediump sampler2D;\n";

// Lighting is worked out per vertex (the game's meshes are flat-faced boxes and quads, where that
// is exact) and fog per fragment from the squared view distance (no square root; road quads are
// hundreds of units long, so a per-vertex fog would be wrong across them).
//
// The light is one sun plus an ambient that runs from the ground's colour on faces turned down to
// the sky's on faces turned up, so the sides of a box differ from its top and from each other.
// Glossy vertices (Mesh::gloss) add a soft sun highlight and, towards grazing angles, a reflection
// of the sky: car paint and glass read as such. A mesh's faces are small next to the distance the
// highlight changes over, so per vertex is enough for it too.
//
// The haze is the camera's exponential-squared fog times a melt that reaches the fog's colour (the
// sky's at the horizon) before the far plane, so nothing appears there with a hard edge.
//
// The fragment stage reads no uniform: software GL (llvmpipe) loads every uniform component in a
// fragment shader lane by lane with a bounds check, which cost more than the rest of a flat
// shader. The vertex stage folds the material colour into the vertex colour and the fog density
// into the view position (both exact under interpolation) and hands the fog colour and the
// cut-off on as flat inputs.
constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
layout(location = 8) in vec3 aNormalM0;
layout(location = 9) in vec3 aNormalM1;
layout(location = 10) in vec3 aNormalM2;
layout(location = 11) in float aGloss;

uniform mat4 uView;
uniform mat4 uProjection;
uniform vec4 uTexST;  // xy scale, zw offset
uniform vec4 uColor;
uniform vec3 uLightDirection;  // towards the light, unit length
uniform vec3 uLightColor;
uniform vec3 uAmbient;        // from the sky, on faces turned up
uniform vec3 uGroundAmbient;  // from the ground, on faces turned down
uniform vec3 uSkyReflection;  // what glossy faces mirror at grazing angles
uniform vec4 uEye;            // the camera's position and 1, or its backward direction and 0
uniform vec3 uFogColor;
uniform vec2 uFog;            // 1 over the distance the haze is complete at, and the fog's share
uniform float uCutoff;

out vec2 vUv;
out vec4 vColor;
#ifdef LIT
out vec3 vFogRay;  // the view position over the distance the haze is complete at
flat out vec4 vFogColor;  // and the fog's share of the haze in w
#endif
#ifdef CUTOUT
flat out float vCutoff;
#endif

void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 worldPosition = model * vec4(aPosition, 1.0);
    vec4 viewPosition = uView * worldPosition;
    gl_Position = uProjection * viewPosition;
    vUv = aUv * uTexST.xy + uTexST.zw;
    vColor = aColor * uColor;
#ifdef LIT
    vec3 n = mat3(aNormalM0, aNormalM1, aNormalM2) * aNormal;
    float len = length(n);
    // A vertex without a normal is lit as if half turned to the light and half to the sky.
    n = len > 0.0 ? n / len : vec3(0.0);
    float diffuse = len > 0.0 ? max(dot(n, uLightDirection), 0.0) : 0.5;
    vec3 ambient = mix(uGroundAmbient, uAmbient, n.y * 0.5 + 0.5);
    vColor.rgb *= ambient + uLightColor * diffuse;
    if (aGloss > 0.0 && len > 0.0) {
        vec3 toEye = normalize(uEye.xyz - worldPosition.xyz * uEye.w);
        float facing = max(dot(n, toEye), 0.0);
        float highlight = pow(max(dot(n, normalize(uLightDirection + toEye)), 0.0), 12.0);
        float grazing = 1.0 - facing;
        grazing *= grazing;
        float gloss = min(aGloss, 1.0);
        vColor.rgb = mix(vColor.rgb, uSkyReflection, gloss * (0.12 + 0.5 * grazing)) +
                     uLightColor * (gloss * 0.8 * highlight);
    }
    vFogRay = viewPosition.xyz * uFog.x;
    vFogColor = vec4(uFogColor, uFog.y);
#endif
#ifdef CUTOUT
    vCutoff = uCutoff;
#endif
}
)";

constexpr const char* kMeshFragment = R"(
uniform sampler2D uTexture;

in vec2 vUv;
in vec4 vColor;
#ifdef LIT
in vec3 vFogRay;
flat in vec4 vFogColor;
#endif
#ifdef CUTOUT
flat in float vCutoff;
#endif

layout(location = 0) out vec4 fragColor;

void main() {
    vec4 c = vColor;
#ifdef CUTOUT_EDGE
    bool inside = c.a >= vCutoff;
#endif
#ifdef TEXTURED
    vec4 t = texture(uTexture, vUv);
#ifdef CUTOUT_EDGE
    // Texels outside a cut-out shape are clear black, so near the cut the filtered colour is the
    // shape's colour times the alpha: dividing gives the shape's colour back, without a dark rim.
    // Inside the cut the colour is the cutout program's, undivided.
    inside = c.a * t.a >= vCutoff;
    if (!inside && t.a > 0.0) t.rgb = min(t.rgb / t.a, vec3(1.0));
#endif
    c *= t;
#endif
#ifdef CUTOUT_EDGE
    // Coverage 1 at the cut-off, 0 one pixel outside it. Inside the cut the rim-only program
    // draws nothing (the cutout program drew it); the face program draws it opaque, as that would.
    float perPixel = max(fwidth(c.a), 1e-4);
    if (inside) {
#ifdef CUTOUT_FACE
        c.a = 1.0;
#else
        discard;
#endif
    } else {
        c.a = 1.0 + (c.a - vCutoff) / perPixel;
        if (c.a <= 0.0) discard;
    }
#elif defined(CUTOUT)
    if (c.a < vCutoff) discard;
#endif
#ifdef LIT
    // r is the squared distance over the squared distance the haze is complete at. The fog,
    // exp(-(density * distance)^2), is (1 - x / 8)^8 with x the squared product (r times w): within
    // 0.04 of it wherever fog shows, and a third of the cost of exp2 on software GL. The melt,
    // 1 - r^2, leaves near things clear and fades the last stretch before the far plane.
    float r = dot(vFogRay, vFogRay);
    float fog = max(1.0 - r * vFogColor.w, 0.0);
    fog *= fog;
    fog *= fog;
    fog *= fog;
    fog *= max(1.0 - r * r, 0.0);
    c.rgb = mix(vFogColor.rgb, c.rgb, fog);
    c.a = 1.0;
#endif
    fragColor = c;
}
)";

// Locations 0, 2 and 3 keep the numbering of the mesh programs, with 1 left out because nothing
// here is lit. One uMatrix takes positions straight to clip space, with no per-instance model
// matrix.
constexpr const char* kOverlayVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uMatrix;
out vec2 vUv;
out vec4 vColor;
void main() {
    gl_Position = uMatrix * vec4(aPosition, 1.0);
    vUv = aUv;
    vColor = aColor;
}
)";

// The vertex colour passes through unlit and without fog or a cut, so its alpha reaches the blend
// stage as it is.
constexpr const char* kOverlayFragment = R"(
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
#ifdef TEXTURED
    fragColor = vColor * texture(uTexture, vUv);
#else
    fragColor = vColor;
#endif
}
)";

const char* defines(ProgramKind kind) {
    switch (kind) {
    case ProgramKind::Lit: return "#define LIT 1\n";
    case ProgramKind::Cutout: return "#define CUTOUT 1\n";
    case ProgramKind::CutoutEdge: return "#define CUTOUT 1\n#define CUTOUT_EDGE 1\n";
    case ProgramKind::CutoutFace: return "#define CUTOUT 1\n#define CUTOUT_EDGE 1\n#define CUTOUT_FACE 1\n";
    default: return "";
    }
}

// Returns a shader the caller must delete, or 0 with the driver's log in error. On success error
// is left untouched.
GLuint compileStage(GLenum type, const std::string& source, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // The reported length counts the closing zero and is 0 when there is no log. Keeping at
        // least one zeroed byte makes error an empty string in that case.
        std::vector<char> buf(static_cast<size_t>(len > 1 ? len : 1), '\0');
        glGetShaderInfoLog(s, static_cast<GLsizei>(buf.size()), nullptr, buf.data());
        error = buf.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Driver logs often run over several lines, and this keeps a failure to one log line. Text without
// a newline comes back whole.
std::string firstLine(const std::string& text) {
    const size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

}  // namespace

const char* programName(ProgramKind kind) {
    switch (kind) {
    case ProgramKind::Lit: return "lit";
    case ProgramKind::Unlit: return "unlit";
    case ProgramKind::Cutout: return "cutout";
    case ProgramKind::Transparent: return "transparent";
    case ProgramKind::Overlay: return "overlay";
    case ProgramKind::CutoutEdge: return "cutout edge";
    case ProgramKind::CutoutFace: return "cutout face";
    }
    return "?";
}

std::string shaderSource(ProgramKind kind, bool textured, ShaderStage stage, bool gles) {
    std::string s = gles ? kEsPreamble : kDesktopPreamble;
    s += defines(kind);
    if (textured) s += "#define TEXTURED 1\n";
    const bool vertex = stage == ShaderStage::Vertex;
    switch (kind) {
    case ProgramKind::Overlay: s += vertex ? kOverlayVertex : kOverlayFragment; break;
    default: s += vertex ? kMeshVertex : kMeshFragment; break;
    }
    return s;
}

#ifdef __EMSCRIPTEN__
bool contextIsGles() { return true; }  // WebGL 2 is OpenGL ES 3.0
#else
bool contextIsGles() { return !epoxy_is_desktop_gl(); }
#endif

// The returned program belongs to the caller, who frees it with glDeleteProgram. Both shader
// objects are released here on every path.
unsigned compileProgram(ProgramKind kind, bool textured, bool gles, Log& log) {
    std::string error;
    const GLuint vs = compileStage(GL_VERTEX_SHADER, shaderSource(kind, textured, ShaderStage::Vertex, gles), error);
    GLuint fs = 0;
    // The fragment stage is tried only after the vertex stage compiles, so error holds the message
    // of the first stage that failed.
    if (vs) fs = compileStage(GL_FRAGMENT_SHADER, shaderSource(kind, textured, ShaderStage::Fragment, gles), error);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        log.write(std::string("render: the ") + programName(kind) + " shader does not compile: " +
                  firstLine(error));
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // GL keeps an attached shader until its program goes, so deleting them now only hands their
    // lifetime to the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> buf(static_cast<size_t>(len > 1 ? len : 1), '\0');
        glGetProgramInfoLog(p, static_cast<GLsizei>(buf.size()), nullptr, buf.data());
        log.write(std::string("render: the ") + programName(kind) + " shader does not link: " +
                  firstLine(buf.data()));
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace vl::gl
