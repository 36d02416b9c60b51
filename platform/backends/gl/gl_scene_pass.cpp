// The OpenGL renderer's scene pass: cameras and their depth slices, the drawables each sees,
// instanced batches, the shadows on the ground, and the sky.

#include "platform/backends/gl/gl_renderer_impl.h"
#include "platform/engine/engine_internal.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace vl::gl {

void GlRenderer::Impl::drawFrame(Engine& engine) {
    stats = {};
    if (!ok || !contextAlive()) return;
    if (options.shouldDraw && !options.shouldDraw()) return;
    ++frameNumber;
    Renderer& r = engine.renderer();
    int w = r.screenWidth(), h = r.screenHeight();
    if (options.drawableSize) options.drawableSize(w, h);
    if (w <= 0 || h <= 0) return;
    collectComponents(engine);
    if (options.drawOnlyChanges) {
        if (options.mustRedraw && options.mustRedraw()) redrawRequested = true;
        const uint64_t digest = frameDigest(r, w, h);
        if (haveDigest && digest == lastDigest && !redrawRequested) return;
        lastDigest = digest;
        haveDigest = true;
    }
    redrawRequested = false;
    ++framesDrawn;
    stats.drawn = true;
    frameWidth = w;
    frameHeight = h;
    pagesBakedThisFrame = 0;
    textPageMissing = false;

    glViewport(0, 0, w, h);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glActiveTexture(GL_TEXTURE0);

    const std::vector<Camera*> cams = r.cameras();
    if (cams.empty() || cams.front()->clearFlags == ClearFlags::Depth ||
        cams.front()->clearFlags == ClearFlags::Nothing) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    placeDrawables(r);
    planDepthSlices(cams);
    for (size_t i = 0; i < cams.size(); ++i) {
        setDepthRange(depthSlices[i].first, depthSlices[i].second);
        drawCamera(*cams[i]);
    }
    setDepthRange(0, 1);
    drawInterface(r, w, h);

    glBindVertexArray(0);
    glUseProgram(0);
    if (frameNumber % kPurgeEveryFrames == 0) purgeCaches();
    // Text drawn from the atlas for want of its glyph page: the next frame draws it crisp.
    if (textPageMissing) redrawRequested = true;
    // Software GL starts rasterising the frame now, while the caller finishes its frame before
    // the swap, rather than in the swap.
    if (options.fastPaths) glFlush();
}

void GlRenderer::Impl::collectComponents(Engine& engine) {
    texts.clear();
    uiElements.clear();
    EngineAccess::forEachLive(engine, [this](Component& c) {
        if (auto* t = dynamic_cast<TextMesh*>(&c)) texts.push_back(t);
        else if (dynamic_cast<UiImage*>(&c) || dynamic_cast<UiText*>(&c)) uiElements.push_back(&c);
    });
}

void GlRenderer::Impl::placeDrawables(Renderer& r) {
    placed.clear();
    for (Drawable* d : r.drawables()) {
        if (!d->mesh || d->sharedMaterials.empty()) continue;
        Placed p{d, d->transform().localToWorld(), {}, {}};
        const Vec3 lo = d->hasCustomBounds ? d->localBoundsMin : d->mesh->boundsMin;
        const Vec3 hi = d->hasCustomBounds ? d->localBoundsMax : d->mesh->boundsMax;
        boundsOf(p.model, lo, hi, p.min, p.max);
        placed.push_back(p);
    }
}

void GlRenderer::Impl::useCamera(const Camera& cam, const Mat4& view, const Mat4& proj) {
    cameraView = view;
    cameraProjection = proj;
    cameraFogColor = Vec3(cam.fogColor.r, cam.fogColor.g, cam.fogColor.b);
    const float density = std::isfinite(cam.fogDensity) ? std::max(0.0f, cam.fogDensity) : 0.0f;
    // A fogged camera's haze is complete a little before its far plane; one without fog has none.
    const float hazeEnd = std::max(cam.farClip, cam.nearClip + 0.001f) * kHazeEnd;
    if (density > 0 && std::isfinite(hazeEnd) && hazeEnd > 0) {
        const float scaled = density * hazeEnd;
        cameraFog = Vec2(1 / hazeEnd, scaled * scaled / 8);
    } else {
        cameraFog = Vec2(0, 0);
    }
    cameraSkyReflection = density > 0 ? cameraFogColor : kSkyReflection;
    const Transform& t = cam.transform();
    cameraEye = cam.orthographic ? Vec4(-t.forward(), 0) : Vec4(t.position(), 1);
    ++cameraSerial;
}

void GlRenderer::Impl::setDepthRange(float nearValue, float farValue) const {
    if (gles) glDepthRangef(nearValue, farValue);  // OpenGL ES has only the float form
    else glDepthRange(nearValue, farValue);
}

// A camera that clears only the depth buffer draws in a slice of the depth range nearer than
// the cameras before it since the last full clear: all it draws then lies in front of what
// they drew and is depth-tested against itself alone, as a cleared buffer would give, without
// software GL filling the whole depth buffer again (a full-screen fill is a fifth of a frame
// there when memory is busy). n cameras of a run share the range in n slices, later ones nearer.
void GlRenderer::Impl::planDepthSlices(const std::vector<Camera*>& cams) {
    depthSlices.assign(cams.size(), {0.0f, 1.0f});
    auto clearsAll = [](const Camera* c) {
        return c->clearFlags == ClearFlags::SolidColor || c->clearFlags == ClearFlags::Skybox;
    };
    size_t start = 0;
    while (start < cams.size()) {
        size_t end = start + 1;
        int slices = 1;
        for (; end < cams.size() && !clearsAll(cams[end]); ++end)
            if (cams[end]->clearFlags == ClearFlags::Depth) ++slices;
        int slice = 0;
        for (size_t k = start; k < end; ++k) {
            if (k > start && cams[k]->clearFlags == ClearFlags::Depth) ++slice;
            const float n = static_cast<float>(slices);
            depthSlices[k] = {static_cast<float>(slices - 1 - slice) / n, static_cast<float>(slices - slice) / n};
        }
        start = end;
    }
}

void GlRenderer::Impl::drawCamera(const Camera& cam) {
    ++stats.cameras;
    const Mat4 view = cam.viewMatrix();
    const Mat4 proj = cam.projectionMatrix();

    switch (cam.clearFlags) {
    case ClearFlags::SolidColor:
        glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, 1);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    case ClearFlags::Skybox:
        // The colour is cleared too, though the sky covers what nothing else does: software GL
        // clears a whole tile for next to nothing, where a tile left uncleared is read back from
        // memory before it is drawn on.
        if (cam.fogDensity > 0) glClearColor(cam.fogColor.r, cam.fogColor.g, cam.fogColor.b, 1);
        else glClearColor(kSkyHorizon.r, kSkyHorizon.g, kSkyHorizon.b, 1);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    case ClearFlags::Depth:  // its own depth slice stands in for the clear
    case ClearFlags::Nothing: break;
    }

    gatherItems(cam, view);
    useCamera(cam, view, proj);
    uploadInstances();

    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    if (cam.orthographic && options.fastPaths) {
        drawOpaqueWithCutouts();
        drawShadows(cam, proj * view);
        if (fringes) drawEdgeFringes(cam, proj * view);
    } else {
        drawItems(opaque);
        drawShadows(cam, proj * view);
        if (fringes) drawEdgeFringes(cam, proj * view);
        drawCutoutEdges(cam);
    }
    // The sky goes behind what is drawn, only where nothing is: software GL shades no pixel
    // twice for it.
    if (cam.clearFlags == ClearFlags::Skybox) drawSky(cam, view, proj);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    drawItems(transparent);
    drawWorldText(cam, proj * view);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void GlRenderer::Impl::gatherItems(const Camera& cam, const Mat4& view) {
    opaque.clear();
    transparent.clear();
    instances.clear();
    // Under a sky's haze, what lies wholly beyond the distance where the haze is complete comes
    // out in the haze's colour, which the sky's clear has left there already; the sky is that
    // colour too up to its band over the horizon, so only what reaches near that band is drawn.
    const bool hazeCull = options.fastPaths && cam.clearFlags == ClearFlags::Skybox && !cam.orthographic &&
                          cam.fogDensity > 0 && std::isfinite(cam.fogDensity);
    const float hazeEnd = std::max(cam.farClip, cam.nearClip + 0.001f) * kHazeEnd;
    const Vec3 eye = cam.transform().position();
    for (const Placed& p : placed) {
        const GameObject& obj = p.drawable->gameObject();
        if (!cam.drawsLayer(obj.layer())) continue;
        if (!cam.seesBox(p.min, p.max)) continue;
        if (hazeCull && std::isfinite(hazeEnd)) {
            const float nearest = glm::length(glm::clamp(eye, p.min, p.max) - eye);
            // The highest elevation any point of the box can have, seen from the eye; the sky's
            // cells span less than a tenth of elevation, so one that far below the band is plain.
            if (nearest >= hazeEnd && p.max.y - eye.y < (kHazeBand - 0.1f) * nearest) {
                ++stats.hazeCulled;
                continue;
            }
        }
        MeshGpu* mesh = meshFor(p.drawable->mesh);
        if (!mesh) continue;
        const Vec3 centre = (p.min + p.max) * 0.5f;
        const float depth = (view * Vec4(centre, 1)).z;
        const uint32_t instance = static_cast<uint32_t>(instances.size() / kInstanceFloats);
        const bool mirrored = glm::determinant(glm::mat3(p.model)) < 0;
        appendInstance(p.model);
        for (const auto& slot : p.drawable->sharedMaterials) {
            const Material* mat = slot.get();
            if (!mat) continue;
            const GLuint texture = textureFor(mat->mainTexture());
            const DrawItem item{mesh, mat, texture,
                                programSlot(programFor(mat->shader), texture != whiteTexture),
                                mat->renderQueue, depth, instance, mirrored};
            (mat->shader == ShaderKind::Transparent ? transparent : opaque).push_back(item);
        }
    }
    std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.program != b.program) return a.program < b.program;
        if (a.material != b.material) return a.material < b.material;
        if (a.texture != b.texture) return a.texture < b.texture;
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.mirrored != b.mirrored) return b.mirrored;
        return a.depth < b.depth;  // front to back inside a batch
    });
    orderBatchesFrontToBack();
    std::stable_sort(transparent.begin(), transparent.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        return a.depth > b.depth;  // back to front
    });
}

// Software GL pays for every shaded pixel: batches whose nearest object is closer draw first,
// so the depth test rejects what they hide (the road, whose centre lies far ahead, goes last).
void GlRenderer::Impl::orderBatchesFrontToBack() {
    batches.clear();
    for (size_t i = 0; i < opaque.size();) {
        size_t j = i + 1;
        while (j < opaque.size() && opaque[j].mesh == opaque[i].mesh && opaque[j].material == opaque[i].material) ++j;
        batches.push_back({opaque[i].queue, opaque[i].depth, i, j});  // items are nearest first
        i = j;
    }
    std::stable_sort(batches.begin(), batches.end(), [](const Batch& a, const Batch& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        return a.nearest < b.nearest;
    });
    reordered.clear();
    for (const Batch& b : batches)
        reordered.insert(reordered.end(), opaque.begin() + static_cast<std::ptrdiff_t>(b.begin),
                         opaque.begin() + static_cast<std::ptrdiff_t>(b.end));
    opaque.swap(reordered);
}

void GlRenderer::Impl::appendInstance(const Mat4& model) {
    glm::mat3 n = glm::mat3(model);
    if (std::fabs(glm::determinant(n)) > 1e-12f) n = glm::inverseTranspose(n);
    const float* m = glm::value_ptr(model);
    instances.insert(instances.end(), m, m + 16);
    const float* nm = glm::value_ptr(n);
    instances.insert(instances.end(), nm, nm + 9);
}

// Instance records in drawing order, so each batch is one contiguous range.
void GlRenderer::Impl::uploadInstances() {
    sortedInstances.clear();
    auto add = [this](std::vector<DrawItem>& items) {
        for (DrawItem& it : items) {
            const float* src = &instances[static_cast<size_t>(it.instance) * kInstanceFloats];
            it.instance = static_cast<uint32_t>(sortedInstances.size() / kInstanceFloats);
            sortedInstances.insert(sortedInstances.end(), src, src + kInstanceFloats);
        }
    };
    add(opaque);
    add(transparent);
    if (sortedInstances.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const size_t bytes = sortedInstances.size() * sizeof(float);
    if (bytes > instanceCapacity) {
        instanceCapacity = std::max(bytes, instanceCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
    } else {
        // Orphan the old storage so the driver need not wait for the previous camera.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), sortedInstances.data());
}

void GlRenderer::Impl::drawItems(const std::vector<DrawItem>& items) {
    size_t current = kProgramSlots;
    const Material* currentMaterial = nullptr;
    // Meshes show their front faces only: the back faces of a closed mesh are hidden anyway,
    // and software GL would still rasterise (and sometimes shade) every one of them.
    glEnable(GL_CULL_FACE);
    bool mirrored = false;
    glFrontFace(GL_CW);  // +z points into the screen: a front face winds clockwise there
    GLuint currentTexture = 0;
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    size_t i = 0;
    while (i < items.size()) {
        const DrawItem& first = items[i];
        size_t j = i + 1;
        while (j < items.size() && items[j].mesh == first.mesh && items[j].material == first.material &&
               items[j].mirrored == first.mirrored && items[j].instance == items[j - 1].instance + 1)
            ++j;
        const size_t k = first.program;
        const Uniforms& u = uniforms[k];
        if (first.program != current) {
            if (!bindMeshProgram(k)) {
                i = j;
                continue;
            }
            current = first.program;
            currentMaterial = nullptr;
        }
        if (first.material != currentMaterial) {
            const Material& m = *first.material;
            const Color c = m.color();
            glUniform4f(u.color, c.r, c.g, c.b, c.a);
            const Vec2 off = m.textureOffset("_MainTex"), sc = m.textureScale("_MainTex");
            glUniform4f(u.texST, sc.x, sc.y, off.x, off.y);
            if (u.cutoff >= 0) glUniform1f(u.cutoff, m.hasFloat("_Cutoff") ? m.getFloat("_Cutoff") : 0.5f);
            currentMaterial = first.material;
        }
        if (first.mirrored != mirrored) {
            glFrontFace(first.mirrored ? GL_CCW : GL_CW);
            mirrored = first.mirrored;
        }
        if (first.texture != currentTexture) {
            glBindTexture(GL_TEXTURE_2D, first.texture);
            currentTexture = first.texture;
        }
        glBindVertexArray(first.mesh->vao);
        const size_t base = static_cast<size_t>(first.instance) * kInstanceFloats * sizeof(float);
        const GLsizei stride = kInstanceFloats * sizeof(float);
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(kModel0 + c, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
        for (GLuint c = 0; c < 3; ++c)
            glVertexAttribPointer(kNormalM0 + c, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(base + (16 + c * 3) * sizeof(float)));
        const GLsizei count = static_cast<GLsizei>(j - i);
        glDrawElementsInstanced(GL_TRIANGLES, first.mesh->indexCount, GL_UNSIGNED_INT, nullptr, count);
        ++stats.drawCalls;
        stats.instances += count;
        stats.meshTriangles += first.mesh->indexCount / 3 * count;
        i = j;
    }
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
}

// The sky is a screen-wide strip mesh whose vertex colours follow the elevation of the view
// ray through each vertex: software GL then shades each sky pixel with no more than an
// interpolated colour. It lies on the far plane and is drawn after the opaque items, where
// nothing is yet. Under a fogged camera the sky below the horizon and in a band just above it is
// the haze's colour, which the clear has already left there: only the cells reaching above that
// band are drawn, so the ground (most of the picture) and the low sky, where hills and towers
// stand, are not depth-tested against the sky a second time.
void GlRenderer::Impl::drawSky(const Camera& cam, const Mat4& view, const Mat4& proj) {
    const Mat4 inv = glm::inverse(proj * view);
    // Rays from the eye; an orthographic camera's rays are parallel, but a gradient fanned out
    // from its position is backdrop enough.
    const Vec3 eye = cam.transform().position();
    const bool hazy = cam.fogDensity > 0;
    const Vec3 horizon = hazy ? Vec3(cam.fogColor.r, cam.fogColor.g, cam.fogColor.b) : kSkyHorizon;
    constexpr int kRows = 32, kColumns = 4;
    struct SkyVertex {
        float x, y, elevation;
        Color colour;
    };
    std::array<SkyVertex, (kRows + 1) * (kColumns + 1)> grid;
    for (int row = 0; row <= kRows; ++row)
        for (int col = 0; col <= kColumns; ++col) {
            const float x = -1 + 2 * static_cast<float>(col) / kColumns;
            const float y = -1 + 2 * static_cast<float>(row) / kRows;
            const Vec4 far = inv * Vec4(x, y, 1, 1);
            const Vec3 d = (std::fabs(far.w) > 1e-12f ? Vec3(far) / far.w : Vec3(far)) - eye;
            const float len = glm::length(d);
            const float e = len > 0 ? d.y / len : 0;
            // Under haze the band just above the horizon is the haze's colour too; the blue
            // deepens from its top, to the zenith's at 0.7 (about 45 degrees up).
            const float band = hazy ? kHazeBand : 0.0f;
            const float top = hazy ? 0.7f : 1.0f;
            const float up = std::clamp((e - band) / (top - band), 0.0f, 1.0f);
            const Vec3 c = e >= 0 ? glm::mix(horizon, kSkyZenith, up * (2 - up))
                                  : (hazy ? horizon : glm::mix(horizon, kSkyGround, std::clamp(-e * 6, 0.0f, 1.0f)));
            grid[static_cast<size_t>(row * (kColumns + 1) + col)] = {x, y, e - band, Color{c.r, c.g, c.b, 1}};
        }
    overlay.clear();
    auto vertex = [&](int col, int row) {
        const SkyVertex& v = grid[static_cast<size_t>(row * (kColumns + 1) + col)];
        const float vals[kOverlayFloats] = {v.x, v.y, 1, 0, 0, v.colour.r, v.colour.g, v.colour.b, 1};  // on the far plane
        overlay.insert(overlay.end(), vals, vals + kOverlayFloats);
    };
    auto elevation = [&](int col, int row) { return grid[static_cast<size_t>(row * (kColumns + 1) + col)].elevation; };
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kColumns; ++col) {
            if (hazy && std::max({elevation(col, row), elevation(col + 1, row), elevation(col + 1, row + 1),
                                  elevation(col, row + 1)}) < 0)
                continue;  // below the horizon's band: the clear's haze colour is the sky there
            vertex(col, row); vertex(col + 1, row); vertex(col + 1, row + 1);
            vertex(col, row); vertex(col + 1, row + 1); vertex(col, row + 1);
        }
    if (overlay.empty()) return;
    uploadOverlay();
    const size_t k = programSlot(ProgramKind::Overlay, false);
    if (!program(k)) return;
    glUseProgram(programs[k]);
    const Mat4 identity(1);
    glUniformMatrix4fv(uniforms[k].matrix, 1, GL_FALSE, glm::value_ptr(identity));
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glBindVertexArray(overlayVao);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(overlay.size() / kOverlayFloats));
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    ++stats.drawCalls;
}

// Each shadow is a flat rectangle of twelve vertices on the ground around the caster's footprint,
// dark in the middle and clear at its rim. Blended over what the opaque pass drew and tested
// against its depth, so the caster itself and anything in front hide it; it writes no depth. The
// haze fades it as it fades the ground under it.
void GlRenderer::Impl::drawShadows(const Camera& cam, const Mat4& viewProjection) {
    overlay.clear();
    const Vec3 eye = cam.transform().position();
    for (const Placed& p : placed) {
        const Drawable& d = *p.drawable;
        if (!d.castsShadow || !cam.drawsLayer(d.gameObject().layer())) continue;
        // Worked out in the parent's space, whose y is up for the ground the caster stands on
        // (a car's body on the car, a coin in its group, a garage model on its tilted showroom).
        const GameObject* parent = d.gameObject().parent();
        const Mat4 toWorld = parent ? parent->transform().localToWorld() : Mat4(1);
        const Mat4 fromWorld = glm::inverse(toWorld);
        const Mat4 local = fromWorld * p.model;
        const Vec3 lo = d.hasCustomBounds ? d.localBoundsMin : d.mesh->boundsMin;
        const Vec3 hi = d.hasCustomBounds ? d.localBoundsMax : d.mesh->boundsMax;
        const float g = std::isfinite(d.shadowGround) ? d.shadowGround : 0.0f;
        Vec3 top, bottom;
        boundsOf(local, lo, hi, bottom, top);
        const float height = top.y - g;
        if (!std::isfinite(height) || height < 0) continue;  // below its ground: nothing to cast
        Vec3 corner[4];
        const float xs[4] = {lo.x, hi.x, hi.x, lo.x}, zs[4] = {lo.z, lo.z, hi.z, hi.z};
        for (int k = 0; k < 4; ++k) {
            corner[k] = Vec3(local * Vec4(xs[k], lo.y, zs[k], 1));
            corner[k].y = g;
        }
        Vec3 u = corner[1] - corner[0], v = corner[3] - corner[0];
        float lu = glm::length(u), lv = glm::length(v);
        if (!(lu > 1e-4f && lv > 1e-4f) || !std::isfinite(lu + lv)) continue;
        u /= lu;
        v /= lv;
        const Vec3 mid = (corner[0] + corner[2]) * 0.5f;
        // A thin caster (a coin on its edge, a post) still throws a patch, not a line: its short
        // side is made at least 0.4 of its long one.
        const float least = 0.4f * std::max(lu, lv);
        if (lu < least) {
            for (Vec3& c : corner) c += u * (glm::dot(c - mid, u) > 0 ? 0.5f : -0.5f) * (least - lu);
            lu = least;
        }
        if (lv < least) {
            for (Vec3& c : corner) c += v * (glm::dot(c - mid, v) > 0 ? 0.5f : -0.5f) * (least - lv);
            lv = least;
        }
        const float size = std::min(lu, lv);
        const Vec3 midWorld = Vec3(toWorld * Vec4(mid, 1));
        // The sun pushes it a little away from itself, by the caster's height.
        Vec3 sun = glm::mat3(fromWorld) * kLightDirection;
        const float sunLength = glm::length(sun);
        Vec3 shift(0);
        if (sunLength > 1e-6f && sun.y > 0.2f * sunLength) shift = Vec3(-sun.x / sun.y, 0, -sun.z / sun.y) * (height * kShadowReach);
        // Softer and fainter the higher it stands over its ground, relative to its size.
        const float feather = std::min(0.35f * size + 0.1f * height, 1.2f * size);
        const float worldScale = std::cbrt(std::fabs(glm::determinant(glm::mat3(toWorld))));
        const float lift = (kShadowLift + 0.0005f * glm::length(midWorld - eye)) / std::max(worldScale, 1e-6f);
        shift.y = lift;
        float alpha = kShadowAlpha / (1 + 0.3f * height / size);
        const float t = glm::dot(midWorld - eye, midWorld - eye) * cameraFog.x * cameraFog.x;
        if (cameraFog.x > 0) {
            float fog = std::max(1 - t * cameraFog.y, 0.0f);
            fog *= fog;
            fog *= fog;
            fog *= fog;
            alpha *= fog * std::max(1 - t * t, 0.0f);
        }
        if (alpha < 0.01f) continue;
        // Three rings: the footprint shrunk by part of the feather at the full darkness, the
        // footprint grown a little at half of it, and grown by the rest clear, so the darkness
        // falls off steeply near the caster and softly further out.
        constexpr float kRing[3] = {-0.3f, 0.15f, 0.55f};
        const float ringAlpha[3] = {alpha, alpha * 0.45f, 0};
        Vec3 ring[3][4];
        const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
        Vec3 bmin(INFINITY), bmax(-INFINITY);
        for (int k = 0; k < 4; ++k) {
            const Vec3 c = corner[k] + shift;
            const Vec3 out = (u * su[k] + v * sv[k]) * feather;
            for (int r = 0; r < 3; ++r) ring[r][k] = Vec3(toWorld * Vec4(c + out * kRing[r], 1));
            bmin = glm::min(bmin, ring[2][k]);
            bmax = glm::max(bmax, ring[2][k]);
        }
        if (!cam.seesBox(bmin, bmax)) continue;
        auto vertex = [&](const Vec3& at, float a) {
            const float vals[kOverlayFloats] = {at.x, at.y, at.z, 0, 0, kShadowColor.r, kShadowColor.g, kShadowColor.b, a};
            overlay.insert(overlay.end(), vals, vals + kOverlayFloats);
        };
        auto quad = [&](const Vec3& a, float aa, const Vec3& b, float ba, const Vec3& c, float ca, const Vec3& e, float ea) {
            vertex(a, aa); vertex(b, ba); vertex(c, ca);
            vertex(a, aa); vertex(c, ca); vertex(e, ea);
        };
        quad(ring[0][0], alpha, ring[0][1], alpha, ring[0][2], alpha, ring[0][3], alpha);
        for (int r = 1; r < 3; ++r)
            for (int k = 0; k < 4; ++k) {
                const int n = (k + 1) % 4;
                quad(ring[r][k], ringAlpha[r], ring[r][n], ringAlpha[r], ring[r - 1][n], ringAlpha[r - 1],
                     ring[r - 1][k], ringAlpha[r - 1]);
            }
        ++stats.shadows;
    }
    if (overlay.empty()) return;
    const size_t k = programSlot(ProgramKind::Overlay, false);
    if (!program(k)) return;
    uploadOverlay();
    glUseProgram(programs[k]);
    glUniformMatrix4fv(uniforms[k].matrix, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glBindVertexArray(overlayVao);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // Pulled towards the camera in depth as well as lifted: it lies on the ground, which it must
    // win against at any distance.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -2);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(overlay.size() / kOverlayFloats));
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    ++stats.drawCalls;
}

}  // namespace vl::gl
