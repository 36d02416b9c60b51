#pragma once
// The procedural mesh kit: boxes, wedges, cylinders (wheels), discs (coins), cones (trees), flat
// strips (road, verges), quads and extruded side profiles (car bodies), with per-face normals, uvs,
// vertex colours and, where a piece asks for it, gloss.
//
// Conventions (the engine's): +x right, +y up, +z forward; a triangle (a, b, c) faces the side
// that cross(b - a, c - a) points to. Every piece is appended to one mesh, optionally through a
// placement matrix (pieces of a car body, tree trunk and crown), so an object's whole look is one
// drawable.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/render.h"

namespace vorland::content {

// One corner of a side profile (hull): z along the length, y up, and the half width there.
struct HullPoint {
    float z, y, halfWidth;
};

class MeshBuilder {
public:
    explicit MeshBuilder(std::string name);

    // Whether later boxes draw their bottom face (on by default); pieces standing on the ground or
    // on another piece leave it out, as nobody sees it.
    MeshBuilder& boxBottoms(bool drawn) {
        boxBottoms_ = drawn;
        return *this;
    }
    // Later pieces are this glossy (0 matte to 1 glassy). The mesh keeps no gloss at all until a
    // piece is glossy; from then on every vertex has one, the matte ones 0.
    MeshBuilder& gloss(float g) {
        gloss_ = g;
        return *this;
    }
    // Later pieces take this one uv at every corner instead of their own (a flat-coloured piece
    // drawn with a textured material shows the texel there), until clearSolidUv().
    MeshBuilder& solidUv(vl::Vec2 uv) {
        solidUv_ = uv;
        useSolidUv_ = true;
        return *this;
    }
    MeshBuilder& clearSolidUv() {
        useSolidUv_ = false;
        return *this;
    }

    // Later pieces are placed by m (a rotation and translation; normals are turned with it).
    MeshBuilder& place(const vl::Mat4& m);
    MeshBuilder& resetPlacement() { return place(vl::Mat4(1)); }

    // Axis-aligned box; uvs run 0..1 over each face, times uvPerUnit per world unit when that is
    // not zero (tiled faces of buildings).
    MeshBuilder& box(const vl::Vec3& center, const vl::Vec3& size, vl::Color color, float uvPerUnit = 0);
    // A box whose top face slopes: the top is topFront high at z = max and topBack at z = min
    // (heights above the box's bottom). Windscreens, bonnets, cabin backs.
    MeshBuilder& wedge(const vl::Vec3& center, const vl::Vec3& size, float topBack, float topFront, vl::Color color);
    // A cylinder lying along x (wheels and axles): tread in `side`, the two caps in `cap`.
    MeshBuilder& cylinderX(const vl::Vec3& center, float radius, float width, int segments, vl::Color side,
                           vl::Color cap);
    // A thin disc facing along z (coins): both faces with radial uvs (u, v in 0..1 over the face).
    MeshBuilder& discZ(const vl::Vec3& center, float radius, float thickness, int segments, vl::Color face,
                       vl::Color rim);
    // An upright cone (tree crowns, flames when placed sideways).
    MeshBuilder& cone(const vl::Vec3& baseCenter, float radius, float height, int segments, vl::Color color);
    // A side profile extruded across x and mirrored about x = 0: the corners go round the outline
    // (either way), which should be convex or at least star-shaped about its centre; each corner
    // has its own half width, so a cabin can narrow towards its roof. Both sides and the skin
    // between neighbouring corners.
    MeshBuilder& hull(const std::vector<HullPoint>& outline, vl::Color color);
    // A flat convex polygon in the plane x = x, facing +x when x > 0 and -x otherwise; corners as
    // (z, y), fanned from the first. Wheel arches, side vents, window pillars on a flank.
    MeshBuilder& flankPolygon(float x, const std::vector<vl::Vec2>& zy, vl::Color color);
    // One flat quad, corners in order around it (either way), facing `outward`; uvs from (0, 0) at a
    // to uvMax at c.
    MeshBuilder& face(const vl::Vec3& a, const vl::Vec3& b, const vl::Vec3& c, const vl::Vec3& d,
                      const vl::Vec3& outward, vl::Color color, vl::Vec2 uvMax = {1, 1});
    // A flat horizontal rectangle at height y facing up, from (x0, z0) to (x1, z1); u runs 0..uMax
    // over x and v 0..vMax over z.
    MeshBuilder& groundQuad(float x0, float x1, float z0, float z1, float y, float uMax, float vMax, vl::Color color);
    // A rectangle in the xy plane at depth z facing -z (towards a camera looking along +z), from
    // (x0, y0) to (x1, y1) with uvs 0..1 (interface panels, gauges, buttons).
    MeshBuilder& screenQuad(float x0, float y0, float x1, float y1, float z, vl::Color color);
    // A w x h rectangle with rounded corners (radius at most half the shorter side) centred on the
    // origin in the xy plane, facing -z like screenQuad: a rim `edge` units wide in `rim` around a
    // fill shaded from `bottom` to `top`. Interface boards drawn without a texture.
    MeshBuilder& roundedPanel(float w, float h, float radius, float edge, vl::Color rim, vl::Color bottom,
                              vl::Color top);

    std::shared_ptr<vl::Mesh> build();

private:
    // One flat quad of four corners given in order around the face (either way round), facing
    // `outward` (local, before placement); the winding is fixed to match.
    void quad(vl::Vec3 a, vl::Vec3 b, vl::Vec3 c, vl::Vec3 d, const vl::Vec3& outward, vl::Color color,
              vl::Vec2 uva, vl::Vec2 uvb, vl::Vec2 uvc, vl::Vec2 uvd);
    void tri(vl::Vec3 a, vl::Vec3 b, vl::Vec3 c, const vl::Vec3& outward, vl::Color color, vl::Vec2 uva,
             vl::Vec2 uvb, vl::Vec2 uvc);
    // The same with a colour and a uv per corner.
    void tri(vl::Vec3 a, vl::Vec3 b, vl::Vec3 c, const vl::Vec3& outward, std::array<vl::Color, 3> colors,
             std::array<vl::Vec2, 3> uvs);
    uint32_t vertex(const vl::Vec3& p, const vl::Vec3& n, vl::Vec2 uv, vl::Color color);

    std::shared_ptr<vl::Mesh> mesh_;
    vl::Mat4 placement_{1};
    glm::mat3 normalMatrix_{1};
    float gloss_ = 0;
    bool boxBottoms_ = true;
    vl::Vec2 solidUv_{0, 0};
    bool useSolidUv_ = false;
};

}  // namespace vorland::content
