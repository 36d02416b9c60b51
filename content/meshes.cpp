#include "content/meshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <glm/gtc/constants.hpp>

namespace vorland::content {

using vl::Color;
using vl::Vec2;
using vl::Vec3;

MeshBuilder::MeshBuilder(std::string name) : mesh_(std::make_shared<vl::Mesh>()) { mesh_->name = std::move(name); }

// Replaces the placement rather than adding to the previous one, and affects only vertices added
// afterwards. The matrix must be invertible. It must also not mirror, because tri and quad settle
// the winding before it is applied, and a negative determinant would turn the faces against their
// normals.
MeshBuilder& MeshBuilder::place(const vl::Mat4& m) {
    placement_ = m;
    // The inverse transpose keeps normals perpendicular to their faces under uneven scale; the 3x3
    // part leaves translation out.
    normalMatrix_ = glm::transpose(glm::inverse(glm::mat3(m)));
    return *this;
}

uint32_t MeshBuilder::vertex(const Vec3& p, const Vec3& n, Vec2 uv, Color color) {
    mesh_->positions.push_back(Vec3(placement_ * vl::Vec4(p, 1)));
    mesh_->normals.push_back(glm::normalize(normalMatrix_ * n));
    mesh_->uvs.push_back(useSolidUv_ ? solidUv_ : uv);
    mesh_->colors.push_back(color);
    if (gloss_ != 0 && mesh_->gloss.size() + 1 < mesh_->positions.size())
        mesh_->gloss.resize(mesh_->positions.size() - 1, 0.0f);  // the matte pieces before the first glossy one
    if (gloss_ != 0 || !mesh_->gloss.empty()) mesh_->gloss.push_back(gloss_);
    return static_cast<uint32_t>(mesh_->positions.size() - 1);
}

void MeshBuilder::tri(Vec3 a, Vec3 b, Vec3 c, const Vec3& outward, Color color, Vec2 uva, Vec2 uvb, Vec2 uvc) {
    tri(a, b, c, outward, {color, color, color}, {uva, uvb, uvc});
}

// outward only has to lie on the correct side of the face; the stored normal comes from the
// corners. Callers can thus list corners in either direction.
void MeshBuilder::tri(Vec3 a, Vec3 b, Vec3 c, const Vec3& outward, std::array<Color, 3> colors,
                      std::array<Vec2, 3> uvs) {
    Vec3 n = glm::cross(b - a, c - a);
    if (glm::dot(n, outward) < 0) {
        // Swapping two corners reverses the winding and negates the cross product. Colours and uvs
        // move along so each stays with its own corner.
        std::swap(b, c);
        std::swap(colors[1], colors[2]);
        std::swap(uvs[1], uvs[2]);
        n = -n;
    }
    const float len = glm::length(n);
    // A triangle without area has no direction of its own, so the hint stands in and a division by
    // zero is avoided.
    n = len > 0 ? n / len : outward;
    const uint32_t i0 = vertex(a, n, uvs[0], colors[0]);
    const uint32_t i1 = vertex(b, n, uvs[1], colors[1]);
    const uint32_t i2 = vertex(c, n, uvs[2], colors[2]);
    mesh_->indices.insert(mesh_->indices.end(), {i0, i1, i2});
}

// Corners must run in order around the edge and lie in one plane: the winding and the shared
// normal are taken from a, b and c alone, and the face is split along a-c.
void MeshBuilder::quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, const Vec3& outward, Color color, Vec2 uva, Vec2 uvb,
                       Vec2 uvc, Vec2 uvd) {
    Vec3 n = glm::cross(b - a, c - a);
    if (glm::dot(n, outward) < 0) {
        // Exchanging b and d walks the outline the other way while keeping the a-c diagonal. The
        // normal is computed afresh because it now comes from the other half of the quad.
        std::swap(b, d);
        std::swap(uvb, uvd);
        n = glm::cross(b - a, c - a);
    }
    const float len = glm::length(n);
    n = len > 0 ? n / len : outward;
    const uint32_t i0 = vertex(a, n, uva, color);
    const uint32_t i1 = vertex(b, n, uvb, color);
    const uint32_t i2 = vertex(c, n, uvc, color);
    const uint32_t i3 = vertex(d, n, uvd, color);
    mesh_->indices.insert(mesh_->indices.end(), {i0, i1, i2, i0, i2, i3});
}

MeshBuilder& MeshBuilder::box(const Vec3& center, const Vec3& size, Color color, float uvPerUnit) {
    const Vec3 h = size * 0.5f;
    const Vec3 lo = center - h, hi = center + h;
    // uv extents of a face spanning width w and height t.
    auto uvs = [&](float w, float t) { return uvPerUnit > 0 ? Vec2(w * uvPerUnit, t * uvPerUnit) : Vec2(1, 1); };
    const Vec2 sx = uvs(size.z, size.y), sz = uvs(size.x, size.y), sy = uvs(size.x, size.z);
    // +x and -x
    quad({hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {1, 0, 0}, color, {0, 0},
         {sx.x, 0}, {sx.x, sx.y}, {0, sx.y});
    quad({lo.x, lo.y, hi.z}, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {-1, 0, 0}, color, {0, 0},
         {sx.x, 0}, {sx.x, sx.y}, {0, sx.y});
    // +z and -z
    quad({hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {0, 0, 1}, color, {0, 0},
         {sz.x, 0}, {sz.x, sz.y}, {0, sz.y});
    quad({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, {0, 0, -1}, color, {0, 0},
         {sz.x, 0}, {sz.x, sz.y}, {0, sz.y});
    // +y and -y
    quad({lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {0, 1, 0}, color, {0, 0},
         {sy.x, 0}, {sy.x, sy.y}, {0, sy.y});
    if (boxBottoms_)
        quad({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, {0, -1, 0}, color, {0, 0},
             {sy.x, 0}, {sy.x, sy.y}, {0, sy.y});
    return *this;
}

// topBack (at low z) and topFront (at high z) are heights above the bottom, not offsets from the
// centre; size.y only places the bottom. With center.y 1, size.y 2, topBack 1 and topFront 0.5,
// the bottom is at 0 and the top slopes from 1 to 0.5.
MeshBuilder& MeshBuilder::wedge(const Vec3& center, const Vec3& size, float topBack, float topFront, Color color) {
    const Vec3 h = size * 0.5f;
    const float x0 = center.x - h.x, x1 = center.x + h.x;
    const float y0 = center.y - h.y;
    const float z0 = center.z - h.z, z1 = center.z + h.z;
    const float yb = y0 + topBack, yf = y0 + topFront;
    const Vec2 u00{0, 0}, u10{1, 0}, u11{1, 1}, u01{0, 1};
    quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -1, 0}, color, u00, u10, u11, u01);
    // Straight up is just the hint here; quad derives the slanted normal from the corners.
    quad({x0, yb, z0}, {x1, yb, z0}, {x1, yf, z1}, {x0, yf, z1}, {0, 1, 0}, color, u00, u10, u11, u01);
    quad({x0, y0, z0}, {x1, y0, z0}, {x1, yb, z0}, {x0, yb, z0}, {0, 0, -1}, color, u00, u10, u11, u01);
    quad({x0, y0, z1}, {x1, y0, z1}, {x1, yf, z1}, {x0, yf, z1}, {0, 0, 1}, color, u00, u10, u11, u01);
    quad({x0, y0, z0}, {x0, y0, z1}, {x0, yf, z1}, {x0, yb, z0}, {-1, 0, 0}, color, u00, u10, u11, u01);
    quad({x1, y0, z0}, {x1, y0, z1}, {x1, yf, z1}, {x1, yb, z0}, {1, 0, 0}, color, u00, u10, u11, u01);
    return *this;
}

// The axis runs along x. Needs a radius above 0 and at least 3 segments, since with 2 the opposite
// rim points cancel out and mid has no direction.
MeshBuilder& MeshBuilder::cylinderX(const Vec3& center, float radius, float width, int segments, Color side,
                                    Color cap) {
    const float hw = width * 0.5f;
    const float step = 2 * glm::pi<float>() / static_cast<float>(segments);
    for (int i = 0; i < segments; ++i) {
        const float a0 = step * static_cast<float>(i), a1 = step * static_cast<float>(i + 1);
        const Vec3 r0{0, std::sin(a0) * radius, std::cos(a0) * radius};
        const Vec3 r1{0, std::sin(a1) * radius, std::cos(a1) * radius};
        const Vec3 mid = glm::normalize(r0 + r1);
        const Vec3 l{-hw, 0, 0}, r{hw, 0, 0};
        // Alternate the tread's shade so a spinning wheel shows its turn.
        const Color tread = (i % 2) ? side : Color{side.r * 0.7f, side.g * 0.7f, side.b * 0.7f, side.a};
        const float u0 = static_cast<float>(i) / static_cast<float>(segments);
        const float u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
        quad(center + l + r0, center + r + r0, center + r + r1, center + l + r1, mid, tread, {u0, 0}, {u0, 1},
             {u1, 1}, {u1, 0});
        const Vec2 c{0.5f, 0.5f};
        // Maps the cap's circle into the unit uv square: the first rim point, at z = radius, gets
        // (1, 0.5).
        const Vec2 p0 = c + Vec2(r0.z, r0.y) / (2 * radius), p1 = c + Vec2(r1.z, r1.y) / (2 * radius);
        tri(center + r, center + r + r0, center + r + r1, {1, 0, 0}, cap, c, p0, p1);
        tri(center + l, center + l + r0, center + l + r1, {-1, 0, 0}, cap, c, p0, p1);
    }
    return *this;
}

// The front face looks towards -z, and the thickness is split evenly about center.
MeshBuilder& MeshBuilder::discZ(const Vec3& center, float radius, float thickness, int segments, Color face,
                                Color rim) {
    const float ht = thickness * 0.5f;
    const float step = 2 * glm::pi<float>() / static_cast<float>(segments);
    const Vec3 front{0, 0, -ht}, back{0, 0, ht};
    const Vec2 c{0.5f, 0.5f};
    for (int i = 0; i < segments; ++i) {
        const float a0 = step * static_cast<float>(i), a1 = step * static_cast<float>(i + 1);
        const Vec3 r0{std::cos(a0) * radius, std::sin(a0) * radius, 0};
        const Vec3 r1{std::cos(a1) * radius, std::sin(a1) * radius, 0};
        const Vec2 p0 = c + Vec2(r0.x, r0.y) / (2 * radius), p1 = c + Vec2(r1.x, r1.y) / (2 * radius);
        tri(center + front, center + front + r0, center + front + r1, {0, 0, -1}, face, c, p0, p1);
        // The back face mirrors u so the picture reads the right way round from behind too.
        tri(center + back, center + back + r0, center + back + r1, {0, 0, 1}, face, c, {1 - p0.x, p0.y},
            {1 - p1.x, p1.y});
        quad(center + front + r0, center + back + r0, center + back + r1, center + front + r1,
             glm::normalize(r0 + r1), rim, {0, 0}, {0, 1}, {1, 1}, {1, 0});
    }
    return *this;
}

// baseCenter is the middle of the base, not of the solid. The underside is closed with a darker
// shade of the same colour.
MeshBuilder& MeshBuilder::cone(const Vec3& baseCenter, float radius, float height, int segments, Color color) {
    const float step = 2 * glm::pi<float>() / static_cast<float>(segments);
    const Vec3 tip = baseCenter + Vec3(0, height, 0);
    const Color under{color.r * 0.6f, color.g * 0.6f, color.b * 0.6f, color.a};
    for (int i = 0; i < segments; ++i) {
        const float a0 = step * static_cast<float>(i), a1 = step * static_cast<float>(i + 1);
        const Vec3 r0{std::cos(a0) * radius, 0, std::sin(a0) * radius};
        const Vec3 r1{std::cos(a1) * radius, 0, std::sin(a1) * radius};
        // Leans the hint upwards by the cone's slope, for example 0.5 for radius 1 and height 2.
        // The lower limit on height keeps a flat cone from dividing by zero.
        const Vec3 out = glm::normalize(r0 + r1) + Vec3(0, radius / std::max(height, 1e-3f), 0);
        tri(baseCenter + r0, baseCenter + r1, tip, out, color, {0, 0}, {1, 0}, {0.5f, 1});
        tri(baseCenter, baseCenter + r0, baseCenter + r1, {0, -1, 0}, under, {0.5f, 0.5f}, {0, 0}, {1, 0});
    }
    return *this;
}

MeshBuilder& MeshBuilder::hull(const std::vector<HullPoint>& outline, Color color) {
    const size_t n = outline.size();
    if (n < 3) return *this;
    float cz = 0, cy = 0;
    for (const HullPoint& p : outline) cz += p.z, cy += p.y;
    cz /= static_cast<float>(n), cy /= static_cast<float>(n);
    const Vec2 u00{0, 0}, u10{1, 0}, u11{1, 1}, u01{0, 1};
    for (size_t i = 0; i < n; ++i) {
        const HullPoint& a = outline[i];
        const HullPoint& b = outline[(i + 1) % n];
        if (a.z == b.z && a.y == b.y) continue;
        // The skin faces away from the outline's centre, across the edge.
        Vec3 out{0, -(b.z - a.z), b.y - a.y};
        if (glm::dot(out, Vec3(0, (a.y + b.y) * 0.5f - cy, (a.z + b.z) * 0.5f - cz)) < 0) out = -out;
        quad({-a.halfWidth, a.y, a.z}, {a.halfWidth, a.y, a.z}, {b.halfWidth, b.y, b.z}, {-b.halfWidth, b.y, b.z}, out,
             color, u00, u10, u11, u01);
    }
    float cw = 0;
    for (const HullPoint& p : outline) cw += p.halfWidth;
    cw /= static_cast<float>(n);
    for (float side : {-1.0f, 1.0f})
        for (size_t i = 0; i < n; ++i) {
            const HullPoint& a = outline[i];
            const HullPoint& b = outline[(i + 1) % n];
            if (a.z == b.z && a.y == b.y) continue;
            tri({side * cw, cy, cz}, {side * a.halfWidth, a.y, a.z}, {side * b.halfWidth, b.y, b.z}, {side, 0, 0}, color,
                {0.5f, 0.5f}, u00, u10);
        }
    return *this;
}

MeshBuilder& MeshBuilder::flankPolygon(float x, const std::vector<Vec2>& zy, Color color) {
    const Vec3 facing{x > 0 ? 1.0f : -1.0f, 0, 0};
    const Vec2& a = zy.empty() ? Vec2{} : zy.front();
    for (size_t i = 1; i + 1 < zy.size(); ++i) {
        const Vec2& b = zy[i];
        const Vec2& c = zy[i + 1];
        tri({x, a.y, a.x}, {x, b.y, b.x}, {x, c.y, c.x}, facing, color, {0, 0}, {1, 0}, {1, 1});
    }
    return *this;
}

MeshBuilder& MeshBuilder::face(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& outward,
                               Color color, Vec2 uvMax) {
    quad(a, b, c, d, outward, color, {0, 0}, {uvMax.x, 0}, uvMax, {0, uvMax.y});
    return *this;
}

// uMax and vMax are the uvs reached at x1 and z1, so values above 1 ask for repeats. The face
// looks up even if a pair of bounds is given in reverse.
MeshBuilder& MeshBuilder::groundQuad(float x0, float x1, float z0, float z1, float y, float uMax, float vMax,
                                     Color color) {
    quad({x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}, {0, 1, 0}, color, {0, 0}, {uMax, 0}, {uMax, vMax},
         {0, vMax});
    return *this;
}

MeshBuilder& MeshBuilder::screenQuad(float x0, float y0, float x1, float y1, float z, Color color) {
    quad({x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}, {0, 0, -1}, color, {0, 0}, {1, 0}, {1, 1}, {0, 1});
    return *this;
}

// Lies in the z = 0 plane, centred on the origin and facing -z. It is coloured by vertices alone,
// with no uvs supplied.
MeshBuilder& MeshBuilder::roundedPanel(float w, float h, float radius, float edge, Color rim, Color bottom,
                                       Color top) {
    constexpr int kArc = 6;  // segments per corner
    // The radius is held to half the shorter side so that corners cannot overlap. For a 4 x 2
    // panel with radius 0.5 and edge 0.1, r is 0.5, ri 0.4 and the corner centres sit at (±1.5,
    // ±0.5). The rim is never wider than r, and a radius of 0 leaves no rim.
    const float r = std::clamp(radius, 0.0f, std::min(w, h) / 2);
    const float ri = std::max(r - edge, 0.0f);
    const float cx = w / 2 - r, cy = h / 2 - r;
    const Vec3 facing{0, 0, -1};
    // The gradient spans the full outer height. Being linear in y, it survives interpolation
    // across the fan's large triangles without bending.
    auto shadeAt = [&](float y) {
        const float g = std::clamp(y / h + 0.5f, 0.0f, 1.0f);
        return Color{bottom.r + (top.r - bottom.r) * g, bottom.g + (top.g - bottom.g) * g,
                     bottom.b + (top.b - bottom.b) * g, bottom.a + (top.a - bottom.a) * g};
    };
    // The outline, corner by corner from the top right, and the rim's inner edge.
    std::vector<Vec3> outer, inner;
    const float corners[4][2] = {{cx, cy}, {-cx, cy}, {-cx, -cy}, {cx, -cy}};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i <= kArc; ++i) {
            // Each corner sweeps its own quarter turn with both ends included. The last point of
            // one corner and the first of the next share an angle, so joining them forms the
            // straight edge.
            const float a = (static_cast<float>(k) + static_cast<float>(i) / kArc) * glm::half_pi<float>();
            const Vec3 dir{std::cos(a), std::sin(a), 0};
            outer.push_back(Vec3(corners[k][0], corners[k][1], 0) + dir * r);
            inner.push_back(Vec3(corners[k][0], corners[k][1], 0) + dir * ri);
        }
    const size_t n = outer.size();
    const Vec3 centre{0, 0, 0};
    for (size_t i = 0; i < n; ++i) {
        // Wraps from point 27 back to 0 to close the outline. Where neighbouring points coincide,
        // as when ri is 0, the triangles have no area and tri falls back to the facing normal.
        const size_t j = (i + 1) % n;
        tri(centre, inner[i], inner[j], facing, {shadeAt(0), shadeAt(inner[i].y), shadeAt(inner[j].y)}, {});
        if (ri < r) {
            tri(outer[i], outer[j], inner[j], facing, rim, {}, {}, {});
            tri(outer[i], inner[j], inner[i], facing, rim, {}, {}, {});
        }
    }
    return *this;
}

std::shared_ptr<vl::Mesh> MeshBuilder::build() {
    mesh_->recalculateBounds();
    mesh_->releaseAfterUpload = true;  // built once, never edited or read again once drawn
    ++mesh_->version;
    return mesh_;
}

}  // namespace vorland::content
