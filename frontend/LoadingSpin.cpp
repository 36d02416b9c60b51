/*
 * Spins its object each frame and, after a delayed call made by name, starts loading the selected
 * scene.
 */
#include "frontend/LoadingSpin.h"

#include "frontend/levelSelection.h"

namespace vorland {

// This name must match the string start() passes to invoke().
void LoadingSpin::registerMethods(vl::Methods<LoadingSpin>& m) { m.add("LoadLevel", &LoadingSpin::LoadLevel); }

void LoadingSpin::start() { invoke("LoadLevel", kLoadDelay); }

void LoadingSpin::update() { transform().rotate(rotationDirection * engine().time().deltaTime, vl::Space::Self); }

void LoadingSpin::LoadLevel() { engine().loadSceneAsync(levelSelection::statics(engine()).levelName); }

}  // namespace vorland
