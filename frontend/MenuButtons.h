#pragma once
// What the menu screens share: the world-space button ray, button faces, panel switching, texts
// and the click sound.
//
// A menu button is an object with a BoxCollider in front of the screen's interface camera; the
// exact name of the object hit is the button. A screen polls the pointer each frame its panel is
// active, and casts one ray only in a frame in which the pointer went down or up.
//
// Our choices beyond that rule, shared by every screen:
// - A point on the retained interface layer that takes the pointer (the house-ads banner, an
//   interstitial, a popup) reaches no button behind it: clicking an advert never also presses a
//   menu button. Such a press or release counts as a ray that hit nothing.
// - A screen whose camera is missing has its buttons off, with one log line.
// - A panel switch whose target is missing logs one line and keeps the current panel, so broken
//   scene data never leaves the player with no panel at all.
// - Once a handler has closed the screen's own panel, the screen handles nothing more in that
//   frame: the rest of the gesture belongs to whichever panel is active next.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"

namespace vorland::menu {

// Farthest a menu ray reaches, in world units.
constexpr float kRayLength = 500;

// A screen's two face textures: [0] released, [1] pressed.
using FaceTextures = std::array<std::shared_ptr<vl::Texture>, 2>;

// Ray from camera through the screen point (pixels, origin bottom-left), at most kRayLength, on
// the default ray layers. True when a collider was hit (hit.gameObject is then set); otherwise
// hit is reset. `screen` names the screen in the log line written once (through `warned`) when
// the camera is missing.
bool rayTest(vl::Engine& e, const vl::CompRef<vl::Camera>& camera, vl::Vec2 screen, vl::RaycastHit& hit,
             std::string_view screenName, bool& warned);

// The scene's click sound, when the scene has a sound controller.
void playClick(vl::Engine& e);

// Sets the main texture of the face's own material; a missing face or texture is skipped.
void showFace(const vl::CompRef<vl::Drawable>& face, const std::shared_ptr<vl::Texture>& texture);

// Activates or deactivates the object, when there is one.
void setShown(const vl::ObjectRef& obj, bool on);

// Activates target, then deactivates own panel (the object carrying `screen`). A missing target
// logs one line and changes nothing. Returns whether the switch happened.
bool switchPanel(vl::Component& screen, const vl::ObjectRef& target, std::string_view targetField);

// The per-frame poll of a screen: press handler when the pointer went down, release handler when
// it went up. False when a handler closed the screen (its component is no longer live), so the
// caller skips the rest of its frame.
template <class Screen>
bool pollPointer(Screen& screen) {
    const vl::Input& in = screen.engine().input();
    const vl::Vec3 p(in.pointerPosition(), 0);
    if (in.pointerDown()) screen.MouseDown(p);
    if (!screen.isActiveAndEnabled()) return false;
    if (in.pointerUp()) screen.MouseUp(p);
    return screen.isActiveAndEnabled();
}

// Shows the pressed texture on the face of the first pressed-texture name equal to `name`.
template <class Names>
void showPressedFace(const std::string& name, const Names& pressedNames,
                     const std::vector<vl::CompRef<vl::Drawable>>& faces, const FaceTextures& textures) {
    for (size_t i = 0; i < pressedNames.size(); ++i) {
        if (name != pressedNames[i]) continue;
        if (i < faces.size()) showFace(faces[i], textures[1]);
        return;
    }
}

}  // namespace vorland::menu
