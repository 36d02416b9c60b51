// The GL renderer drawing real frames into an offscreen window, read back pixel by pixel.

#include <stb/stb_image.h>

#include <cstdio>

#include "platform/backends/gl/gl_shaders.h"
#include "window_fixture.h"

namespace {

using namespace windowtest;
using vl::ClearFlags;
using vl::Color;
using vl::ShaderKind;
using vl::Vec3;

// Each test builds a small scene through the fixture's helpers, runs one or more frames and
// compares single pixels with colours worked out by hand. The window must be open before a camera
// or drawable is added, and each frame() refreshes what at() reads, so a check after an edit needs
// a new frame first. Row 0 of at() is the bottom of the picture. Pixel checks allow a small
// tolerance, while log lines and frame statistics are compared directly. Tests that loop over
// cases share one window, and the material and culling loops remove their quad before the next
// case.
class RenderTest : public WindowTest {};

// The smoke scene: sky above, a grey road below, a red box in the middle, a green box to its right.
TEST_F(RenderTest, SkyRoadAndBoxesLandWhereTheyBelong) {
    ASSERT_TRUE(openWindow()) << window.contextDescription();
    addCamera({0, 2, -10}, ClearFlags::SolidColor, {0.2f, 0.4f, 0.8f, 1});
    // The quad stands upright until it is turned 90 degrees about x. Laid flat it is 40 wide and
    // 200 long, so around z = 40 it runs from -60 to 140 and passes under the camera at z = -10.
    addDrawable("Road", quadMesh(), material(ShaderKind::Unlit, {0.5f, 0.5f, 0.5f, 1}), {0, 0, 40},
                {40, 200, 1})
        ->gameObject().transform().setEulerAngles({90, 0, 0});
    addDrawable("RedBox", boxMesh(), material(ShaderKind::Lit, {1, 0, 0, 1}), {0, 2, 0}, {2, 2, 2});
    addDrawable("GreenBox", boxMesh(), material(ShaderKind::Lit, {0, 1, 0, 1}), {5, 2, 0}, {2, 2, 2});
    frame();

    // Colour channels scale by 255: 0.2, 0.4 and 0.8 become 51, 102 and 204. The same rule turns
    // the road's 0.5 into 128.
    EXPECT_TRUE(near(at(kWidth / 2, kHeight - 2), {51, 102, 204})) << "sky colour at the top";
    EXPECT_TRUE(near(at(10, kHeight - 2), {51, 102, 204}));
    // Shading changes how bright a lit face is, so the boxes are checked with bounds, whereas the
    // unlit road and the clear colour have known values.
    const Rgb centre = at(kWidth / 2, kHeight / 2);
    EXPECT_GT(centre.r, 120) << "the lit red box in the centre";
    EXPECT_LT(centre.g, 20);
    EXPECT_LT(centre.b, 20);
    EXPECT_TRUE(near(at(kWidth / 2, 3), {128, 128, 128})) << "road grey near the bottom";
    EXPECT_TRUE(near(at(20, 3), {128, 128, 128}));

    // +x is on the right of the picture: the green box shows right of centre, not left.
    const int offset = kWidth / 4;
    const Rgb right = at(kWidth / 2 + offset, kHeight / 2);
    const Rgb left = at(kWidth / 2 - offset, kHeight / 2);
    EXPECT_GT(right.g, 120);
    EXPECT_LT(right.r, 20);
    EXPECT_TRUE(near(left, {51, 102, 204})) << "nothing on the left";
    EXPECT_GE(renderer->lastFrame().instances, 3);
}

TEST_F(RenderTest, SkyboxDrawsAGradientBehindTheScene) {
    ASSERT_TRUE(openWindow());
    addCamera({0, 0, 0}, ClearFlags::Skybox);
    addDrawable("Box", boxMesh(), material(ShaderKind::Unlit, {1, 1, 0, 1}), {0, 0, 5});
    frame();
    // The top row looks furthest above the horizon. The other sample is at half height, level with
    // the camera, and far enough left to miss the box.
    const Rgb top = at(kWidth / 2, kHeight - 1);
    const Rgb horizon = at(5, kHeight / 2);
    EXPECT_GT(top.b, top.r + 40) << "blue overhead";
    EXPECT_GT(horizon.r, top.r + 40) << "paler at the horizon";
    EXPECT_GT(horizon.b, 200);
    EXPECT_TRUE(near(at(kWidth / 2, kHeight / 2), {255, 255, 0})) << "the box stays in front of the sky";
}

// Materials, one quad filling the middle of the view per case, over a black background.
struct MaterialCase {
    const char* name;
    // Edits the fresh mesh and material of its case in place, before they are added to the scene.
    std::function<void(vl::Mesh&, vl::Material&)> setUp;
    Rgb left, right;  // pixels at a quarter and three quarters of the quad's width
};

// Makes a 2x1 texture: a covers u from 0 to 0.5 and b the rest. Smoothing is off because blending
// would mix the two colours at the sampled points and miss the expected values.
std::shared_ptr<vl::Texture> halves(Color a, Color b) {
    auto t = std::make_shared<vl::Texture>();
    t->name = "halves";
    t->width = 2;
    t->height = 1;
    t->smooth = false;
    // Bytes go in as r, g, b, a for each texel, left one first. Adding 0.5 rounds to the nearest
    // byte instead of cutting off the fraction.
    for (const Color& c : {a, b})
        for (float v : {c.r, c.g, c.b, c.a}) t->rgba.push_back(static_cast<uint8_t>(v * 255 + 0.5f));
    return t;
}

TEST_F(RenderTest, MaterialsColourTextureCutoutTransparencyAndFog) {
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1}, clear{0, 1, 0, 0};
    const std::vector<MaterialCase> cases = {
        {"unlit colour", [](vl::Mesh&, vl::Material& m) { m.setColor({0.2f, 0.6f, 0.4f, 1}); },
         {51, 153, 102}, {51, 153, 102}},
        {"vertex colours times _Color",
         [](vl::Mesh& mesh, vl::Material& m) {
             // One colour for each of the quad's four corners. Yellow (1, 1, 0) times cyan (0, 1,
             // 1) leaves only green, so a missing factor would show as yellow or cyan.
             mesh.colors.assign(4, Color{1, 1, 0, 1});
             m.setColor({0, 1, 1, 1});
         },
         {0, 255, 0}, {0, 255, 0}},
        {"main texture", [&](vl::Mesh&, vl::Material& m) { m.setMainTexture(halves(red, blue)); },
         {255, 0, 0}, {0, 0, 255}},
        {"texture offset scrolls",
         [&](vl::Mesh&, vl::Material& m) {
             m.setMainTexture(halves(red, blue));
             // The offset is added to u: 0.2 becomes 0.7, which is blue, and 0.7 becomes 1.2,
             // which wraps to 0.2 and is red.
             m.setTextureOffset("_MainTex", {0.5f, 0});
         },
         {0, 0, 255}, {255, 0, 0}},
        {"texture scale repeats",
         [&](vl::Mesh&, vl::Material& m) {
             m.setMainTexture(halves(red, blue));
             // Scaling doubles u: 0.2 becomes 0.4 and 0.7 becomes 1.4, which wraps to 0.4, so both
             // samples are red. Clamping instead of repeating would make the right one blue.
             m.setTextureScale("_MainTex", {2, 1});
         },
         {255, 0, 0}, {255, 0, 0}},
        {"cutout discards below _Cutoff",
         [&](vl::Mesh&, vl::Material& m) {
             m.shader = ShaderKind::Cutout;
             // The cut-out texel is green with zero alpha, so a discard that fails shows up as
             // green instead of the black background.
             m.setMainTexture(halves(red, clear));
             m.setFloat("_Cutoff", 0.5f);
         },
         {255, 0, 0}, {0, 0, 0}},
        {"a plain white texture leaves the colour",
         [&](vl::Mesh&, vl::Material& m) {
             m.setMainTexture(halves({1, 1, 1, 1}, {1, 1, 1, 1}));
             m.setColor({0.2f, 0.6f, 0.4f, 1});
         },
         {51, 153, 102}, {51, 153, 102}},
        {"white texels without alpha are still cut out",
         [&](vl::Mesh&, vl::Material& m) {
             m.shader = ShaderKind::Cutout;
             m.setMainTexture(halves({1, 1, 1, 1}, {1, 1, 1, 0}));
             m.setFloat("_Cutoff", 0.5f);
         },
         {255, 255, 255}, {0, 0, 0}},
        {"transparent blends",
         [](vl::Mesh&, vl::Material& m) {
             m.shader = ShaderKind::Transparent;
             // Half of white over black is 127.5 in each channel, expected as 128.
             m.setColor({1, 1, 1, 0.5f});
         },
         {128, 128, 128}, {128, 128, 128}},
        {"thick fog hides a lit quad",
         [](vl::Mesh&, vl::Material& m) {
             m.shader = ShaderKind::Lit;
             m.setColor({1, 0, 0, 1});
         },
         {0, 255, 255}, {0, 255, 255}},
    };
    ASSERT_TRUE(openWindow());
    vl::GameObject* camObj = addCamera({0, 0, -2});
    auto* cam = camObj->getComponent<vl::Camera>();
    for (const MaterialCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Mesh and material are new for each case, so one case's edits cannot reach the next.
        auto mesh = quadMesh();
        auto mat = material(ShaderKind::Unlit, {1, 1, 1, 1});
        c.setUp(*mesh, *mat);
        // Fog is switched on by the word "fog" in the case's name, so renaming a case can change
        // what it tests.
        const bool fog = std::string(c.name).find("fog") != std::string::npos;
        cam->fogDensity = fog ? 5.0f : 0.0f;
        cam->fogColor = {0, 1, 1, 1};
        vl::Drawable* d = addDrawable("Quad", mesh, mat, {0, 0, 0}, {2, 2, 1});
        frame();
        // The quad spans the middle of the view; sample inside its left and right halves.
        const int y = kHeight / 2;
        // The quad spans x from -1 to 1, so u is (x + 1) / 2. The two points are deliberately not
        // mirror images: at u = 0.8 the repeated texture would read 1.6, wrapped to 0.6, and show
        // blue instead of red.
        const Vec3 l = cam->worldToScreenPoint({-0.6f, 0, 0});  // u = 0.2
        const Vec3 r = cam->worldToScreenPoint({0.4f, 0, 0});   // u = 0.7
        EXPECT_TRUE(near(at(static_cast<int>(l.x), y), c.left, 4)) << "left half";
        EXPECT_TRUE(near(at(static_cast<int>(r.x), y), c.right, 4)) << "right half";
        engine.destroy(&d->gameObject());
        // A frame of zero time runs between the destroy and the next case, whose quad takes the
        // same place; one left over would spoil the samples.
        engine.frame(0);
    }
}

TEST_F(RenderTest, TransparentObjectsBlendBackToFrontAfterOpaqueOnes) {
    ASSERT_TRUE(openWindow());
    addCamera({0, 0, -5});
    // Created front first: the renderer must still draw the far one first.
    auto front = material(ShaderKind::Transparent, {1, 0, 0, 0.5f});
    // The pure green wall turns to (0, 128, 128) under this half-transparent blue. The red quad,
    // nearer to the camera, then halves that and adds 128 of red.
    auto back = material(ShaderKind::Transparent, {0, 0, 1, 0.5f});
    addDrawable("Front", quadMesh(), front, {0, 0, 0}, {2, 2, 1});
    addDrawable("Back", quadMesh(), back, {0, 0, 1}, {3, 3, 1});
    // An opaque wall behind everything, created last.
    addDrawable("Wall", quadMesh(), material(ShaderKind::Unlit, {0, 1, 0, 1}), {0, 0, 3}, {20, 20, 1});
    frame();
    // Over green: blue at half, then red at half -> (128, 64, 64); the wrong order gives (64, 64, 128).
    EXPECT_TRUE(near(at(kWidth / 2, kHeight / 2), {128, 64, 64}, 4));
}

// Only front faces are drawn; a mirroring transform keeps the face it shows towards the camera.
TEST_F(RenderTest, BackFacesAreCulledAndMirroredMeshesKeepTheirFront) {
    // A negative x scale reverses the winding of the triangles on screen. Culling that ignored
    // this would drop the mirrored quad facing the camera and draw the one turned away, so the
    // last two cases would both fail.
    struct Case {
        const char* name;
        Vec3 euler, scale;
        bool drawn;
    };
    const Case cases[] = {
        {"facing the camera", {0, 0, 0}, {2, 2, 1}, true},
        {"turned away", {0, 180, 0}, {2, 2, 1}, false},
        {"mirrored in x", {0, 0, 0}, {-2, 2, 1}, true},
        {"mirrored and turned away", {0, 180, 0}, {-2, 2, 1}, false},
    };
    ASSERT_TRUE(openWindow());
    // Black is set explicitly because it is the colour expected where a quad is culled.
    addCamera({0, 0, -3}, ClearFlags::SolidColor, {0, 0, 0, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vl::Drawable* d = addDrawable("Quad", quadMesh(), material(ShaderKind::Unlit, {1, 1, 0, 1}), {0, 0, 0}, c.scale);
        d->gameObject().transform().setEulerAngles(c.euler);
        frame();
        EXPECT_TRUE(near(at(kWidth / 2, kHeight / 2), c.drawn ? Rgb{255, 255, 0} : Rgb{0, 0, 0}));
        engine.destroy(&d->gameObject());
        engine.frame(0);
    }
}

TEST_F(RenderTest, CamerasDrawInDepthOrderWithTheirLayers) {
    ASSERT_TRUE(openWindow());
    vl::GameObject* mainObj = addCamera({0, 0, -5}, ClearFlags::SolidColor, {0, 0, 0, 1});
    auto* mainCam = mainObj->getComponent<vl::Camera>();
    // All layers except 8, which is left to the interface camera below.
    mainCam->cullingMask = ~(1 << 8);
    vl::GameObject* uiObj = addCamera({0, 0, -5}, ClearFlags::Depth);
    auto* uiCam = uiObj->getComponent<vl::Camera>();
    uiCam->cullingMask = 1 << 8;
    // The higher depth makes this camera draw after the main one, over its picture.
    uiCam->depth = 1;
    uiCam->fieldOfView = 30;

    // A wall in the world layer right in front of the interface object: the interface camera
    // clears depth, so its object still shows.
    addDrawable("Wall", quadMesh(), material(ShaderKind::Unlit, {0, 0, 1, 1}), {0, 0, -3}, {10, 10, 1});
    vl::Drawable* button = addDrawable("Button", quadMesh(), material(ShaderKind::Unlit, {1, 1, 1, 1}),
                                       {0, 0, 0}, {1, 1, 1});
    button->gameObject().setLayer(8);
    frame();
    EXPECT_TRUE(near(at(kWidth / 2, kHeight / 2), {255, 255, 255})) << "interface layer on top";
    EXPECT_TRUE(near(at(5, 5), {0, 0, 255})) << "the world wall around it";
    // With a narrower field of view the button looks bigger than the main camera would draw it.
    const Vec3 edge = uiCam->worldToScreenPoint({0.45f, 0, 0});
    // x = 0.45 lies just inside the button's edge at 0.5. Drawn with the main camera's wider view,
    // the button would end nearer the centre and this pixel would be blue.
    EXPECT_TRUE(near(at(static_cast<int>(edge.x), kHeight / 2), {255, 255, 255}));
    EXPECT_EQ(renderer->lastFrame().cameras, 2);

    // Out of every mask: not drawn at all.
    button->gameObject().setLayer(9);
    uiCam->cullingMask = 1 << 8;
    // The earlier mask, all but layer 8, still includes layer 9, so it is narrowed to layer 0,
    // where the wall is.
    mainCam->cullingMask = 1 << 0;
    frame();
    EXPECT_TRUE(near(at(kWidth / 2, kHeight / 2), {0, 0, 255}));
}

TEST_F(RenderTest, EditedMeshesAndTexturesAreUploadedAgainWhenTheirVersionChanges) {
    ASSERT_TRUE(openWindow());
    addCamera({0, 0, -2});
    auto mesh = quadMesh();
    mesh->colors.assign(4, Color{1, 0, 0, 1});
    auto tex = std::make_shared<vl::Texture>();
    tex->width = tex->height = 1;
    // A single white texel leaves the vertex colours unchanged, so the first two frames test the
    // mesh alone.
    tex->rgba = {255, 255, 255, 255};
    auto mat = material(ShaderKind::Unlit, {1, 1, 1, 1});
    mat->setMainTexture(tex);
    addDrawable("Quad", mesh, mat, {0, 0, 0}, {4, 4, 1});
    frame();
    EXPECT_TRUE(near(at(kWidth / 2, kHeight / 2), {255, 0, 0}));

    mesh->colors.assign(4, Color{1, 1, 1, 1});
    // Editing the data in place does not announce itself; raising the version is what tells the
    // renderer to upload it again. The texture below follows the same rule.
    ++mesh->version;
    frame();
    EXPECT_TRUE(near(at(kWidth / 2, kHeight / 2), {255, 255, 255}));

    tex->rgba = {0, 255, 0, 255};
    ++tex->version;
    frame();
    EXPECT_TRUE(near(at(kWidth / 2, kHeight / 2), {0, 255, 0}));

    // A different mesh object takes the place of the old one in the drawable.
    auto other = quadMesh();
    other->colors.assign(4, Color{0, 0, 1, 1});
    // The new mesh has a version count of its own, so the renderer has to notice the change of
    // object and not just compare numbers.
    engine.find("Quad")->getComponent<vl::Drawable>()->mesh = other;
    // Back to white, since the green texture times blue vertices would give black.
    tex->rgba = {255, 255, 255, 255};
    ++tex->version;
    frame();
    EXPECT_TRUE(near(at(kWidth / 2, kHeight / 2), {0, 0, 255}));
}

// Pictures and models the game makes itself give their data back once uploaded (a desktop context
// is never lost); the picture stays, and data filled in again is drawn when the version moves.
// Unmarked ones, and all of a renderer that may lose its context (the browser's), keep it.
TEST_F(RenderTest, TexturesAndMeshesMarkedToReleaseLoseTheirDataOnceUploadedAndDrawAnewWhenRefilled) {
    ASSERT_TRUE(openWindow());
    auto* cam = addCamera({0, 0, -2})->getComponent<vl::Camera>();
    const auto texture = [](uint8_t r, uint8_t g, uint8_t b, bool release) {
        auto t = std::make_shared<vl::Texture>();
        t->name = release ? "released" : "kept";
        t->width = t->height = 1;
        t->rgba = {r, g, b, 255};
        t->releaseAfterUpload = release;
        return t;
    };
    const auto textured = [](std::shared_ptr<vl::Texture> t) {
        auto m = material(ShaderKind::Unlit, {1, 1, 1, 1});
        m->setMainTexture(std::move(t));
        return m;
    };
    auto released = texture(0, 255, 0, true);
    auto kept = texture(0, 0, 255, false);
    addDrawable("Left", quadMesh(), textured(released), {-0.6f, 0, 0}, {1, 2, 1});
    addDrawable("Right", quadMesh(), textured(kept), {0.6f, 0, 0}, {1, 2, 1});
    frame();
    // Sampled where the quads' centres land (the camera knows the screen after a frame).
    const Vec3 l = cam->worldToScreenPoint({-0.6f, 0, 0});
    const Vec3 r = cam->worldToScreenPoint({0.6f, 0, 0});
    const auto left = [&] { return at(static_cast<int>(l.x), kHeight / 2); };
    const auto rightPixel = [&] { return at(static_cast<int>(r.x), kHeight / 2); };
    EXPECT_TRUE(near(left(), {0, 255, 0}));
    EXPECT_TRUE(near(rightPixel(), {0, 0, 255}));
    EXPECT_TRUE(released->rgba.empty());
    EXPECT_EQ(kept->rgba.size(), 4u);
    renderer->redraw();
    frame();
    EXPECT_TRUE(near(left(), {0, 255, 0})) << "drawn from the GPU's copy, not uploaded again";

    released->rgba = {255, 0, 0, 255};
    ++released->version;
    frame();
    EXPECT_TRUE(near(left(), {255, 0, 0}));
    EXPECT_TRUE(released->rgba.empty());
    EXPECT_EQ(engine.log().count("render: texture 'released' is 1x1 with 0 bytes; drawn white"), 0u);

    // A model marked so gives its vertices back the same way, and is drawn anew when refilled.
    auto mesh = quadMesh();
    mesh->colors.assign(4, Color{0, 1, 1, 1});
    mesh->releaseAfterUpload = true;
    auto* right = engine.find("Right")->getComponent<vl::Drawable>();
    right->mesh = mesh;
    right->sharedMaterials = {material(ShaderKind::Unlit, {1, 1, 1, 1})};
    frame();
    EXPECT_TRUE(near(rightPixel(), {0, 255, 255}));
    EXPECT_TRUE(mesh->positions.empty() && mesh->colors.empty() && mesh->indices.empty());
    EXPECT_EQ(mesh->boundsMin, Vec3(-0.5f, -0.5f, 0)) << "the bounds stay";
    const auto fresh = quadMesh();
    *mesh = *fresh;
    mesh->colors.assign(4, Color{1, 0, 1, 1});
    mesh->releaseAfterUpload = true;
    mesh->version = 7;
    frame();
    EXPECT_TRUE(near(rightPixel(), {255, 0, 255}));
    EXPECT_TRUE(mesh->positions.empty());

    // A renderer whose context may be lost keeps every texture's bytes to upload them again.
    vl::gl::RendererOptions o;
    o.contextAlive = window.contextAlive();
    o.drawableSize = [this](int& w, int& h) {
        w = window.drawableWidth();
        h = window.drawableHeight();
    };
    auto keeping = vl::gl::makeGlRenderer(engine.log(), std::move(o));
    renderer = keeping.get();
    engine.renderer().setBackend(std::move(keeping));
    auto marked = texture(255, 255, 0, true);
    engine.find("Left")->getComponent<vl::Drawable>()->sharedMaterials = {textured(marked)};
    frame();
    EXPECT_TRUE(near(left(), {255, 255, 0}));
    EXPECT_EQ(marked->rgba.size(), 4u);
    auto keptMesh = quadMesh();
    keptMesh->releaseAfterUpload = true;
    right->mesh = keptMesh;
    frame();
    EXPECT_EQ(keptMesh->positions.size(), 4u);
}

TEST_F(RenderTest, BadMeshesAndTexturesLogOnceAndDoNotCrash) {
    ASSERT_TRUE(openWindow());
    addCamera({0, 0, -2});
    auto bad = quadMesh();
    bad->name = "broken";
    // Three indices are added so that they form a whole triangle; the only fault is 99, which is
    // past the quad's four vertices.
    bad->indices.push_back(99);
    bad->indices.push_back(0);
    bad->indices.push_back(1);
    addDrawable("Bad", bad, material(ShaderKind::Unlit, {1, 0, 0, 1}), {0, 0, 0}, {4, 4, 1});
    auto tex = std::make_shared<vl::Texture>();
    tex->name = "short";
    tex->width = tex->height = 4;
    // A 4x4 texture with four bytes per texel needs 64 bytes, and this one has 3.
    tex->rgba = {1, 2, 3};
    auto mat = material(ShaderKind::Unlit, {0, 1, 0, 1});
    mat->setMainTexture(tex);
    // This quad is behind the broken mesh. Green at the centre therefore shows both that the red
    // mesh was skipped and that the texture counted as white, since white times green is green.
    addDrawable("BadTexture", quadMesh(), mat, {0, 0, 1}, {20, 20, 1});
    // Without a material it stands between the other two quads, so anything drawn for it would
    // cover the green at the centre.
    vl::Drawable* noMaterial = addDrawable("NoMaterial", quadMesh(), nullptr, {0, 0, 0.5f});
    (void)noMaterial;
    frame();
    // The second frame meets the same faults again, so a message logged per frame would be counted
    // twice below.
    frame();
    EXPECT_TRUE(near(at(kWidth / 2, kHeight / 2), {0, 255, 0})) << "bad mesh skipped, bad texture white";
    EXPECT_EQ(engine.log().count("render: mesh 'broken' has an index past its 4 vertices; it is not drawn"), 1u);
    EXPECT_EQ(engine.log().count("render: texture 'short' is 4x4 with 3 bytes; drawn white"), 1u);
}

TEST_F(RenderTest, ScreenshotIsWrittenTheRightWayUp) {
    ASSERT_TRUE(openWindow());
    addCamera({0, 0, -2}, ClearFlags::SolidColor, {0, 0, 1, 1});
    // Red fills the lower half of the picture.
    addDrawable("Floor", quadMesh(), material(ShaderKind::Unlit, {1, 0, 0, 1}), {0, -5, 0}, {100, 10, 1});
    frame();
    const std::string path = tempPath("window_screenshot.png");
    // A file left by an earlier run must not pass for the one saved here.
    std::remove(path.c_str());
    ASSERT_TRUE(window.saveScreenshot(path));
    int w = 0, h = 0, n = 0;
    // The last argument asks for three channels whatever the file holds, which is why px steps by
    // 3 bytes; n receives the file's own count.
    unsigned char* png = stbi_load(path.c_str(), &w, &h, &n, 3);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    auto px = [&](int x, int y) {  // y from the top, as the file stores it
        const unsigned char* p = png + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
        return Rgb{p[0], p[1], p[2]};
    };
    EXPECT_TRUE(near(px(w / 2, 2), {0, 0, 255})) << "the sky is at the top of the file";
    EXPECT_TRUE(near(px(w / 2, h - 3), {255, 0, 0}));
    stbi_image_free(png);

    // The folder does not exist, so the save must return false and log the path instead of failing
    // silently.
    EXPECT_FALSE(window.saveScreenshot("/nonexistent-folder/shot.png"));
    EXPECT_TRUE(engine.log().contains("screenshot: cannot write '/nonexistent-folder/shot.png'"));
}

TEST_F(RenderTest, MinimisedWindowsSkipDrawingAndResizesFollowTheDrawable) {
    ASSERT_TRUE(openWindow());
    addCamera({0, 0, -2});
    frame();
    EXPECT_TRUE(renderer->lastFrame().drawn);
    // The event is only queued here; the checks come after the next frame().
    window.pushEvent({.type = vl::desktop::SyntheticEvent::Type::Minimised});
    frame();
    EXPECT_TRUE(window.minimised());
    EXPECT_FALSE(renderer->lastFrame().drawn);
    window.pushEvent({.type = vl::desktop::SyntheticEvent::Type::Restored});
    frame();
    EXPECT_TRUE(renderer->lastFrame().drawn);

    window.pushEvent({.type = vl::desktop::SyntheticEvent::Type::Resized, .width = 400, .height = 300});
    frame();
    EXPECT_EQ(window.drawableWidth(), 400);
    EXPECT_EQ(window.drawableHeight(), 300);
    EXPECT_EQ(engine.renderer().screenWidth(), 400);
    EXPECT_EQ(engine.renderer().screenHeight(), 300);
    // The read-back buffer has to follow the new size at four bytes a pixel, 480000 in all. With
    // the old size, at() would address the wrong pixels.
    EXPECT_EQ(pixels.size(), 400u * 300u * 4u);
}

TEST_F(RenderTest, GlesContextRunsTheSameShaders) {
    ASSERT_TRUE(openWindow(/*gles=*/true)) << engine.log().lines().size();
    EXPECT_NE(window.contextDescription().find("OpenGL ES"), std::string::npos);
    addCamera({0, 0, -3}, ClearFlags::Skybox);
    auto tex = halves({1, 0, 0, 1}, {0, 0, 1, 0});
    auto cut = material(ShaderKind::Cutout, {1, 1, 1, 1});
    cut->setMainTexture(tex);
    addDrawable("Cut", quadMesh(), cut, {0, 0, 0}, {2, 2, 1});
    addDrawable("Lit", boxMesh(), material(ShaderKind::Lit, {0, 1, 0, 1}), {0, -1.5f, 0});
    frame();
    // rfind with position 0 can match only at the start, so this fails on a line that begins with
    // "render:" and lets other log lines pass.
    for (const std::string& line : engine.log().lines()) EXPECT_EQ(line.rfind("render:", 0), std::string::npos) << line;
    // Left of the centre lies the opaque red texel; the right half of this texture has zero alpha.
    const Rgb left = at(kWidth / 2 - 20, kHeight / 2 + 10);
    EXPECT_TRUE(near(left, {255, 0, 0}));
    const Rgb lit = at(kWidth / 2, 15);
    EXPECT_GT(lit.g, 100);
}

TEST_F(RenderTest, EveryProgramCompilesForDesktopAndEsContexts) {
    for (bool gles : {false, true}) {
        SCOPED_TRACE(gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core");
        ASSERT_TRUE(openWindow(gles));
        for (int k = 0; k < vl::gl::kProgramKinds; ++k)
            for (bool textured : {false, true}) {
                const auto kind = static_cast<vl::gl::ProgramKind>(k);
                SCOPED_TRACE(std::string(vl::gl::programName(kind)) + (textured ? ", textured" : ""));
                // In OpenGL, 0 is never a valid program name, so it stands for a failed compile or
                // link.
                EXPECT_NE(vl::gl::compileProgram(kind, textured, gles, engine.log()), 0u);
            }
        // The backend is dropped while the window is still open, because GL objects can only be
        // deleted while their context exists. The next pass then opens a new window of the other
        // kind.
        engine.renderer().setBackend(nullptr);
        window.close();
    }
    // The log covers both passes, so even a message from a compile that succeeded fails the test.
    // The streamed text is evaluated only on failure, so front() is not called on an empty log.
    EXPECT_TRUE(engine.log().lines().empty()) << engine.log().lines().front();
}

}  // namespace
