#include "content/kx_templates.h"

#include <string>
#include <vector>

#include "content/button_faces.h"
#include "content/interface_palette.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui_art.h"
#include "platform/engine/ui_focus.h"
#include "widgets/ButtonRow.h"
#include "widgets/ConformationPopup.h"
#include "widgets/KX_HUD.h"
#include "widgets/KX_Popup.h"
#include "widgets/LoadingMark.h"
#include "widgets/SSTools.h"

namespace vorland::content {

namespace {

using vl::Color;
using namespace palette;

constexpr float kButtonW = 200, kButtonH = 84;

// A full-screen template root.
vl::GameObject* screenRoot(vl::Engine& e, const char* name) {
    vl::GameObject* root = e.createTemplate(name);
    auto* r = root->addComponent<vl::UiRect>();
    // Anchors on opposite corners with a zero size offset make the root exactly as large as its
    // parent, whatever the window's shape.
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->sizeDelta = {0, 0};
    return root;
}

vl::GameObject* button(vl::Engine& e, vl::GameObject* row, const char* name, const char* label, Color c) {
    vl::GameObject* b = vl::uiCentred(e, name, row, {0, 0}, {kButtonW, kButtonH});
    uiButtonFace(e, *b, c);
    b->addComponent<vl::UiButton>();
    vl::GameObject* text = vl::uiFill(e, std::string(name) + "Label", b);
    vl::uiText(*text, label, 32, kInk);
    return b;
}

// The dimmer, the box and its message; returns the box's button row.
vl::GameObject* popupBody(vl::Engine& e, vl::GameObject* root, vl::Vec2 boxSize, ConformationPopup& parts) {
    vl::uiImage(*root, kDimmer);
    vl::GameObject* box = vl::uiCentred(e, "Box", root, {0, 0}, boxSize);
    vl::uiRoundedBox(*box, 30, kBoard, kBoardEdge, 3);
    // The message area clips: a message longer than the box is cut off at its edge.
    vl::GameObject* area = vl::uiNode(e, "MessageArea", box, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 56}, {-64, -176});
    area->getComponent<vl::UiRect>()->clipsChildren = true;
    vl::GameObject* msg = vl::uiFill(e, "Message", area);
    parts.txt_message = vl::uiText(*msg, "", 30, kInk);
    // In a 640 x 360 box the row is 592 wide and covers 36 to 120 units from the bottom. The
    // message area is 576 x 184, raised by 56, so it starts at 144 and leaves a gap of 24 above
    // the buttons.
    vl::GameObject* row = vl::uiNode(e, "Buttons", box, {0, 0}, {1, 0}, {0.5f, 0}, {0, 36}, {-48, kButtonH});
    row->addComponent<ButtonRow>();
    return row;
}

// A popup template: the buttons in row order, with the roles they play (OK, Cancel, Rate).
struct PopupButton {
    const char* name;
    const char* label;
    Color colour;
    vl::ObjectRef ConformationPopup::*object;
    vl::CompRef<vl::UiButton> ConformationPopup::*button;
};

// The popup takes the keys while it is shown (a UiFocusScope on its root): the focus starts on the
// first shown of `first`, and Escape presses the first shown of `cancel`.
vl::ObjectRef buildPopup(vl::Engine& e, const char* name, vl::Vec2 boxSize, const std::vector<PopupButton>& buttons,
                         std::vector<vl::ObjectRef ConformationPopup::*> first,
                         std::vector<vl::ObjectRef ConformationPopup::*> cancel) {
    vl::GameObject* root = screenRoot(e, name);
    auto* parts = root->addComponent<ConformationPopup>();
    vl::GameObject* row = popupBody(e, root, boxSize, *parts);
    for (const PopupButton& b : buttons) {
        vl::GameObject* g = button(e, row, b.name, b.label, b.colour);
        (parts->*b.object) = g;
        (parts->*b.button) = g->getComponent<vl::UiButton>();
    }
    row->getComponent<ButtonRow>()->arrange();
    auto* scope = root->addComponent<vl::UiFocusScope>();
    for (auto part : first) scope->first.push_back(parts->*part);
    for (auto part : cancel) scope->cancel.push_back(parts->*part);
    return root;
}

// OK is the main action; Escape cancels, and with no Cancel shown acknowledges (OK), as a message
// box's Escape does.
vl::ObjectRef buildCustomPopup(vl::Engine& e) {
    using P = ConformationPopup;
    return buildPopup(e, "CustomPopup", {640, 360},
                      {{"CustomCancel", "Cancel", kStopRed, &P::ButtonCancel, &P::Btn_Cancel},
                       {"CustomOK", "OK", kGoGreen, &P::ButtonOK, &P::btn_OK}},
                      {&P::ButtonOK, &P::ButtonCancel}, {&P::ButtonCancel, &P::ButtonOK});
}

// Quit is the main action (the player asked to leave); Escape cancels.
vl::ObjectRef buildExitPopup(vl::Engine& e) {
    using P = ConformationPopup;
    return buildPopup(e, "ExitPopup", {740, 360},
                      {{"ExitRate", "Rate", kMenuBlue, &P::ButtonRate, &P::Btn_Rate},
                       {"ExitCancel", "Cancel", kGoGreen, &P::ButtonCancel, &P::Btn_Cancel},
                       {"ExitOK", "Quit", kStopRed, &P::ButtonOK, &P::btn_OK}},
                      {&P::ButtonOK}, {&P::ButtonCancel});
}

vl::ObjectRef buildHud(vl::Engine& e) {
    vl::GameObject* root = screenRoot(e, "KX_HUD");
    vl::uiImage(*root, kDimmer);
    // Busy: as the dimmer keeps the pointer from the screen below, the scope keeps the keys.
    root->addComponent<vl::UiFocusScope>();
    vl::GameObject* panel = vl::uiCentred(e, "HudPanel", root, {0, 0}, {380, 300});
    vl::uiRoundedBox(*panel, 30, kBoard, kBoardEdge, 3);
    vl::GameObject* frame = vl::uiCentred(e, "IconFrame", panel, {0, 52}, {124, 124});
    vl::GameObject* icons = vl::uiFill(e, "Icons", frame);

    vl::GameObject* loading = vl::uiFill(e, "Loading", icons);
    auto* mark = loading->addComponent<LoadingMark>();
    const auto disc = vl::discTexture(64);
    constexpr int kDots = 10;
    for (int i = 0; i < kDots; ++i) {
        // Clockwise from the top, as a clock's hand goes.
        const float a = glm::radians(90.0f - 360.0f * static_cast<float>(i) / kDots);
        vl::GameObject* dot = vl::uiCentred(e, "Dot", loading, {46 * std::cos(a), 46 * std::sin(a)}, {20, 20});
        mark->dots.push_back(vl::uiImage(*dot, {0.98f, 0.78f, 0.25f, 1}, disc, false));
    }
    vl::GameObject* success = vl::uiFill(e, "Success", icons);
    vl::uiImage(*success, kGoGreen, vl::discTexture(128), false);
    vl::uiImage(*vl::uiFill(e, "Tick", success, 14), kInk, vl::tickTexture(128), false);
    success->setActive(false);
    vl::GameObject* fail = vl::uiFill(e, "Fail", icons);
    vl::uiImage(*fail, kStopRed, vl::discTexture(128), false);
    vl::uiImage(*vl::uiFill(e, "Cross", fail, 14), kInk, vl::crossTexture(128), false);
    fail->setActive(false);

    vl::GameObject* area = vl::uiNode(e, "MessageArea", panel, {0, 0}, {1, 0}, {0.5f, 0}, {0, 24}, {-40, 96});
    area->getComponent<vl::UiRect>()->clipsChildren = true;
    vl::uiText(*vl::uiFill(e, "HudMessage", area), "", 28, kInk);
    return root;
}

vl::ObjectRef buildToast(vl::Engine& e) {
    vl::GameObject* root = screenRoot(e, "Message");
    vl::GameObject* panel = vl::uiCentred(e, "ToastPanel", root, {0, 0}, {640, 76});
    // A radius of 38 is half the strip's height of 76, which makes its ends half circles.
    vl::uiRoundedBox(*panel, 38, kToast, {1, 1, 1, 0.16f}, 2, false);
    SSTools::SetPosition(*panel->getComponent<vl::UiRect>(), SSTools::Position::bottom);
    vl::GameObject* content = vl::uiFill(e, "ToastContent", panel, 6);
    content->getComponent<vl::UiRect>()->clipsChildren = true;
    vl::GameObject* text = vl::uiNode(e, "ToastText", content, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-48, 0});
    vl::uiText(*text, "", 26, kInk);
    return root;
}

}  // namespace

void registerServiceTemplates(vl::Engine& e) {
    e.registerResource(KX_Popup::kCustomPopupPath, buildCustomPopup);
    e.registerResource(KX_Popup::kExitPopupPath, buildExitPopup);
    e.registerResource(KX_HUD::kTemplatePath, buildHud);
    e.registerResource(SSTools::kTemplatePath, buildToast);
}

}  // namespace vorland::content
