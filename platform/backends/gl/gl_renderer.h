#pragma once
// The OpenGL renderer: draws the engine's renderer model (cameras, drawables, world-space text) and
// the retained interface layer into the current GL context (OpenGL 3.3 core or OpenGL ES 3.0).
//
// What a frame draws, for each enabled camera in drawing order (Renderer::cameras()):
//   - the clear: Skybox -> depth cleared and a vertical gradient sky painted over the screen (zenith
//     blue to a pale horizon, the fog colour when the camera has fog, grey below the horizon;
//     following the camera's pitch); SolidColor -> colour and
//     depth cleared to backgroundColor; Depth -> depth only; Nothing -> nothing. Every camera draws
//     the whole screen (the engine's cameras have no viewport rectangle).
//   - the drawables on layers in the camera's culling mask whose world bounds the camera sees;
//     each material slot of a drawable draws the mesh once with that material (null slots and
//     meshes with bad indices are skipped; a bad mesh logs one line).
//   - opaque pass: Lit, Unlit and Cutout materials sorted by render queue, then shader, material,
//     texture and mesh; draws of the same mesh and material are instanced together (front to back
//     within a batch). Then the transparent pass: Transparent materials by render queue, then back
//     to front, blended, without depth writes. Then TextMesh text on the camera's layers.
//   - between the two passes, a soft shadow on the ground under each drawable that casts one
//     (Drawable::castsShadow), seen and on the camera's layers; it adds no object and no draw
//     of a mesh.
//   - Lit: vertex colour x "_Color" x "_MainTex" (offset and scale applied), one sun plus an
//     ambient from the sky above and the ground below, and on glossy vertices (Mesh::gloss) a soft
//     highlight and a glint of the sky (all worked out per vertex); per pixel, a haze of
//     exponential-squared fog (Camera::fogDensity, fogColor) that is complete at 0.8 of a fogged
//     camera's far plane. Unlit: colour x
//     texture. Cutout: unlit, fragments with alpha below "_Cutoff" discarded (0.5 when the material
//     has no "_Cutoff"). Transparent: unlit, alpha blended. Faces are not culled (the game's
//     procedural meshes may wind either way).
// Then the interface layer, in screen pixels over everything: every live UiImage and UiText on an
// object with a UiRect, in creation order of the components, clipped by the screen rectangles of
// ancestors whose UiRect clipsChildren. UiText is centred vertically in its rectangle, aligned
// horizontally as asked, wrapped at spaces to the rectangle's width; fontSize is in canvas units
// (scaled by UiSystem::canvasScale, as the layout is).
//
// TextMesh: the text lies in its object's local x/y plane (readable from a camera looking along
// +z), one em is characterSize world units at scale 1, lines stack downwards, and the anchor
// names the point of the text block at the object's origin (its horizontal part also aligns the
// lines). Text uses DejaVu Sans (bold: DejaVu Sans Bold) found at run time (see font.h), its glyphs
// baked at the pixel size each text is drawn at (glyph pages, gl_text_pages.cpp), so text is crisp
// in any window size.
//
// GPU caches: vertex buffers per Mesh and textures per Texture, uploaded again when the object's
// version changes and freed a little after the object itself is gone. Anisotropic filtering is
// never used (it ruins software GL). Smooth textures are mipmapped (on software GL sampling the
// nearest level bilinearly, elsewhere trilinear), others nearest.
//
// The backend needs the GL context it was made in to be current in every call.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/render.h"

namespace vl {
class Log;
}  // namespace vl

namespace vl::gl {

struct RendererOptions {
    // Drawable size in pixels, asked before each frame; the viewport and the interface layer use it.
    // Empty: the engine's screen size (Renderer::screenWidth/Height).
    std::function<void(int& width, int& height)> drawableSize;
    // Asked before each frame: false skips drawing (a minimised window).
    std::function<bool()> shouldDraw;
    // True while the GL context the renderer was made in exists. Once it reads false the renderer
    // draws nothing and frees no GL objects (they went with the context). Empty: always alive.
    std::shared_ptr<const bool> contextAlive;
    // Font files; empty picks DejaVu Sans from the system's font folders.
    std::string fontPath;
    std::string boldFontPath;
    // Draw a frame only when its picture differs from the last one drawn (see gl_frame_digest.cpp:
    // moved or changed objects, materials, texts, interface elements, cameras, the drawable size);
    // otherwise drawFrame leaves the back buffer alone and lastFrame().drawn reads false, so the
    // window need not present. The window's renderer does this; redraw() forces the next frame.
    bool drawOnlyChanges = false;
    // Asked before each frame when drawOnlyChanges is on: true draws it whatever the digest says.
    std::function<bool()> mustRedraw;
    // The cheaper ways to the same picture (within a colour step or two at the edges of cut-out
    // faces): cut-out interface faces drawn in one pass, not two; drawables wholly inside the
    // complete haze and below the sky's haze band left out; the frame's commands handed to
    // the driver as soon as they are issued. Off: drawn the plain way (tests compare the two).
    bool fastPaths = true;
    // Free the bytes of textures and the vertices of meshes marked releaseAfterUpload once they
    // are uploaded. Only for a context that cannot be lost (a desktop window's): a lost WebGL
    // context needs them again.
    bool releaseUploadedData = false;
};

// Frame statistics of the latest drawFrame (benchmarks and tests).
struct FrameStats {
    int cameras = 0;
    int drawCalls = 0;        // glDraw* calls
    int instances = 0;        // mesh copies drawn
    int meshTriangles = 0;    // triangles of the mesh copies drawn (before culling)
    int uiElements = 0;
    int textGlyphs = 0;
    int shadows = 0;          // shadows drawn on the ground
    int hazeCulled = 0;       // drawables seen but left out: wholly inside the complete haze
    bool drawn = false;
};

class GlRenderer : public RenderBackend {
public:
    // Makes the shared buffers in the current context; shader programs and the font atlas are
    // made when a frame first needs them. No current context leaves the renderer off (ok() false,
    // one log line; drawFrame draws nothing); a program that does not compile logs one line and
    // the draws that need it are skipped.
    GlRenderer(Log& log, RendererOptions options);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    void drawFrame(Engine& engine) override;
    bool ok() const;
    const FrameStats& lastFrame() const;
    // The next frame draws even if nothing changed (the window was exposed, a screenshot).
    void redraw();
    // Frames drawn since the renderer was made.
    uint64_t framesDrawn() const;
    // Whether the text font was found and loaded (false: text is not drawn). Loads it if no text
    // has needed it yet (the font, like each shader program, is made on first use).
    bool hasFont();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

std::unique_ptr<GlRenderer> makeGlRenderer(Log& log, RendererOptions options = {});
// (A renderer for a desktop window's context: makeGlRenderer(window, log), in sdl/desktop_window.h.)

// Whether a GL_RENDERER string (or a text holding it) names software GL: llvmpipe, softpipe or
// SwiftShader, where every pixel costs processor time.
bool isSoftwareRenderer(const std::string& rendererName);

// Reads the frame in framebuffer (0: the default framebuffer's back buffer; width x height pixels
// from the bottom-left, RGBA, rows bottom-up) into rgba. Call before the swap. False when there is
// no context.
bool readFramePixels(int width, int height, std::vector<uint8_t>& rgba, unsigned framebuffer = 0);

// Reads the frame in framebuffer as readFramePixels does and writes it to path as a PNG the right
// way up. Call before the swap. False with one log line.
bool saveScreenshot(const std::string& path, int width, int height, Log& log, unsigned framebuffer = 0);

}  // namespace vl::gl
