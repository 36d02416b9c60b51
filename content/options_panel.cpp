#include "content/options_panel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "content/button_faces.h"
#include "content/library.h"
#include "content/menu_scenes.h"
#include "frontend/MenuFocus.h"
#include "frontend/OptionsOpener.h"
#include "frontend/OptionsPanel.h"
#include "frontend/tweens.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/shown_text.h"

namespace vorland::content {

namespace {

using vl::Color;
using vl::Vec3;

constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kMuted{0.68f, 0.74f, 0.85f, 1};
constexpr Color kFocusGold{1.0f, 0.8f, 0.15f, 1};
constexpr Color kCloseBlue{0.16f, 0.46f, 0.93f, 1};
constexpr float kFaceLift = 0.05f;
constexpr float kLabelLift = 0.1f;

constexpr float kBoardW = 13.0f, kBoardH = 8.0f;
constexpr float kRowW = 5.8f, kRowH = 0.9f;
constexpr float kColumnX = 3.05f;
constexpr float kFirstRowY = 2.25f, kRowStep = 1.0f;
constexpr float kCloseW = 3.6f, kCloseH = 0.9f;
constexpr float kCornerW = 2.9f, kCornerX = -4.6f, kCornerY = -3.2f;

// A flat rounded plate of one colour, lighter towards the top, as a cut-out texture.
std::shared_ptr<vl::Texture> plate(const std::string& name, float w, float h, Color base) {
    auto t = std::make_shared<vl::Texture>();
    t->name = name;
    t->releaseAfterUpload = true;
    t->width = static_cast<int>(std::lround(w * 48));
    t->height = static_cast<int>(std::lround(h * 48));
    t->wrap = vl::TextureWrap::Clamp;
    t->rgba.resize(static_cast<size_t>(t->width) * static_cast<size_t>(t->height) * 4);
    const float r = 0.3f;
    size_t o = 0;
    for (int y = 0; y < t->height; ++y) {
        for (int x = 0; x < t->width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(t->width) * w;
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(t->height) * h;
            const float px = std::max(std::fabs(u - w / 2) - (w / 2 - r), 0.0f);
            const float py = std::max(std::fabs(v - h / 2) - (h / 2 - r), 0.0f);
            const bool inside = px * px + py * py <= r * r;
            const float light = 0.8f + 0.35f * v / h;
            t->rgba[o++] = static_cast<uint8_t>(std::clamp(base.r * light, 0.0f, 1.0f) * 255);
            t->rgba[o++] = static_cast<uint8_t>(std::clamp(base.g * light, 0.0f, 1.0f) * 255);
            t->rgba[o++] = static_cast<uint8_t>(std::clamp(base.b * light, 0.0f, 1.0f) * 255);
            t->rgba[o++] = inside ? 255 : 0;
        }
    }
    ++t->version;
    return t;
}

vl::Drawable* quadOn(vl::Engine& e, vl::GameObject& obj, float w, float h, const std::shared_ptr<vl::Material>& m) {
    auto* d = obj.addComponent<vl::Drawable>();
    d->mesh = menuart::quad(e, w, h);
    d->sharedMaterials = {m};
    return d;
}

// Equal sizes give equal keys and so share one cached face; to_string writes six decimals, as in
// 3.600000x0.900000.
std::string sizeKey(float w, float h) { return std::to_string(w) + "x" + std::to_string(h); }

// A button with a board-like face, a collider and a caption; returns the caption's object.
vl::GameObject* rowButton(vl::Engine& e, const std::string& name, vl::GameObject* parent, const Vec3& at, float w,
                          float h, const std::shared_ptr<vl::Texture>& face, const std::string& key, float textSize,
                          vl::GameObject** buttonOut = nullptr) {
    // The key names the material and must go with one face: the ten option rows pass the same key
    // and the same texture.
    vl::GameObject* g = menuart::node(e, name, parent, at);
    quadOn(e, *g, w, h, menuart::material(e, key, vl::ShaderKind::Cutout, face, 3001));
    // The collider matches the face's width and height, so a change of w or h moves the picture
    // and the pressable area together.
    g->addComponent<vl::BoxCollider>()->setSize(Vec3(w, h, 0.2f));
    vl::GameObject* caption = menuart::node(e, name + "Label", g, {0, 0, -kLabelLift});
    menuart::label(*caption, "", textSize, kWhite);
    if (buttonOut) *buttonOut = g;
    return caption;
}

// The game's button face in the menus' blue (BACK, and an "Options" button without a face given).
std::shared_ptr<vl::Texture> closeFace(vl::Engine& e, float w, float h) {
    return cached<vl::Texture>(e, "options/texture/close/" + sizeKey(w, h),
                               [&] { return faceTexture("optionsClose", w, h, kCloseBlue, false); });
}

// The marks at a stepped option's two ends: the left third steps its value back, the rest on.
void stepMarks(vl::Engine& e, vl::GameObject* row, float w) {
    for (const auto& [name, at, mark] : {std::tuple{"Back", -1.0f, "<"}, std::tuple{"On", 1.0f, ">"}}) {
        vl::GameObject* g = menuart::node(e, row->name() + name, row, {at * (w / 2 - 0.32f), 0, -kLabelLift});
        menuart::label(*g, mark, 0.34f, kMuted);
    }
}

}  // namespace

vl::GameObject* buildOptionsPanel(vl::Engine& e, vl::GameObject* rig, vl::Camera* cam, const Vec3& at, bool inRun) {
    vl::GameObject* panel = menuart::node(e, "OptionsPanel", rig, at);
    quadOn(e, *panel, kBoardW, kBoardH,
           menuart::material(e, "options/board", vl::ShaderKind::Cutout, menuart::boardTexture(e, kBoardW, kBoardH), 3000));
    vl::GameObject* title = menuart::node(e, "OptionsTitle", panel, {0, 3.25f, -kLabelLift});
    menuart::label(*title, "OPTIONS", 0.75f, kWhite);

    const auto rowFace = menuart::boardTexture(e, kRowW, kRowH);
    auto* options = panel->addComponent<OptionsPanel>();
    for (size_t i = 0; i < OptionsPanel::kOptionNames.size(); ++i) {
        // Two columns of five; the ghost's switch, shorter, in the bottom left corner beside BACK.
        const bool corner = i == 10;
        const float x = corner ? kCornerX : i < 5 ? -kColumnX : kColumnX;
        const float y = corner ? kCornerY : kFirstRowY - kRowStep * static_cast<float>(i % 5);
        const float w = corner ? kCornerW : kRowW;
        vl::GameObject* row = nullptr;
        options->captions[i] = rowButton(e, std::string(OptionsPanel::kOptionNames[i]), panel, {x, y, -kFaceLift}, w,
                                         kRowH, corner ? menuart::boardTexture(e, w, kRowH) : rowFace,
                                         corner ? "options/corner" : "options/row", 0.3f, &row);
        if (!corner && OptionsPanel::steps(OptionsPanel::kOptionNames[i])) stepMarks(e, row, w);
    }
    vl::GameObject* close = nullptr;
    vl::GameObject* closeCaption = rowButton(e, std::string(OptionsPanel::kCloseName), panel, {0, -3.2f, -kFaceLift},
                                             kCloseW, kCloseH, closeFace(e, kCloseW, kCloseH), "options/close", 0.42f,
                                             &close);
    vl::setShownText(closeCaption, "BACK");
    vl::GameObject* hint = menuart::node(e, "OptionsHint", panel, {0, -2.55f, -kLabelLift});
    menuart::label(*hint, "UP / DOWN MOVE   LEFT / RIGHT CHANGE   ESC BACK", 0.22f, kMuted);

    // A run opens it from the pause panel, with the clock stopped: a slide would never move.
    if (!inRun) panel->addComponent<tweens>()->buttonTween = Tweenbuttons::bringToDown;
    options->uiCamera = cam;
    options->clickOnPress = !inRun;
    panel->setActive(false);
    return panel;
}

vl::GameObject* addOptionsButton(vl::Engine& e, vl::GameObject* host, const Vec3& at, float w, float h, vl::Camera* cam,
                                 vl::GameObject* optionsPanel, const std::shared_ptr<vl::Texture>& face,
                                 const std::string& faceKey) {
    vl::GameObject* button = nullptr;
    // A given face is keyed by faceKey, the plain plate by its size. Two different faces passed
    // with the same faceKey would claim the same material key.
    const std::string key = face ? "options/open/" + faceKey : "options/open/" + sizeKey(w, h);
    // The caption scales with the button up to a limit: a height of 0.9 gives 0.324, and from
    // about 1.33 upwards it stays at 0.48.
    vl::GameObject* caption = rowButton(e, OptionsOpener::kButtonName, host, at, w, h, face ? face : closeFace(e, w, h),
                                        key, std::min(0.48f, h * 0.36f), &button);
    vl::setShownText(caption, "OPTIONS");
    // The opener goes on the host, and each call adds another one.
    auto* opener = host->addComponent<OptionsOpener>();
    opener->uiCamera = cam;
    opener->optionsPanel = optionsPanel;
    return button;
}

void buildMenuFocus(vl::Engine& e, vl::GameObject* rig, vl::Camera* cam, const std::vector<vl::GameObject*>& screens,
                    bool inRun, const std::vector<vl::GameObject*>& mainActions,
                    const std::vector<vl::GameObject*>& titles) {
    vl::GameObject* holder = menuart::node(e, "MenuFocus", rig, {0, 0, 0});
    vl::GameObject* frame = menuart::node(e, "FocusFrame", holder, {0, 0, 0});
    auto* focus = holder->addComponent<MenuFocus>();
    const auto gold = menuart::material(
        e, "options/focus", vl::ShaderKind::Unlit,
        cached<vl::Texture>(e, "options/texture/focus", [] { return plate("focusGold", 0.7f, 0.7f, kFocusGold); }), 3003);
    const char* names[4] = {"FocusTop", "FocusBottom", "FocusLeft", "FocusRight"};
    for (size_t i = 0; i < 4; ++i) {
        vl::GameObject* bar = menuart::node(e, names[i], frame, {0, 0, 0});
        quadOn(e, *bar, 1, 1, gold);
        focus->bars[i] = bar;
    }
    focus->uiCamera = cam;
    for (vl::GameObject* s : screens) {
        focus->screens.emplace_back(s);
        // The options' rows: Left and Right step their values, Up and Down go down each column.
        if (const auto* options = s->getComponent<OptionsPanel>())
            // The ghost's switch in the corner is not: Left and Right move between it and BACK.
            for (const vl::ObjectRef& caption : options->captions)
                if (const vl::GameObject* c = caption.get(); c && c->parent() && c->parent()->name() != "OptGhost")
                    focus->steppers.emplace_back(c->parent());
    }
    for (vl::GameObject* g : mainActions) focus->mainActions.emplace_back(g);
    for (vl::GameObject* g : titles) focus->titles.emplace_back(g);
    focus->highlight = frame;
    focus->startPresses = !inRun;
    focus->spacePresses = !inRun;
    frame->setActive(false);
}

}  // namespace vorland::content
