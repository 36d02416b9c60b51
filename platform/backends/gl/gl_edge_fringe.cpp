// The OpenGL renderer's smooth interface edges.
//
// Cut-out faces (button faces, icons: textures whose clear texels are cut away) draw a second
// time after the opaque pass of an orthographic camera, with the cutout edge program: only the
// pixel outside the cut, blended. Multisampling does not smooth such edges, so this runs always.
//
// Without multisampling, also the outline of each flat,
// plainly coloured mesh an orthographic camera draws (interface boards, panels, round buttons)
// gets a fringe one pixel wide outside it, blended from the mesh's colour at the edge to nothing.
// The stair steps of the outline then fade into what lies behind, as multisampling would show
// them, for the price of a few hundred small blended triangles a frame instead of a picture with
// four samples a pixel (which halves the frame rate on two cores of software GL).
//
// The outline is the set of the mesh's edges that only one triangle uses (positions compared
// exactly, so the builder's unshared vertices still pair up), and the edges where two triangles
// of different colours meet (a board's rim and its face) get a fringe of the first one's colour
// over the second; both are worked out once per mesh version. Fringes are depth-tested against what the camera drew, so a board in front hides the
// fringe of one behind it.

#include "platform/backends/gl/gl_renderer_impl.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <glm/gtc/type_ptr.hpp>

namespace vl::gl {

namespace {

using Key3 = std::tuple<float, float, float>;
Key3 keyOf(const Vec3& p) { return {p.x, p.y, p.z}; }

Color vertexColor(const Mesh& m, uint32_t i) { return i < m.colors.size() ? m.colors[i] : Color{1, 1, 1, 1}; }
Color times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

const std::vector<FringeEdge>& GlRenderer::Impl::outlineOf(const std::shared_ptr<Mesh>& mesh) {
    MeshOutline& o = outlines[mesh.get()];
    if (sameOwner(o.owner, mesh) && o.version == mesh->version) return o.edges;
    o.owner = mesh;
    o.version = mesh->version;
    o.edges.clear();
    const Mesh& m = *mesh;
    // Only flat meshes get a fringe: a closed model's outline is its silhouette, not its edges.
    if (m.indices.size() % 3 != 0 || m.indices.size() > 3 * kMaxFringeTriangles) return o.edges;
    const float flatZ = m.positions.empty() ? 0 : m.positions.front().z;
    for (const Vec3& p : m.positions)
        if (p.z != flatZ) return o.edges;

    struct Use {
        int count = 0;
        FringeEdge edge, other;
    };
    std::map<std::pair<Key3, Key3>, Use> uses;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const uint32_t idx[3] = {m.indices[t], m.indices[t + 1], m.indices[t + 2]};
        if (idx[0] >= m.positions.size() || idx[1] >= m.positions.size() || idx[2] >= m.positions.size()) return o.edges;
        for (int e = 0; e < 3; ++e) {
            const uint32_t a = idx[e], b = idx[(e + 1) % 3], c = idx[(e + 2) % 3];
            Key3 ka = keyOf(m.positions[a]), kb = keyOf(m.positions[b]);
            if (kb < ka) std::swap(ka, kb);
            Use& u = uses[{ka, kb}];
            const FringeEdge edge{m.positions[a], m.positions[b], m.positions[c], vertexColor(m, a), vertexColor(m, b)};
            (++u.count == 1 ? u.edge : u.other) = edge;
        }
    }
    auto differs = [](const Color& x, const Color& y) {
        return std::fabs(x.r - y.r) + std::fabs(x.g - y.g) + std::fabs(x.b - y.b) + std::fabs(x.a - y.a) > 0.02f;
    };
    for (const auto& [_, u] : uses) {
        if (u.count == 1) {
            o.edges.push_back(u.edge);
        } else if (u.count == 2) {
            // The other triangle runs along the edge the other way round: its ends swap.
            const bool sameWay = u.other.a == u.edge.a;
            const Color oa = sameWay ? u.other.colorA : u.other.colorB, ob = sameWay ? u.other.colorB : u.other.colorA;
            if (differs(u.edge.colorA, oa) || differs(u.edge.colorB, ob)) o.edges.push_back(u.edge);
        }
    }
    return o.edges;
}

void GlRenderer::Impl::drawEdgeFringes(const Camera& cam, const Mat4& viewProjection) {
    if (!cam.orthographic || frameWidth <= 0 || frameHeight <= 0) return;
    overlay.clear();
    const float w = static_cast<float>(frameWidth), h = static_cast<float>(frameHeight);
    for (const DrawItem& it : opaque) {
        if (it.material->shader != ShaderKind::Unlit || it.texture != whiteTexture) continue;
        const std::shared_ptr<Mesh> mesh = it.mesh->owner.lock();
        if (!mesh) continue;
        const std::vector<FringeEdge>& edges = outlineOf(mesh);
        if (edges.empty()) continue;
        const Mat4 model = glm::make_mat4(&sortedInstances[static_cast<size_t>(it.instance) * kInstanceFloats]);
        const Mat4 mvp = viewProjection * model;
        const Color tint = it.material->color();
        // Screen pixels (x, y) and depth of a point of the mesh.
        auto screen = [&](const Vec3& p) {
            const Vec4 c = mvp * Vec4(p, 1);
            return Vec3((c.x / c.w * 0.5f + 0.5f) * w, (c.y / c.w * 0.5f + 0.5f) * h, c.z / c.w);
        };
        auto ndc = [&](const Vec3& s) { return Vec3(s.x / w * 2 - 1, s.y / h * 2 - 1, s.z); };
        for (const FringeEdge& e : edges) {
            const Vec3 a = screen(e.a), b = screen(e.b), inside = screen(e.inside);
            Vec2 n{-(b.y - a.y), b.x - a.x};
            const float len = glm::length(n);
            if (len < 1e-4f) continue;
            n /= len;
            if (glm::dot(n, Vec2(inside) - Vec2(a)) > 0) n = -n;  // away from the triangle
            const Vec3 out{n.x * kFringePixels, n.y * kFringePixels, 0};
            const Color ca = times(e.colorA, tint), cb = times(e.colorB, tint);
            Color fa = ca, fb = cb;
            fa.a = fb.a = 0;
            const Vec3 ps[4] = {ndc(a), ndc(b), ndc(b + out), ndc(a + out)};
            const Color cs[4] = {ca, cb, fb, fa};
            for (int k : {0, 1, 2, 0, 2, 3}) {
                const float v[kOverlayFloats] = {ps[k].x, ps[k].y, ps[k].z, 0, 0, cs[k].r, cs[k].g, cs[k].b, cs[k].a};
                overlay.insert(overlay.end(), v, v + kOverlayFloats);
            }
        }
    }
    if (overlay.empty()) return;
    const size_t k = programSlot(ProgramKind::Overlay, false);
    if (!program(k)) return;
    uploadOverlay();
    glUseProgram(programs[k]);
    const Mat4 identity{1};
    glUniformMatrix4fv(uniforms[k].matrix, 1, GL_FALSE, glm::value_ptr(identity));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glBindVertexArray(overlayVao);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(overlay.size() / kOverlayFloats));
    ++stats.drawCalls;
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// The faster way to the same picture: each textured cut-out face of an orthographic camera is
// drawn once, with the cutout face program, which keeps the inside of the cut opaque and blends
// the pixel outside it. The faces draw after the camera's other opaque items, back to front (the
// later render queue first where two lie at one depth, as a queue drawn later loses the depth
// test there), writing depth as the opaque pass does: each face's rim blends over what lies
// behind it, and nothing drawn later can show through a rim. Twice the face's pixels shaded and
// textured (a third of a race's interface) become once.
void GlRenderer::Impl::drawOpaqueWithCutouts() {
    rest.clear();
    cutoutEdges.clear();
    for (const DrawItem& it : opaque) {
        if (it.material->shader == ShaderKind::Cutout && it.texture != whiteTexture) {
            DrawItem face = it;
            face.program = programSlot(ProgramKind::CutoutFace, true);
            cutoutEdges.push_back(face);
        } else {
            rest.push_back(it);
        }
    }
    if (cutoutEdges.empty()) {
        drawItems(opaque);
        return;
    }
    drawItems(rest);
    // Their instance records stay where uploadInstances put them; only the drawing order
    // changes, so each face draws on its own.
    std::stable_sort(cutoutEdges.begin(), cutoutEdges.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.depth != b.depth) return a.depth > b.depth;  // back to front
        return a.queue < b.queue;
    });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawItems(cutoutEdges);
    glDisable(GL_BLEND);
}

void GlRenderer::Impl::drawCutoutEdges(const Camera& cam) {
    if (!cam.orthographic) return;
    cutoutEdges.clear();
    for (const DrawItem& it : opaque) {
        if (it.material->shader != ShaderKind::Cutout || it.texture == whiteTexture) continue;
        DrawItem edge = it;
        edge.program = programSlot(ProgramKind::CutoutEdge, true);
        cutoutEdges.push_back(edge);
    }
    if (cutoutEdges.empty()) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    drawItems(cutoutEdges);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace vl::gl
