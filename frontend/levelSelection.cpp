#include "frontend/levelSelection.h"

#include "frontend/MenuButtons.h"
#include "platform/engine/tween.h"

namespace vorland {

void levelSelection::update() {
    if (!menu::pollPointer(*this)) return;
    vl::Engine& e = engine();
    if (e.input().keyDown(vl::Key::Escape)) e.loadScene(e.sceneName());
}

bool levelSelection::rayTest(vl::Vec3 position) {
    return menu::rayTest(engine(), uiCamera, vl::Vec2(position), hit, "levelSelection", warnedNoCamera_);
}

void levelSelection::punch(vl::GameObject& button) {
    vl::TweenParams p;
    p.time = kPunchSeconds;
    engine().tweens().punchScale(button, vl::Vec3(1, 1, 0), p);
}

void levelSelection::choose(const char* scene) {
    // Stored before the switch, so the name is in place by the time the loading panel is enabled.
    statics(engine()).levelName = scene;
    menu::switchPanel(*this, LadingSpin, "LadingSpin");
}

void levelSelection::MouseDown(vl::Vec3 position) {
    if (!rayTest(position)) return;
    menu::playClick(engine());
    vl::GameObject& button = *hit.gameObject;
    const std::string& name = button.name();
    if (name == "BACK") menu::switchPanel(*this, carSelection, "carSelection");
    else if (name == "dayLight" || name == "Sunny") punch(button);
}

void levelSelection::MouseUp(vl::Vec3 position) {
    if (!rayTest(position)) return;
    vl::GameObject& button = *hit.gameObject;
    const std::string& name = button.name();
    if (name == "BACK") punch(button);
    else if (name == "highway") choose(kHighwayScene);
    else if (name == "city") choose(kCityScene);
}

}  // namespace vorland
