// The OpenGL renderer's text and interface pass: world-space text and the retained interface
// layer, drawn as one overlay vertex buffer.

#include "platform/backends/gl/gl_renderer_impl.h"
#include "platform/engine/engine_internal.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace vl::gl {

// Turns world-space text and interface elements into triangles in one CPU-side vertex list, then
// draws that list in as few calls as neighbouring textures allow. drawWorldText and drawInterface
// each clear the list, append six vertices per quad through pushQuad, record runs as commands
// (texture, first vertex, count), upload everything once and replay the commands in order. They
// share the list, its buffer and the layout scratch block, so one must finish drawing before the
// other starts. The lists of texts and interface elements have to be gathered beforehand.
void GlRenderer::Impl::pushQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 uv0, Vec2 uv1, const Color& col) {
    // a bottom-left, b bottom-right, c top-right, d top-left
    const Vec2 uvs[4] = {uv0, {uv1.x, uv0.y}, uv1, {uv0.x, uv1.y}};
    const Vec3 ps[4] = {a, b, c, d};
    // Triangles a-b-c and a-c-d share the diagonal a-c and wind the same way.
    for (int idx : {0, 1, 2, 0, 2, 3}) {
        const Vec3& p = ps[idx];
        const Vec2& t = uvs[idx];
        // This order must match the attribute offsets init sets on overlayVao: position at float
        // 0, texture coordinates at 3, colour at 5.
        const float v[kOverlayFloats] = {p.x, p.y, p.z, t.x, t.y, col.r, col.g, col.b, col.a};
        overlay.insert(overlay.end(), v, v + kOverlayFloats);
    }
}

void GlRenderer::Impl::uploadOverlay() {
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
    const size_t bytes = overlay.size() * sizeof(float);
    // Growth at least doubles, so a slowly growing interface does not resize every frame: from
    // 1000 bytes, a need of 1200 gives 2000, a need of 5000 gives 5000. It does not shrink here.
    if (bytes > overlayCapacity) overlayCapacity = std::max(bytes, overlayCapacity * 2);
    // Respecifying the storage with no data lets the driver hand out fresh memory instead of
    // waiting for draws that still read the previous contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(overlayCapacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), overlay.data());
}

// Pixels on screen of one em of a world text: its characterSize along its own y axis, projected.
// 0 when its origin is behind the camera.
static float projectedEmPixels(const Mat4& viewProjection, const Mat4& model, float characterSize, int w, int h) {
    const Vec4 a = viewProjection * model * Vec4(0, 0, 0, 1);
    const Vec4 b = viewProjection * model * Vec4(0, characterSize, 0, 1);
    // Dividing by a w near or below zero would blow up or mirror the point, so a text whose upper
    // point is behind the camera gives 0 as well.
    if (a.w <= 1e-6f || b.w <= 1e-6f) return 0;
    // Normalised coordinates span 2 across the frame, hence the half: a difference of 0.1 in y on
    // a 720 pixel high frame is 36 pixels. Taking the length of both axes keeps the size right for
    // rotated text.
    const float dx = (b.x / b.w - a.x / a.w) * 0.5f * static_cast<float>(w);
    const float dy = (b.y / b.w - a.y / a.w) * 0.5f * static_cast<float>(h);
    return std::sqrt(dx * dx + dy * dy);
}

// Draws the texts one camera sees, in list order. It sets neither blending nor depth state, so it
// draws with whatever the caller left.
void GlRenderer::Impl::drawWorldText(const Camera& cam, const Mat4& viewProjection) {
    if (texts.empty() || !ensureFont()) return;
    overlay.clear();
    textCommands.clear();
    for (TextMesh* t : texts) {
        if (t->text.empty() || !cam.drawsLayer(t->gameObject().layer())) continue;
        const Mat4 model = t->transform().localToWorld();
        const float emPixels = projectedEmPixels(viewProjection, model, t->characterSize, frameWidth, frameHeight);
        // Without a page, layout and drawing both fall back to the base font texture. The page
        // given to layout must be the one bound later, since the texture coordinates belong to it.
        const TextPageGpu* page = emPixels > 0 ? textPageFor(emPixels, t->bold) : nullptr;
        font.layout(t->text, t->bold, anchorAlign(t->anchor), 0, block, page ? &page->page : nullptr);
        if (block.quads.empty()) continue;
        const GLint first = static_cast<GLint>(overlay.size() / kOverlayFloats);
        Vec2 origin{0, 0};
        switch (t->anchor) {
        case TextAnchor::UpperCenter: case TextAnchor::MiddleCenter: case TextAnchor::LowerCenter:
            origin.x = -block.width * 0.5f; break;
        case TextAnchor::UpperRight: case TextAnchor::MiddleRight: case TextAnchor::LowerRight:
            origin.x = -block.width; break;
        default: break;
        }
        // Glyph y starts at 0 at the block's top and runs down, so the shift is upward: a block 2
        // ems high moves by 1 for the middle anchors and 2 for the lower ones.
        switch (t->anchor) {
        case TextAnchor::MiddleLeft: case TextAnchor::MiddleCenter: case TextAnchor::MiddleRight:
            origin.y = block.height * 0.5f; break;
        case TextAnchor::LowerLeft: case TextAnchor::LowerCenter: case TextAnchor::LowerRight:
            origin.y = block.height; break;
        default: break;
        }
        const float s = t->characterSize;
        // The anchor shift is in ems, so it is added before scaling by characterSize. Vertices
        // leave here in world space, which lets texts with different transforms share one buffer
        // and one matrix.
        auto place = [&](float x, float y) {
            return Vec3(model * Vec4((x + origin.x) * s, (y + origin.y) * s, 0, 1));
        };
        for (const GlyphQuad& q : block.quads) {
            pushQuad(place(q.p0.x, q.p0.y), place(q.p1.x, q.p0.y), place(q.p1.x, q.p1.y),
                     place(q.p0.x, q.p1.y), q.uv0, q.uv1, t->color);
            ++stats.textGlyphs;
        }
        const GLuint tex = page ? page->texture : fontTexture;
        const GLsizei count = static_cast<GLsizei>(overlay.size() / kOverlayFloats) - first;
        // Vertices of consecutive texts are contiguous, so extending the count is enough: 5 glyphs
        // then 3 on one texture become a single draw of 48 vertices.
        if (!textCommands.empty() && textCommands.back().texture == tex)
            textCommands.back().count += count;
        else
            textCommands.push_back({tex, first, count});
    }
    if (overlay.empty()) return;
    uploadOverlay();
    const size_t k = programSlot(ProgramKind::Overlay, true);
    // This may compile the program and leave none bound, so it has to come before glUseProgram.
    if (!program(k)) return;
    glUseProgram(programs[k]);
    glUniformMatrix4fv(uniforms[k].matrix, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glBindVertexArray(overlayVao);
    for (const TextCommand& c : textCommands) {
        glBindTexture(GL_TEXTURE_2D, c.texture);
        glDrawArrays(GL_TRIANGLES, c.first, c.count);
        ++stats.drawCalls;
    }
}

// Gives only the horizontal part of an anchor. It aligns lines within the block, while the origin
// shift in drawWorldText moves the block as a whole.
TextAlign GlRenderer::Impl::anchorAlign(TextAnchor a) {
    switch (a) {
    case TextAnchor::UpperLeft: case TextAnchor::MiddleLeft: case TextAnchor::LowerLeft: return TextAlign::Left;
    case TextAnchor::UpperRight: case TextAnchor::MiddleRight: case TextAnchor::LowerRight: return TextAlign::Right;
    default: return TextAlign::Center;
    }
}

void GlRenderer::Impl::drawInterface(const Renderer& r, int drawW, int drawH) {
    if (uiElements.empty()) return;
    const float screenW = static_cast<float>(r.screenWidth()), screenH = static_cast<float>(r.screenHeight());
    if (screenW <= 0 || screenH <= 0) return;
    // Screen units and drawable pixels can differ: a 1280 wide screen on a 2560 wide drawable
    // gives 2.
    const float toPixelsX = static_cast<float>(drawW) / screenW, toPixelsY = static_cast<float>(drawH) / screenH;
    const float canvasScale = UiSystem::canvasScale(r.screenWidth(), r.screenHeight());
    overlay.clear();
    uiCommands.clear();

    for (Component* c : uiElements) {
        GameObject& obj = c->gameObject();
        const UiRect* rect = obj.getComponent<UiRect>();
        if (!rect) continue;
        const Rect sr = rect->screenRect();
        // Clipping by ancestors that clip their children.
        Rect clip{0, 0, screenW, screenH};
        bool clipped = false;
        // The walk starts at the parent, so an element's own clipsChildren does not cut the
        // element itself.
        for (GameObject* p = obj.parent(); p; p = p->parent()) {
            const UiRect* pr = p->getComponent<UiRect>();
            if (pr && pr->clipsChildren) {
                clip = intersect(clip, pr->screenRect());
                clipped = true;
            }
        }
        if (clipped && (clip.w <= 0 || clip.h <= 0)) continue;

        const GLint first = static_cast<GLint>(overlay.size() / kOverlayFloats);
        GLuint tex = whiteTexture;
        if (auto* img = dynamic_cast<UiImage*>(c)) {
            if (img->color.a <= 0) continue;
            // A missing or unusable texture comes back as whiteTexture, which leaves a plain
            // rectangle in the image's colour.
            tex = textureFor(img->texture);
            pushQuad({sr.x, sr.y, 0}, {sr.x + sr.w, sr.y, 0}, {sr.x + sr.w, sr.y + sr.h, 0},
                     {sr.x, sr.y + sr.h, 0}, {0, 0}, {1, 1}, img->color);
        } else if (auto* txt = dynamic_cast<UiText*>(c)) {
            if (txt->text.empty() || txt->color.a <= 0 || !ensureFont()) continue;
            // Canvas units follow the scales of the rectangles above, as the layout does.
            float scale = canvasScale;
            // Only objects with a rectangle count. A canvas scale of 1.5 under a parent scaled by
            // 2 gives 3, so font size 16 becomes 48. The absolute value keeps mirrored elements
            // from getting a negative size.
            for (GameObject* g = &obj; g; g = g->parent())
                if (g->getComponent<UiRect>()) scale *= std::fabs(g->transform().localScale().y);
            const float px = txt->fontSize * scale;
            // Written this way round so that a NaN size is rejected too.
            if (!(px > 0)) continue;
            const float devicePx = px * toPixelsY;
            const TextPageGpu* page = textPageFor(devicePx, false);
            // Layout works in ems, so the width is divided by the em size: 300 units at 20 per em
            // is 15 ems.
            font.layout(txt->text, false, alignOf(txt->align), sr.w > 0 ? sr.w / px : 0, block,
                        page ? &page->page : nullptr);
            const float bw = block.width * px, bh = block.height * px;
            float left = sr.x;
            if (txt->align == UiAlign::Center) left += (sr.w - bw) * 0.5f;
            else if (txt->align == UiAlign::Right) left += sr.w - bw;
            // Centres the block vertically: a rectangle at y 100, 40 high, with a block of 20 puts
            // the top at 130, and the text fills 110 to 130.
            const float top = sr.y + (sr.h + bh) * 0.5f;
            // A page of the very size drawn maps its texels one to one onto pixels when each glyph
            // starts on a whole pixel: then nothing is resampled and the text is as sharp as baked.
            const bool snap = page && std::fabs(devicePx - static_cast<float>(page->page.pixels)) < 0.5f;
            for (const GlyphQuad& q : block.quads) {
                float x0 = left + q.p0.x * px, x1 = left + q.p1.x * px;
                float y0 = top + q.p0.y * px, y1 = top + q.p1.y * px;
                if (snap) {
                    // The shift is found for one corner and applied to both, so the glyph keeps
                    // its size: at scale 1, edges 10.3 and 18.3 become 10 and 18.
                    const float sx = std::round(x0 * toPixelsX) / toPixelsX - x0;
                    const float sy = std::round(y0 * toPixelsY) / toPixelsY - y0;
                    x0 += sx, x1 += sx, y0 += sy, y1 += sy;
                }
                pushQuad({x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, q.uv0, q.uv1, txt->color);
                ++stats.textGlyphs;
            }
            tex = page ? page->texture : fontTexture;
        }
        const GLsizei count = static_cast<GLsizei>(overlay.size() / kOverlayFloats) - first;
        if (count == 0) continue;
        ++stats.uiElements;
        UiCommand cmd{tex, {}, clipped, first, count};
        if (clipped) {
            // Low edges round down and far edges up, so partly covered pixels stay: x 10.4 with
            // width 20.2 at scale 1 gives start 10 and width 21.
            cmd.scissor[0] = static_cast<GLint>(std::floor(clip.x * toPixelsX));
            cmd.scissor[1] = static_cast<GLint>(std::floor(clip.y * toPixelsY));
            cmd.scissor[2] = static_cast<GLint>(std::ceil((clip.x + clip.w) * toPixelsX)) - cmd.scissor[0];
            cmd.scissor[3] = static_cast<GLint>(std::ceil((clip.y + clip.h) * toPixelsY)) - cmd.scissor[1];
        }
        UiCommand* last = uiCommands.empty() ? nullptr : &uiCommands.back();
        // Only the last command is a candidate, because merging with an earlier one would change
        // which element lies on top.
        if (last && last->texture == cmd.texture && last->clipped == cmd.clipped &&
            (!clipped || std::equal(cmd.scissor, cmd.scissor + 4, last->scissor)) &&
            last->first + last->count == cmd.first)
            last->count += cmd.count;
        else
            uiCommands.push_back(cmd);
    }
    if (uiCommands.empty()) return;

    uploadOverlay();
    const Mat4 ortho = glm::ortho(0.0f, screenW, 0.0f, screenH, -1.0f, 1.0f);
    // Uniforms belong to a program, so both variants get the matrix here and the draw loop only
    // has to switch between them.
    for (bool textured : {false, true}) {
        const size_t k = programSlot(ProgramKind::Overlay, textured);
        if (!program(k)) continue;
        glUseProgram(programs[k]);
        glUniformMatrix4fv(uniforms[k].matrix, 1, GL_FALSE, glm::value_ptr(ortho));
    }
    // Starts at a value that is no slot's index, so the first command drawn binds its program.
    size_t current = kProgramSlots;
    // Elements cover each other by list order alone, so depth is neither tested nor written.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(overlayVao);
    for (const UiCommand& cmd : uiCommands) {
        if (cmd.clipped) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(cmd.scissor[0], cmd.scissor[1], cmd.scissor[2], cmd.scissor[3]);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        // The white texture selects the untextured variant, which spares a texture fetch per
        // pixel.
        const size_t k = programSlot(ProgramKind::Overlay, cmd.texture != whiteTexture);
        if (!programs[k]) continue;
        if (k != current) glUseProgram(programs[k]);
        current = k;
        glBindTexture(GL_TEXTURE_2D, cmd.texture);
        glDrawArrays(GL_TRIANGLES, cmd.first, cmd.count);
        ++stats.drawCalls;
    }
    // glClear obeys both the scissor box and the depth mask, so leaving either set would spoil a
    // later clear.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

}  // namespace vl::gl
