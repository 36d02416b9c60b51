#include "content/services_gallery.h"

#include <string>
#include <vector>

#include "content/button_faces.h"
#include "content/interface_palette.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "platform/engine/ui_art.h"
#include "platform/engine/ui_focus.h"
#include "services/ServicesGallery.h"

namespace vorland::content {

namespace {

using vl::Color;
using namespace palette;

constexpr Color kColumn{0.07f, 0.09f, 0.15f, 1};
constexpr Color kColumnEdge{0.22f, 0.28f, 0.4f, 1};

// One column of the gallery. The strings are held as bare pointers, so they must outlive the
// column; the string literals used below do.
struct Column {
    const char* title;
    Color colour;
    std::vector<std::pair<const char*, const char*>> buttons;  // object (and method) name, label
};

// The toasts show 100 units from the top and the bottom edge (76 units high): the title stays
// above the top one, the hint below the bottom one, and the columns between them.
constexpr float kColumnW = 224, kGap = 10, kButtonW = 196, kButtonH = 54, kRowStep = 62;

void buildGallery(vl::Engine& e) {
    vl::GameObject* cam = e.createObject("Main Camera");
    cam->setTag("MainCamera");
    auto* c = cam->addComponent<vl::Camera>();
    c->clearFlags = vl::ClearFlags::SolidColor;
    c->backgroundColor = kBackground;

    vl::GameObject* gallery = e.createObject("ServicesGallery");
    gallery->addComponent<ServicesGallery>();

    vl::GameObject* canvas = vl::uiNode(e, "GalleryCanvas", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    vl::GameObject* title = vl::uiNode(e, "GalleryTitle", canvas, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -12}, {900, 46});
    vl::uiText(*title, "Services gallery", 36, kInk);
    vl::GameObject* hint = vl::uiNode(e, "GalleryHint", canvas, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 18}, {900, 28});
    vl::uiText(*hint, "Each button calls one service; game-service results go to the log.", 20, kMuted);

    const std::vector<Column> columns = {
        {"Game services", kMenuBlue,
         {{"SignIn", "Sign in"}, {"ShowLeaderboard", "Leaderboard"}, {"SubmitScore", "Submit score"},
          {"UnlockAchievement", "Unlock"}, {"ShowAchievements", "Achievements"}}},
        {"Popups", kGoGreen,
         {{"PopupOK", "OK"}, {"PopupOKCancel", "OK + Cancel"}, {"PopupCancel", "Cancel"}, {"ShowExitPopup", "Exit popup"}}},
        {"Busy overlay", kAmber,
         {{"HudSuccess", "Success"}, {"HudFail", "Failure"}, {"HudTimeout", "Time-out"}}},
        {"Toasts", kViolet,
         {{"ToastTop1s", "Top 1 s"}, {"ToastTop2s", "Top 2 s"}, {"ToastTop3s", "Top 3 s"},
          {"ToastBottom1s", "Bottom 1 s"}, {"ToastBottom2s", "Bottom 2 s"}, {"ToastBottom3s", "Bottom 3 s"}}},
    };
    // Keys and the gamepad move a focus over the buttons, starting on the first ("Sign in").
    canvas->addComponent<vl::UiFocusScope>();
    const float total = kColumnW * static_cast<float>(columns.size()) + kGap * static_cast<float>(columns.size() - 1);
    constexpr float kColumnH = 58 + 6 * kRowStep + 4;
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column& col = columns[i];
        const float x = -total * 0.5f + kColumnW * 0.5f + static_cast<float>(i) * (kColumnW + kGap);
        vl::GameObject* panel = vl::uiCentred(e, std::string("Column") + std::to_string(i + 1), canvas, {x, 0},
                                              {kColumnW, kColumnH});
        vl::uiRoundedBox(*panel, 24, kColumn, kColumnEdge, 2, false);
        vl::GameObject* head = vl::uiNode(e, "ColumnTitle", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {-16, 36});
        vl::uiText(*head, col.title, 25, kInk);
        for (size_t k = 0; k < col.buttons.size(); ++k) {
            const auto& [name, label] = col.buttons[k];
            const float y = -54 - kRowStep * static_cast<float>(k);
            vl::GameObject* b = vl::uiNode(e, name, panel, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, y}, {kButtonW, kButtonH});
            uiButtonFace(e, *b, col.colour);
            b->addComponent<vl::UiButton>()->onClick.push_back({gallery, name});
            vl::uiText(*vl::uiFill(e, std::string(name) + "Label", b), label, 24, kInk);
        }
    }
}

}  // namespace

void registerServicesGallery(vl::Engine& e) {
    e.registerScene(std::string(kServicesGalleryScene), kServicesGalleryBuildIndex, buildGallery);
}

}  // namespace vorland::content
