#pragma once
// The level selection: the highway or the city. The chosen scene name, levelName, is what the
// loading panel (LoadingSpin) loads.
//
// Every frame while the panel is active:
//   pointer went down -> MouseDown: ray test; any hit plays the click sound; then by the name hit
//     "BACK" the garage (carSelection) opens and this panel closes, at once on the press, so the
//            garage handles the release that follows; "dayLight" or "Sunny" get a scale punch
//            of (1, 1, 0) over 0.3 s
//   pointer went up -> MouseUp: ray test; by the name hit
//     "BACK"    a scale punch (1, 1, 0), 0.3 s
//     "highway" levelName = "highWayGameplay", the loading panel (LadingSpin) opens, this closes
//     "city"    levelName = "cityGameplay", likewise
//   back key (Escape) went down -> the current scene loads again (the menu starts over).

#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"

namespace vorland {

class levelSelection : public vl::Behaviour<levelSelection> {
public:
    struct Statics {
        std::string levelName;  // empty until a level is chosen; never stored
    };
    static Statics& statics(vl::Engine& e) { return e.statics<Statics>(); }

    static constexpr const char* kHighwayScene = "highWayGameplay";
    static constexpr const char* kCityScene = "cityGameplay";
    static constexpr float kPunchSeconds = 0.3f;

    vl::RaycastHit hit;  // the last ray test's hit; its pointers are valid only in the handler
    vl::CompRef<vl::Camera> uiCamera;
    vl::ObjectRef carSelection;
    vl::ObjectRef LadingSpin;

    void update() override;
    void MouseDown(vl::Vec3 position);
    void MouseUp(vl::Vec3 position);

    void visitRefs(vl::RefVisitor& v) override {
        v(uiCamera);
        v(carSelection);
        v(LadingSpin);
    }

private:
    bool rayTest(vl::Vec3 position);
    void punch(vl::GameObject& button);
    void choose(const char* scene);
    bool warnedNoCamera_ = false;
};

}  // namespace vorland
